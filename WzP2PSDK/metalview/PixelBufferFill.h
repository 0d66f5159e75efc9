#pragma once
// Filling a pixel buffer from a YuvFrameBuffer (Y, then V, then U, no
// padding), the one place where the decoders' picture meets the padded
// planes of a pixel buffer.
#include <cstdint>

#include "platform/corevideo/CVPixelBuffer.h"

// Copies the w x h picture `yuv` into `dst`, a '420v' (Cb, Cr pairs) or
// 'y420' buffer of the same size, row by row at the buffer's own bytes per
// row. Reads no more than the picture's planes; where the buffer's chroma
// is a sample larger (odd sizes) the last chroma column or row is repeated.
// Returns 0, or kCVReturnInvalidArgument for a null or mismatched buffer.
CVReturn WzFillPixelBufferFromYuvFrame(CVPixelBuffer *dst, const uint8_t *yuv, int width, int height);
