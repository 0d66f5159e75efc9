// The quality-of-service tables and steps: the starting records, the table
// each picture size and camera kind steps through, the lower and higher
// steps with their caps, and the interval measure that decides a step.
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "WzP2PSDK/control/QosDeployment.h"
#include "WzP2PSDK/control/WzQosParam.h"

namespace {

using Rec = std::array<uint8_t, WzQosParam::kRecordSize>;

// The five words paramsOf reads out of a record. The defaulted equality lets EXPECT_EQ compare
// them all at once.
struct Params {
    uint32_t stream, frameRate, bitRate, level, fourth;
    bool operator==(const Params &) const = default;
};

// Byte offsets 4, 12, 16, 20 and 24 hold the stream, frame rate, bit rate, level and fourth word.
// Offsets 0 and 8 are left out on purpose, so the tests check them on their own.
Params paramsOf(const Rec &r)
{
    return {WzQosParam::field(r.data(), 4), WzQosParam::field(r.data(), 12), WzQosParam::field(r.data(), 16),
            WzQosParam::field(r.data(), 20), WzQosParam::field(r.data(), 24)};
}

// Lets gtest print a Params in a failure message instead of raw bytes.
std::ostream &operator<<(std::ostream &os, const Params &p)
{
    return os << "{stream " << p.stream << ", " << p.frameRate << " fps, " << p.bitRate << " kbit/s, level "
              << p.level << ", " << p.fourth << "}";
}

// A record with recognisable words at offsets 0 and 8, so a step that loses
// them shows.
Rec record(uint32_t frameRate, uint32_t bitRate, uint32_t level, uint32_t fourth, uint32_t stream = 1)
{
    // Starts zeroed so that any byte not set below reads as zero.
    Rec r{};
    WzQosParam::setField(r.data(), 0, 0xA0A0A0A0);
    WzQosParam::setField(r.data(), 4, stream);
    WzQosParam::setField(r.data(), 8, 0xB0B0B0B0);
    WzQosParam::setField(r.data(), 12, frameRate);
    WzQosParam::setField(r.data(), 16, bitRate);
    WzQosParam::setField(r.data(), 20, level);
    WzQosParam::setField(r.data(), 24, fourth);
    return r;
}

}  // namespace

