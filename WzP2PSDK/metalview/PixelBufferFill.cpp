/*
 * Copies a packed decoder picture into a pixel buffer whose rows may be padded. Luma rows go
 * straight across at the buffer's stride. Chroma is written either interleaved as Cb, Cr pairs for
 * '420v' or as two separate planes otherwise. Where the buffer's chroma plane is a row or column
 * larger than the picture's, the last source row or sample is repeated. A picture with no chroma
 * gets the neutral value 128.
 */
#include "WzP2PSDK/metalview/PixelBufferFill.h"

#include <algorithm>
#include <cstring>

#include "WzP2PSDK/data/PlaneLayout.h"

namespace {

// Source chroma row for destination row r: the picture's chroma has
// height / 2 rows where the buffer may have one more.
inline int clampIndex(int i, int count) { return std::min(i, count - 1); }

}  // namespace

CVReturn WzFillPixelBufferFromYuvFrame(CVPixelBuffer *dst, const uint8_t *yuv, int width, int height)
{
    const wz::YuvPlaneLayout layout = wz::yuvPlaneLayout(width, height);
    // The layout, the pointers and an exact size match are checked before any byte is touched.
    if (!dst || !yuv || !layout.valid() || dst->width() != width || dst->height() != height)
        return kCVReturnInvalidArgument;
    const wz::YuvFramePlanes src = wz::yuvFramePlanes(yuv, layout);

    uint8_t *y = dst->baseAddress(0);
    for (int r = 0; r < height; ++r)
        std::memcpy(y + size_t(r) * dst->bytesPerRow(0), src.y.data + size_t(r) * size_t(width), size_t(width));

    const int cw = dst->planeWidth(1);
    const int ch = dst->planeHeight(1);
    // A picture one pixel wide or high has no chroma: draw it grey.
    const bool noChroma = layout.chromaWidth == 0 || layout.chromaHeight == 0;
    if (dst->pixelFormat() == kCVPixelFormatType_420YpCbCr8BiPlanarVideoRange) {
        for (int r = 0; r < ch; ++r) {
            uint8_t *d = dst->baseAddress(1) + size_t(r) * dst->bytesPerRow(1);
            if (noChroma) {
                std::memset(d, 128, size_t(cw) * 2);
                continue;
            }
            // E.g. height 5: the picture has 2 chroma rows and the buffer 3, so buffer row 2 reads
            // source row 1 again.
            const size_t sr = size_t(clampIndex(r, layout.chromaHeight)) * size_t(layout.chromaWidth);
            const uint8_t *u = src.u.data + sr;
            const uint8_t *v = src.v.data + sr;
            for (int c = 0; c < cw; ++c) {
                const int sc = clampIndex(c, layout.chromaWidth);
                d[2 * c] = u[sc];
                d[2 * c + 1] = v[sc];
            }
        }
        return kCVReturnSuccess;
    }
    // Every format other than '420v' is written as two separate planes.
    const uint8_t *const planes[2] = {src.u.data, src.v.data};  // buffer planes 1 and 2: Cb, Cr
    for (int p = 0; p < 2; ++p) {
        for (int r = 0; r < ch; ++r) {
            uint8_t *d = dst->baseAddress(p + 1) + size_t(r) * dst->bytesPerRow(p + 1);
            if (noChroma) {
                std::memset(d, 128, size_t(cw));
                continue;
            }
            const uint8_t *s = planes[p] + size_t(clampIndex(r, layout.chromaHeight)) * size_t(layout.chromaWidth);
            // At most the picture's chroma width is copied, so the source row is never overread.
            const size_t n = size_t(std::min(cw, layout.chromaWidth));
            std::memcpy(d, s, n);
            if (int(n) < cw)
                d[n] = s[n - 1];
        }
    }
    return kCVReturnSuccess;
}
