#pragma once
// G.726 ADPCM at 16, 24, 32 and 40 kbit/s with a handle per stream and
// direction. Code words travel packed in 4-byte groups: a big-endian 32-bit
// word holding the group's codes from its most significant end, first code
// highest, right-aligned (16 codes of 2 bits, 10 of 3, 8 of 4, 6 of 5). At
// 16 and 32 kbit/s that is a plain most-significant-bit-first stream.
#include <cstdint>

enum : uint8_t { G726_16 = 0, G726_24 = 1, G726_32 = 2, G726_40 = 3 };
enum : uint8_t { AUDIO_ENCODING_ULAW = 0, AUDIO_ENCODING_ALAW = 1, AUDIO_ENCODING_LINEAR = 2 };

struct G726Predictor;

struct G726State {
    G726Predictor *state;  // adaptive quantiser and predictor
    uint8_t rate;          // G726_16 … G726_40
    uint8_t coding;        // the sample coding outside G.726
};

// Makes a state reset to the initial values. Returns 1 and the handle, or 0
// (nothing allocated, *handle null) when memory runs out or an argument is
// out of range.
int g726_state_create(uint8_t bitrule, uint8_t coding, G726State **handle);

// Frees the state and sets *handle to null; harmless on a null handle.
void g726_state_destroy(G726State **handle);

// Encodes whole groups of samples (16, 10, 8 or 6 a group) from inBuf into
// 4-byte groups in outBuf while they fit in outCap bytes. Returns the input
// bytes consumed (a trailing partial group stays unconsumed) and stores the
// output bytes in *outLen; -1 on a bad argument.
int g726_encode(G726State *handle, const uint8_t *inBuf, int inLen, uint8_t *outBuf, int outCap,
                int *outLen);

// Decodes code words (every byte at 16 and 32 kbit/s, every whole 4-byte
// group at 24 and 40) while the samples fit in outCap bytes. Returns the
// input bytes consumed and stores the output bytes in *outLen; -1 on a bad
// argument.
int g726_decode(G726State *handle, const uint8_t *inBuf, int inLen, uint8_t *outBuf, int outCap,
                int *outLen);

// Packs one group of code words (one per byte) into 4 bytes. Returns 0, or -1
// when num_cw does not match the bits per code.
int g726_pack(uint8_t *out, const uint8_t *codes, int num_cw, int bits);
