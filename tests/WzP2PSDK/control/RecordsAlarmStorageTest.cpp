// Alarm, detection, storage and schedule payloads, and the reply checks that
// every parser shares: refused, short and missing replies.
#include "WzP2PSDK/control/RecordsAlarm.h"
#include "WzP2PSDK/control/RecordsDevice.h"
#include "WzP2PSDK/control/RecordsStorage.h"
#include "WzP2PSDK/control/RecordsTime.h"
#include "WzP2PSDK/control/RecordsWifi.h"
#include "base/ByteStream.h"
#include "tests/WzP2PSDK/control/RecordsTestBytes.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// A named builder case: the lambda fills some fields and returns the record's payload, and the
// name is attached to any mismatch so a failing record can be told apart in the loop.
struct BuilderCase {
    const char *name;
    std::function<std::vector<uint8_t>()> build;
    std::vector<uint8_t> expected;
};

// Each expected payload is a Golden of the record's size with hex written at an offset. Integer
// fields go out as little-endian 32-bit words, so 55 becomes "37000000" and 2048000 (0x1F4000)
// becomes "00401f00".
std::vector<BuilderCase> alarmAndStorageBuilders() {
    return {
        {"MdParam", [] {
             // The first word of the MdParam payload is not set by model() and stays zero; area,
             // enable, x, y, width, height and sensitivity follow in that order (10, 20, 30, 40 as
             // 0a, 14, 1e, 28).
             MdParam m; m.u32Area = 2; m.u32Enable = 1; m.u32X = 10; m.u32Y = 20; m.u32Width = 30; m.u32Height = 40; m.u32Sensi = 55;
             return m.model(); },
         Golden(32).at(0, "00000000 02000000 01000000 0a000000 14000000 1e000000 28000000 37000000")},
        {"MdParam query for area 1", [] { return MdParam::requestModel(); }, Golden(32).at(4, "01000000")},
        {"MdParam query for area 4", [] { return MdParam::requestModelWithArea(4); }, Golden(32).at(4, "04000000")},
        {"AudioAlarmParam", [] { AudioAlarmParam a; a.u32Enable = 1; a.u32Sensi = 60; a.u32conti = 5; return a.model(); },
         Golden(16).at(0, "00000000 01000000 3c000000 05000000")},
        {"ExternalAlarmParam", [] { ExternalAlarmParam e; e.u32Channel = 1; e.u32Enable = 1; e.u32Mode = 1; return e.model(); },
         Golden(12).at(0, "01000000 01000000 01000000")},
        {"AlarmLinkageParam", [] {
             // The expected bytes start at offset 4, so the first word is left zero and the nine
             // linkage fields fill bytes 4 to 39 in declaration order.
             AlarmLinkageParam l; l.u32EmailSnap = 1; l.u32SDSnap = 2; l.u32SDRec = 3; l.u32FtpRec = 4; l.u32FtpSnap = 5;
             l.u32Relay = 6; l.u32RelayTime = 7; l.u32PTZ = 8; l.u32Svr = 9; return l.model(); },
         Golden(40).at(4, "01000000 02000000 03000000 04000000 05000000 06000000 07000000 08000000 09000000")},
        {"alarmSoundModel with a short Reserve", [] {
             // This record uses single bytes: enable, SoundType and TimeLast (-1 written as ff),
             // then Reserve in the five bytes left, zero-padded when shorter.
             alarmSoundModel s; s.enable = true; s.SoundType = 3; s.TimeLast = -1; s.Reserve = "ab"; return s.model(); },
         Golden(8).at(0, "01 03 ff 61 62 00 00 00")},
        {"alarmSoundModel with a 7-byte Reserve", [] {
             // 258 keeps only its low byte (02), "abcdefg" is cut to the five bytes that fit, and
             // enable left unset writes 00.
             alarmSoundModel s; s.SoundType = 258; s.TimeLast = 10; s.Reserve = "abcdefg"; return s.model(); },
         Golden(8).at(0, "00 02 0a 61 62 63 64 65")},
        {"alarmSoundModel without Reserve", [] { alarmSoundModel s; s.enable = true; return s.model(); }, Golden(8).at(0, "01")},
        {"humanRecognitionParam", [] {
             // The second word is a field this case leaves alone, so it stays zero; res = -1 goes
             // out as ffffffff.
             humanRecognitionParam h; h.HSRenable = 1; h.Link = 1; h.res = -1; return h.getModel(); },
         Golden(16).at(0, "01000000 00000000 01000000 ffffffff")},
        {"CarAndHumanRecParam switch", [] { CarAndHumanRecParam c; c.HSRenable = 1; c.Link = 5; return c.getSwitchModel(); },
         Golden(8).at(0, "01000000")},
        {"CarAndHumanRecParam alarm link", [] { CarAndHumanRecParam c; c.HSRenable = 1; c.Link = 1; c.res3 = 7; return c.getAlarmLinkModel(); },
         Golden(8).at(0, "01000000 07000000")},
        {"CarAndHumanRecParam parameters reply", [] {
             // Five words are written (50 → 32, 60 → 3c) into a 24-byte record, so its last word
             // stays zero.
             CarAndHumanRecParam c; c.DrawRect = 1; c.Sensitivity = 50; c.SensitivityDefault = 60; c.IntelligentClassification = 2;
             c.IntelligentClassificationType = 3; return c.getParametersModel(); },
         Golden(24).at(0, "01000000 32000000 3c000000 02000000 03000000")},
        {"FishDevInfo", [] {
             // The circle values are IEEE 754 single floats in little-endian order: 1.5f is
             // 0x3FC00000, written "0000c03f". The payload is 28 bytes while the parser below
             // needs only 24.
             FishDevInfo f; f.fish = 1; f.mold = 2; f.type = 3; f.xcircle = 1.5f; f.ycircle = -2.0f; f.rcircle = 0.25f; return f.model(); },
         Golden(28).at(0, "01000000 02000000 03000000 0000c03f 000000c0 0000803e")},
        {"SDCard basic", [] { SDCard s; s.u32Status = 1; s.u32Space = 2048000; s.u32LeftSpace = 1024; s.s32format = 1; return s.model(); },
         Golden(16).at(0, "00000000 01000000 00401f00 00040000")},
        {"SDCard state", [] { SDCard s; s.u32Channel = 1; s.u32Space = 2048000; s.s32format = -1; return s.stateModel(); },
         Golden(32).at(0, "01000000 00000000 00401f00 00000000 ffffffff")},
        {"RecAutoParam", [] { RecAutoParam r; r.u32Enable = 1; r.u32FileLen = 600; r.u32Stream = 1; return r.model(); },
         Golden(16).at(0, "00000000 01000000 58020000 01000000")},
    };
}

