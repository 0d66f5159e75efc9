#include "WzP2PSDK/data/AnnexB.h"

#include <gtest/gtest.h>

#include "tests/support/TestSupport.h"

namespace {

// Mixed 3- and 4-byte start codes, a leading byte that is no unit, trailing
// zero bytes, and a unit with no header byte at all.
TEST(AnnexB, SplitsUnitsAtBothStartCodes)
{
    const auto bytes = wztest::unhex(
        "ff"                  // junk before the first start code
        "00000001" "6742"     // SPS
        "000001"   "68ce"     // PPS behind a 3-byte code
        "00000001" "658800"   // IDR slice, first_mb 0, a trailing zero
        "00000001"            // a start code and nothing after it
    );
    const auto units = wz::splitNalUnits(bytes.data(), bytes.size(), 4);
    ASSERT_EQ(units.size(), 4u);
    const struct {
        size_t offset, size;
        int startCode, type;
    } want[] = {{1, 6, 4, 7}, {7, 5, 3, 8}, {12, 7, 4, 5}, {19, 4, 4, -1}};
    for (size_t i = 0; i < units.size(); ++i) {
        EXPECT_EQ(units[i].offset, want[i].offset) << i;
        EXPECT_EQ(units[i].size, want[i].size) << i;
        EXPECT_EQ(units[i].startCodeSize, want[i].startCode) << i;
        EXPECT_EQ(units[i].type, want[i].type) << i;
    }
}

// Parameter sets and SEI open a picture; a slice that is not the first of
// its picture stays with it.
TEST(AnnexB, GroupsUnitsIntoAccessUnits)
{
    const auto h264 = wztest::unhex(
        "00000001" "6742" "00000001" "68ce" "00000001" "6588"  // SPS PPS IDR(first slice)
        "00000001" "6540"                                      // IDR, second slice
        "00000001" "4188"                                      // P, first slice
        "00000001" "0680" "00000001" "4188");                  // SEI, P
    const auto aus = wz::splitAccessUnits(h264.data(), h264.size(), 4);
    ASSERT_EQ(aus.size(), 3u);
    EXPECT_EQ(aus[0].offset, 0u);
    EXPECT_EQ(aus[0].size, 24u);
    EXPECT_EQ(aus[1].size, 6u);
    EXPECT_EQ(aus[2].size, 12u);

    const auto h265 = wztest::unhex(
        "00000001" "4001" "00000001" "4201" "00000001" "4401"  // VPS SPS PPS
        "00000001" "280180" "00000001" "280100"                // IDR_N_LP in two segments
        "00000001" "020180");                                  // TRAIL_R
    const auto aus5 = wz::splitAccessUnits(h265.data(), h265.size(), 5);
    ASSERT_EQ(aus5.size(), 2u);
    EXPECT_EQ(aus5[0].size, 32u);
    EXPECT_EQ(aus5[1].size, 7u);
}

}  // namespace
