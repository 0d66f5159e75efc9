#pragma once
// Picture conversions of decoded YuvFrameBuffers (see PlaneLayout.h) and a
// JPEG/MJPEG file decoder. Every returned buffer is new, from malloc, and
// freed by the caller with free().
#include <cstdint>

// Scales a w x h YuvFrameBuffer to ow x oh packed RGB24 (R, G, B; rows of
// 3 * ow bytes) with FFmpeg's bicubic scaler. Null for a null source, a
// size that is not positive or too large, or no memory; all black when the
// scaler cannot be made. This is the snapshot path.
uint8_t *sws_scaleYUVToRGB24(const uint8_t *src, int w, int h, int ow, int oh);

struct JPGDecoderContext;

// 0 and the handle stored, or -1 when it cannot be made.
int InitJPGDecoder(JPGDecoderContext **out);

// Decodes the picture file at path (JPEG, MJPEG) into a new YuvFrameBuffer;
// when the file holds several pictures the last one wins. Sets the picture
// size and the buffer's byte size. Null on failure.
uint8_t *JPGDecode(JPGDecoderContext *handle, const char *path, int *width, int *height,
                   int *size);

void UninitJPGDecoder(JPGDecoderContext *handle);

// Scales a w x h YuvFrameBuffer to a new ow x oh one (bicubic), or null.
uint8_t *sws_scaleYUV(const uint8_t *src, int w, int h, int ow, int oh);

// A YUV scaler kept between calls.
struct ScaleYUVContext;

// 1 and the handle stored, or -1 when a size is not positive or too large
// (or memory runs out).
int InitSws_ScaleYUV(ScaleYUVContext **out, int w, int h, int ow, int oh);

// Scales with the kept scaler, re-making it when the sizes differ from the
// last ones. A new ow x oh YuvFrameBuffer, or null.
uint8_t *DoSws_scaleYUV(ScaleYUVContext *handle, const uint8_t *src, int w, int h, int ow,
                        int oh);

void UninitSws_ScaleYUV(ScaleYUVContext *handle);

// Scales with libyuv (no filtering) and converts with its BT.601 matrix to
// a new ow x oh packed R, G, B picture, or null.
uint8_t *libyuv_YUVToRGB24(const uint8_t *src, int w, int h, int ow, int oh);
