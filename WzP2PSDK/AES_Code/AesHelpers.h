#pragma once
// The SDK's process-wide AES block functions (one global lock), the fixed-key
// text cipher built on them, and the MD5 text digest. AES is FIPS-197 and MD5
// RFC 1321, both computed by OpenSSL.
#include <cstdint>

// Enciphers the first 16 bytes of `in` (zero-filled when shorter) with AES of
// keyBits (128, 192 or 256) under the first keyBits/8 bytes of `key` (zero-
// filled when shorter) into out. Returns 16; -1 for another key size; -2 for
// a negative length or a missing key, input or output.
int AesEncrypt(int keyBits, const uint8_t *in, int inLen, const uint8_t *key, int keyLen, uint8_t *out);

// As AesEncrypt, deciphering.
int AesDecrypt(int keyBits, const uint8_t *in, int inLen, const uint8_t *key, int keyLen, uint8_t *out);

// Sets the text cipher's key to the first min(len, 16) bytes of text (the rest
// zero). Returns 1.
int WZ_P2P_SetEncryptKey(const char *text, int len);

// Sets the text cipher's key to up to 31 bytes. Returns 1.
int WZ_P2P_SetEncryptKeyBytes(const uint8_t *key, int len);

// Masks and enciphers the first min(len / 16, 25) whole blocks of data in
// place under the text key. Returns 1, or -1 when no key is set.
int WZ_P2P_EncryptBlocks(uint8_t *data, int len);

// Deciphers and unmasks what WZ_P2P_EncryptBlocks enciphered. Returns 1, or -1
// (data unchanged) when len < 4, no key is set, or data begins 00 00 00 01.
int WZ_P2P_DecryptBlocks(uint8_t *data, int len);

// The fixed-key text cipher offered by the SDK facade: enciphers the first len
// bytes of buf with the fixed key and replaces them by their Base64 text
// (without terminator). capacity is the size of buf; it must hold
// ceil(len / 3) * 4 bytes. Returns the text's length, or -1 (buf untouched)
// when buf is too small or len is negative.
int WZ_P2P_TextEncrypt(char *buf, int len, int capacity);

// Reverses WZ_P2P_TextEncrypt: decodes the Base64 text in the first len bytes
// of buf (up to a NUL), deciphers it and puts the plain bytes at the start of
// buf, zero-filling the rest of the len bytes. Returns the plain length, or -1.
int WZ_P2P_TextDecrypt(char *buf, int len);

// MD5 of the text's bytes up to its NUL (at most the first 1024) as 32
// lower-case hexadecimal characters and a NUL in out (33 bytes). Returns 0, or
// -1 when text or out is missing.
int WZ_P2P_MD5_Get(const char *text, char *out);
