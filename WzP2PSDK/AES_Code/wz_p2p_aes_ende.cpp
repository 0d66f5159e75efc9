/*
 * Holds a session's cipher on an AesInfo record, and every public entry that touches its key or
 * random fields takes the record's mutex first. The older payload form XORs one deployment mask
 * byte over the block range and then runs AES-128. The newer form lays a 43-byte table mask on top
 * of that. Login blocks of 320 bytes are scattered and gathered by deployment layouts, with 32
 * random bytes appended. The newer key comes either from GetNewKey's MD5 text or from
 * P2PPublicKey, which enciphers data B under key A.
 */
#include "WzP2PSDK/AES_Code/wz_p2p_aes_ende.h"

#include "WzP2PSDK/AES_Code/AesBlocks.h"
#include "WzP2PSDK/AES_Code/AesHelpers.h"
#include "WzP2PSDK/AES_Code/CipherDeployment.h"

#include <cstring>
#include <ctime>
#include <openssl/rand.h>
#include <string>
#include <sys/time.h>

namespace {

using Guard = std::lock_guard<std::mutex>;

// The older block step, without the lock (callers hold it).
void olderEncrypt(AesInfo *info, uint8_t *d, int len)
{
    const int blocks = wzAesBlockCount(len);
    const uint8_t mask = WZ_CipherDeployment().blockMask;
    // The mask covers blocks * 16 bytes, the same range that is handed to wzAesBlocks.
    for (int i = 0; i < blocks * 16; ++i)
        d[i] ^= mask;
    wzAesBlocks(true, 128, info->key, d, blocks);
}

void olderDecrypt(AesInfo *info, uint8_t *d, int len)
{
    const int blocks = wzAesBlockCount(len);
    const uint8_t mask = WZ_CipherDeployment().blockMask;
    // Deciphering comes first and unmasking second, the exact reverse of olderEncrypt's order.
    wzAesBlocks(false, 128, info->key, d, blocks);
    for (int i = 0; i < blocks * 16; ++i)
        d[i] ^= mask;
}

// The newer form's mask: every 43-byte chunk but the last in full, the last
// over len % 43 bytes, so a multiple of 43 leaves its last chunk plain.
void v22Mask(uint8_t *d, int len)
{
    const auto &table = WZ_CipherDeployment().v22MaskTable;
    // Worked: len 50 masks all 50 bytes, with bytes 43..49 using table entries 0..6. Len 86 masks
    // only bytes 0..42 and leaves 43..85 plain.
    const int masked = len % 43 == 0 ? len - 43 : len;
    for (int i = 0; i < masked; ++i)
        d[i] ^= table[size_t(i % 43)];
}

bool startsWithStartCode(const uint8_t *d) { return d[0] == 0 && d[1] == 0 && d[2] == 0 && d[3] == 1; }

// Random bytes from OpenSSL's generator; false when it cannot deliver.
bool randomBytes(uint8_t *out, int n) { return RAND_bytes(out, n) == 1; }

// A uniform value in 0..bound-1 (bound <= 256), by rejection.
bool randomBelow(int bound, uint8_t *out)
{
    // Bytes at or above limit are redrawn so that each remainder is equally likely. For bound 161
    // the limit is 161 and 161..255 are rejected; for bound 32 the limit is 256 and nothing is
    // rejected.
    const int limit = 256 - 256 % bound;
    for (;;) {
        uint8_t b;
        if (!randomBytes(&b, 1))
            return false;
        if (b < limit) {
            *out = uint8_t(b % bound);
            return true;
        }
    }
}

int layoutPos(LoginBlockLayout l, int i) { return (l.mult * i + l.offset) % WZ_LOGIN_BLOCK_SIZE; }

int mix(AesInfo *info, uint8_t *block, int layout, bool newer)
{
    if (!info || !block || (layout != 0 && layout != 1))
        return -1;
    const CipherDeployment &d = WZ_CipherDeployment();
    const LoginBlockLayout l = newer ? d.newerLayouts[size_t(layout)] : d.olderLayouts[size_t(layout)];
    uint8_t src[WZ_LOGIN_BLOCK_SIZE];
    // The block is copied first because the scatter below writes into block itself and would
    // overwrite bytes not yet moved. src holds the 288 enciphered bytes, and its last 32 bytes get
    // the random bytes.
    std::memcpy(src, block, WZ_LOGIN_CIPHER_SIZE);
    {
        Guard g(info->lock);
        // The older form spreads randBytes for both layouts, while the newer spreads randA for
        // layout 0 and randB for layout 1. Only this copy needs the lock.
        const uint8_t *spread = newer ? (layout == 0 ? info->randA : info->randB) : info->randBytes;
        std::memcpy(src + WZ_LOGIN_CIPHER_SIZE, spread, 32);
    }
    for (int i = 0; i < WZ_LOGIN_BLOCK_SIZE; ++i)
        block[layoutPos(l, i)] = src[i];
    return 0;
}

int unmix(const uint8_t *block, int layout, uint8_t *out, bool newer)
{
    if (!block || !out || (layout != 0 && layout != 1))
        return -1;
    const CipherDeployment &d = WZ_CipherDeployment();
    const LoginBlockLayout l = newer ? d.newerLayouts[size_t(layout)] : d.olderLayouts[size_t(layout)];
    uint8_t tmp[WZ_LOGIN_BLOCK_SIZE];
    for (int i = 0; i < WZ_LOGIN_BLOCK_SIZE; ++i)
        tmp[i] = block[layoutPos(l, i)];
    std::memcpy(out, tmp, sizeof tmp);
    return 0;
}

// Key A and data B share one recipe: the positions of chosen characters in an
// MD5 digest, then bytes of a random block taken by range passes.
int derive(const std::string &text, const char *chars, size_t nChars, size_t maxPositions,
           const std::vector<CipherRangePass> &passes, const uint8_t *block, uint8_t *out)
{
    char digest[33];
    if (WZ_P2P_MD5_Get(text.c_str(), digest) != 0)
        return -1;
    // For each wanted character in order, every index where the 32-character digest holds it is
    // recorded, up to maxPositions. A digest that lacks the characters yields fewer positions.
    size_t n = 0;
    for (size_t c = 0; c < nChars && n < maxPositions; ++c)
        for (int pos = 0; pos < 32 && n < maxPositions; ++pos)
            if (digest[pos] == chars[c])
                out[n++] = uint8_t(pos);
    for (const CipherRangePass &p : passes) {
        int taken = 0;
        // Each pass takes block bytes within lo..hi, at most limit of them, and everything stops
        // at 16 bytes. The result fails unless exactly 16 were gathered.
        for (int i = 0; i < 32 && n < 16; ++i) {
            if (block[i] < p.lo || block[i] > p.hi)
                continue;
            out[n++] = block[i];
            if (++taken == p.limit)
                break;
        }
    }
    return n == 16 ? 0 : -1;
}

}  // namespace

