// The per-session cipher: payload forms against an OpenSSL reference, round
// trips for every payload length, login-block mixes, random blocks and the
// key derivations as a camera would repeat them.
#include "WzP2PSDK/AES_Code/CipherDeployment.h"
#include "WzP2PSDK/AES_Code/wz_p2p_aes_ende.h"
#include "tests/support/TestSupport.h"

#include <atomic>
#include <cstring>
#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <string>
#include <thread>
#include <vector>

namespace {

// Fresh bytes from OpenSSL's generator on each call.
std::vector<uint8_t> randomBytes(size_t n)
{
    std::vector<uint8_t> v(n);
    RAND_bytes(v.data(), int(n));
    return v;
}

// The older block step computed straight with OpenSSL: mask each of the first
// min(len/16, 25) blocks, then AES-128-ECB under key.
std::vector<uint8_t> refOlder(const uint8_t *key, std::vector<uint8_t> d)
{
    // Blocks are capped at 25 (400 bytes): 40 bytes give 2 blocks, 15 give 0 and 1000 give 25.
    const int blocks = std::min(int(d.size()) / 16, 25);
    // The mask covers only the bytes that will be enciphered, leaving any tail plain.
    for (int i = 0; i < blocks * 16; ++i)
        d[size_t(i)] ^= WZ_CipherDeployment().blockMask;
    EVP_CIPHER_CTX *c = EVP_CIPHER_CTX_new();
    int n = 0;
    EVP_EncryptInit_ex(c, EVP_aes_128_ecb(), nullptr, key, nullptr);
    EVP_CIPHER_CTX_set_padding(c, 0);
    // Skipped when there is no whole block, so short inputs come back unchanged.
    if (blocks)
        EVP_EncryptUpdate(c, d.data(), &n, d.data(), blocks * 16);
    EVP_CIPHER_CTX_free(c);
    return d;
}

// True when the data begins with the four-byte H.264 start code 00 00 00 01.
bool startCode(const std::vector<uint8_t> &d)
{
    return d.size() >= 4 && d[0] == 0 && d[1] == 0 && d[2] == 0 && d[3] == 1;
}

// MD5 through OpenSSL, returned as hex, used to rebuild the expected derived key.
std::string md5Hex(const std::string &s)
{
    uint8_t md[16];
    unsigned n = 0;
    EVP_Digest(s.data(), s.size(), md, &n, EVP_md5(), nullptr);
    return wztest::hex(md, 16);
}

}  // namespace

