#pragma once
// The per-session payload cipher of the encrypted camera login: the record
// AesInfo with its own lock, the older and newer (V22) payload forms, the
// login-block mixes, the random blocks, and the derivation of the newer
// session key. Payloads pass at most 25 blocks (400 bytes) through AES-128.
// Nothing here logs a key or payload. The fixed key text the logins start
// from is WZ_CipherDeployment().fixedKeyText (CipherDeployment.h).
#include <cstdint>
#include <mutex>

constexpr int WZ_LOGIN_BLOCK_SIZE = 320;    // a mixed login block
constexpr int WZ_LOGIN_CIPHER_SIZE = 288;   // the enciphered part it carries

// One camera session's cipher state. The lock lives as long as the record;
// re-initialising keeps it, so a thread waiting on it is never cut off.
struct AesInfo {
    uint8_t key[32] = {};        // first 16 bytes: the AES-128 key
    uint8_t randBytes[32] = {};  // each 0 to 127; spread into the older login blocks
    uint8_t randA[32] = {};      // random block A of the newer login
    uint8_t randB[32] = {};      // random block B of the newer login
    uint32_t keyStamp = 0;       // ms since 1970 at initialisation, kept to 32 bits
    bool lockCreated = false;    // set by WZ_P2P_Aes_Init, cleared by WZ_P2P_Aes_DeInit
    std::mutex lock;             // serialises every use of the record
};

// Clears the record (not its lock), takes the first min(keyLen, 16) key bytes,
// draws the random bytes and blocks and the key time stamp. Returns 0, or -1
// for a missing record.
int WZ_P2P_Aes_Init(AesInfo *info, const void *key, int keyLen);

// Marks the record uninitialised. Returns 0, or -1 for a missing record.
int WZ_P2P_Aes_DeInit(AesInfo *info);

// Copies min(len, 16) bytes over the start of the key. Returns 1, or -1.
int WZ_P2P_Aes_SetKey(AesInfo *info, const void *key, int len);

// Older form: masks and enciphers the first min(len / 16, 25) blocks in place.
// Returns 0 (-1 for a missing record).
int WZ_P2P_Aes_Encrypt(AesInfo *info, void *data, int len);

// Reverses WZ_P2P_Aes_Encrypt. Returns 0, or -1 with data unchanged when
// len <= 3 or data begins 00 00 00 01 (plain H.264).
int WZ_P2P_Aes_Decrypt(AesInfo *info, void *data, int len);

// Newer form: the older blocks, then the 43-byte mask table over the payload
// (the last chunk only over len % 43 bytes). Returns 0.
int WZ_P2P_V22_Encrypt(AesInfo *info, void *data, int len);

// Removes the mask, then deciphers the blocks unless len <= 3 or the unmasked
// data begins 00 00 00 01. Returns 0, or -1 (len <= 0, or blocks left as they are).
int WZ_P2P_V22_Decrypt(AesInfo *info, void *data, int len);

// Rearranges a 320-byte block (288 enciphered bytes first) in place, spreading
// the record's 32 random bytes into it; layout 0 (user) or 1 (password).
// Returns 0, or -1 for a missing argument or another layout.
int WZ_P2P_LoginBlock_Mix(AesInfo *info, uint8_t *block, int layout);

// As WZ_P2P_LoginBlock_Mix with the newer layouts, spreading random block A
// (layout 0) or B (layout 1).
int WZ_P2P_V22_LoginBlock_Mix(AesInfo *info, uint8_t *block, int layout);

// Inverse of the mixes: out gets the 288 enciphered bytes, then the 32 record
// bytes that were spread in. Returns 0 or -1.
int WZ_P2P_LoginBlock_Unmix(AesInfo *info, const uint8_t *block, int layout, uint8_t *out);
int WZ_P2P_V22_LoginBlock_Unmix(AesInfo *info, const uint8_t *block, int layout, uint8_t *out);

// Fills random blocks A and B (WZ_V22_P2P_GetRand32 each). Returns 0 or -1.
int WZ_V22_P2P_GetRand(uint8_t *a, uint8_t *b);

// One random block: bytes 0-3 the current second (little-endian, bytes of 161
// or more raised by 95), bytes 4-31 in 0..160, and at least one byte in
// 128..159. Returns 0, or -1 for a missing block.
int WZ_V22_P2P_GetRand32(uint8_t *block);

// The newer login key: the first 16 hex characters of MD5(key time stamp as a
// signed decimal, password, UID, user name). Returns 0; -1 when the texts
// together exceed 1020 bytes or one is missing (the key is then unchanged).
int WZ_P2P_V22_GetNewKey(AesInfo *info, const char *uid, const char *user, const char *password);

// Key A (16 bytes) from UID, user name, password and random block A. Returns 0 or -1.
int WZ_P2P_V22_GetKeyA(const char *uid, const char *user, const char *password, const uint8_t *randA,
                       uint8_t *out);

// Data B (16 bytes) from user name, UID, password and random block B. Returns 0 or -1.
int WZ_P2P_V22_GetDataB(const char *uid, const char *user, const char *password, const uint8_t *randB,
                        uint8_t *out);

// The newer session key: data B enciphered (older form) under key A. Returns 0,
// or -1 with the key unchanged.
int P2PPublicKey(AesInfo *info, const char *uid, const char *user, const char *password);