// Comparing hex strings rather than byte vectors makes a failure print the differing bytes
// readably.
TEST(AlarmStorageRecords, BuildersWriteTheWireBytes) {
    for (const BuilderCase &c : alarmAndStorageBuilders())
        EXPECT_EQ(hexOf(c.build()), hexOf(c.expected)) << c.name;
}

// What a parser gives back for a refused command: no record at all, or a record with default
// fields.
enum class Refused { Nothing, BareRecord };

struct ParserCase {
    const char *name;
    // The smallest size the parser accepts; the size check below uses one byte less to prove it is
    // a real boundary.
    size_t need;  // the bytes the parser reads
    Refused refused;
    std::function<bool(const uint8_t *, int)> parse;  // true when it gave a record
};

// Turns any static factory that returns a shared_ptr into a "gave a record" predicate, so every
// parser fits the same table.
template <class R>
std::function<bool(const uint8_t *, int)> by(std::shared_ptr<R> (*f)(const uint8_t *, int)) {
    return [f](const uint8_t *d, int n) { return f(d, n) != nullptr; };
}

// Concatenates the three payloads the class can build, giving a byte snapshot of every field they
// write; comparing snapshots shows whether a parse touched the object.
std::vector<uint8_t> allWords(const CarAndHumanRecParam &c) {
    std::vector<uint8_t> w = c.getSwitchModel();
    for (const auto &part : {c.getParametersModel(), c.getAlarmLinkModel()})
        w.insert(w.end(), part.begin(), part.end());
    return w;
}

