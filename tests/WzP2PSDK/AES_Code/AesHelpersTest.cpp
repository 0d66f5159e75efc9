// The process-wide AES functions and the fixed-key text cipher, checked
// against OpenSSL (FIPS-197 vectors, random blocks through the openssl tool).
#include "WzP2PSDK/AES_Code/AesHelpers.h"
#include "WzP2PSDK/AES_Code/CipherDeployment.h"
#include "tests/support/TestSupport.h"

#include <cstring>
#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <string>
#include <vector>

namespace {

// Fills a vector of n bytes from OpenSSL's generator, so each run uses fresh data; n is narrowed
// to int for the call.
std::vector<uint8_t> randomBytes(size_t n)
{
    std::vector<uint8_t> v(n);
    RAND_bytes(v.data(), int(n));
    return v;
}

// One AES-128 block straight from OpenSSL, the reference for the text cipher.
std::vector<uint8_t> refAes128(const uint8_t *key, const uint8_t *block)
{
    // Sized 32 so EVP_EncryptUpdate has room past one block; with padding off it writes exactly 16
    // bytes, and the resize below keeps just those.
    std::vector<uint8_t> out(32);
    EVP_CIPHER_CTX *c = EVP_CIPHER_CTX_new();
    int n = 0;
    // ECB takes no IV, so the block is enciphered on its own, the same way the text cipher treats
    // each block.
    EVP_EncryptInit_ex(c, EVP_aes_128_ecb(), nullptr, key, nullptr);
    // Padding is off, so 16 input bytes give exactly 16 output bytes; there is no padding block
    // and no EVP_EncryptFinal call is needed.
    EVP_CIPHER_CTX_set_padding(c, 0);
    EVP_EncryptUpdate(c, out.data(), &n, block, 16);
    EVP_CIPHER_CTX_free(c);
    out.resize(16);
    return out;
}

}  // namespace

// Runs first: the text key starts unset for the life of the process.
TEST(TextCipher, RefusesBeforeAKeyIsSet)
{
    // Only the first three bytes are set and the rest are zero; the check on data[0] afterwards
    // shows that a refusal leaves the buffer as it was.
    uint8_t data[32] = {1, 2, 3};
    // Both directions give -1 while no key is set. Any earlier WZ_P2P_SetEncryptKey call in the
    // process would make these calls succeed.
    EXPECT_EQ(WZ_P2P_EncryptBlocks(data, 32), -1);
    EXPECT_EQ(WZ_P2P_DecryptBlocks(data, 32), -1);
    EXPECT_EQ(data[0], 1);
}

TEST(AesBlock, Fips197Vectors)
{
    const auto plain = wztest::unhex("00112233445566778899aabbccddeeff");
    const auto key = wztest::unhex("000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f");
    // bits / 8 gives 16, 24 or 32 key bytes, each a prefix of the one 32-byte key; all three cases
    // share the same plaintext.
    struct Case {
        int bits;
        const char *cipher;
    } cases[] = {{128, "69c4e0d86a7b0430d8cdb78070b4c55a"},
                 {192, "dda97ca4864cdfe06eaf70a0ec0d7191"},
                 {256, "8ea2b7ca516745bfeafc49904b496089"}};
    for (const Case &c : cases) {
        uint8_t out[16], back[16];
        // AesEncrypt takes (bits, input, input length, key, key length, output) and returns 16,
        // the bytes written, on success.
        ASSERT_EQ(AesEncrypt(c.bits, plain.data(), 16, key.data(), c.bits / 8, out), 16);
        EXPECT_EQ(wztest::hex(out, 16), c.cipher) << c.bits;
        // Decrypting the result must restore the plaintext, so both directions are checked for
        // each key size.
        ASSERT_EQ(AesDecrypt(c.bits, out, 16, key.data(), c.bits / 8, back), 16);
        EXPECT_EQ(wztest::hex(back, 16), wztest::hex(plain.data(), 16));
    }
}

