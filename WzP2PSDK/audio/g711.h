#pragma once
// G.711 A-law and µ-law: whole buffers of 16-bit linear samples to one code
// byte per sample and back, plus the single-code conversions.
#include <cstdint>

// flag 0 selects A-law, any other value µ-law. Both return n, or -1 when a
// buffer is null or n is negative.
int PCMToG711(const int16_t *pcm, uint8_t *out, int n, int flag);
int G711ToPCM(int16_t *pcm, const uint8_t *in, int n, int flag);

uint8_t linear2alaw(int16_t pcm);
int16_t alaw2linear(uint8_t code);
uint8_t linear2ulaw(int16_t pcm);
int16_t ulaw2linear(uint8_t code);
uint8_t alaw2ulaw(uint8_t code);
uint8_t ulaw2alaw(uint8_t code);
