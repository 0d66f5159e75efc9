#include "WzP2PSDK/data/VTDecode.h"

#include <gtest/gtest.h>

#include "WzP2PSDK/data/DecodeSdk.h"
#include "tests/WzP2PSDK/data/VideoOracle.h"

namespace {

// Feeds NAL units one at a time, as the camera's decode thread does, and
// returns the MD5 of every picture copied out at w x h.
std::vector<std::string> feed(VTDecode &dec, std::vector<std::vector<uint8_t>> units, int type,
                              int w, int h)
{
    std::vector<std::string> md5s;
    std::vector<uint8_t> out(size_t(w) * h * 3 / 2);
    for (auto &unit : units) {
        VTPixelBufferRef pic = dec.decodeData(unit.data(), int64_t(unit.size()), type);
        if (!pic)
            continue;
        EXPECT_EQ(VTPixelBufferToYuvFrame(*pic, out.data(), int64_t(out.size()), w, h), 0);
        md5s.push_back(wztest::yuvFrameMd5(out.data(), w, h));
    }
    return md5s;
}

struct Case {
    const char *file;
    int type;
};

class VTDecodeStream : public ::testing::TestWithParam<Case> {};

TEST_P(VTDecodeStream, PicturesEqualFfmpeg)
{
    const auto [file, type] = GetParam();
    auto dec = VTDecode::initWith();
    ASSERT_TRUE(dec);
    EXPECT_EQ(feed(*dec, wztest::loadNalUnits(file, type).units, type, 320, 240),
              wztest::ffmpegFrameMd5s(file));
}

INSTANTIATE_TEST_SUITE_P(Codecs, VTDecodeStream,
                         ::testing::Values(Case{"h264_main.h264", kVideoTypeH264},
                                           Case{"h265_main.h265", kVideoTypeH265}),
                         [](const auto &info) { return info.param.type == 4 ? "H264" : "H265"; });

TEST(VTDecode, ParameterSetIsStoredAndStartCodeBecomesLength)
{
    auto units = wztest::loadNalUnits("h264_main.h264", kVideoTypeH264).units;
    auto dec = VTDecode::initWith();
    std::vector<uint8_t> sps = units[0];
    ASSERT_EQ(sps[4] & 0x1F, 7);
    EXPECT_EQ(dec->decodeData(sps.data(), int64_t(sps.size()), kVideoTypeH264), nullptr);
    const size_t n = sps.size() - 4;
    EXPECT_EQ(std::vector<uint8_t>(sps.begin(), sps.begin() + 4),
              (std::vector<uint8_t>{uint8_t(n >> 24), uint8_t(n >> 16), uint8_t(n >> 8), uint8_t(n)}));
}

// An IDR before any parameter set gives nothing; a short SPS followed by the
// real, longer one is kept whole, and the next IDR builds the session.
TEST(VTDecode, SessionWaitsForParameterSets)
{
    auto units = wztest::loadNalUnits("h264_main.h264", kVideoTypeH264).units;
    const auto expected = wztest::ffmpegFrameMd5s("h264_main.h264");
    ASSERT_EQ(units[3][4] & 0x1F, 5);
    auto dec = VTDecode::initWith();

    std::vector<std::vector<uint8_t>> early = {units[3], units[4],
                                               std::vector<uint8_t>(units[0].begin(), units[0].begin() + 6)};
    EXPECT_TRUE(feed(*dec, early, kVideoTypeH264, 320, 240).empty());

    std::vector<std::vector<uint8_t>> rest(units.begin(), units.end());
    EXPECT_EQ(feed(*dec, rest, kVideoTypeH264, 320, 240), expected);
}

// After clearVTDeocder the decoder takes a stream of another size.
TEST(VTDecode, ClearedDecoderTakesNewStream)
{
    auto dec = VTDecode::initWith();
    auto first = wztest::loadNalUnits("h265_main.h265", kVideoTypeH265).units;
    EXPECT_EQ(feed(*dec, first, kVideoTypeH265, 320, 240).size(), 20u);
    dec->clearVTDeocder();

    // The second half of the switching stream is 480x272 from its IDR on.
    auto sw = wztest::loadNalUnits("h265_switch.h265", kVideoTypeH265).units;
    const auto expected = wztest::ffmpegFrameMd5s("h265_switch.h265");
    size_t at = 0;
    for (int sets = 0; at < sw.size(); ++at)
        if (((sw[at][4] >> 1) & 0x3F) == 32 && ++sets == 3)
            break;
    ASSERT_LT(at, sw.size());
    std::vector<std::vector<uint8_t>> second(sw.begin() + long(at), sw.end());
    EXPECT_EQ(feed(*dec, second, kVideoTypeH265, 480, 272),
              std::vector<std::string>(expected.begin() + 6, expected.end()));
}

TEST(VTDecode, DamagedUnitGivesNothingAndDecodingGoesOn)
{
    auto units = wztest::loadNalUnits("h264_main.h264", kVideoTypeH264).units;
    const auto expected = wztest::ffmpegFrameMd5s("h264_main.h264");
    auto dec = VTDecode::initWith();
    std::vector<std::vector<uint8_t>> head(units.begin(), units.begin() + 4);
    ASSERT_EQ(feed(*dec, head, kVideoTypeH264, 320, 240).size(), 1u);

    std::vector<uint8_t> junk = {0, 0, 0, 1, 0x41, 0xFF, 0x00, 0x13, 0x77, 0x00, 0x00, 0x00};
    EXPECT_EQ(dec->decodeData(junk.data(), int64_t(junk.size()), kVideoTypeH264), nullptr);
    std::vector<uint8_t> tiny = {0, 0, 0, 1};
    EXPECT_EQ(dec->decodeData(tiny.data(), 4, kVideoTypeH264), nullptr);
    EXPECT_EQ(dec->decodeData(nullptr, 100, kVideoTypeH264), nullptr);

    // from the next key frame on the pictures are right again
    std::vector<std::vector<uint8_t>> tail(units.begin() + 13, units.end());
    EXPECT_EQ(feed(*dec, tail, kVideoTypeH264, 320, 240),
              std::vector<std::string>(expected.begin() + 10, expected.end()));
}

TEST(VTDecode, FindHead)
{
    const uint8_t sps[] = {0x00, 0x00, 0x00, 0x01, 0x67};
    EXPECT_EQ(VTDecode::FindHead(sps, 3, 64), 3);
    const uint8_t stream[] = {0xAA, 0xBB, 0x00, 0x00, 0x01, 0x65, 0x00, 0x00, 0x00,
                              0x01, 0x41, 0x00, 0x00, 0x00, 0x02, 0x00};
    const struct {
        int start, end, want;
    } cases[] = {
        {5, 16, 9},   // the 4-byte start code, not the 3-byte one before it
        {10, 16, 16}, // none after it
        {3, 9, 9},    // the end bounds the search
    };
    for (const auto &c : cases)
        EXPECT_EQ(VTDecode::FindHead(stream, c.start, c.end), c.want) << c.start << ".." << c.end;
}

TEST(VTDecode, DecoderChoice)
{
    const struct {
        int videoType, decoderType, version;
        int wantType, wantDecoder;
        VideoDecoderKind want;
    } cases[] = {
        {4, 0, 1013, 4, 0, VideoDecoderKind::Software},  // what the client passes
        {5, 0, 1013, 5, 0, VideoDecoderKind::Software},
        {4, 1, 109, 4, 1, VideoDecoderKind::Hardware},
        {4, 1, 108, 4, 1, VideoDecoderKind::Software},
        {5, 1, 1013, 5, 1, VideoDecoderKind::Hardware},
        {5, 1, 1012, 5, 1, VideoDecoderKind::Software},
        {7, 1, 200, 4, 1, VideoDecoderKind::Hardware},   // unknown video type is H.264
        {5, 2, 2000, 5, 0, VideoDecoderKind::Software},  // unknown decoder type is software
    };
    for (const auto &c : cases) {
        const VideoDecoderChoice got = chooseVideoDecoder(c.videoType, c.decoderType, c.version);
        EXPECT_EQ(got.videoType, c.wantType);
        EXPECT_EQ(got.decoderType, c.wantDecoder);
        EXPECT_EQ(got.kind, c.want) << c.videoType << " " << c.decoderType << " " << c.version;
    }
}

}  // namespace
