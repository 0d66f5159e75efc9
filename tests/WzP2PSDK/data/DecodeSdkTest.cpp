#include "WzP2PSDK/data/DecodeSdk.h"

#include <gtest/gtest.h>

#include <memory>

#include "WzP2PSDK/data/PlaneLayout.h"
#include "tests/WzP2PSDK/data/VideoOracle.h"
#include "tests/support/TestSupport.h"

namespace {

using Handle = std::unique_ptr<DecoderContext, decltype(&UninitDecoder)>;

Handle makeDecoder(int videoType)
{
    DecoderContext *ctx = nullptr;
    EXPECT_EQ(InitDecoder(&ctx, videoType), 0);
    return Handle(ctx, &UninitDecoder);
}

int decode(DecoderContext *ctx, const std::vector<uint8_t> &unit, int w, int h,
           std::vector<uint8_t> &out)
{
    return Decode(ctx, unit.data(), int(unit.size()), w, h, out.data(), int(out.size()));
}

struct StreamCase {
    const char *file;
    int videoType;
};

class DecodeStream : public ::testing::TestWithParam<StreamCase> {};

// Every access unit of the stream gives the picture the ffmpeg tool decodes.
TEST_P(DecodeStream, PicturesEqualFfmpeg)
{
    const auto [file, videoType] = GetParam();
    const auto stream = wztest::loadAccessUnits(file, videoType);
    const auto expected = wztest::ffmpegFrameMd5s(file);
    ASSERT_EQ(stream.units.size(), expected.size());

    Handle dec = makeDecoder(videoType);
    std::vector<uint8_t> out(320 * 240 * 3 / 2);
    std::vector<std::string> got;
    for (const auto &unit : stream.units) {
        ASSERT_EQ(decode(dec.get(), unit, 320, 240, out), 0);
        got.push_back(wztest::yuvFrameMd5(out.data(), 320, 240));
    }
    EXPECT_EQ(got, expected);
}

// The camera switches from 320x240 to 480x272: the first larger picture is
// refused with -2 and leaves the buffer alone; given the new size the
// decoder is made anew and the rest of the stream decodes as ffmpeg does.
TEST_P(DecodeStream, ResolutionChangeRecovers)
{
    const std::string file = GetParam().file == std::string("h264_main.h264")
                                 ? "h264_switch.h264" : "h265_switch.h265";
    const int videoType = GetParam().videoType;
    const auto stream = wztest::loadAccessUnits(file, videoType);
    const auto expected = wztest::ffmpegFrameMd5s(file);
    ASSERT_EQ(stream.units.size(), expected.size());

    Handle dec = makeDecoder(videoType);
    std::vector<uint8_t> out(480 * 272 * 3 / 2, 0xAB);
    int w = 320, h = 240, refused = 0;
    std::vector<std::string> got;
    for (const auto &unit : stream.units) {
        int ret = decode(dec.get(), unit, w, h, out);
        if (ret == kDecodePictureTooLarge) {
            ++refused;
            EXPECT_EQ(std::count(out.begin() + 320 * 240 * 3 / 2, out.end(), 0xAB),
                      long(out.size() - 320 * 240 * 3 / 2));
            const std::string before = wztest::yuvFrameMd5(out.data(), w, h);
            EXPECT_EQ(before, got.back()) << "buffer changed by a refused picture";
            w = 480;
            h = 272;
            ret = decode(dec.get(), unit, w, h, out);
        }
        ASSERT_EQ(ret, 0);
        got.push_back(wztest::yuvFrameMd5(out.data(), w, h));
    }
    EXPECT_EQ(refused, 1);
    EXPECT_EQ(got, expected);
}

// Decoding at the picture's own size: the switching stream gives 320x240
// and then 480x272 pictures, each the ffmpeg tool's, and the 100x50 one its
// own size, with no size given anywhere.
TEST_P(DecodeStream, PicturesKeepTheirOwnSize)
{
    const bool h264 = GetParam().videoType == kVideoTypeH264;
    const std::vector<std::string> files = h264 ? std::vector<std::string>{"h264_switch.h264", "live_quads_100x50.h264"}
                                                : std::vector<std::string>{"h265_switch.h265"};
    for (const std::string &file : files) {
        SCOPED_TRACE(file);
        const auto stream = wztest::loadAccessUnits(file, GetParam().videoType);
        const auto expected = wztest::ffmpegFrameMd5s(file);
        ASSERT_EQ(stream.units.size(), expected.size());
        Handle dec = makeDecoder(GetParam().videoType);
        std::vector<std::string> got;
        std::vector<std::pair<int, int>> sizes;
        for (const auto &unit : stream.units) {
            wz::YuvFramePlanes p;
            ASSERT_EQ(DecodePicture(dec.get(), unit.data(), int(unit.size()), &p), 0);
            const wz::YuvPlaneLayout layout = wz::yuvPlaneLayout(p.y.width, p.y.height);
            std::vector<uint8_t> frame(size_t(layout.bufferSize));
            wz::copyPlanesToYuvFrame(p.y, p.u, p.v, layout, frame.data());
            got.push_back(wztest::yuvFrameMd5(frame.data(), p.y.width, p.y.height));
            if (sizes.empty() || sizes.back() != std::make_pair(p.y.width, p.y.height))
                sizes.emplace_back(p.y.width, p.y.height);
        }
        EXPECT_EQ(got, expected);
        if (file == "live_quads_100x50.h264")
            EXPECT_EQ(sizes, (std::vector<std::pair<int, int>>{{100, 50}}));
        else
            EXPECT_EQ(sizes, (std::vector<std::pair<int, int>>{{320, 240}, {480, 272}}));
    }
    wz::YuvFramePlanes p;
    const uint8_t junk[] = {0, 0, 0, 1, 0x65, 1, 2, 3};
    Handle dec = makeDecoder(GetParam().videoType);
    EXPECT_EQ(DecodePicture(dec.get(), junk, sizeof junk, &p), kDecodeFailed);
    EXPECT_EQ(DecodePicture(dec.get(), nullptr, 4, &p), kDecodeFailed);
    EXPECT_EQ(p.y.data, nullptr);
}

INSTANTIATE_TEST_SUITE_P(Codecs, DecodeStream,
                         ::testing::Values(StreamCase{"h264_main.h264", kVideoTypeH264},
                                           StreamCase{"h265_main.h265", kVideoTypeH265}),
                         [](const auto &info) { return info.param.videoType == 4 ? "H264" : "H265"; });

// Every video type but 4 selects H.265.
TEST(DecodeSdk, VideoTypeOtherThanFourIsH265)
{
    const auto stream = wztest::loadAccessUnits("h265_main.h265", kVideoTypeH265);
    Handle dec = makeDecoder(7);
    std::vector<uint8_t> out(320 * 240 * 3 / 2);
    EXPECT_EQ(decode(dec.get(), stream.units[0], 320, 240, out), 0);
}

// A 100x50 picture asked for at 101x51: the picture lands top-left, the
// extra column and row are black, and nothing is read past the planes (the
// sanitizer build checks the reads).
TEST(DecodeSdk, SmallerPictureIsPaddedWithBlack)
{
    const auto stream = wztest::loadAccessUnits("h264_small.h264", kVideoTypeH264);
    std::string rawOut;
    ASSERT_EQ(wztest::run("ffmpeg -v error -i '" + wztest::fixture("video/h264_small.h264") +
                              "' -frames:v 1 -f rawvideo -pix_fmt yuv420p -",
                          &rawOut),
              0);
    ASSERT_EQ(rawOut.size(), 100u * 50 * 3 / 2);
    const auto *ref = reinterpret_cast<const uint8_t *>(rawOut.data());

    Handle dec = makeDecoder(kVideoTypeH264);
    const wz::YuvPlaneLayout l = wz::yuvPlaneLayout(101, 51);
    ASSERT_EQ(l.chromaWidth, 50);
    ASSERT_EQ(l.chromaHeight, 25);
    std::vector<uint8_t> out(size_t(l.bufferSize));
    ASSERT_EQ(decode(dec.get(), stream.units[0], 101, 51, out), 0);

    for (int r = 0; r < 51; ++r)
        for (int c = 0; c < 101; ++c) {
            const uint8_t want = (r < 50 && c < 100) ? ref[r * 100 + c] : 16;
            ASSERT_EQ(out[size_t(r * 101 + c)], want) << "Y " << r << "," << c;
        }
    const uint8_t *refU = ref + 5000, *refV = ref + 5000 + 1250;
    for (int i = 0; i < 1250; ++i) {
        ASSERT_EQ(out[size_t(l.uOffset + i)], refU[i]) << "U " << i;
        ASSERT_EQ(out[size_t(l.vOffset + i)], refV[i]) << "V " << i;
    }
}

TEST(DecodeSdk, RefusedArgumentsChangeNothing)
{
    const auto stream = wztest::loadAccessUnits("h264_main.h264", kVideoTypeH264);
    const auto expected = wztest::ffmpegFrameMd5s("h264_main.h264");
    Handle dec = makeDecoder(kVideoTypeH264);
    std::vector<uint8_t> out(320 * 240 * 3 / 2, 0x5A);
    const auto &idr = stream.units[0];

    // null arguments and an empty unit
    EXPECT_EQ(Decode(nullptr, idr.data(), int(idr.size()), 320, 240, out.data(), int(out.size())), -1);
    EXPECT_EQ(Decode(dec.get(), nullptr, 10, 320, 240, out.data(), int(out.size())), -1);
    EXPECT_EQ(Decode(dec.get(), idr.data(), int(idr.size()), 320, 240, nullptr, int(out.size())), -1);
    EXPECT_EQ(Decode(dec.get(), idr.data(), 0, 320, 240, out.data(), int(out.size())), -1);
    // the codec is never opened at 0 x 0
    EXPECT_EQ(Decode(dec.get(), idr.data(), int(idr.size()), 0, 0, out.data(), int(out.size())), -1);
    EXPECT_EQ(Decode(dec.get(), idr.data(), int(idr.size()), 0, 0, out.data(), int(out.size())), -1);
    // one byte short
    EXPECT_EQ(Decode(dec.get(), idr.data(), int(idr.size()), 320, 240, out.data(), int(out.size()) - 1), -1);
    // sizes whose 32-bit product would wrap, and negative sizes
    EXPECT_EQ(Decode(dec.get(), idr.data(), int(idr.size()), 65536, 65536, out.data(), int(out.size())), -1);
    EXPECT_EQ(Decode(dec.get(), idr.data(), int(idr.size()), -320, 240, out.data(), int(out.size())), -1);
    EXPECT_EQ(std::count(out.begin(), out.end(), 0x5A), long(out.size()));

    ASSERT_EQ(decode(dec.get(), idr, 320, 240, out), 0);
    EXPECT_EQ(wztest::yuvFrameMd5(out.data(), 320, 240), expected[0]);
}

// Above 5000 the size is refused and the decoder stays open at its old
// size; 5000 x 5000 itself is accepted.
TEST(DecodeSdk, SizeLimit)
{
    const auto stream = wztest::loadAccessUnits("h264_main.h264", kVideoTypeH264);
    const auto expected = wztest::ffmpegFrameMd5s("h264_main.h264");
    Handle dec = makeDecoder(kVideoTypeH264);
    std::vector<uint8_t> out(320 * 240 * 3 / 2);
    ASSERT_EQ(decode(dec.get(), stream.units[0], 320, 240, out), 0);

    std::vector<uint8_t> big(size_t(5001) * 5001 * 3 / 2);
    EXPECT_EQ(decode(dec.get(), stream.units[1], 5001, 100, big), kDecodeSizeRefused);
    EXPECT_EQ(decode(dec.get(), stream.units[1], 100, 5001, big), kDecodeSizeRefused);
    ASSERT_EQ(decode(dec.get(), stream.units[1], 320, 240, out), 0);
    EXPECT_EQ(wztest::yuvFrameMd5(out.data(), 320, 240), expected[1]);

    // A fresh codec at 5000 x 5000 decodes the next key frame into the
    // top-left corner.
    ASSERT_EQ(decode(dec.get(), stream.units[10], 5000, 5000, big), 0);
    ASSERT_EQ(decode(dec.get(), stream.units[10], 320, 240, out), 0);
    EXPECT_EQ(wztest::yuvFrameMd5(out.data(), 320, 240), expected[10]);
    for (int r : {0, 239})
        EXPECT_TRUE(std::equal(out.begin() + r * 320, out.begin() + (r + 1) * 320,
                               big.begin() + long(r) * 5000));
    EXPECT_EQ(big[size_t(5000) * 4999 + 4999], 16);
}

// Damaged units fail on their own; the next key frame decodes exactly.
TEST(DecodeSdk, DamagedDataFailsAndDecoderStaysUsable)
{
    for (int videoType : {kVideoTypeH264, kVideoTypeH265}) {
        const char *file = videoType == 4 ? "h264_main.h264" : "h265_main.h265";
        const auto stream = wztest::loadAccessUnits(file, videoType);
        const auto expected = wztest::ffmpegFrameMd5s(file);
        Handle dec = makeDecoder(videoType);
        std::vector<uint8_t> out(320 * 240 * 3 / 2);

        std::vector<uint8_t> garbage(4000);
        for (size_t i = 0; i < garbage.size(); ++i)
            garbage[i] = uint8_t(i * 7919 >> 3);
        EXPECT_EQ(decode(dec.get(), garbage, 320, 240, out), -1);
        // a P-frame before any key frame has nothing to refer to
        EXPECT_EQ(decode(dec.get(), stream.units[1], 320, 240, out), -1);
        std::vector<uint8_t> cut(stream.units[0].begin(), stream.units[0].begin() + 40);
        decode(dec.get(), cut, 320, 240, out);

        ASSERT_EQ(decode(dec.get(), stream.units[10], 320, 240, out), 0) << file;
        EXPECT_EQ(wztest::yuvFrameMd5(out.data(), 320, 240), expected[10]) << file;
    }
}

// A monochrome H.265 picture has no chroma planes to copy: refused rather
// than read from missing planes.
TEST(DecodeSdk, MonochromePictureIsRefused)
{
    const auto stream = wztest::loadAccessUnits("h265_gray.h265", kVideoTypeH265);
    ASSERT_FALSE(stream.units.empty());
    Handle dec = makeDecoder(kVideoTypeH265);
    std::vector<uint8_t> out(64 * 64 * 3 / 2);
    EXPECT_EQ(decode(dec.get(), stream.units[0], 64, 64, out), -1);
}

}  // namespace