// The tables in force keep the first and last entries, the sizes and the
// shape the cameras expect; the middle rows are ours, so this is their check.
TEST(QosTables, BuiltInTablesKeepTheirEndsAndShape)
{
    // Entries are given as {bit rate, frame rate, level, fourth}; T1's first {64, 2, 2, 4} has
    // fourth 4 = multiple 2 × frame rate 2. lastIndex is entries - 1 for every table except T9,
    // which has 16 entries but is checked at index 14.
    struct End {
        size_t entries;
        QosEntry first, last;
        size_t lastIndex;
        uint32_t multiple;
    } ends[17] = {
        {18, {64, 2, 2, 4}, {1536, 25, 1, 50}, 17, 2},      {17, {96, 4, 2, 16}, {1536, 25, 1, 100}, 16, 4},
        {17, {96, 2, 2, 4}, {2048, 20, 1, 40}, 16, 2},      {15, {150, 2, 2, 4}, {2176, 14, 1, 28}, 14, 2},
        {14, {192, 4, 3, 8}, {2048, 15, 1, 30}, 13, 2},     {13, {256, 4, 3, 8}, {2048, 15, 1, 30}, 12, 2},
        {18, {64, 4, 2, 16}, {1536, 25, 1, 100}, 17, 4},    {17, {96, 4, 2, 16}, {2048, 25, 1, 100}, 16, 4},
        {16, {96, 4, 2, 16}, {1920, 14, 1, 56}, 14, 4},     {14, {192, 4, 2, 16}, {2048, 15, 1, 60}, 13, 4},
        {13, {256, 4, 2, 16}, {2048, 15, 1, 60}, 12, 4},    {18, {64, 4, 2, 8}, {1536, 25, 1, 50}, 17, 2},
        {17, {96, 2, 2, 4}, {2048, 25, 1, 50}, 16, 2},      {15, {150, 2, 2, 4}, {2048, 15, 1, 30}, 14, 2},
        {18, {64, 4, 2, 16}, {1536, 25, 1, 100}, 17, 4},    {15, {96, 4, 2, 16}, {2048, 25, 1, 100}, 14, 4},
        {15, {128, 4, 2, 16}, {2048, 20, 1, 80}, 14, 4},
    };
    const auto same = [](const QosEntry &a, const QosEntry &b) {
        return a.bitRate == b.bitRate && a.frameRate == b.frameRate && a.level == b.level && a.fourth == b.fourth;
    };
    // The tables in force, which WZ_QosDeployment_Set can replace for the whole process.
    const QosDeployment &d = WZ_QosDeployment();
    for (size_t t = 0; t < 17; ++t) {
        SCOPED_TRACE("T" + std::to_string(t + 1));
        const auto &e = d.tables[t].entries;
        ASSERT_EQ(e.size(), ends[t].entries);
        EXPECT_TRUE(same(e.front(), ends[t].first));
        EXPECT_TRUE(same(e[ends[t].lastIndex], ends[t].last));
        for (size_t i = 0; i < e.size(); ++i) {
            SCOPED_TRACE(i);
            // Along a table, bit rate must strictly rise, frame rate must not fall, and level must
            // not rise.
            if (i > 0) {
                EXPECT_GT(e[i].bitRate, e[i - 1].bitRate);
                EXPECT_GE(e[i].frameRate, e[i - 1].frameRate);
                EXPECT_LE(e[i].level, e[i - 1].level);
            }
            // In T7 at 416 and T10 at 512 the fourth word is not multiple × frame rate. Their
            // actual values, 64 and 10, are checked below.
            const bool exception = (t == 6 && e[i].bitRate == 416) || (t == 9 && e[i].bitRate == 512);
            if (!exception) {
                EXPECT_EQ(e[i].fourth, ends[t].multiple * e[i].frameRate);
            }
        }
        // The last checked entry of every table runs at level 1.
        EXPECT_EQ(e[ends[t].lastIndex].level, 1u);
    }
    // The two known exceptions are there.
    EXPECT_EQ(d.tables[6].entries[11].fourth, 64u);
    EXPECT_EQ(d.tables[9].entries[3].fourth, 10u);
    // T1 and T5 whole.
    const uint32_t t1Rates[18] = {64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448, 480, 512, 768, 1024, 1536};
    const uint32_t t1Fps[18] = {2, 4, 6, 6, 6, 10, 10, 12, 13, 14, 15, 15, 15, 15, 20, 20, 25, 25};
    for (size_t i = 0; i < 18; ++i) {
        EXPECT_EQ(d.tables[0].entries[i].bitRate, t1Rates[i]);
        EXPECT_EQ(d.tables[0].entries[i].frameRate, t1Fps[i]);
        EXPECT_EQ(d.tables[0].entries[i].level, i < 4 ? 2u : 1u);
    }
    const uint32_t t5Rates[14] = {192, 256, 384, 512, 640, 768, 896, 1024, 1280, 1536, 1664, 1792, 1920, 2048};
    const uint32_t t5Levels[14] = {3, 3, 3, 2, 2, 1, 1, 1, 1, 1, 1, 1, 1, 1};
    for (size_t i = 0; i < 14; ++i) {
        EXPECT_EQ(d.tables[4].entries[i].bitRate, t5Rates[i]);
        EXPECT_EQ(d.tables[4].entries[i].level, t5Levels[i]);
    }
}

// A refused replacement returns -1 and leaves the tables in force as they were; T1 still has 18
// entries afterwards.
TEST(QosTables, ReplacingTheTablesChecksTheirShape)
{
    QosDeployment d = WZ_QosDeployment();
    QosDeployment bad = d;
    // Swapping entries 2 and 3 of T4 makes the bit rate fall between them, which breaks the
    // rising-rate shape.
    std::swap(bad.tables[3].entries[2], bad.tables[3].entries[3]);  // bit rate falls
    EXPECT_EQ(WZ_QosDeployment_Set(bad), -1);
    bad = d;
    bad.tables[0].entries.clear();
    EXPECT_EQ(WZ_QosDeployment_Set(bad), -1);
    EXPECT_EQ(WZ_QosDeployment().tables[0].entries.size(), 18u);

    // A replaced table is what the steps use (here a one-entry T1).
    QosDeployment one = d;
    // T1 is cut to its single entry {100, 5, 2, 10}.
    one.tables[0].entries = {{100, 5, 2, 10}};
    ASSERT_EQ(WZ_QosDeployment_Set(one), 0);
    Rec out{};
    bool wrote = false;
    // 640x480 on chip 1 with QoS type 0 steps through T1. The one entry is written even though the
    // current 1536 is far above it. The stream word 1 comes from the current record.
    WzQosParam::reduce(record(25, 1536, 1, 50).data(), 0, 0, 480, 640, 1, out.data(), 0, &wrote);
    EXPECT_TRUE(wrote);
    EXPECT_EQ(paramsOf(out), (Params{1, 5, 100, 2, 10}));
    // Puts the built-in tables back, since they are shared by every later test in the process.
    ASSERT_EQ(WZ_QosDeployment_Set(d), 0);
}

