/*
 * Checks the YUV scalers, the YUV-to-RGB paths, the RGB565 converter and the JPEG decoder against
 * what the ffmpeg command-line tool makes of the same input, byte by byte within a small
 * tolerance. One Bars object per Conversion suite has the tool decode the first colour-bar picture
 * into a temporary raw file, keeps that picture in both plane orders, and hands the file back to
 * the tool for each reference conversion. The Conversions tests need no tool: they use flat or
 * tiny synthetic pictures to check refused arguments, bounds on odd sizes and pixel order. Buffers
 * returned by the library are released with free through Buffer.
 */
#include "WzP2PSDK/data/DecodeJPG.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#include "WzP2PSDK/data/PlaneLayout.h"
#include "WzP2PSDK/data/Rgb565ToUIImage.h"
#include "WzP2PSDK/data/Yuv420ToRgb565.h"
#include "tests/support/TestSupport.h"

namespace {

// Releases a library-returned buffer with std::free, so Buffer owns it; a null result is held as
// an empty Buffer, which the ASSERT_TRUE checks catch.
struct FreeDeleter {
    void operator()(uint8_t *p) const { std::free(p); }
};
using Buffer = std::unique_ptr<uint8_t, FreeDeleter>;

// The tool's captured raw output arrives in a std::string; this turns it into bytes for
// comparison.
std::vector<uint8_t> bytesOf(const std::string &s) { return {s.begin(), s.end()}; }

// The first colour-bar picture as the ffmpeg tool decodes it, in yuv420p
// (Y, U, V) and as a YuvFrameBuffer (Y, V, U).
struct Bars {
    // i420 is the tool's output as read; yuvFrame holds the same bytes with U and V moved to the
    // layout's uOffset and vOffset, the order the library functions take.
    std::vector<uint8_t> i420, yuvFrame;
    std::string rawPath;
    wztest::TempDir dir;

    // The temporary directory lives as long as the object, so rawPath stays readable for every
    // ffmpeg() call of the suite.
    Bars()
    {
        rawPath = dir.str() + "/bars.yuv";
        wztest::run("ffmpeg -v error -y -i '" + wztest::fixture("video/bars_h264.h264") +
                    "' -frames:v 1 -f rawvideo -pix_fmt yuv420p '" + rawPath + "'");
        i420 = wztest::readFile(rawPath);
        const auto l = wz::yuvPlaneLayout(320, 240);
        yuvFrame = i420;
        // Planes are moved only when the file has exactly the layout's size; otherwise yuvFrame
        // stays a plain copy, and SnapshotRgbEqualsFfmpeg asserts the size before any comparison.
        if (i420.size() == size_t(l.bufferSize)) {
            // In the tool's output U follows Y at ySize and goes to uOffset; V follows U at ySize
            // + chromaSize and goes to vOffset.
            std::copy(i420.begin() + l.ySize, i420.begin() + l.ySize + l.chromaSize,
                      yuvFrame.begin() + l.uOffset);
            std::copy(i420.begin() + l.ySize + l.chromaSize, i420.end(),
                      yuvFrame.begin() + l.vOffset);
        }
    }

