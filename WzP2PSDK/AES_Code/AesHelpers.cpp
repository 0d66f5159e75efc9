/*
 * Wraps single-block AES behind one process-wide mutex and builds a text cipher on top of it. A
 * 16-byte key lives in shared state, a deployment mask is XORed into at most 25 leading blocks,
 * and those blocks are then enciphered with AES-128. Base64 gives the text forms.
 * WZ_P2P_TextEncrypt and WZ_P2P_TextDecrypt reset the key to the deployment's fixed text on every
 * call, which replaces any key set earlier through WZ_P2P_SetEncryptKey. MD5 hex digests come from
 * OpenSSL's EVP digest interface.
 */
#include "WzP2PSDK/AES_Code/AesHelpers.h"

#include "WzP2PSDK/AES_Code/AesBlocks.h"
#include "WzP2PSDK/AES_Code/Base64.h"
#include "WzP2PSDK/AES_Code/CipherDeployment.h"

#include <cstring>
#include <mutex>
#include <string>
#include <openssl/evp.h>
#include <vector>

namespace {

// The global AES lock; a function-local static, so two first calls at the
// same time still create it once.
std::mutex &aesLock()
{
    static std::mutex m;
    return m;
}

// The text cipher's key. It is guarded by the global lock too, so a thread
// setting it never tears the key another thread is reading.
uint8_t g_textKey[32];
bool g_textKeySet = false;

// Copies at most 32 bytes of key and of input into zeroed buffers, so short inputs are
// zero-filled; wzAesBlocks reads only keyBits/8 key bytes and 16 data bytes. Returns 16 on
// success.
int aesOne(bool encrypt, int keyBits, const uint8_t *in, int inLen, const uint8_t *key, int keyLen, uint8_t *out)
{
    if (keyBits != 128 && keyBits != 192 && keyBits != 256)
        return -1;
    if (inLen < 0 || keyLen < 0 || !key || !out || (!in && inLen > 0))
        return -2;
    uint8_t k[32] = {}, block[32] = {};
    std::memcpy(k, key, size_t(keyLen < 32 ? keyLen : 32));
    if (in)
        std::memcpy(block, in, size_t(inLen < 32 ? inLen : 32));
    std::lock_guard<std::mutex> g(aesLock());
    int r = wzAesBlocks(encrypt, keyBits, k, block, 1) == 0 ? 16 : -2;
    if (r == 16)
        std::memcpy(out, block, 16);
    return r;
}

// The caller must supply at least 4 readable bytes; WZ_P2P_DecryptBlocks checks len < 4 before
// calling.
bool startsWithStartCode(const uint8_t *d) { return d[0] == 0 && d[1] == 0 && d[2] == 0 && d[3] == 1; }

// The result reports whether any setter has run, not whether the key looks meaningful.
bool textKey(uint8_t key[16])
{
    std::lock_guard<std::mutex> g(aesLock());
    std::memcpy(key, g_textKey, 16);
    return g_textKeySet;
}

// most caps the bytes copied (16 for text keys, 31 for byte keys), below the 32-byte buffer;
// clearing first leaves zeros after a shorter key. A null or empty key still marks the key as set.
void setTextKey(const void *bytes, int len, int most)
{
    std::lock_guard<std::mutex> g(aesLock());
    std::memset(g_textKey, 0, sizeof g_textKey);
    if (bytes && len > 0)
        std::memcpy(g_textKey, bytes, size_t(len < most ? len : most));
    g_textKeySet = true;
}

void setFixedTextKey()
{
    // strlen stops at the NUL that WZ_CipherDeployment_Set requires in the array's last element.
    const char *text = WZ_CipherDeployment().fixedKeyText.data();
    setTextKey(text, int(std::strlen(text)), 16);
}

}  // namespace

int AesEncrypt(int keyBits, const uint8_t *in, int inLen, const uint8_t *key, int keyLen, uint8_t *out)
{
    return aesOne(true, keyBits, in, inLen, key, keyLen, out);
}

int AesDecrypt(int keyBits, const uint8_t *in, int inLen, const uint8_t *key, int keyLen, uint8_t *out)
{
    return aesOne(false, keyBits, in, inLen, key, keyLen, out);
}