// Class 0 uses getParamWithQuality; any other class uses getParamWithQuality3_5M. Quality 0 yields
// stream 1, and qualities 1 and 2 yield stream 0.
TEST(QosStartParams, ByQualityConnectModeQosTypeAndDeviceClass)
{
    struct Case {
        int deviceClass;  // 0: the common table
        int quality, connect, qosType;
        Params want;
    } cases[] = {
        {0, 0, 0, 0, {1, 5, 256, 2, 10}},     {0, 0, 0, 1, {1, 5, 256, 2, 20}},
        {0, 0, 1, 0, {1, 4, 128, 2, 8}},      {0, 0, 2, 1, {1, 12, 1024, 1, 48}},
        {0, 1, 0, 0, {0, 12, 256, 2, 24}},    {0, 1, 1, 1, {0, 6, 128, 2, 24}},
        {0, 1, 2, 0, {0, 15, 400, 1, 15}},    {0, 2, 0, 1, {0, 10, 128, 3, 20}},
        {0, 2, 1, 0, {0, 6, 128, 3, 6}},      {0, 2, 2, 1, {0, 10, 256, 1, 20}},
        {3, 0, 0, 0, {1, 6, 896, 1, 12}},     {3, 0, 1, 1, {1, 4, 256, 4, 16}},
        {3, 0, 2, 0, {1, 12, 1792, 1, 24}},   {5, 0, 0, 0, {1, 5, 640, 3, 10}},
        {5, 0, 0, 1, {1, 6, 640, 2, 24}},     {5, 0, 1, 1, {1, 4, 384, 2, 16}},
        {5, 0, 2, 1, {1, 11, 1536, 1, 44}},   {3, 1, 2, 1, {0, 15, 400, 1, 60}},
        {5, 1, 1, 0, {0, 6, 128, 2, 12}},     {3, 2, 0, 1, {0, 10, 128, 3, 40}},
        {5, 2, 1, 1, {0, 6, 128, 3, 24}},     {3, 2, 2, 0, {0, 10, 256, 1, 10}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "class " << c.deviceClass << " q" << c.quality << " mode " << c.connect
                                        << " qos " << c.qosType);
        Rec r{};
        const int rc = c.deviceClass ? WzQosParam::getParamWithQuality3_5M(c.quality, c.connect, c.deviceClass,
                                                                           r.data(), c.qosType)
                                     : WzQosParam::getParamWithQuality(c.quality, c.connect, r.data(), c.qosType);
        EXPECT_EQ(rc, 1);
        EXPECT_EQ(paramsOf(r), c.want);
        // The record starts zeroed, so these checks show that words 0 and 8 are never written.
        EXPECT_EQ(WzQosParam::field(r.data(), 0), 0u);
        EXPECT_EQ(WzQosParam::field(r.data(), 8), 0u);
    }
    // Out of range writes nothing; a missing record is refused.
    for (auto [q, m] : {std::pair{3, 0}, {-1, 0}, {0, 3}, {1, -1}}) {
        Rec r = record(7, 7, 7, 7, 7);
        EXPECT_EQ(WzQosParam::getParamWithQuality(q, m, r.data(), 0), 1);
        EXPECT_EQ(WzQosParam::getParamWithQuality3_5M(q, m, 3, r.data(), 0), 1);
        EXPECT_EQ(r, record(7, 7, 7, 7, 7));
    }
    EXPECT_EQ(WzQosParam::getParamWithQuality(0, 0, nullptr, 0), -1);
    EXPECT_EQ(WzQosParam::getParamWithQuality3_5M(0, 0, 3, nullptr, 0), -1);
}