int WZ_P2P_Aes_Init(AesInfo *info, const void *key, int keyLen)
{
    if (!info)
        return -1;
    // The record's own lock keeps a re-run login apart from the session's
    // send and receive threads while the fields change.
    Guard g(info->lock);
    // Only the key is cleared here, and a key shorter than 16 bytes leaves its remaining bytes
    // zero.
    std::memset(info->key, 0, sizeof info->key);
    if (key && keyLen > 0)
        std::memcpy(info->key, key, size_t(keyLen < 16 ? keyLen : 16));
    if (!randomBytes(info->randBytes, 32))
        return -1;
    // A failed draw returns -1 after the key has already been replaced and without setting
    // lockCreated.
    for (uint8_t &b : info->randBytes)
        b &= 0x7F;
    timeval tv{};
    gettimeofday(&tv, nullptr);
    // The value is milliseconds since 1970 cut to 32 bits, and GetNewKey prints it.
    info->keyStamp = uint32_t(uint64_t(tv.tv_sec) * 1000 + uint64_t(tv.tv_usec) / 1000);
    int r = WZ_V22_P2P_GetRand(info->randA, info->randB);
    if (r != 0)
        return r;
    info->lockCreated = true;
    return 0;
}

int WZ_P2P_Aes_DeInit(AesInfo *info)
{
    if (!info)
        return -1;
    Guard g(info->lock);
    info->lockCreated = false;
    return 0;
}

int WZ_P2P_Aes_SetKey(AesInfo *info, const void *key, int len)
{
    if (!info)
        return -1;
    Guard g(info->lock);
    if (key && len > 0)
        std::memcpy(info->key, key, size_t(len < 16 ? len : 16));
    return 1;
}

int WZ_P2P_Aes_Encrypt(AesInfo *info, void *data, int len)
{
    if (!info)
        return -1;
    // Payloads shorter than 16 bytes pass through unchanged, with result 0.
    if (!data || len < 16)
        return 0;
    Guard g(info->lock);
    olderEncrypt(info, static_cast<uint8_t *>(data), len);
    return 0;
}

int WZ_P2P_Aes_Decrypt(AesInfo *info, void *data, int len)
{
    auto *d = static_cast<uint8_t *>(data);
    if (!info || !d || len <= 3)
        return -1;
    Guard g(info->lock);
    // Data starting 00 00 00 01 is left as it is, with result -1.
    if (startsWithStartCode(d))
        return -1;
    olderDecrypt(info, d, len);
    return 0;
}

int WZ_P2P_V22_Encrypt(AesInfo *info, void *data, int len)
{
    if (!info)
        return -1;
    auto *d = static_cast<uint8_t *>(data);
    if (!d || len <= 0)
        return 0;
    Guard g(info->lock);
    olderEncrypt(info, d, len);
    v22Mask(d, len);
    return 0;
}

int WZ_P2P_V22_Decrypt(AesInfo *info, void *data, int len)
{
    auto *d = static_cast<uint8_t *>(data);
    if (!info || !d || len <= 0)
        return -1;
    Guard g(info->lock);
    // The mask comes off first, reversing the encrypt order. When the check below fails, the data
    // stays unmasked but its blocks are not deciphered.
    v22Mask(d, len);
    if (len <= 3 || startsWithStartCode(d))
        return -1;
    olderDecrypt(info, d, len);
    return 0;
}