// Wraps setInfosWithData with a fixed command code so each of the three forms is tested like a
// separate parser.
std::function<bool(const uint8_t *, int)> carHuman(int cmd) {
    return [cmd](const uint8_t *d, int n) {
        CarAndHumanRecParam c;
        // Nonzero marker values, so a failed parse that reset them to zero would change the
        // snapshot.
        c.HSRenable = c.Sensitivity = c.Link = 99;
        const std::vector<uint8_t> before = allWords(c);
        const bool ok = c.setInfosWithData(d, n, cmd);
        if (!ok) {
            // Checked only on failure; a successful parse is expected to change fields.
            EXPECT_EQ(hexOf(allWords(c)), hexOf(before));  // a refused reply changes nothing
        }
        return ok;
    };
}

// The sizes are exact: 36 for newTimeZone, for example, means 35 bytes must be refused. The
// TimeDay lambda refuses negative sizes itself, because size_t(-1000) would be a huge length.
std::vector<ParserCase> allParsers() {
    return {
        {"newTimeZone", 36, Refused::BareRecord, by(&newTimeZone::initWithData)},
        {"TimeZone", 12, Refused::Nothing, by(&TimeZone::initWithData)},
        {"TimeParam", 24, Refused::Nothing, by(&TimeParam::initWithData)},
        {"TimeNTPInfo", 76, Refused::Nothing, by(&TimeNTPInfo::initWithData)},
        {"TimeDay", 8, Refused::Nothing,
         [](const uint8_t *d, int n) { TimeDay t; return n >= 0 && t.read(d, size_t(n)) == 8; }},
        {"DeviceInfoRecord", 376, Refused::Nothing,
         [](const uint8_t *d, int n) { DeviceInfoRecord r; return r.read(d, n) == 376; }},
        {"DeviceInfo new layout", 368, Refused::BareRecord, by(&DeviceInfo::initWithNewData)},
        {"DeviceInfo old layout", 168, Refused::BareRecord, by(&DeviceInfo::initWithData)},
        {"NetParam", 336, Refused::BareRecord, by(&NetParam::initWithData)},
        {"WifiAp", 36, Refused::Nothing, by(&WifiAp::initWithData)},
        {"WifiList", 4, Refused::Nothing, by(&WifiList::initWithData)},
        {"WifiScanPacket", 8, Refused::Nothing, by(&WifiScanPacket::initWithData)},
        {"MdParam", 32, Refused::Nothing, by(&MdParam::initWithData)},
        {"AudioAlarmParam", 16, Refused::Nothing, by(&AudioAlarmParam::initWithData)},
        {"ExternalAlarmParam", 12, Refused::Nothing, by(&ExternalAlarmParam::initWithData)},
        {"AlarmLinkageParam", 40, Refused::Nothing, by(&AlarmLinkageParam::initWithData)},
        {"alarmSoundModel", 8, Refused::Nothing, by(&alarmSoundModel::initWithData)},
        {"humanRecognitionParam", 16, Refused::Nothing, by(&humanRecognitionParam::initWithData)},
        {"CarAndHumanRecParam switch", 8, Refused::Nothing, carHuman(0x41BB)},
        {"CarAndHumanRecParam parameters", 24, Refused::Nothing, carHuman(0x41BD)},
        {"CarAndHumanRecParam alarm link", 8, Refused::Nothing, carHuman(0x41BF)},
        {"FishDevInfo", 24, Refused::Nothing, by(&FishDevInfo::initWithData)},
        {"SDCard basic", 16, Refused::Nothing, by(&SDCard::initWithData)},
        {"SDCard state", 20, Refused::Nothing, by(&SDCard::initWithStateCheckData)},
        {"RecAutoParam", 16, Refused::Nothing, by(&RecAutoParam::initWihtData)},
        {"QuantumTime", 346, Refused::Nothing, by(&QuantumTime::initWithData)},
    };
}

