#include "WzP2PSDK/metalview/PixelBufferFill.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// Plane `p` of `buf` as rows of plane-width samples, padding left out.
std::vector<uint8_t> planeBytes(const CVPixelBuffer &buf, int p)
{
    const int sampleBytes = (p == 1 && buf.pixelFormat() == kCVPixelFormatType_420YpCbCr8BiPlanarVideoRange) ? 2 : 1;
    std::vector<uint8_t> out;
    for (int r = 0; r < buf.planeHeight(p); ++r) {
        const uint8_t *row = buf.baseAddress(p) + size_t(r) * buf.bytesPerRow(p);
        out.insert(out.end(), row, row + buf.planeWidth(p) * sampleBytes);
    }
    return out;
}

TEST(PixelBufferFill, PlanesFollowTheBufferLayout)
{
    struct Case {
        const char *name;
        OSType format;
        int w, h, align;
        std::vector<uint8_t> yuv;  // Y, then V, then U
        std::vector<uint8_t> plane1, plane2;
    };
    const Case cases[] = {
        // Cb, Cr pairs are taken from the U and V planes: U0 V0 U1 V1.
        {"nv12 4x2", kCVPixelFormatType_420YpCbCr8BiPlanarVideoRange, 4, 2, 4,
         {0, 1, 2, 3, 4, 5, 6, 7, 0xA0, 0xA1, 0xB0, 0xB1}, {0xB0, 0xA0, 0xB1, 0xA1}, {}},
        // Rows padded to 64 bytes: every row lands at its own stride.
        {"nv12 4x4 padded", kCVPixelFormatType_420YpCbCr8BiPlanarVideoRange, 4, 4, 64,
         {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 0xA0, 0xA1, 0xA2, 0xA3, 0xB0, 0xB1, 0xB2, 0xB3},
         {0xB0, 0xA0, 0xB1, 0xA1, 0xB2, 0xA2, 0xB3, 0xA3}, {}},
        {"i420 4x4 padded", kCVPixelFormatType_420YpCbCr8Planar, 4, 4, 64,
         {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 0xA0, 0xA1, 0xA2, 0xA3, 0xB0, 0xB1, 0xB2, 0xB3},
         {0xB0, 0xB1, 0xB2, 0xB3}, {0xA0, 0xA1, 0xA2, 0xA3}},
        // Odd sizes: the picture has 2x1 chroma, the buffer 3x2; the last
        // column and row repeat and nothing past the picture is read.
        {"nv12 5x3", kCVPixelFormatType_420YpCbCr8BiPlanarVideoRange, 5, 3, 1,
         {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 0xA0, 0xA1, 0xB0, 0xB1},
         {0xB0, 0xA0, 0xB1, 0xA1, 0xB1, 0xA1, 0xB0, 0xA0, 0xB1, 0xA1, 0xB1, 0xA1}, {}},
        // One pixel high: no chroma in the picture, grey in the buffer.
        {"i420 2x1", kCVPixelFormatType_420YpCbCr8Planar, 2, 1, 1, {50, 60}, {128}, {128}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        CVPixelBufferRef buf;
        ASSERT_EQ(CVPixelBufferCreate({c.format, c.w, c.h, c.align}, &buf), kCVReturnSuccess);
        std::memset(buf->baseAddress(0), 0xEE, buf->bytesPerRow(0));  // stale content to overwrite
        // Exactly the picture's bytes, so a read past them is caught under ASan.
        std::vector<uint8_t> yuv(c.yuv);
        ASSERT_EQ(WzFillPixelBufferFromYuvFrame(buf.get(), yuv.data(), c.w, c.h), kCVReturnSuccess);
        EXPECT_EQ(planeBytes(*buf, 0), std::vector<uint8_t>(c.yuv.begin(), c.yuv.begin() + c.w * c.h));
        EXPECT_EQ(planeBytes(*buf, 1), c.plane1);
        if (!c.plane2.empty()) {
            EXPECT_EQ(planeBytes(*buf, 2), c.plane2);
        }
    }
}

TEST(PixelBufferFill, RefusesMismatchedInput)
{
    CVPixelBufferRef buf;
    ASSERT_EQ(CVPixelBufferCreate({kCVPixelFormatType_420YpCbCr8BiPlanarVideoRange, 4, 2, 0}, &buf),
              kCVReturnSuccess);
    const std::vector<uint8_t> yuv(12, 1);
    EXPECT_EQ(WzFillPixelBufferFromYuvFrame(buf.get(), yuv.data(), 4, 4), kCVReturnInvalidArgument);
    EXPECT_EQ(WzFillPixelBufferFromYuvFrame(buf.get(), nullptr, 4, 2), kCVReturnInvalidArgument);
    EXPECT_EQ(WzFillPixelBufferFromYuvFrame(nullptr, yuv.data(), 4, 2), kCVReturnInvalidArgument);
}

}  // namespace
