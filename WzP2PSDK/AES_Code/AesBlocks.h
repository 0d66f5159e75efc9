#pragma once
// Internal to the cipher module: raw AES in ECB form over whole 16-byte
// blocks (no chaining, no padding), and the block count both payload ciphers
// apply.
#include <cstdint>

// Enciphers (or deciphers) nblocks blocks of data in place with AES of keyBits
// (128, 192, 256) under key. Returns 0, or -1 when the cipher is unavailable.
int wzAesBlocks(bool encrypt, int keyBits, const uint8_t *key, uint8_t *data, int nblocks);

// The whole blocks of a payload that pass through AES: at most 25 (400 bytes).
inline int wzAesBlockCount(int len) { return len / 16 < 25 ? len / 16 : 25; }