// tableIndex returns a zero-based table index, so +1 gives the T number; it also writes the start
// index through s. The start equals the chosen table's entry count except for T9, whose 16 entries
// start at 15.
TEST(QosSteps, TableAndStartIndexBySizeClassChipAndQosType)
{
    struct Case {
        int h, w;
        int tables[4];  // chip 1 / QoS 0, chip 1 / QoS 1, other / QoS 0, other / QoS 1
        int start[4];
    } cases[] = {
        {480, 640, {1, 7, 12, 15}, {18, 18, 18, 18}},      // A
        {240, 320, {1, 7, 12, 15}, {18, 18, 18, 18}},      // A
        {481, 640, {2, 2, 2, 2}, {17, 17, 17, 17}},        // B
        {600, 800, {2, 2, 2, 2}, {17, 17, 17, 17}},        // B
        {720, 1280, {3, 8, 13, 16}, {17, 17, 17, 15}},     // C
        {1080, 1920, {4, 9, 14, 17}, {15, 15, 15, 15}},    // D
        {2160, 3840, {6, 11, 6, 11}, {13, 13, 13, 13}},    // E
        {1440, 2561, {6, 11, 6, 11}, {13, 13, 13, 13}},    // E by width alone
        {1296, 2304, {5, 10, 5, 10}, {14, 14, 14, 14}},    // F
        {1536, 1536, {4, 9, 14, 17}, {15, 15, 15, 15}},    // G
        {1440, 2560, {6, 11, 6, 11}, {13, 13, 13, 13}},    // H
        {0, 0, {1, 7, 12, 15}, {18, 18, 18, 18}},          // no size yet: A
    };
    for (const Case &c : cases) {
        for (int col = 0; col < 4; ++col) {
            SCOPED_TRACE(testing::Message() << c.h << "x" << c.w << " column " << col);
            // Starting at -1 makes a missing write of the start index show as a failure.
            int s = -1;
            // Columns 0 and 1 are chip 1 and columns 2 and 3 any other chip; even columns use QoS
            // type 0 and odd ones type 1.
            const int chip = col < 2 ? 1 : 0, qos = col % 2;
            EXPECT_EQ(WzQosParam::tableIndex(c.h, c.w, chip, qos, &s) + 1, c.tables[col]);
            EXPECT_EQ(s, c.start[col]);
        }
    }
}

TEST(QosSteps, ReduceWalksDownItsTable)
{
    // 640x480, chip 1, no QoS extension: T1.
    Rec cur = record(6, 128, 2, 12), out{};
    bool wrote = false;
    // 128 at 6 fps is T1's third entry, so one step down gives the 96 entry: 4 fps, level 2,
    // fourth 8. The second and third arguments, 999 here and 0 below, give the same step.
    EXPECT_EQ(WzQosParam::reduce(cur.data(), 999, 999, 480, 640, 1, out.data(), 0, &wrote), 1);
    EXPECT_TRUE(wrote);
    EXPECT_EQ(paramsOf(out), (Params{1, 4, 96, 2, 8}));
    // Words 0 and 8 are copied from the current record rather than rebuilt.
    EXPECT_EQ(WzQosParam::field(out.data(), 0), 0xA0A0A0A0u);
    EXPECT_EQ(WzQosParam::field(out.data(), 8), 0xB0B0B0B0u);
    cur = out;
    WzQosParam::reduce(cur.data(), 0, 0, 480, 640, 1, out.data(), 0, &wrote);
    EXPECT_EQ(paramsOf(out), (Params{1, 2, 64, 2, 4}));
    cur = out;
    // At T1's 64 entry there is nothing lower. reduce still returns 1, but it clears wrote and
    // leaves the output untouched.
    Rec untouched = record(9, 9, 9, 9);
    EXPECT_EQ(WzQosParam::reduce(cur.data(), 0, 0, 480, 640, 1, untouched.data(), 0, &wrote), 1);
    EXPECT_FALSE(wrote);
    EXPECT_EQ(untouched, record(9, 9, 9, 9));

    // Above the top of the searched entries: the last searched one. T9 is
    // searched from entry 14 down, so its entry 15 is never taken.
    WzQosParam::reduce(record(25, 3000, 1, 100).data(), 0, 0, 1080, 1920, 1, out.data(), 1, &wrote);
    EXPECT_EQ(paramsOf(out), (Params{1, 14, 1920, 1, 56}));

    // 800x600 on chip 1 uses T2, not T1.
    WzQosParam::reduce(record(6, 128, 2, 24).data(), 0, 0, 600, 800, 1, out.data(), 0, &wrote);
    EXPECT_EQ(paramsOf(out), (Params{1, 4, 96, 2, 16}));

    // A null current or output record returns -1.
    EXPECT_EQ(WzQosParam::reduce(nullptr, 0, 0, 480, 640, 1, out.data(), 0), -1);
    EXPECT_EQ(WzQosParam::reduce(cur.data(), 0, 0, 480, 640, 1, nullptr, 0), -1);
}