    // The ffmpeg tool's conversion of the same picture.
    std::vector<uint8_t> ffmpeg(const std::string &inFormat, int ow, int oh,
                                const std::string &outFormat)
    {
        std::string out;
        // Reads rawPath as a 320x240 picture in inFormat, scales it bicubically to ow x oh and
        // writes raw outFormat bytes to stdout, captured in out; inFormat yuvj420p makes the tool
        // treat the same bytes as full range.
        wztest::run("ffmpeg -v error -f rawvideo -pix_fmt " + inFormat + " -s 320x240 -i '" +
                        rawPath + "' -vf scale=" + std::to_string(ow) + ":" + std::to_string(oh) +
                        ":flags=bicubic -f rawvideo -pix_fmt " + outFormat + " -",
                    &out);
        return bytesOf(out);
    }
};

// Largest absolute difference between bytes at the same index, 0 when n is 0; {10, 200} against
// {11, 196} gives 4.
int maxDiff(const uint8_t *a, const uint8_t *b, size_t n)
{
    int worst = 0;
    for (size_t i = 0; i < n; ++i)
        worst = std::max(worst, std::abs(int(a[i]) - int(b[i])));
    return worst;
}

class Conversion : public ::testing::Test {
protected:
    // One Bars for the suite: the tool's decode runs once and every TEST_F reads the same bytes;
    // TearDownTestSuite frees it.
    static void SetUpTestSuite() { bars = new Bars; }
    static void TearDownTestSuite() { delete bars; }
    static Bars *bars;
};
Bars *Conversion::bars = nullptr;

// The snapshot path gives what FFmpeg's bicubic scaler gives, at full size
// and scaled.
TEST_F(Conversion, SnapshotRgbEqualsFfmpeg)
{
    ASSERT_EQ(bars->i420.size(), 320u * 240 * 3 / 2);
    // Beside the exact size and a halving, 427x251 is a non-integer upscale with odd width and
    // height.
    for (auto [ow, oh] : {std::pair{320, 240}, {160, 120}, {427, 251}}) {
        Buffer rgb(sws_scaleYUVToRGB24(bars->yuvFrame.data(), 320, 240, ow, oh));
        ASSERT_TRUE(rgb);
        const auto ref = bars->ffmpeg("yuv420p", ow, oh, "rgb24");
        // Each reference is ow * oh * 3 packed RGB bytes, e.g. 160 * 120 * 3 = 57600.
        ASSERT_EQ(ref.size(), size_t(ow) * oh * 3);
        EXPECT_LE(maxDiff(rgb.get(), ref.data(), ref.size()), 1) << ow << "x" << oh;
    }
}

TEST_F(Conversion, YuvScalingEqualsFfmpeg)
{
    const auto ref = bars->ffmpeg("yuv420p", 160, 120, "yuv420p");
    ASSERT_EQ(ref.size(), 160u * 120 * 3 / 2);
    Buffer once(sws_scaleYUV(bars->yuvFrame.data(), 320, 240, 160, 120));
    ASSERT_TRUE(once);
    const auto l = wz::yuvPlaneLayout(160, 120);
    EXPECT_LE(maxDiff(once.get(), ref.data(), size_t(l.ySize)), 1);
    // The reference is in Y, U, V order, so its U starts at ySize and its V at ySize + chromaSize,
    // while the library output follows the layout's uOffset and vOffset.
    EXPECT_LE(maxDiff(once.get() + l.uOffset, ref.data() + l.ySize, size_t(l.chromaSize)), 1);
    EXPECT_LE(maxDiff(once.get() + l.vOffset, ref.data() + l.ySize + l.chromaSize,
                      size_t(l.chromaSize)), 1);

    // The kept scaler gives the same, also after it was re-made for other sizes.
    ScaleYUVContext *ctx = nullptr;
    // Returns 1 on success, unlike InitJPGDecoder's 0; a bad size gives -1, as
    // BadArgumentsGiveNull shows.
    ASSERT_EQ(InitSws_ScaleYUV(&ctx, 320, 240, 64, 48), 1);
    Buffer other(DoSws_scaleYUV(ctx, bars->yuvFrame.data(), 320, 240, 64, 48));
    // The context was made for 64x48; asked for 160x120 it must give output byte-identical to the
    // one-shot sws_scaleYUV, not merely close.
    Buffer kept(DoSws_scaleYUV(ctx, bars->yuvFrame.data(), 320, 240, 160, 120));
    UninitSws_ScaleYUV(ctx);
    ASSERT_TRUE(other && kept);
    EXPECT_EQ(0, std::memcmp(kept.get(), once.get(), size_t(l.bufferSize)));
}

// libyuv's path agrees with FFmpeg's within rounding, colours included.
TEST_F(Conversion, LibyuvRgbAgreesWithFfmpeg)
{
    Buffer rgb(libyuv_YUVToRGB24(bars->yuvFrame.data(), 320, 240, 320, 240));
    ASSERT_TRUE(rgb);
    const auto ref = bars->ffmpeg("yuv420p", 320, 240, "rgb24");
    // The libyuv path may differ from the tool by up to 4 per byte, wider than the 1 allowed for
    // the sws paths.
    EXPECT_LE(maxDiff(rgb.get(), ref.data(), ref.size()), 4);

    // The image helper must give exactly libyuv_YUVToRGB24's bytes at full size.
    const RgbImage image = Rgb565ToUIImage::libYUV420ToImage(bars->yuvFrame.data(), 320, 240);
    ASSERT_EQ(image.rgb.size(), ref.size());
    EXPECT_EQ(0, std::memcmp(image.rgb.data(), rgb.get(), ref.size()));
}

// The RGB565 tables use full-range coefficients: compare with the ffmpeg
// tool's full-range conversion, within RGB565's precision.
TEST_F(Conversion, Rgb565AgreesWithFullRangeConversion)
{
    const auto ref = bars->ffmpeg("yuvj420p", 320, 240, "rgb24");
    const RgbImage image = Rgb565ToUIImage::YUV420ToImage(bars->yuvFrame.data(), 320, 240);
    ASSERT_EQ(image.rgb.size(), ref.size());
    // RGB565 keeps only 5 or 6 bits per channel, so each byte may be several steps off; 10 is the
    // bound allowed here.
    EXPECT_LE(maxDiff(image.rgb.data(), ref.data(), ref.size()), 10);
}

TEST(Conversions, StoppedConverterWritesNothing)
{
    std::vector<uint8_t> yuv(64 * 48 * 3 / 2, 128), out(64 * 48 * 2, 0xEE);
    Yuv420ToRgb565 conv;
    // After stopyuvtorgb, DisplayYUV_16 must leave the output untouched: all 64 * 48 * 2 = 6144
    // bytes stay 0xEE.
    conv.stopyuvtorgb();
    // Plane pointers in Y, U, V order: U starts at 64 * 48 = 3072 and V a quarter plane later at
    // 3840.
    conv.DisplayYUV_16(out.data(), yuv.data(), yuv.data() + 64 * 48, yuv.data() + 64 * 48 * 5 / 4,
                       64, 48, 64, 32, 128);
    EXPECT_EQ(std::count(out.begin(), out.end(), 0xEE), long(out.size()));
}

TEST(Conversions, FlatWhiteIsNearFullWhite)
{
    const auto l = wz::yuvPlaneLayout(16, 8);
    std::vector<uint8_t> yuv(size_t(l.bufferSize), 128);
    // Y 235 with neutral chroma 128 is limited-range white; every RGB byte must reach at least
    // 250.
    std::fill(yuv.begin(), yuv.begin() + l.ySize, 235);
    Buffer rgb(sws_scaleYUVToRGB24(yuv.data(), 16, 8, 16, 8));
    ASSERT_TRUE(rgb);
    for (int i = 0; i < 16 * 8 * 3; ++i)
        ASSERT_GE(rgb.get()[i], 250) << i;
}

TEST(Conversions, BadArgumentsGiveNull)
{
    std::vector<uint8_t> yuv(64 * 64 * 3 / 2, 100);
    const struct {
        const uint8_t *src;
        int w, h, ow, oh;
    } cases[] = {
        {nullptr, 16, 16, 16, 16}, {yuv.data(), 0, 16, 16, 16}, {yuv.data(), 16, 0, 16, 16},
        {yuv.data(), 16, 16, 0, 16}, {yuv.data(), 16, 16, 16, -4},
        {yuv.data(), 16, 16, 1 << 20, 1 << 20},  // never allocated
    };
    for (const auto &c : cases) {
        // A null source, zero or negative sizes and a 1 << 20 square output must each give null
        // from all three functions.
        EXPECT_EQ(sws_scaleYUVToRGB24(c.src, c.w, c.h, c.ow, c.oh), nullptr);
        EXPECT_EQ(sws_scaleYUV(c.src, c.w, c.h, c.ow, c.oh), nullptr);
        EXPECT_EQ(libyuv_YUVToRGB24(c.src, c.w, c.h, c.ow, c.oh), nullptr);
    }
    ScaleYUVContext *ctx = nullptr;
    // A zero source height makes Init fail with -1 and leaves ctx null, so there is nothing to
    // uninit.
    EXPECT_EQ(InitSws_ScaleYUV(&ctx, 16, 0, 16, 16), -1);
    EXPECT_EQ(ctx, nullptr);
}

// Odd sizes: the buffer's chroma is (w / 2) x (h / 2), FFmpeg's and libyuv's
// one column and row more. Every path stays inside both (checked by the
// sanitizer build) and gives a full picture.
TEST(Conversions, OddSizesStayInBounds)
{
    const auto l = wz::yuvPlaneLayout(101, 51);
    // totalSize holds just the planes, so a read past the last chroma row runs off the vector's
    // end, which the sanitizer build reports.
    std::vector<uint8_t> yuv(size_t(l.totalSize), 180);  // exactly the planes, no slack
    for (auto [ow, oh] : {std::pair{101, 51}, {37, 23}, {203, 1}}) {
        Buffer a(sws_scaleYUVToRGB24(yuv.data(), 101, 51, ow, oh));
        Buffer b(libyuv_YUVToRGB24(yuv.data(), 101, 51, ow, oh));
        Buffer c(sws_scaleYUV(yuv.data(), 101, 51, ow, oh));
        ASSERT_TRUE(a && b && c);
        // flat grey in, flat grey out: the last column and row are filled too
        EXPECT_EQ(a.get()[size_t(ow) * oh * 3 - 1], a.get()[0]);
        EXPECT_EQ(b.get()[size_t(ow) * oh * 3 - 1], b.get()[0]);
    }
    std::vector<uint8_t> rgb565(101 * 51 * 2);
    Yuv420ToRgb565().YUV4202RGB565(yuv.data(), rgb565.data(), 101, 51);
    // Two bytes per pixel: the last byte and byte 1 sit at the same position of the last and first
    // pixel.
    EXPECT_EQ(rgb565[rgb565.size() - 1], rgb565[1]);
    EXPECT_EQ(Rgb565ToUIImage::YUV420ToImage(yuv.data(), 101, 51).rgb.size(), 101u * 51 * 3);
}

TEST(Conversions, RgbImageKeepsPixelOrder)
{
    const uint8_t px[] = {0xFF, 0x00, 0x00, 0x00, 0x00, 0xFF};
    const RgbImage image = Rgb565ToUIImage::RGB24ToImage(px, 2, 1);
    ASSERT_EQ(image.width, 2);
    ASSERT_EQ(image.height, 1);
    EXPECT_EQ(image.rgb, std::vector<uint8_t>(px, px + 6));  // red, then blue
    // A null pixel pointer gives a null image.
    EXPECT_TRUE(Rgb565ToUIImage::RGB24ToImage(nullptr, 2, 1).isNull());
}

TEST(JPGDecoder, DecodesLikeFfmpeg)
{
    JPGDecoderContext *ctx = nullptr;
    // InitJPGDecoder returns 0 on success.
    ASSERT_EQ(InitJPGDecoder(&ctx), 0);
    int w = 0, h = 0, size = 0;
    const std::string path = wztest::fixture("video/bars.jpg");
    Buffer yuv(JPGDecode(ctx, path.c_str(), &w, &h, &size));
    ASSERT_TRUE(yuv);
    EXPECT_EQ(w, 96);
    EXPECT_EQ(h, 64);
    // 96 * 64 * 3 / 2 = 9216 bytes: a full Y plane and two quarter-size chroma planes.
    EXPECT_EQ(size, 96 * 64 * 3 / 2);

    std::string out;
    // The reference is the tool's decode of the same JPEG to yuv420p at its own size, with bicubic
    // scaling flags.
    ASSERT_EQ(wztest::run("ffmpeg -v error -i '" + path +
                              "' -vf scale=flags=bicubic -f rawvideo -pix_fmt yuv420p -",
                          &out),
              0);
    const auto ref = bytesOf(out);
    const auto l = wz::yuvPlaneLayout(96, 64);
    ASSERT_EQ(ref.size(), size_t(l.bufferSize));
    // As with the scaler, the decoder's U and V are read at the layout's offsets and compared with
    // the tool's Y, U, V order, within 1.
    EXPECT_LE(maxDiff(yuv.get(), ref.data(), size_t(l.ySize)), 1);
    EXPECT_LE(maxDiff(yuv.get() + l.uOffset, ref.data() + l.ySize, size_t(l.chromaSize)), 1);
    EXPECT_LE(maxDiff(yuv.get() + l.vOffset, ref.data() + l.ySize + l.chromaSize,
                      size_t(l.chromaSize)), 1);

    // Missing and non-picture files fail; the handle still works after.
    wztest::TempDir dir;
    const std::string text = dir.str() + "/notes.jpg";
    wztest::writeFile(text, bytesOf("not a picture at all\n"));
    // A missing file and a text file named .jpg both give null.
    EXPECT_EQ(JPGDecode(ctx, (dir.str() + "/missing.jpg").c_str(), &w, &h, &size), nullptr);
    EXPECT_EQ(JPGDecode(ctx, text.c_str(), &w, &h, &size), nullptr);
    // The same handle decodes the real file again after both failures.
    Buffer again(JPGDecode(ctx, path.c_str(), &w, &h, &size));
    EXPECT_TRUE(again);
    UninitJPGDecoder(ctx);
}

}  // namespace