// Each buffer is allocated at exactly the size the parser is told, so a read
// past a short reply is caught under the address sanitizer.
TEST(AlarmStorageRecords, ParsersCheckSizeAndStatusFirst) {
    // Per parser: the exact size and a longer buffer succeed; one byte short, a null pointer with
    // a sufficient size, and a null pointer with zero size all fail.
    for (const ParserCase &c : allParsers()) {
        SCOPED_TRACE(c.name);
        // Filled with 0x30, not zero, so every field read from it is nonzero.
        const std::vector<uint8_t> whole(c.need, 0x30);
        EXPECT_TRUE(c.parse(whole.data(), int(whole.size())));
        const std::vector<uint8_t> longer(c.need + 13, 0x30);
        EXPECT_TRUE(c.parse(longer.data(), int(longer.size())));

        const std::vector<uint8_t> shortReply(c.need - 1, 0x30);
        EXPECT_FALSE(c.parse(shortReply.data(), int(shortReply.size())));
        // Passing null with a big enough size shows the pointer is checked, not just the length.
        EXPECT_FALSE(c.parse(nullptr, int(c.need)));
        EXPECT_FALSE(c.parse(nullptr, 0));
        // A refused command arrives with size -1000 and whatever is in the buffer.
        EXPECT_EQ(c.parse(whole.data(), -1000), c.refused == Refused::BareRecord);
    }
}

TEST(AlarmStorageRecords, RefusedRepliesGiveBareRecords) {
    // A negative size other than -1000 is refused in the same way: the record comes back with null
    // strings and zero numbers.
    auto z = newTimeZone::initWithData(nullptr, -1);
    ASSERT_TRUE(z);
    EXPECT_TRUE(z->timeName.isNull());
    EXPECT_EQ(z->dst, 0);
    auto d = DeviceInfo::initWithNewData(nullptr, -1000);
    ASSERT_TRUE(d);
    EXPECT_TRUE(d->strCableMAC.isNull());
    EXPECT_EQ(d->u32NetType, 0u);
}

TEST(AlarmStorageRecords, ParsersReadTheirFields) {
    // The sensitivity word is ffffffff; sensi() reads it as signed -1, below the first threshold,
    // so the level is 0.
    const std::vector<uint8_t> md = Golden(32).at(0, "00000000 03000000 01000000 0a000000 14000000 1e000000 28000000 ffffffff");
    auto m = MdParam::initWithData(md.data(), 32);
    ASSERT_TRUE(m);
    EXPECT_EQ(m->u32Area, 3u);
    EXPECT_EQ(m->u32Height, 40u);
    EXPECT_EQ(m->sensi(), 0);  // -1 read as signed

    // Byte 1 is fe, read as a signed -2; byte 2 is 1e, giving 30; the last five bytes are Reserve.
    auto s = alarmSoundModel::initWithData(Golden(8).at(0, "01 fe 1e 61 62 63 64 65").bytes().data(), 8);
    ASSERT_TRUE(s);
    EXPECT_TRUE(s->enable);
    EXPECT_EQ(s->SoundType, -2);
    EXPECT_EQ(s->TimeLast, 30);
    EXPECT_EQ(s->Reserve, "abcde");  // NUL-less, ends at the record's end

    auto f = FishDevInfo::initWithData(Golden(24).at(0, "01000000 02000000 03000000 0000c03f 000000c0 0000803e").bytes().data(), 24);
    ASSERT_TRUE(f);
    EXPECT_EQ(f->fish, 1u);
    EXPECT_EQ(f->xcircle, 1.5f);
    EXPECT_EQ(f->ycircle, -2.0f);
    EXPECT_EQ(f->rcircle, 0.25f);

    // Words: channel 0, status 1, space 2048000, left 2047 (ff070000), format -1. Sizes are in KB,
    // so total is 2048000 / 1024 = 2000 MB.
    auto sd = SDCard::initWithStateCheckData(Golden(32).at(0, "00000000 01000000 00401f00 ff070000 ffffffff").bytes().data(), 32);
    ASSERT_TRUE(sd);
    EXPECT_EQ(sd->s32format, -1);
    EXPECT_EQ(sd->total(), "2000MB");
    EXPECT_EQ(sd->available(), "1MB");  // 2047 KB rounds down
    // Only the left-space word (1024 KB, at offset 12) is set. The basic layout has no format
    // word, so s32format reads 0.
    auto basic = SDCard::initWithData(Golden(16).at(12, "00040000").bytes().data(), 16);
    ASSERT_TRUE(basic);
    EXPECT_EQ(basic->s32format, 0);
    EXPECT_EQ(basic->available(), "1MB");

    RecAutoParam r;
    r.u32Enable = 1;
    r.u32FileLen = 300;
    const std::vector<uint8_t> rec = r.model();
    // initWithMode takes a size_t length; 15 bytes, one short of the 16-byte payload, gives null.
    auto r2 = RecAutoParam::initWithMode(rec.data(), rec.size());
    ASSERT_TRUE(r2);
    EXPECT_EQ(r2->u32FileLen, 300u);
    EXPECT_FALSE(RecAutoParam::initWithMode(rec.data(), 15));
}