TEST(AesBlock, RandomBlocksMatchTheOpensslTool)
{
    if (!wztest::haveTool("openssl"))
        GTEST_SKIP() << "openssl tool missing";
    wztest::TempDir dir;
    for (int bits : {128, 192, 256}) {
        const auto key = randomBytes(size_t(bits / 8));
        // 64 random blocks (1024 bytes) per key size go through the tool in one ECB pass; with
        // -nopad the output is the same length, as the size check confirms.
        const auto plain = randomBytes(64 * 16);
        wztest::writeFile(dir.str() + "/in", plain);
        // -K passes the raw key in hex, so the tool derives nothing from a password and uses
        // exactly these key bytes.
        std::string cmd = "openssl enc -aes-" + std::to_string(bits) + "-ecb -nopad -K " +
                          wztest::hex(key.data(), key.size()) + " -in " + dir.str() + "/in -out " + dir.str() + "/out";
        ASSERT_EQ(wztest::run(cmd), 0) << cmd;
        const auto ref = wztest::readFile(dir.str() + "/out");
        ASSERT_EQ(ref.size(), plain.size());
        // ECB enciphers each block independently, so block b of the tool's output must equal
        // AesEncrypt applied to block b alone.
        for (size_t b = 0; b < 64; ++b) {
            uint8_t out[16], back[16];
            ASSERT_EQ(AesEncrypt(bits, plain.data() + 16 * b, 16, key.data(), int(key.size()), out), 16);
            ASSERT_EQ(wztest::hex(out, 16), wztest::hex(ref.data() + 16 * b, 16)) << bits << " block " << b;
            AesDecrypt(bits, out, 16, key.data(), int(key.size()), back);
            ASSERT_EQ(std::memcmp(back, plain.data() + 16 * b, 16), 0);
        }
    }
}

TEST(AesBlock, ArgumentsAndShortInputs)
{
    // Brace initialisation zero-fills: key is 'abc' followed by 13 zeros, and in is 7 followed by
    // 15 zeros. The short-input cases below rely on this.
    uint8_t key[16] = {'a', 'b', 'c'}, in[16] = {7}, out[16], ref[16];
    // A 64-bit size is refused with -1, while null pointers and negative lengths give -2, so the
    // two codes tell a bad size apart from a bad argument.
    EXPECT_EQ(AesEncrypt(64, in, 16, key, 16, out), -1);
    EXPECT_EQ(AesEncrypt(128, in, 16, key, 16, nullptr), -2);
    EXPECT_EQ(AesEncrypt(128, in, 16, nullptr, 16, out), -2);
    EXPECT_EQ(AesDecrypt(128, in, -1, key, 16, out), -2);
    EXPECT_EQ(AesDecrypt(128, in, 16, key, -1, out), -2);
    // Short keys and inputs are zero-filled; input past 16 bytes is ignored.
    ASSERT_EQ(AesEncrypt(128, in, 16, key, 16, ref), 16);
    // One input byte and a three-byte key, once zero-filled, equal in and key above, so the result
    // must match ref.
    ASSERT_EQ(AesEncrypt(128, in, 1, key, 3, out), 16);
    EXPECT_EQ(std::memcmp(out, ref, 16), 0);
    uint8_t longIn[40] = {7}, longKey[40] = {'a', 'b', 'c'};
    // Byte 20 lies past the first 16 bytes of both input and key. Setting it changes nothing,
    // which shows that only 16 bytes of each are read at 128 bits.
    longIn[20] = longKey[20] = 9;
    ASSERT_EQ(AesEncrypt(128, longIn, 40, longKey, 40, out), 16);
    EXPECT_EQ(std::memcmp(out, ref, 16), 0);
}

