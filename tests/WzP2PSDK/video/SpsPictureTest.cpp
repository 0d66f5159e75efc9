// The picture size and frame rate read from a stream's first SPS, checked
// against ffprobe on the fixtures (both codecs, cropped sizes such as 1080-
// line pictures coded as 1088, monochrome, several rates).
#include <gtest/gtest.h>

#include <cstdio>

#include "WzP2PSDK/video/NalUnits.h"
#include "tests/support/TestSupport.h"

namespace {

struct Case {
    const char *fixture;
    int videoType;
};

class SpsPicture : public ::testing::TestWithParam<Case> {};

// ffprobe prints "width,height,num/den", for example "1920,1080,15/1". The rate is compared to
// num/den within 0.01, so 30000/1001 must read as about 29.97.
TEST_P(SpsPicture, SizeAndRateAreThoseFfprobeReads) {
    if (!wztest::haveTool("ffprobe")) GTEST_SKIP() << "ffprobe missing";
    const Case c = GetParam();
    const std::string path = wztest::fixture(c.fixture);
    std::string out;
    ASSERT_EQ(wztest::run("ffprobe -v error -select_streams v:0 -show_entries stream=width,height,r_frame_rate "
                          "-of csv=p=0 '" + path + "'",
                          &out),
              0);
    int w = 0, h = 0, num = 0, den = 1;
    // All four fields must parse; den starts at 1 only so it is never zero before the check.
    ASSERT_EQ(std::sscanf(out.c_str(), "%d,%d,%d/%d", &w, &h, &num, &den), 4) << out;

    const std::vector<uint8_t> bytes = wztest::readFile(path);
    wzrec::SpsPictureInfo info;
    // findSpsPicture is given the whole file and must locate the first SPS itself.
    ASSERT_TRUE(wzrec::findSpsPicture(bytes.data(), bytes.size(), c.videoType, info));
    EXPECT_EQ(info.width, w);
    EXPECT_EQ(info.height, h);
    EXPECT_NEAR(info.frameRate, double(num) / den, 0.01);
}

INSTANTIATE_TEST_SUITE_P(Fixtures, SpsPicture,
                         ::testing::Values(Case{"video/h264_main.h264", 4}, Case{"video/h265_main.h265", 5},
                                           Case{"video/h265_gray.h265", 5}, Case{"video/live_quads_100x50.h264", 4},
                                           Case{"video/live_quads_640x360.h264", 4},
                                           Case{"video/live_quads_1280x720.h264", 4},
                                           Case{"recording/h265_320x240.h265", 5},
                                           Case{"player/h264_160x120.h264", 4}));

// 1080 is not a multiple of 16, so the picture is coded as 68 macroblock rows (1088 lines) and the
// SPS must crop 8 to report 1080.
TEST(SpsPicture, CroppedHeightAndBrokenUnits)
{
    // 1920 x 1080 coded as 120 x 68 macroblocks with 8 lines cropped below.
    wztest::TempDir dir;
    const std::string path = dir.str() + "/hd.h264";
    if (!wztest::haveTool("ffmpeg")) GTEST_SKIP() << "ffmpeg missing";
    ASSERT_EQ(wztest::run("ffmpeg -hide_banner -loglevel error -f lavfi -i color=c=gray:s=1920x1080:r=15 -frames:v 1 "
                          "-c:v libx264 -preset ultrafast -f h264 '" + path + "'"),
              0);
    const std::vector<uint8_t> bytes = wztest::readFile(path);
    wzrec::SpsPictureInfo info;
    ASSERT_TRUE(wzrec::findSpsPicture(bytes.data(), bytes.size(), 4, info));
    EXPECT_EQ(info.width, 1920);
    EXPECT_EQ(info.height, 1080);
    EXPECT_NEAR(info.frameRate, 15, 0.01);

    // Every prefix of the SPS is refused or read without reading past it.
    std::vector<wzrec::NalUnit> units;
    ASSERT_TRUE(wzrec::splitAnnexB(bytes.data(), bytes.size(), units));
    // The loop below cuts only the first unit, so that unit must be the SPS (H.264 type 7).
    ASSERT_EQ(bytes[units[0].offset] & 0x1F, 7);
    for (size_t n = 0; n < units[0].size; ++n) {
        // Each cut is a strict prefix copied into its own vector, so a read past it leaves that
        // vector's storage. Any prefix that still parses must yield the full 1920 × 1080.
        const std::vector<uint8_t> cut(bytes.begin() + long(units[0].offset), bytes.begin() + long(units[0].offset + n));
        wzrec::SpsPictureInfo part;
        if (wzrec::parseH264SpsPicture(cut.data(), cut.size(), part)) {
            EXPECT_EQ(part.width, 1920) << n;
            EXPECT_EQ(part.height, 1080) << n;
        }
    }
    // The buffer holds only a type-5 slice and no SPS, so the search must fail.
    const uint8_t noSps[] = {0, 0, 0, 1, 0x65, 0x88};
    EXPECT_FALSE(wzrec::findSpsPicture(noSps, sizeof noSps, 4, info));
}

}  // namespace