TEST(AlarmStorageRecords, SensitivityLevels) {
    // Stored values map to three levels: 0–25 → 0, 26–50 → 1, 51–100 → 2. 0x80000000 is negative
    // when read as signed, so it maps to 0 like -1 does. Both record types share this mapping.
    const std::pair<uint32_t, int> cases[] = {{0, 0}, {25, 0}, {26, 1}, {50, 1}, {51, 2}, {100, 2}, {0x80000000u, 0}};
    for (auto [stored, level] : cases) {
        MdParam m;
        m.u32Sensi = stored;
        AudioAlarmParam a;
        a.u32Sensi = stored;
        EXPECT_EQ(m.sensi(), level) << stored;
        EXPECT_EQ(a.sensi(), level) << stored;
    }
}

TEST(AlarmStorageRecords, CarAndHumanRecognitionFillsOneFormPerCode) {
    CarAndHumanRecParam c;
    const std::vector<uint8_t> params = Golden(24).at(0, "01000000 32000000 3c000000 02000000 03000000 04000000");
    // 0x41BC is not one of the three form codes (0x41BB switch, 0x41BD parameters, 0x41BF alarm
    // link), so the parse fails and the object keeps its defaults.
    EXPECT_FALSE(c.setInfosWithData(params.data(), 24, 0x41BC));  // a request code changes nothing
    EXPECT_EQ(c.DrawRect, 0);
    EXPECT_EQ(c.HSRenable, 0);
    EXPECT_FALSE(c.nowIsIntelligentForCarHuman());

    // The parameters form fills six words, the last into res2, and leaves the switch field
    // HSRenable untouched.
    ASSERT_TRUE(c.setInfosWithData(params.data(), 24, 0x41BD));
    EXPECT_EQ(c.DrawRect, 1);
    EXPECT_EQ(c.Sensitivity, 50);
    EXPECT_EQ(c.SensitivityDefault, 60);
    EXPECT_EQ(c.IntelligentClassificationType, 3);
    EXPECT_EQ(c.res2, 4);
    EXPECT_TRUE(c.nowIsIntelligentForCarHuman());
    EXPECT_EQ(c.HSRenable, 0);

    // The switch form fills HSRenable and res1 and keeps the parameters already read, such as
    // DrawRect.
    ASSERT_TRUE(c.setInfosWithData(Golden(8).at(0, "01000000 09000000").bytes().data(), 8, 0x41BB));
    EXPECT_EQ(c.HSRenable, 1);
    EXPECT_EQ(c.res1, 9);
    EXPECT_EQ(c.Link, 0);
    EXPECT_EQ(c.DrawRect, 1);
}