TEST(SessionCipher, OlderFormBlocksAgainstOpenssl)
{
    AesInfo info;
    // Returns 0 on success. The key text is copied, zero-padded, into info.key, as checked just
    // below.
    ASSERT_EQ(WZ_P2P_Aes_Init(&info, "qortex7731", 10), 0);
    uint8_t key[16] = {};
    std::memcpy(key, "qortex7731", 10);
    EXPECT_EQ(std::memcmp(info.key, key, 16), 0);

    for (int len : {15, 40, 400, 1000}) {
        const auto plain = randomBytes(size_t(len));
        auto d = plain;
        ASSERT_EQ(WZ_P2P_Aes_Encrypt(&info, d.data(), len), 0);
        EXPECT_EQ(d, refOlder(key, plain)) << len;  // 15 unchanged, 40: 0-31, 1000: 0-399
    }

    // Decryption: 25 blocks from 400 bytes on, length / 16 below.
    const auto plain = randomBytes(400);
    auto d = plain;
    WZ_P2P_Aes_Encrypt(&info, d.data(), 400);
    auto cut = d;
    // 399 bytes give 399 / 16 = 24 blocks, so only 384 bytes are restored; the full 400 bytes give
    // all 25 blocks.
    ASSERT_EQ(WZ_P2P_Aes_Decrypt(&info, cut.data(), 399), 0);
    EXPECT_EQ(std::memcmp(cut.data(), plain.data(), 384), 0);
    EXPECT_EQ(std::memcmp(cut.data() + 384, d.data() + 384, 16), 0);  // 25th block left enciphered
    ASSERT_EQ(WZ_P2P_Aes_Decrypt(&info, d.data(), 400), 0);
    EXPECT_EQ(d, plain);

    // Plain H.264 and tiny payloads are left as they are.
    std::vector<uint8_t> h264 = {0, 0, 0, 1, 0x65, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
    auto copy = h264;
    // Data opening with a start code is treated as plain: the call returns -1 and changes nothing.
    EXPECT_EQ(WZ_P2P_Aes_Decrypt(&info, h264.data(), int(h264.size())), -1);
    EXPECT_EQ(h264, copy);
    // Three bytes are less than one block, so the call returns -1.
    EXPECT_EQ(WZ_P2P_Aes_Decrypt(&info, h264.data() + 4, 3), -1);
    // A null AesInfo is refused in both directions.
    EXPECT_EQ(WZ_P2P_Aes_Encrypt(nullptr, h264.data(), 16), -1);
    EXPECT_EQ(WZ_P2P_Aes_Decrypt(nullptr, h264.data(), 16), -1);
}

TEST(SessionCipher, NewerFormMaskTable)
{
    AesInfo info;
    WZ_P2P_Aes_Init(&info, "0123456789abcdef", 16);
    // The table is indexed by byte position modulo 43, so the mask repeats every 43 bytes.
    const auto &table = WZ_CipherDeployment().v22MaskTable;
    // The newer form is the older one plus the mask: their XOR shows the mask.
    for (int len : {10, 43, 86, 87, 500}) {
        const auto plain = randomBytes(size_t(len));
        auto older = plain, newer = plain;
        WZ_P2P_Aes_Encrypt(&info, older.data(), len);
        ASSERT_EQ(WZ_P2P_V22_Encrypt(&info, newer.data(), len), 0);
        // By this expectation, a length that is a multiple of 43 leaves its last 43 bytes
        // unmasked. 500 is not one (500 % 43 = 27), so all 500 bytes are masked.
        const int masked = len % 43 == 0 ? len - 43 : len;  // 86: bytes 0-42 only; 87: all
        for (int i = 0; i < len; ++i)
            ASSERT_EQ(uint8_t(older[size_t(i)] ^ newer[size_t(i)]), i < masked ? table[size_t(i % 43)] : 0)
                << "len " << len << " byte " << i;
    }

    // A start code found after unmasking: -1, with only the mask removed.
    std::vector<uint8_t> h264(50, 0x11);
    h264[3] = 1;
    h264[0] = h264[1] = h264[2] = 0;
    auto sent = h264;
    // Applies the mask by hand, so the buffer starts with a start code only once it is unmasked.
    for (int i = 0; i < 50; ++i)
        sent[size_t(i)] ^= table[size_t(i % 43)];
    // Decrypt removes the mask, finds the start code and returns -1 before the block step, so sent
    // ends up equal to the original.
    EXPECT_EQ(WZ_P2P_V22_Decrypt(&info, sent.data(), 50), -1);
    EXPECT_EQ(sent, h264);
    // A zero length is refused.
    EXPECT_EQ(WZ_P2P_V22_Decrypt(&info, sent.data(), 0), -1);
}

TEST(SessionCipher, RoundTripEveryLength)
{
    AesInfo info;
    // A one-byte key, zero-padded to 16 bytes.
    WZ_P2P_Aes_Init(&info, "k", 1);
    const auto source = randomBytes(10240);
    // Lengths 0 to 10240 cover partial tails, the 25-block cap and every position in the 43-byte
    // mask period.
    for (int len = 0; len <= 10240; ++len) {
        std::vector<uint8_t> plain(source.begin(), source.begin() + len);
        auto d = plain;
        WZ_P2P_Aes_Encrypt(&info, d.data(), len);
        // Decrypt refuses data that starts with a start code, so a ciphertext that happens to
        // begin that way is not passed back; only lengths of at least 16 can have been enciphered
        // at all.
        if (!(len >= 16 && startCode(d)))  // an enciphered form beginning 00 00 00 01 stays as sent
            WZ_P2P_Aes_Decrypt(&info, d.data(), len);
        ASSERT_EQ(d, plain) << "older, length " << len;

        d = plain;
        WZ_P2P_V22_Encrypt(&info, d.data(), len);
        WZ_P2P_V22_Decrypt(&info, d.data(), len);
        ASSERT_EQ(d, plain) << "newer, length " << len;
    }
}

TEST(SessionCipher, LoginBlockMixesAreReversible)
{
    AesInfo info;
    WZ_P2P_Aes_Init(&info, "qortex7731", 10);
    // Each form pairs a mix, an unmix, and the 32-byte random blocks the unmix should recover for
    // layouts 0 and 1.
    struct Form {
        int (*mix)(AesInfo *, uint8_t *, int);
        int (*unmix)(AesInfo *, const uint8_t *, int, uint8_t *);
        const uint8_t *spread[2];
    } forms[] = {{WZ_P2P_LoginBlock_Mix, WZ_P2P_LoginBlock_Unmix, {info.randBytes, info.randBytes}},
                 {WZ_P2P_V22_LoginBlock_Mix, WZ_P2P_V22_LoginBlock_Unmix, {info.randA, info.randB}}};
    for (const Form &f : forms) {
        std::vector<uint8_t> mixed[2];
        for (int layout = 0; layout < 2; ++layout) {
            const auto login = randomBytes(WZ_LOGIN_BLOCK_SIZE);
            auto block = login;
            // mix works in place on a WZ_LOGIN_BLOCK_SIZE block, and its plain part must change.
            ASSERT_EQ(f.mix(&info, block.data(), layout), 0);
            EXPECT_NE(std::memcmp(block.data(), login.data(), WZ_LOGIN_CIPHER_SIZE), 0);
            uint8_t out[WZ_LOGIN_BLOCK_SIZE];
            // unmix writes the plain part and then the 32 spread random bytes right after it.
            ASSERT_EQ(f.unmix(&info, block.data(), layout, out), 0);
            EXPECT_EQ(std::memcmp(out, login.data(), WZ_LOGIN_CIPHER_SIZE), 0);
            // The older form spreads randBytes in both layouts; the newer one spreads randA in
            // layout 0 and randB in layout 1.
            EXPECT_EQ(std::memcmp(out + WZ_LOGIN_CIPHER_SIZE, f.spread[layout], 32), 0);
            mixed[layout] = block;
            // The two layouts place the bytes differently.
            if (layout == 1) {
                uint8_t other[WZ_LOGIN_BLOCK_SIZE];
                // Unmixing with the wrong layout must not recover the login.
                f.unmix(&info, block.data(), 0, other);
                EXPECT_NE(std::memcmp(other, login.data(), WZ_LOGIN_CIPHER_SIZE), 0);
            }
        }
        uint8_t b[WZ_LOGIN_BLOCK_SIZE] = {};
        // Layout 2 is refused, and so are null pointers.
        EXPECT_EQ(f.mix(&info, b, 2), -1);
        EXPECT_EQ(f.mix(nullptr, b, 0), -1);
        EXPECT_EQ(f.unmix(&info, nullptr, 0, b), -1);
    }
}

TEST(SessionCipher, RandomBlocks)
{
    for (int round = 0; round < 200; ++round) {
        uint8_t a[32], b[32];
        // Fills two 32-byte blocks and returns 0 on success.
        ASSERT_EQ(WZ_V22_P2P_GetRand(a, b), 0);
        for (const uint8_t *blk : {a, b}) {
            bool high = false;
            for (int i = 0; i < 32; ++i) {
                // Every byte is at most 160, and each block must contain at least one byte in
                // 128..159.
                ASSERT_LE(blk[i], 160) << i;
                high = high || (blk[i] >= 128 && blk[i] <= 159);
            }
            ASSERT_TRUE(high);
        }
        // Drawn from the system generator: blocks of one second differ.
        ASSERT_NE(std::memcmp(a + 4, b + 4, 28), 0);
    }
    EXPECT_EQ(WZ_V22_P2P_GetRand(nullptr, nullptr), -1);
    EXPECT_EQ(WZ_V22_P2P_GetRand32(nullptr), -1);

    AesInfo info;
    ASSERT_EQ(WZ_P2P_Aes_Init(&info, "x", 1), 0);
    // Init fills randBytes with values below 128.
    for (uint8_t v : info.randBytes)
        ASSERT_LT(v, 128);
    // Init creates the lock and DeInit clears the flag; both refuse a null AesInfo.
    EXPECT_TRUE(info.lockCreated);
    EXPECT_EQ(WZ_P2P_Aes_DeInit(&info), 0);
    EXPECT_FALSE(info.lockCreated);
    EXPECT_EQ(WZ_P2P_Aes_Init(nullptr, "x", 1), -1);
    EXPECT_EQ(WZ_P2P_Aes_DeInit(nullptr), -1);
}

TEST(SessionCipher, NewerLoginKey)
{
    AesInfo info;
    WZ_P2P_Aes_Init(&info, "qortex7731", 10);
    // The stamp enters the key material as a signed decimal, so 0x80000000 becomes -2147483648.
    info.keyStamp = 0x80000000u;  // prints as a negative number
    ASSERT_EQ(WZ_P2P_V22_GetNewKey(&info, "ABCD-000123-XYZ", "admin", "secret"), 0);
    // The key is the first 16 hex characters of MD5 over stamp, password, UID and user, in that
    // order, here "-2147483648" + "secret" + UID + "admin".
    EXPECT_EQ(std::string(reinterpret_cast<char *>(info.key), 16),
              md5Hex("-2147483648secretABCD-000123-XYZadmin").substr(0, 16));

    info.keyStamp = 123456;
    const std::string uid(1000, 'U');
    // The limit counts UID, user and password together: 1000 + 10 + 10 = 1020 characters pass, and
    // one more is refused.
    ASSERT_EQ(WZ_P2P_V22_GetNewKey(&info, uid.c_str(), "0123456789", "abcdefghij"), 0);  // 1020 in total
    uint8_t before[32];
    // All 32 key bytes are saved to show that a refused derivation changes none of them.
    std::memcpy(before, info.key, 32);
    EXPECT_EQ(WZ_P2P_V22_GetNewKey(&info, uid.c_str(), "0123456789", "abcdefghijk"), -1);  // 1021
    EXPECT_EQ(std::memcmp(before, info.key, 32), 0);
    EXPECT_EQ(WZ_P2P_V22_GetNewKey(&info, nullptr, "a", "b"), -1);

    uint8_t k[20] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20};
    // SetKey returns 1, copies only the first 16 of the 20 bytes, and leaves key bytes 16 to 31 as
    // they were.
    EXPECT_EQ(WZ_P2P_Aes_SetKey(&info, k, 20), 1);
    EXPECT_EQ(std::memcmp(info.key, k, 16), 0);
    EXPECT_EQ(std::memcmp(info.key + 16, before + 16, 16), 0);
    EXPECT_EQ(WZ_P2P_Aes_SetKey(nullptr, k, 20), -1);
}

