#pragma once
// AAC encoding of recorded audio: 16-bit PCM, 8000 Hz mono, in 320-byte
// blocks, re-blocked into 1024-sample frames and encoded as AAC LC with an
// ADTS header in front of every frame. Plain C-style interface: 0 or more
// is success, -1 failure; nothing throws.
#include <cstdint>

// One encoder. Zero it (or value-initialise it) before PCMToAAC_Init; it may
// be embedded in a larger struct. The fields are read-only for callers except
// that outBuf[0..frameLen) may be copied after PCMToAcc returned 0.
struct PCMToAACState {
    void *encoder;                 // opaque libavcodec encoder (context, frame, packet)
    uint8_t *inBuf;                // one input frame of 16-bit samples
    uint32_t inBytes;              // how much of inBuf is filled
    unsigned long inputSamples;    // samples per input frame (1024)
    unsigned long maxOutputBytes;  // size of outBuf: the largest frame incl. ADTS header
    uint8_t *outBuf;               // the last encoded frame (ADTS header + raw data)
    int32_t frameLen;              // bytes of the last frame; 0 while the encoder fills
                                   // its delay, negative when the encode failed
};

// Block size PCMToAcc accepts: 160 samples, 20 ms.
constexpr int kPCMToAACBlockBytes = 320;

// Opens and configures the encoder (8000 Hz, mono, AAC LC, 48000 bit/s).
// Returns 0, or -1 when the state is null or the encoder cannot be made
// (nothing is left allocated then).
int PCMToAAC_Init(PCMToAACState *state);

// Takes exactly one 320-byte block. Returns 0 when this call completed and
// encoded a frame (its bytes in state->outBuf, its length in state->frameLen,
// possibly 0), -1 when the block was only buffered or was refused (null
// state/data or a length other than 320: then nothing changes).
int PCMToAcc(PCMToAACState *state, const uint8_t *data, int length);

// Frees the buffers and closes the encoder; safe on a zeroed or already
// closed state. Returns 0, or -1 when the state is null.
int PCMToAAC_DeInit(PCMToAACState *state);
