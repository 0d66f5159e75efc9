#pragma once
// Deployment data of the payload ciphers: the fixed values that the client and
// its cameras must share (masks, key texts, separators, key-derivation passes
// and login-block layouts). A real deployment replaces them with its own set
// through WZ_CipherDeployment_Set at start, before any session logs in; the
// built-in set is ours, used by our own cameras and the simulated camera.
#include <array>
#include <cstdint>
#include <vector>

// One pass of the key derivation over a 32-byte random block: take, in block
// order, the bytes whose value lies in [lo, hi], at most `limit` of them
// (0: no limit).
struct CipherRangePass {
    uint8_t lo;
    uint8_t hi;
    uint8_t limit;
};

// A login-block layout: source byte i (288 block bytes, then the 32 record
// bytes) goes to output position (mult * i + offset) mod 320. mult must be odd
// and not a multiple of 5, so that every position is hit exactly once.
struct LoginBlockLayout {
    uint16_t mult;
    uint16_t offset;
};

struct CipherDeployment {
    // The fixed key text of the text cipher and of the first login step.
    std::array<char, 17> fixedKeyText;  // NUL-terminated, at most 16 characters
    uint8_t blockMask;                  // XORed into each block before AES
    std::array<uint8_t, 43> v22MaskTable;
    // Key A: separators between UID, user name and password; the seven digest
    // characters whose positions are taken; the passes over random block A.
    std::array<char, 2> keyASeparators;
    std::array<char, 7> keyAText;
    std::vector<CipherRangePass> keyAPasses;
    // Data B: separators between user name, UID and password; eight digest
    // characters; the passes over random block B.
    std::array<char, 2> dataBSeparators;
    std::array<char, 8> dataBText;
    std::vector<CipherRangePass> dataBPasses;
    // Layouts of the older mix (layouts 0 and 1) and of the newer mix.
    std::array<LoginBlockLayout, 2> olderLayouts;
    std::array<LoginBlockLayout, 2> newerLayouts;
};

// The values in force.
const CipherDeployment &WZ_CipherDeployment();

// Replaces the values in force. Returns 0, or -1 when a layout is not a
// permutation, a pass list could leave a derived key short (its last pass
// must take any value without a limit) or the key text is not terminated;
// the old values then stay.
int WZ_CipherDeployment_Set(const CipherDeployment &d);
