/*
 * Builds the fixed-size plain blocks of a login: a block of text then UID, and a 32-byte key block
 * of UID then password. Each zeroes its whole block first, so an empty text or password leaves
 * that zero form. Otherwise unused bytes take the character '0' and overlong fields are cut.
 */
#include "WzP2PSDK/AES_Code/LoginBlocks.h"

#include <algorithm>
#include <cstring>

#include "WzP2PSDK/AES_Code/wz_p2p_aes_ende.h"

namespace {

constexpr size_t kNameField = 256;
constexpr size_t kUidField = 32;
static_assert(kNameField + kUidField == size_t(WZ_LOGIN_CIPHER_SIZE));

}  // namespace

void WZ_LoginPlainBlock(uint8_t *block, const std::string &text, const std::string &uid)
{
    std::memset(block, 0, WZ_LOGIN_CIPHER_SIZE);
    if (text.empty())
        return;
    std::memset(block, '0', kNameField + kUidField);
    std::memcpy(block, text.data(), std::min(text.size(), kNameField));
    std::memcpy(block + kNameField, uid.data(), std::min(uid.size(), kUidField));
}

void WZ_LoginKeyBlock(uint8_t *block, const std::string &uid, const std::string &password)
{
    constexpr size_t kKeyBlock = WZ_LOGIN_KEY_BLOCK_SIZE;
    std::memset(block, 0, kKeyBlock);
    const size_t u = std::min(uid.size(), kKeyBlock);
    std::memcpy(block, uid.data(), u);
    if (password.empty())
        return;
    // A UID of 32 bytes or more makes u 32, so the fill and the password copy then cover zero
    // bytes.
    std::memset(block + u, '0', kKeyBlock - u);
    std::memcpy(block + u, password.data(), std::min(password.size(), kKeyBlock - u));
}
