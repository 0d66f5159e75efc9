#pragma once
// Software H.264/H.265 decoder: one access unit in, one YuvFrameBuffer of
// the caller's size out (see PlaneLayout.h for the buffer's layout).
#include <cstdint>

#include "WzP2PSDK/data/PlaneLayout.h"

// Video type codes the owners use for the stream's codec.
inline constexpr int kVideoTypeH264 = 4;
inline constexpr int kVideoTypeH265 = 5;

// Largest width or height Decode opens the codec for.
inline constexpr int kDecodeMaxSide = 5000;

// Results of Decode besides 0 (a picture written) and FFmpeg's own negative
// errors from reopening the codec.
inline constexpr int kDecodeFailed = -1;
inline constexpr int kDecodePictureTooLarge = -2;
inline constexpr int kDecodeSizeRefused = -101;

struct DecoderContext;

// Makes a decoder: H.264 for video type 4, H.265 for any other. Returns 0
// and stores the handle, or -1 (nothing stored, nothing left allocated).
int InitDecoder(DecoderContext **out, int videoType);

// Decodes one access unit and writes the picture as a w x h YuvFrameBuffer
// into out (outSize bytes). 0: written; -1: bad arguments, buffer too small,
// decode error or no picture; -2: the picture is larger than w x h (out is
// untouched); -101: w or h above 5000. A picture smaller than w x h is padded
// with black. The codec is (re)made when w x h differs from the last size.
int Decode(DecoderContext *handle, const uint8_t *data, int size, int w, int h,
           uint8_t *out, int outSize);

// Decodes one access unit and lends its picture at the picture's own size:
// `picture` gets the planes Y, U (Cb) and V (Cr), each with its stride,
// valid until the next call on the handle. 0: a picture; -1: bad arguments,
// decode error, no picture, or not 8-bit 4:2:0; -101: a side above 5000.
// The codec opens at the first call and needs no size.
int DecodePicture(DecoderContext *handle, const uint8_t *data, int size, wz::YuvFramePlanes *picture);

// Frees the decoder; null does nothing.
void UninitDecoder(DecoderContext *handle);