TEST(SessionCipher, CameraDerivesTheSameSessionKey)
{
    const char *uid = "ABCD-000123-XYZ", *user = "admin", *pass = "pa55:word";
    AesInfo client;
    WZ_P2P_Aes_Init(&client, "qortex7731", 10);
    uint8_t userBlock[WZ_LOGIN_BLOCK_SIZE] = {}, passBlock[WZ_LOGIN_BLOCK_SIZE] = {};
    // Layout 0 spreads randA into the user block and layout 1 spreads randB into the password
    // block, which is how the camera recovers them.
    WZ_P2P_V22_LoginBlock_Mix(&client, userBlock, 0);
    WZ_P2P_V22_LoginBlock_Mix(&client, passBlock, 1);

    // Key A and data B are fixed by their texts and blocks, and 16 bytes long.
    uint8_t keyA[16], keyA2[16], dataB[16];
    // Equal inputs give equal key A, while a different password changes it.
    ASSERT_EQ(WZ_P2P_V22_GetKeyA(uid, user, pass, client.randA, keyA), 0);
    ASSERT_EQ(WZ_P2P_V22_GetKeyA(uid, user, pass, client.randA, keyA2), 0);
    EXPECT_EQ(std::memcmp(keyA, keyA2, 16), 0);
    ASSERT_EQ(WZ_P2P_V22_GetKeyA(uid, user, "other", client.randA, keyA2), 0);
    EXPECT_NE(std::memcmp(keyA, keyA2, 16), 0);
    // Data B is built from randB, where key A uses randA.
    ASSERT_EQ(WZ_P2P_V22_GetDataB(uid, user, pass, client.randB, dataB), 0);
    EXPECT_EQ(WZ_P2P_V22_GetKeyA(nullptr, user, pass, client.randA, keyA2), -1);

    // The session key is data B enciphered in the older form under key A.
    ASSERT_EQ(P2PPublicKey(&client, uid, user, pass), 0);
    std::vector<uint8_t> b(dataB, dataB + 16);
    EXPECT_EQ(wztest::hex(client.key, 16), wztest::hex(refOlder(keyA, b).data(), 16));

    // The camera takes the random blocks from the mixed login blocks and
    // reaches the same key: a payload goes through.
    AesInfo camera;
    WZ_P2P_Aes_Init(&camera, "qortex7731", 10);
    uint8_t out[WZ_LOGIN_BLOCK_SIZE];
    WZ_P2P_V22_LoginBlock_Unmix(&camera, userBlock, 0, out);
    // Each random block sits right after the plain part of its unmixed block.
    std::memcpy(camera.randA, out + WZ_LOGIN_CIPHER_SIZE, 32);
    WZ_P2P_V22_LoginBlock_Unmix(&camera, passBlock, 1, out);
    std::memcpy(camera.randB, out + WZ_LOGIN_CIPHER_SIZE, 32);
    // With the same texts and random blocks, the camera derives the same 16-byte key.
    ASSERT_EQ(P2PPublicKey(&camera, uid, user, pass), 0);
    EXPECT_EQ(std::memcmp(camera.key, client.key, 16), 0);
    const auto payload = randomBytes(777);
    auto wire = payload;
    // 777 bytes hold 48 whole blocks (capped to 25) plus a 9-byte tail, and 777 is not a multiple
    // of 43, so a partial mask period is included.
    WZ_P2P_V22_Encrypt(&client, wire.data(), 777);
    ASSERT_EQ(WZ_P2P_V22_Decrypt(&camera, wire.data(), 777), 0);
    EXPECT_EQ(wire, payload);
}