int WZ_P2P_LoginBlock_Mix(AesInfo *info, uint8_t *block, int layout) { return mix(info, block, layout, false); }

int WZ_P2P_V22_LoginBlock_Mix(AesInfo *info, uint8_t *block, int layout) { return mix(info, block, layout, true); }

int WZ_P2P_LoginBlock_Unmix(AesInfo *, const uint8_t *block, int layout, uint8_t *out)
{
    return unmix(block, layout, out, false);
}

int WZ_P2P_V22_LoginBlock_Unmix(AesInfo *, const uint8_t *block, int layout, uint8_t *out)
{
    return unmix(block, layout, out, true);
}

int WZ_V22_P2P_GetRand(uint8_t *a, uint8_t *b)
{
    if (!a || !b)
        return -1;
    int r = WZ_V22_P2P_GetRand32(a);
    return r != 0 ? r : WZ_V22_P2P_GetRand32(b);
}

int WZ_V22_P2P_GetRand32(uint8_t *block)
{
    if (!block)
        return -1;
    // Bytes 0-3 carry the current second as they always have; the rest come
    // from the system's cryptographic generator, so blocks drawn within one
    // second differ and cannot be guessed from the clock.
    const uint32_t now = uint32_t(time(nullptr));
    for (int i = 0; i < 4; ++i) {
        uint8_t v = uint8_t(now >> (8 * i));
        // Clock bytes of 161 or more wrap around: 200 + 95 is 295, which is stored as 39. So every
        // byte lands in 0..160, like the random ones.
        block[i] = v >= 161 ? uint8_t(v + 95) : v;
    }
    for (int i = 4; i < 32; ++i)
        if (!randomBelow(161, &block[i]))
            return -1;
    uint8_t pos, add;
    if (!randomBelow(32, &pos) || !randomBelow(32, &add))
        return -1;
    bool high = false;
    for (int i = 0; i < 32; ++i)
        high = high || block[i] >= 128;
    // With add in 0..31 the written byte is in 128..159. When some byte is already 128 or above,
    // byte 1 (a clock byte) takes it instead of a random position.
    block[high ? 1 : pos] = uint8_t(128 + add);
    return 0;
}

int WZ_P2P_V22_GetNewKey(AesInfo *info, const char *uid, const char *user, const char *password)
{
    if (!info || !uid || !user || !password)
        return -1;
    // The length limit is checked before the lock is taken, and a refused call leaves the key
    // unchanged.
    if (std::strlen(uid) + std::strlen(user) + std::strlen(password) > 1020)
        return -1;
    Guard g(info->lock);
    // The stamp passes through int32_t, so 3000000000 prints as -1294967296.
    std::string text = std::to_string(int32_t(info->keyStamp)) + password + uid + user;
    char digest[33];
    if (WZ_P2P_MD5_Get(text.c_str(), digest) != 0)
        return -1;
    // The key takes the first 16 characters of the digest text, not raw digest bytes, and key
    // bytes 16..31 stay as they were.
    std::memcpy(info->key, digest, 16);
    return 0;
}

int WZ_P2P_V22_GetKeyA(const char *uid, const char *user, const char *password, const uint8_t *randA,
                       uint8_t *out)
{
    if (!uid || !user || !password || !randA || !out)
        return -1;
    const CipherDeployment &d = WZ_CipherDeployment();
    std::string text = std::string(uid) + d.keyASeparators[0] + user + d.keyASeparators[1] + password;
    // Up to 6 digest positions are taken, then the deployment range passes over randA fill the
    // rest of the 16 bytes.
    return derive(text, d.keyAText.data(), d.keyAText.size(), 6, d.keyAPasses, randA, out);
}

int WZ_P2P_V22_GetDataB(const char *uid, const char *user, const char *password, const uint8_t *randB,
                        uint8_t *out)
{
    if (!uid || !user || !password || !randB || !out)
        return -1;
    const CipherDeployment &d = WZ_CipherDeployment();
    std::string text = std::string(user) + d.dataBSeparators[0] + uid + d.dataBSeparators[1] + password;
    // This is the same recipe with up to 7 positions, the data-B characters and passes, and randB.
    return derive(text, d.dataBText.data(), d.dataBText.size(), 7, d.dataBPasses, randB, out);
}

int P2PPublicKey(AesInfo *info, const char *uid, const char *user, const char *password)
{
    if (!info)
        return -1;
    // One hold of the lock over the whole change, so no payload is ever
    // enciphered under the intermediate key A.
    Guard g(info->lock);
    uint8_t keyA[16], dataB[16];
    // If either derivation fails, the call returns before the key is touched.
    if (WZ_P2P_V22_GetKeyA(uid, user, password, info->randA, keyA) != 0 ||
        WZ_P2P_V22_GetDataB(uid, user, password, info->randB, dataB) != 0)
        return -1;
    std::memcpy(info->key, keyA, 16);
    // Data B, one 16-byte block, is enciphered in place under key A, and the result becomes the
    // key.
    olderEncrypt(info, dataB, 16);
    std::memcpy(info->key, dataB, 16);
    return 0;
}