// A schedule reply: type, then per day 48 cells from `cell(day, i)` and a zero.
std::vector<uint8_t> scheduleReply(uint32_t type, const std::function<char(int, int)> &cell, size_t size = 347) {
    // Layout: the type word at 0, then day d's 48 half-hour cells at 4 + 49·d, each day followed
    // by one zero byte; 4 + 7 × 49 = 347 bytes. Monday's cell 0 is at byte 53.
    std::vector<uint8_t> b(size, 0);
    wz::wl32(b.data(), type);
    for (int d = 0; d < 7; ++d)
        for (int i = 0; i < 48; ++i)
            b[size_t(4 + 49 * d + i)] = uint8_t(cell(d, i));
    return b;
}

// All 'P' cells give recordTime 1 and a full 0–24 interval for each day. model() returns the 347
// reply bytes plus one extra zero: 348 bytes.
TEST(AlarmStorageRecords, ScheduleOfAllRecordingRoundTrips) {
    const std::vector<uint8_t> reply = scheduleReply(2, [](int, int) { return 'P'; });
    auto q = QuantumTime::initWithData(reply.data(), int(reply.size()));
    ASSERT_TRUE(q);
    EXPECT_EQ(q->u32QtType, 2u);
    EXPECT_EQ(q->recordTime, 1u);
    ASSERT_EQ(q->recordDayArray().size(), 7u);
    for (int d = 0; d < 7; ++d) {
        EXPECT_EQ(*q->quanTimeArray()[size_t(d)], std::vector<int>(48, 1));
        const auto &day = q->recordDayArray()[size_t(d)];
        EXPECT_TRUE(day->isFullDaySelected);
        EXPECT_EQ(day->timeIntervalArray(), (std::vector<RecordDayModel::TimeInterval>{{0, 24}}));
    }
    const std::vector<uint8_t> sent = q->model();
    ASSERT_EQ(sent.size(), 348u);
    EXPECT_EQ(hexOf(std::vector<uint8_t>(sent.begin(), sent.begin() + 347)), hexOf(reply));
    // The per-day separators at 4 + 49·d + 48 (52, 101 … 346) and the final byte 347 must be zero.
    for (size_t zero : {52, 101, 150, 199, 248, 297, 346, 347})
        EXPECT_EQ(sent[zero], 0) << zero;
}

TEST(AlarmStorageRecords, ScheduleCellsIntervalsAndSharedGrid) {
    // Sunday records 07:30 to 09:30; Monday has a foreign byte in cell 0.
    const std::vector<uint8_t> reply = scheduleReply(1, [](int d, int i) {
        if (d == 1 && i == 0)
            return 'X';
        return (d == 0 && i >= 15 && i <= 18) ? 'P' : 'N';
    });
    auto q = QuantumTime::initWithData(reply.data(), int(reply.size()));
    ASSERT_TRUE(q);
    EXPECT_EQ(q->recordTime, 0u);
    const auto &sunday = q->recordDayArray()[0];
    EXPECT_FALSE(sunday->isFullDaySelected);
    EXPECT_EQ(sunday->timeIntervalArray(), (std::vector<RecordDayModel::TimeInterval>{{7.5f, 9.5f}}));
    EXPECT_EQ((*q->quanTimeArray()[1])[0], 0);  // the foreign byte leaves "do not record"

    // The editor writes into the grid; the day models see the same cells, so
    // the payload carries the edit.
    EXPECT_EQ(q->recordDayArray()[2]->dataArray(), q->quanTimeArray()[2]);
    (*q->quanTimeArray()[2])[47] = 1;
    const std::vector<uint8_t> sent = q->model();
    Golden expected(348);
    expected.at(0, "01000000");
    for (size_t d = 0; d < 7; ++d)
        expected.fill(4 + 49 * d, 48, 'N');
    expected.fill(4 + 15, 4, 'P').fill(4 + 2 * 49 + 47, 1, 'P');
    EXPECT_EQ(hexOf(sent), hexOf(expected));
}

