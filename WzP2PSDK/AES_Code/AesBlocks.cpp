/*
 * Runs OpenSSL's AES in ECB mode, with padding off, over nblocks 16-byte blocks in place; each
 * call creates and frees its own cipher context.
 */
#include "WzP2PSDK/AES_Code/AesBlocks.h"

#include <memory>
#include <openssl/evp.h>

int wzAesBlocks(bool encrypt, int keyBits, const uint8_t *key, uint8_t *data, int nblocks)
{
    if (nblocks <= 0)
        return 0;
    // Any keyBits other than 256 or 192 selects AES-128, so key must hold keyBits/8 bytes for the
    // size chosen.
    const EVP_CIPHER *cipher = keyBits == 256   ? EVP_aes_256_ecb()
                               : keyBits == 192 ? EVP_aes_192_ecb()
                                                : EVP_aes_128_ecb();
    std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> ctx(EVP_CIPHER_CTX_new(), EVP_CIPHER_CTX_free);
    int outLen = 0;
    // With padding off, the update must return exactly nblocks * 16 bytes; any other count is
    // treated as failure.
    if (!ctx || EVP_CipherInit_ex(ctx.get(), cipher, nullptr, key, nullptr, encrypt ? 1 : 0) != 1 ||
        EVP_CIPHER_CTX_set_padding(ctx.get(), 0) != 1 ||
        EVP_CipherUpdate(ctx.get(), data, &outLen, data, nblocks * 16) != 1 || outLen != nblocks * 16)
        return -1;
    return 0;
}
