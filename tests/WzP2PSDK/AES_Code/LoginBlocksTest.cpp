// The plain login blocks against layouts written out by hand: padding with
// "0", cuts at the field ends, and the all-zero forms without a text or password.
#include "WzP2PSDK/AES_Code/LoginBlocks.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "WzP2PSDK/AES_Code/wz_p2p_aes_ende.h"

namespace {

std::string asText(const uint8_t *p, size_t n) { return std::string(reinterpret_cast<const char *>(p), n); }

TEST(LoginBlocks, PlainBlockLayouts)
{
    const std::string uid = "WZCAM-000123-ABCDE";
    const struct {
        std::string text, uid, want;
    } cases[] = {
        {"admin", uid, "admin" + std::string(251, '0') + uid + std::string(32 - uid.size(), '0')},
        {"", uid, std::string(288, '\0')},
        // a text longer than its field is cut at 256; a UID longer than 32 at 32
        {std::string(300, 'p'), std::string(40, 'U'), std::string(256, 'p') + std::string(32, 'U')},
    };
    for (const auto &c : cases) {
        uint8_t block[WZ_LOGIN_BLOCK_SIZE];
        std::memset(block, 0xEE, sizeof block);
        WZ_LoginPlainBlock(block, c.text, c.uid);
        EXPECT_EQ(asText(block, WZ_LOGIN_CIPHER_SIZE), c.want) << c.text.size();
        // the spread bytes behind the plain part are the mix's, never touched here
        EXPECT_EQ(asText(block + WZ_LOGIN_CIPHER_SIZE, WZ_LOGIN_BLOCK_SIZE - WZ_LOGIN_CIPHER_SIZE),
                  std::string(WZ_LOGIN_BLOCK_SIZE - WZ_LOGIN_CIPHER_SIZE, '\xEE'));
    }
}

TEST(LoginBlocks, KeyBlockLayouts)
{
    const struct {
        std::string uid, password, want;
    } cases[] = {
        {"WZCAM-000123-ABCDE", "pw", "WZCAM-000123-ABCDEpw" + std::string(12, '0')},
        {"WZCAM-000123-ABCDE", "", "WZCAM-000123-ABCDE" + std::string(14, '\0')},
        {"WZCAM-000123-ABCDE", std::string(20, 'k'), "WZCAM-000123-ABCDE" + std::string(14, 'k')},
        {std::string(40, 'U'), "pw", std::string(32, 'U')},
    };
    for (const auto &c : cases) {
        uint8_t block[WZ_LOGIN_KEY_BLOCK_SIZE + 1];
        std::memset(block, 0xEE, sizeof block);
        WZ_LoginKeyBlock(block, c.uid, c.password);
        EXPECT_EQ(asText(block, WZ_LOGIN_KEY_BLOCK_SIZE), c.want) << c.uid << "/" << c.password;
        EXPECT_EQ(block[WZ_LOGIN_KEY_BLOCK_SIZE], 0xEE);
    }
}

}  // namespace