TEST(AlarmStorageRecords, ScheduleWithoutAReplyPacksItsGrid) {
    // A fresh schedule already has seven grids of zero cells, and zero cells go out as 'N'.
    QuantumTime q;
    q.u32QtType = 2;
    (*q.quanTimeArray()[1])[16] = 1;
    (*q.quanTimeArray()[1])[17] = 1;
    Golden expected(348);
    expected.at(0, "02000000");
    for (size_t d = 0; d < 7; ++d)
        expected.fill(4 + 49 * d, 48, 'N');
    // Monday's cells 16 and 17 sit at 4 + 49 + 16 = 69 and 70; 'P' is ASCII 0x50.
    expected.at(69, "50 50");
    EXPECT_EQ(hexOf(q.model()), hexOf(expected));
    // Only day indexes 0 to 6 yield a model; 7 and -1 give null.
    EXPECT_EQ(q.creatEverdayModel(7), nullptr);
    EXPECT_EQ(q.creatEverdayModel(-1), nullptr);
    ASSERT_TRUE(q.creatEverdayModel(6));
}

TEST(AlarmStorageRecords, ScheduleFromMemoryKeepsOnlyTypeAndWholeWeekFlag) {
    const std::vector<uint8_t> all = scheduleReply(3, [](int, int) { return 'P'; }, 348);
    // Reading from memory keeps only the type and recordTime and builds no day models. recordTime
    // is 1 only when every cell is 'P': a single 'N' in Saturday's last cell drops it to 0.
    auto q = QuantumTime::initWithMode(all.data(), all.size());
    ASSERT_TRUE(q);
    EXPECT_EQ(q->u32QtType, 3u);
    EXPECT_EQ(q->recordTime, 1u);
    EXPECT_TRUE(q->recordDayArray().empty());
    const std::vector<uint8_t> oneOff = scheduleReply(3, [](int d, int i) { return d == 6 && i == 47 ? 'N' : 'P'; }, 348);
    EXPECT_EQ(QuantumTime::initWithMode(oneOff.data(), oneOff.size())->recordTime, 0u);
}

TEST(AlarmStorageRecords, DayModelIntervals) {
    using I = RecordDayModel::TimeInterval;
    std::vector<int> ends(48, 0);
    ends[0] = ends[47] = 1;
    std::vector<int> runs(48, 0);
    // Cells 15–18 give 7.5–9.5, and cells 30–31 give 15–16. Separate runs stay as separate
    // intervals, and consecutive cells merge into one interval.
    for (int s : {15, 16, 17, 18, 30, 31})
        runs[size_t(s)] = 1;
    const struct {
        const char *name;
        std::vector<int> cells;
        std::vector<I> intervals;
        bool full;
    } cases[] = {
        {"whole day", std::vector<int>(48, 1), {{0, 24}}, true},
        {"nothing", std::vector<int>(48, 0), {}, false},
        {"first and last slot", ends, {{0, 0.5f}, {23.5f, 24}}, false},
        {"two runs", runs, {{7.5f, 9.5f}, {15, 16}}, false},
        {"empty list", {}, {}, true},
    };
    for (const auto &c : cases) {
        RecordDayModel day;
        day.setDataArray(std::make_shared<std::vector<int>>(c.cells));
        day.productMyTimeIntervalArray();
        EXPECT_EQ(day.timeIntervalArray(), c.intervals) << c.name;
        EXPECT_EQ(day.isFullDaySelected, c.full) << c.name;
    }
    RecordDayModel fresh;
    // With no array set, producing intervals leaves the list empty instead of reading cells.
    fresh.productMyTimeIntervalArray();  // no array yet: no intervals, and nothing to read
    EXPECT_TRUE(fresh.timeIntervalArray().empty());
}

}  // namespace
