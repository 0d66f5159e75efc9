/*
 * Converts between 16-bit linear samples and G.711 code bytes, one byte per sample. The encoders
 * find a segment from the magnitude's highest set bit and keep four mantissa bits below it, and
 * the decoders rebuild a value in the middle of that step. Two 128-entry tables translate directly
 * between the laws, and PCMToG711 and G711ToPCM run whole buffers through the per-sample functions
 * chosen by flag.
 */
#include "WzP2PSDK/audio/g711.h"

#include <bit>

namespace {

constexpr int kUlawBias = 132;
constexpr int kUlawClip = 32635;

// Segment of a 15-bit magnitude: 0 below 256, one more for every doubling
// above, 7 for the top segment.
constexpr int segmentOf(unsigned v) { return std::bit_width(v | 0xFFu) - 8; }

}  // namespace

uint8_t linear2alaw(int16_t pcm) {
    // Negative samples become -pcm - 1, so -32768 maps to 32767 and stays in range; the mask's bit
    // 7 restores the sign.
    int mag = pcm >= 0 ? pcm : -pcm - 1;
    const uint8_t mask = pcm >= 0 ? 0xD5 : 0x55;
    mag >>= 3;  // A-law codes 13-bit magnitudes
    // Worked case: pcm 1000 gives mag 125; 125 << 3 is 1000, whose bit width is 10, so seg is 2,
    // mant is (125 >> 2) & 0xF = 15, and the code is 0x2F ^ 0xD5 = 0xFA.
    const int seg = segmentOf(unsigned(mag) << 3);
    const int mant = seg < 2 ? (mag >> 1) & 0xF : (mag >> seg) & 0xF;
    return uint8_t((seg << 4 | mant) ^ mask);
}

int16_t alaw2linear(uint8_t code) {
    code ^= 0x55;
    int t = (code & 0xF) << 4;
    const int seg = (code & 0x70) >> 4;
    if (seg == 0) {
        t += 8;
    } else {
        // Above segment 0 the implicit leading bit (0x100) and half a step (8) are added before
        // scaling: 0xFA gives mant 15 and seg 2, so (240 + 264) << 1 = 1008.
        t += 0x108;
        t <<= seg - 1;
    }
    return int16_t((code & 0x80) ? t : -t);
}

uint8_t linear2ulaw(int16_t pcm) {
    // Unlike A-law, µ-law codes the plain magnitude of negative samples.
    int mag = pcm >= 0 ? pcm : -pcm;
    const uint8_t mask = pcm >= 0 ? 0xFF : 0x7F;
    if (mag > kUlawClip) mag = kUlawClip;
    // With the bias, 1000 becomes 1132, whose bit width is 11, so seg is 3 and the mantissa is
    // (1132 >> 6) & 0xF = 1.
    mag += kUlawBias;
    const int seg = segmentOf(unsigned(mag));
    return uint8_t((seg << 4 | ((mag >> (seg + 3)) & 0xF)) ^ mask);
}

int16_t ulaw2linear(uint8_t code) {
    code = uint8_t(~code);
    int t = ((code & 0xF) << 3) + kUlawBias;
    t <<= (code & 0x70) >> 4;
    // After the inversion, bit 7 marks a negative sample; the bias the encoder added is taken off
    // on both sides.
    return int16_t((code & 0x80) ? kUlawBias - t : t - kUlawBias);
}

namespace {

// The conversion tables of G.711, indexed by a code's magnitude (sign bit
// and the law's inversion removed). µ-law to A-law holds the A-law
// magnitude plus one; A-law to µ-law holds the µ-law magnitude.
constexpr uint8_t kUlawToAlaw[128] = {
    1,   1,   2,   2,   3,   3,   4,   4,   5,   5,   6,   6,   7,   7,   8,   8,
    9,   10,  11,  12,  13,  14,  15,  16,  17,  18,  19,  20,  21,  22,  23,  24,
    25,  27,  29,  31,  33,  34,  35,  36,  37,  38,  39,  40,  41,  42,  43,  44,
    46,  48,  49,  50,  51,  52,  53,  54,  55,  56,  57,  58,  59,  60,  61,  62,
    64,  65,  66,  67,  68,  69,  70,  71,  72,  73,  74,  75,  76,  77,  78,  79,
    80,  82,  83,  84,  85,  86,  87,  88,  89,  90,  91,  92,  93,  94,  95,  96,
    97,  98,  99,  100, 101, 102, 103, 104, 105, 106, 107, 108, 109, 110, 111, 112,
    113, 114, 115, 116, 117, 118, 119, 120, 121, 122, 123, 124, 125, 126, 127, 128};
constexpr uint8_t kAlawToUlaw[128] = {
    1,   3,   5,   7,   9,   11,  13,  15,  16,  17,  18,  19,  20,  21,  22,  23,
    24,  25,  26,  27,  28,  29,  30,  31,  32,  32,  33,  33,  34,  34,  35,  35,
    36,  37,  38,  39,  40,  41,  42,  43,  44,  45,  46,  47,  48,  48,  49,  49,
    50,  51,  52,  53,  54,  55,  56,  57,  58,  59,  60,  61,  62,  63,  64,  64,
    65,  66,  67,  68,  69,  70,  71,  72,  73,  74,  75,  76,  77,  78,  79,  80,
    80,  81,  82,  83,  84,  85,  86,  87,  88,  89,  90,  91,  92,  93,  94,  95,
    96,  97,  98,  99,  100, 101, 102, 103, 104, 105, 106, 107, 108, 109, 110, 111,
    112, 113, 114, 115, 116, 117, 118, 119, 120, 121, 122, 123, 124, 125, 126, 127};

}  // namespace

uint8_t alaw2ulaw(uint8_t code) {
    // XOR with the sign's own A-law mask gives the 0..127 index, and the µ-law mask of the same
    // sign re-inverts the magnitude that was looked up.
    if (code & 0x80) return uint8_t(0xFF ^ kAlawToUlaw[code ^ 0xD5]);
    return uint8_t(0x7F ^ kAlawToUlaw[code ^ 0x55]);
}

uint8_t ulaw2alaw(uint8_t code) {
    if (code & 0x80) return uint8_t(0xD5 ^ (kUlawToAlaw[0xFF ^ code] - 1));
    return uint8_t(0x55 ^ (kUlawToAlaw[0x7F ^ code] - 1));
}

int PCMToG711(const int16_t *pcm, uint8_t *out, int n, int flag) {
    if (!pcm || !out || n < 0) return -1;
    for (int i = 0; i < n; ++i) out[i] = flag == 0 ? linear2alaw(pcm[i]) : linear2ulaw(pcm[i]);
    return n;
}

int G711ToPCM(int16_t *pcm, const uint8_t *in, int n, int flag) {
    if (!pcm || !in || n < 0) return -1;
    for (int i = 0; i < n; ++i) pcm[i] = flag == 0 ? alaw2linear(in[i]) : ulaw2linear(in[i]);
    return n;
}