int WZ_P2P_SetEncryptKey(const char *text, int len)
{
    setTextKey(text, len, 16);
    return 1;
}

int WZ_P2P_SetEncryptKeyBytes(const uint8_t *key, int len)
{
    setTextKey(key, len, 31);
    return 1;
}

int WZ_P2P_EncryptBlocks(uint8_t *data, int len)
{
    uint8_t key[16];
    if (!textKey(key))
        return -1;
    // A payload shorter than one block passes through unchanged but still reports success.
    if (!data || len < 16)
        return 1;
    const uint8_t mask = WZ_CipherDeployment().blockMask;
    int blocks = wzAesBlockCount(len);
    // Example: len 100 gives 6 blocks, so bytes 0..95 are masked and enciphered and the last 4
    // stay plain. len 1000 stops at 25 blocks (400 bytes).
    for (int i = 0; i < blocks * 16; ++i)
        data[i] ^= mask;
    for (int b = 0; b < blocks; ++b)
        AesEncrypt(128, data + 16 * b, 16, key, 16, data + 16 * b);
    return 1;
}

int WZ_P2P_DecryptBlocks(uint8_t *data, int len)
{
    uint8_t key[16];
    // A payload that opens with 00 00 00 01 is treated as already plain and left alone.
    if (!data || len < 4 || !textKey(key) || startsWithStartCode(data))
        return -1;
    if (len < 16)
        return 1;
    const uint8_t mask = WZ_CipherDeployment().blockMask;
    int blocks = wzAesBlockCount(len);
    // Runs in the reverse order of WZ_P2P_EncryptBlocks: decipher first, then remove the mask.
    for (int b = 0; b < blocks; ++b)
        AesDecrypt(128, data + 16 * b, 16, key, 16, data + 16 * b);
    for (int i = 0; i < blocks * 16; ++i)
        data[i] ^= mask;
    return 1;
}

int WZ_P2P_TextEncrypt(char *buf, int len, int capacity)
{
    if (!buf || len < 0)
        return -1;
    // Example: len 10 gives (12 / 3) * 4 = 16 characters, padding included.
    const int textLen = (len + 2) / 3 * 4;
    if (capacity < textLen)
        return -1;
    std::vector<uint8_t> plain(buf, buf + len);
    // The 32 spare bytes hold the terminator that Base64EncodeBytes writes; it is not copied back
    // into buf.
    std::vector<char> text(size_t(textLen) + 32, 0);
    setFixedTextKey();
    WZ_P2P_EncryptBlocks(plain.data(), len);
    Base64EncodeBytes(plain.data(), text.data(), len);
    std::memset(buf, 0, size_t(len));
    std::memcpy(buf, text.data(), size_t(textLen));
    return textLen;
}

int WZ_P2P_TextDecrypt(char *buf, int len)
{
    if (!buf || len < 0)
        return -1;
    std::string text(buf, strnlen(buf, size_t(len)));
    // Sized at 3 bytes per 4 characters, plus slack for a short last group.
    std::vector<uint8_t> plain((text.size() + 3) / 4 * 3 + 32, 0);
    setFixedTextKey();
    int m = Base64DecodeBytes(text.c_str(), plain.data());
    // When m is below 16, the bytes come back only Base64-decoded.
    WZ_P2P_DecryptBlocks(plain.data(), m);
    std::memset(buf, 0, size_t(len));
    std::memcpy(buf, plain.data(), size_t(m));
    return m;
}

int WZ_P2P_MD5_Get(const char *text, char *out)
{
    if (!text || !out)
        return -1;
    uint8_t md[EVP_MAX_MD_SIZE];
    unsigned mdLen = 0;
    // Hashes at most 1024 bytes, so a longer text gives the digest of its prefix.
    if (EVP_Digest(text, strnlen(text, 1024), md, &mdLen, EVP_md5(), nullptr) != 1 || mdLen != 16)
        return -1;
    static const char hexDigits[] = "0123456789abcdef";
    for (int i = 0; i < 16; ++i) {
        // High nibble first, so the byte 0x3f becomes "3f".
        out[2 * i] = hexDigits[md[i] >> 4];
        out[2 * i + 1] = hexDigits[md[i] & 15];
    }
    out[32] = 0;
    return 0;
}
