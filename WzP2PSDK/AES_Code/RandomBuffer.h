#pragma once
// A process-wide buffer of 32 random values, each 0 to 127, drawn from the
// system's random source. Safe to use from several threads.
#include <cstdint>

constexpr int WZ_RANDOM_BUFFER_SIZE = 32;

// Fills the buffer with new values (making it when there is none) and, when
// out is given, copies them there (32 bytes). Returns 32, or -1 when the
// system's random source fails (the buffer is then left as it was).
int WZ_RandomBuffer_Fill(uint8_t *out);

// Copies the current values to out (32 bytes). Returns 32, or -1 when out is
// missing or the buffer is not filled.
int WZ_RandomBuffer_Read(uint8_t *out);

// Wipes and releases the buffer. Returns 0 (also when there was none).
int WZ_RandomBuffer_Free();