TEST(TextCipher, BlocksMaskedThenEnciphered)
{
    // WZ_CipherDeployment supplies both the fixed key text and the one-byte mask that the text
    // cipher uses.
    const char *fixed = WZ_CipherDeployment().fixedKeyText.data();
    EXPECT_STREQ(fixed, "qortex7731");
    // Returns 1 on success. From here on the process-wide key stays set for every later TextCipher
    // test.
    ASSERT_EQ(WZ_P2P_SetEncryptKey(fixed, int(std::strlen(fixed))), 1);
    uint8_t key[16] = {};
    // The expected AES key is the text zero-padded to 16 bytes: 10 characters followed by 6 zeros.
    std::memcpy(key, fixed, std::strlen(fixed));
    const uint8_t mask = WZ_CipherDeployment().blockMask;

    // 15 bytes hold no whole block, 20 hold one block plus a 4-byte tail, and 1000 hold 62 blocks,
    // of which only the first 25 are touched.
    for (int len : {15, 20, 1000}) {
        const auto plain = randomBytes(size_t(len));
        auto data = plain;
        ASSERT_EQ(WZ_P2P_EncryptBlocks(data.data(), len), 1);
        // Whole blocks are capped at 25 (400 bytes): len 1000 gives min(62, 25) = 25, and len 15
        // gives 0.
        const int blocks = std::min(len / 16, 25);
        for (int b = 0; b < blocks; ++b) {
            uint8_t masked[16];
            for (int i = 0; i < 16; ++i)
                masked[i] = plain[size_t(16 * b + i)] ^ mask;
            ASSERT_EQ(wztest::hex(data.data() + 16 * b, 16), wztest::hex(refAes128(key, masked).data(), 16));
        }
        // Bytes after the 25th block and a final partial block stay plain.
        EXPECT_EQ(std::memcmp(data.data() + 16 * blocks, plain.data() + 16 * blocks, size_t(len - 16 * blocks)), 0)
            << len;
        // Decryption undoes both steps, so the whole buffer returns to the plaintext, including
        // the untouched tail.
        ASSERT_EQ(WZ_P2P_DecryptBlocks(data.data(), len), 1);
        EXPECT_EQ(data, plain) << len;
    }

    // The buffer starts with 00 00 00 01 65, an H.264 start code; decryption refuses it with -1
    // and leaves every byte in place.
    uint8_t h264[32] = {0, 0, 0, 1, 0x65};
    uint8_t copy[32];
    std::memcpy(copy, h264, 32);
    EXPECT_EQ(WZ_P2P_DecryptBlocks(h264, 32), -1);
    EXPECT_EQ(std::memcmp(h264, copy, 32), 0);
    // Three bytes, less than one block, are refused as well.
    EXPECT_EQ(WZ_P2P_DecryptBlocks(h264, 3), -1);

    // Only the first 16 bytes of a longer key count.
    WZ_P2P_SetEncryptKey("0123456789abcdefXYZ", 19);
    // Two copies of the same data are enciphered under a 19-byte key and a 16-byte key that share
    // their first 16 bytes; equal outputs show the last three bytes are dropped.
    auto a = randomBytes(32), b = a;
    WZ_P2P_EncryptBlocks(a.data(), 32);
    WZ_P2P_SetEncryptKey("0123456789abcdef", 16);
    WZ_P2P_EncryptBlocks(b.data(), 32);
    EXPECT_EQ(a, b);
}

TEST(TextCipher, FacadeTextRoundTrip)
{
    // 48 bytes become 64 Base64 characters and come back.
    char buf[128] = {};
    const std::string text = "the quick brown fox jumps over the lazy dog 0123";
    ASSERT_EQ(text.size(), 48u);
    std::memcpy(buf, text.data(), 48);
    // 48 bytes make 16 groups of 3, and 16 × 4 = 64 characters; the buffer must also hold the
    // terminator, and the return value is the text length.
    ASSERT_EQ(WZ_P2P_TextEncrypt(buf, 48, sizeof buf), 64);
    EXPECT_EQ(std::strlen(buf), 64u);
    // The first 8 plain characters must not appear anywhere in the output.
    EXPECT_EQ(std::string(buf).find(text.substr(0, 8)), std::string::npos);
    // Decoding 64 characters gives 48 bytes back in the same buffer, with a terminating zero
    // written at index 48.
    ASSERT_EQ(WZ_P2P_TextDecrypt(buf, 64), 48);
    EXPECT_EQ(std::string(buf, 48), text);
    EXPECT_EQ(buf[48], 0);

    // Every length up to a few blocks past the AES limit.
    for (int len = 0; len <= 450; ++len) {
        // The buffer fits exactly the encoded form plus a terminator: (len + 2) / 3 * 4 rounds up
        // to whole 4-character groups, e.g. len 4 gives 8, so 9 bytes.
        std::vector<char> b(size_t((len + 2) / 3 * 4 + 1), 0);
        const auto plain = randomBytes(size_t(len));
        if (len)
            std::memcpy(b.data(), plain.data(), size_t(len));
        const int n = WZ_P2P_TextEncrypt(b.data(), len, int(b.size()));
        // n must be exactly the padded Base64 length for every length, including 0, so nothing
        // extra is added.
        ASSERT_EQ(n, (len + 2) / 3 * 4);
        ASSERT_EQ(WZ_P2P_TextDecrypt(b.data(), n), len);
        // memcmp is skipped for length 0, where there is nothing to compare.
        ASSERT_TRUE(len == 0 || std::memcmp(b.data(), plain.data(), size_t(len)) == 0) << len;
    }

    // Too small a buffer: refused, untouched.
    char small[50] = "abcdefghijklmnopqrstuvwxyz";
    // 40 bytes need (40 + 2) / 3 * 4 = 56 characters plus a terminator, more than the 50-byte
    // buffer holds, so the call returns -1.
    EXPECT_EQ(WZ_P2P_TextEncrypt(small, 40, sizeof small), -1);
    EXPECT_STREQ(small, "abcdefghijklmnopqrstuvwxyz");
    // A null buffer or a negative length is refused with -1.
    EXPECT_EQ(WZ_P2P_TextEncrypt(nullptr, 4, 8), -1);
    EXPECT_EQ(WZ_P2P_TextDecrypt(small, -1), -1);
}
