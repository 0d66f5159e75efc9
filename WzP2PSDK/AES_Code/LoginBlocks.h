#pragma once
// The plain blocks of an encrypted camera login, as the client builds them
// and the camera rebuilds them to check what it deciphers.
#include <cstdint>
#include <string>

constexpr int WZ_LOGIN_KEY_BLOCK_SIZE = 32;

// The WZ_LOGIN_CIPHER_SIZE (288) plain bytes of a login block: the text
// padded with "0" to 256 bytes (cut there), then the UID padded with "0" to
// 32; all zero without a text.
void WZ_LoginPlainBlock(uint8_t *block, const std::string &text, const std::string &uid);

// The WZ_LOGIN_KEY_BLOCK_SIZE key block: the UID, then the password and "0"
// up to 32 bytes when a password is set; the UID and zeros otherwise.
void WZ_LoginKeyBlock(uint8_t *block, const std::string &uid, const std::string &password);