// Mode 2 is LAN, 1 relay and 0 P2P, as the case comments show. The entry found sets the level and
// fourth word; its frame rate is used only when it is not below the current one. So 500 → 532 at
// T1's 512 entry gives 20 fps and fourth 40, while a current 25 fps keeps both its frame rate and
// its own fourth 77.
TEST(QosSteps, ImproveRaisesByStepsWithinItsCaps)
{
    struct Case {
        const char *what;
        Rec cur;
        int mode, h, w, chip, qos;
        bool limit;
        int lite;
        int rc;
        bool wrote;
        Params want;  // when written
    } cases[] = {
        // Steps of 32 up to 512, 64 up to 1024, 128 above; the entry gives
        // the level, and its frame rate only when it is not lower.
        {"500 asks for 532", record(10, 500, 2, 20), 2, 480, 640, 1, 0, false, 0, 1, true, {1, 20, 532, 1, 40}},
        {"entry rate lower: kept", record(25, 500, 2, 77), 2, 480, 640, 1, 0, false, 0, 1, true, {1, 25, 532, 1, 77}},
        {"1000 asks for 1064", record(10, 1000, 2, 20), 2, 480, 640, 1, 0, false, 0, 1, true, {1, 25, 1064, 1, 50}},
        {"1500 asks for 1628", record(10, 1500, 2, 20), 2, 1080, 1920, 1, 0, false, 0, 1, true, {1, 12, 1628, 1, 24}},
        {"2000 passes 2048", record(10, 2000, 1, 20), 2, 480, 640, 1, 0, false, 0, -1, false, {}},
        {"below the first entry", record(2, 32, 2, 4), 2, 1080, 1920, 1, 0, false, 0, 1, false, {}},
        // Relay: 256 for small pictures, 384 from 1080 lines or 1920 wide or
        // with the relay flag; 256 again with the bit-rate limit.
        {"relay 720p to 256", record(10, 224, 1, 20), 1, 720, 1280, 1, 0, false, 0, 1, true, {1, 10, 256, 1, 20}},
        {"relay 720p not above", record(10, 256, 1, 20), 1, 720, 1280, 1, 0, false, 0, 1, false, {}},
        {"relay flag raises the cap", record(10, 256, 1, 20), 1, 720, 1280, 1, 0, false, 1, 1, true,
         {1, 10, 288, 1, 20}},
        {"relay 1080p to 384", record(10, 352, 1, 20), 1, 1080, 1920, 1, 0, false, 0, 1, true, {1, 10, 384, 1, 20}},
        {"relay 1080p not above", record(10, 384, 1, 20), 1, 1080, 1920, 1, 0, false, 0, 1, false, {}},
        {"relay 1080p limited", record(10, 256, 1, 20), 1, 1080, 1920, 0, 0, true, 0, 1, false, {}},
        // P2P: only the bit-rate limit caps; LAN never.
        {"P2P limited", record(10, 256, 1, 20), 0, 480, 640, 0, 0, true, 0, 1, false, {}},
        {"P2P unlimited", record(6, 256, 1, 12), 0, 480, 640, 0, 0, false, 0, 1, true, {1, 12, 288, 1, 24}},
        {"LAN limited", record(6, 256, 1, 12), 2, 480, 640, 0, 0, true, 0, 1, true, {1, 12, 288, 1, 24}},
        // 800x600 chip 1 steps up through T2 as well.
        {"T2 up", record(4, 96, 2, 16), 2, 600, 800, 1, 0, false, 0, 1, true, {1, 6, 128, 2, 24}},
        // QoS type 1 at 720p on another chip: T16.
        {"T16 up", record(4, 96, 2, 16), 2, 720, 1280, 0, 1, false, 0, 1, true, {1, 6, 128, 2, 24}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // The output starts as a known record, so a case that writes nothing can be shown to have
        // left it alone.
        Rec out = record(9, 9, 9, 9);
        // wrote starts as the opposite of the expected value, so the check proves improve set it.
        bool wrote = !c.wrote;
        EXPECT_EQ(WzQosParam::improve(c.cur.data(), c.mode, c.h, c.w, c.chip, c.limit, out.data(), c.qos, 0, c.lite,
                                      &wrote),
                  c.rc);
        EXPECT_EQ(wrote, c.wrote);
        if (c.wrote) {
            EXPECT_EQ(paramsOf(out), c.want);
            EXPECT_EQ(WzQosParam::field(out.data(), 0), 0xA0A0A0A0u);
        } else {
            EXPECT_EQ(out, record(9, 9, 9, 9));
        }
    }
    // A null current or output record returns -1.
    Rec r = record(10, 500, 2, 20);
    EXPECT_EQ(WzQosParam::improve(nullptr, 2, 480, 640, 1, false, r.data(), 0, 0, 0), -1);
    EXPECT_EQ(WzQosParam::improve(r.data(), 2, 480, 640, 1, false, nullptr, 0, 0, 0), -1);
}

// The interval measure, with the reader's time stamps standing in for the
// clock: 2000 ms apart is on time.
TEST(QosMeasure, IntervalsDecideTheSteps)
{
    // The step caps apply in relay and P2P modes, so LAN keeps the steps uncapped. The T1 entries
    // explain each value below.
    WzQosController::Inputs lan;  // 640x480 chip 1, LAN: T1, no caps
    lan.connectMode = 2;
    lan.height = 480;
    lan.width = 640;
    lan.chipType = 1;

    struct Interval {
        int frames;
        uint32_t ts;
        WzQosController::Outcome outcome;
        Params now;  // in force afterwards
    };
    using O = WzQosController::Outcome;
    struct Case {
        const char *what;
        Rec start;
        std::vector<Interval> intervals;
    } cases[] = {
        {"first interval never changes; then up, down, down",
         record(15, 400, 1, 15, 0),
         {{30, 2000, O::Measured, {0, 15, 400, 1, 15}},
          {30, 4000, O::Changed, {0, 15, 432, 1, 30}},
          {10, 6000, O::Changed, {0, 15, 416, 1, 30}},    // too few frames
          {30, 8500, O::Changed, {0, 15, 384, 1, 30}},    // 500 ms late
          {29, 10600, O::Measured, {0, 15, 384, 1, 30}}}},  // in the band between
        {"one frame per frame time counts twice",
         record(15, 400, 1, 15, 0),
         {{15, 2000, O::Measured, {0, 15, 400, 1, 15}}, {15, 4000, O::Changed, {0, 15, 432, 1, 30}}}},
        {"slow streams get wider windows",
         record(5, 256, 2, 10),
         {{10, 2200, O::Measured, {1, 5, 256, 2, 10}}, {10, 4400, O::Changed, {1, 12, 288, 1, 24}}}},
        {"a candidate from an earlier interval is taken later",
         record(15, 400, 1, 15, 0),
         {{10, 2000, O::Measured, {0, 15, 400, 1, 15}}, {29, 4100, O::Changed, {0, 15, 384, 1, 30}}}},
        {"no frame rate: nothing measured",
         record(0, 400, 1, 0, 0),
         {{30, 2000, O::Skipped, {0, 0, 400, 1, 0}}, {30, 4000, O::Skipped, {0, 0, 400, 1, 0}}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        WzQosController q(c.start.data());
        // Intervals run in order on one controller, so each expected record depends on every
        // interval before it.
        for (size_t i = 0; i < c.intervals.size(); ++i) {
            SCOPED_TRACE(i);
            const Interval &iv = c.intervals[i];
            EXPECT_EQ(q.interval(iv.frames, iv.frames * 1000, iv.ts, lan), iv.outcome);
            Rec now;
            std::copy(q.current(), q.current() + now.size(), now.begin());
            EXPECT_EQ(paramsOf(now), iv.now);
            // The last timestamp follows each measured interval; a skipped one leaves it at 0.
            EXPECT_EQ(q.lastTimestamp(), iv.outcome == O::Skipped ? 0u : iv.ts);
        }
    }
}