TEST(SessionCipher, ReinitialisingKeepsTheLockUsable)
{
    AesInfo info;
    WZ_P2P_Aes_Init(&info, "qortex7731", 10);
    std::atomic<bool> stop{false};
    std::atomic<int> rounds{0};
    // The send thread keeps enciphering while the login initialises again.
    std::thread sender([&] {
        std::vector<uint8_t> d(400, 7);
        while (!stop) {
            WZ_P2P_V22_Encrypt(&info, d.data(), 400);
            ++rounds;
        }
    });
    // The lock is held while waiter starts, so if its Encrypt call arrives first it must wait on
    // this lock.
    info.lock.lock();
    std::thread waiter([&] {  // waits on the lock held below
        std::vector<uint8_t> d(64, 1);
        WZ_P2P_Aes_Encrypt(&info, d.data(), 64);
    });
    info.lock.unlock();
    for (int i = 0; i < 50; ++i) {
        // Init and key derivation repeat while sender keeps enciphering; the lock must stay usable
        // by the other threads across each Init.
        ASSERT_EQ(WZ_P2P_Aes_Init(&info, "qortex7731", 10), 0);
        ASSERT_EQ(P2PPublicKey(&info, "A-000001-B", "u", "p"), 0);
    }
    waiter.join();
    stop = true;
    sender.join();
    // The sender made progress, so it was not blocked for the whole run.
    EXPECT_GT(rounds.load(), 0);
}
