// The remote playback page's records: the list request with its time-zone
// code, the paged reply (and replies shorter than they claim), the records
// one packet gives, and the recording item's titles, names and TimeDay.
#include "WZP2PForMac/onlineplayback/OnlineRecordListModel.h"
#include "WZP2PForMac/onlineplayback/OnlineRecords.h"
#include "WZP2PForMac/onlineplayback/OnlineVideoItem.h"
#include "base/ByteStream.h"
#include "tests/support/TestSupport.h"

#include <QDateTime>

#include <gtest/gtest.h>

namespace {

// Builds a TimeDay from plain ints, narrowing each to its field's width. wday is left at whatever
// TimeDay gives it by default, so a test that needs a weekday sets it by hand, as the range layout
// test does.
TimeDay day(int y, int mo, int d, int h, int mi, int s)
{
    TimeDay t;
    t.year = uint16_t(y);
    t.month = uint8_t(mo);
    t.day = uint8_t(d);
    t.hour = uint8_t(h);
    t.minute = uint8_t(mi);
    t.second = uint8_t(s);
    return t;
}

// Seconds since the epoch for a wall-clock time read in the system time zone. Expected values are
// computed through this helper, not written as fixed numbers, so the tests pass in whatever zone
// the machine runs.
int64_t localSeconds(int y, int mo, int d, int h, int mi, int s)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s), QTimeZone::systemTimeZone()).toSecsSinceEpoch();
}

// A list packet: head, then the entries as given.
struct Entry {
    // Each TimeDay is written as 8 bytes. With the size word, the event byte and three pad bytes,
    // one entry fills 8+8+4+1+3 = 24 bytes.
    TimeDay start, end;
    uint32_t size;
    int8_t event;
};
// Builds a reply: a 12-byte head, then 24 bytes per entry. The head holds total, a zero word, the
// last flag, the entry count and two zero bytes. A countOverride of 0 or more is written in place
// of the real count, so a packet can claim more entries than it carries. It is narrowed to one
// byte, so 255 is the largest claim.
std::vector<uint8_t> packet(uint32_t total, bool last, const std::vector<Entry> &entries, int countOverride = -1)
{
    wz::ByteBuffer b;
    b.wl32(total);
    b.wl32(0);
    b.u8(last ? 1 : 0);
    b.u8(uint8_t(countOverride >= 0 ? countOverride : int(entries.size())));
    b.wl16(0);
    for (const Entry &e : entries) {
        uint8_t t[8];
        // The one 8-byte scratch buffer is filled and appended twice, once for the start and once
        // for the end.
        e.start.write(t, 8);
        b.write(t, 8);
        e.end.write(t, 8);
        b.write(t, 8);
        b.wl32(e.size);
        b.u8(uint8_t(e.event));
        b.zeros(3);
    }
    return b.bytes();
}

}  // namespace

// Maps UTC offsets in seconds to the codes the list request carries. Whole-hour and half-hour
// offsets get their own codes, while both :45 offsets come back as 0. A failing case prints its
// zone's name.
TEST(OnlineListRequest, TimeZoneCodeByOffset)
{
    const struct {
        const char *zone;
        int offset;
        int code;
    } cases[] = {
        {"UTC+8", 8 * 3600, 8},          {"UTC", 0, 24},
        {"UTC-5", -5 * 3600, 29},        {"UTC+5:30", 5 * 3600 + 1800, 77},
        {"UTC-3:30", -(3 * 3600 + 1800), 51}, {"UTC+5:45", 5 * 3600 + 2700, 0},
        {"UTC+8:45", 8 * 3600 + 2700, 0}, {"UTC+14", 14 * 3600, 14},
        {"UTC-12", -12 * 3600, 36},      {"UTC-9:30", -(9 * 3600 + 1800), 57},
    };
    for (const auto &c : cases)
        EXPECT_EQ(listTimeZoneCode(c.offset), c.code) << c.zone;
}

// The expected bytes follow the layout the next test reads back: TimeDays at offsets 4 and 12, and
// the zone code at byte 22. wday is set on both ends because day() leaves it at its default.
TEST(OnlineListRequest, ModelLaysTheRangeAndTheZoneOut)
{
    const TimeDay from = day(2024, 5, 20, 0, 0, 0), to = day(2024, 5, 20, 23, 59, 59);
    TimeDay a = from, b = to;
    a.wday = 2;
    b.wday = 2;
    // The offset is passed in explicitly here, so this expectation does not depend on the
    // machine's zone.
    const auto bytes = ListReq::modelForStartTimeDay(a, b, 8 * 3600);
    EXPECT_EQ(wztest::hex(bytes.data(), bytes.size()),
              "00000000" "e807051400000002" "e8070514173b3b02" "0000" "08" "00");
}

TEST(OnlineListRequest, ModelTakesTheRequestTimesInWholeSeconds)
{
    ListReq req;
    // The 0.9 fraction must be dropped, not rounded up: the start still reads back as second 0.
    req.startTime = double(localSeconds(2024, 5, 20, 8, 0, 0)) + 0.9;
    req.stopTime = double(localSeconds(2024, 5, 20, 9, 30, 15));
    const auto bytes = req.model();
    ASSERT_EQ(bytes.size(), 24u);
    TimeDay start, stop;
    // Each TimeDay is read back from its 8-byte slot, at offsets 4 and 12 of the 24-byte model.
    start.read(bytes.data() + 4, 8);
    stop.read(bytes.data() + 12, 8);
    EXPECT_EQ(start.hour, 8);
    EXPECT_EQ(start.second, 0);
    EXPECT_EQ(stop.minute, 30);
    EXPECT_EQ(stop.second, 15);
    // model() takes the machine's current offset, so the zone byte is compared through the same
    // mapping rather than with a fixed code.
    EXPECT_EQ(bytes[22], listTimeZoneCode(currentOffsetFromGmt()));
}

TEST(OnlineListRequest, WeekdayCountsFromTheLocalesFirstDay)
{
    // 2024-01-31 23:59:59 read in the system time zone: a Wednesday.
    const int64_t s = localSeconds(2024, 1, 31, 23, 59, 59);
    // The same instant gets a different wday per locale, counting from 1 at the locale's first
    // weekday. en_US starts on Sunday, so Wednesday is 4. de_DE and en_GB start on Monday, giving
    // 3. ar_EG starts on Saturday, giving 5.
    const struct {
        const char *locale;
        int weekday;
    } cases[] = {{"en_US", 4}, {"de_DE", 3}, {"en_GB", 3}, {"ar_EG", 5}};
    for (const auto &c : cases) {
        // The last second of a month is used, so any slip of zone or second would also change the
        // day and the month checked here.
        const TimeDay t = OnlineVideoItem::getTimeDay(s, QLocale(QString::fromLatin1(c.locale)));
        EXPECT_EQ(t.year, 2024) << c.locale;
        EXPECT_EQ(t.month, 1);
        EXPECT_EQ(t.day, 31);
        EXPECT_EQ(t.hour, 23);
        EXPECT_EQ(t.minute, 59);
        EXPECT_EQ(t.second, 59);
        EXPECT_EQ(t.wday, c.weekday) << c.locale;
    }
}

TEST(OnlineListReply, HeadAndEntriesWithinWhatTheReplyHolds)
{
    const Entry e{day(2024, 5, 20, 8, 0, 0), day(2024, 5, 20, 8, 5, 0), 1234, 2};
    // A parse stops at the bytes the reply holds. A count of 3 over bytes for 2 yields 2. With
    // 12+36 bytes, one whole entry fits, so it yields 1. A bare head claiming 255 yields none. 11
    // bytes, short of the head, fail. Both refused cases pass status -1; the first also passes a
    // negative length.
    const struct {
        const char *name;
        std::vector<uint8_t> bytes;
        int size;  // -1: the bytes' size
        int status;
        bool parsed;
        size_t entries;
    } cases[] = {
        {"two entries", packet(7, true, {e, e}), -1, 0, true, 2},
        {"count 3, bytes for 2", packet(7, false, {e, e}, 3), -1, 0, true, 2},
        {"count 2, bytes for 1.5", [&] { auto p = packet(7, false, {e, e}); p.resize(12 + 36); return p; }(), -1, 0, true, 1},
        {"head only, count 255", packet(0, true, {}, 255), -1, 0, true, 0},
        {"11 bytes", [&] { auto p = packet(0, true, {}); p.resize(11); return p; }(), -1, 0, false, 0},
        {"refused", packet(7, true, {e}), -1000, -1, false, 0},
        {"negative status", packet(7, true, {e}), -1, -1, false, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The -1 sentinel becomes the real byte count; any other size, such as -1000, is passed as
        // it stands.
        const int size = c.size == -1 ? int(c.bytes.size()) : c.size;
        const auto r = ListResp::parse(c.bytes.data(), size, c.status);
        ASSERT_EQ(r.has_value(), c.parsed);
        if (!r)
            continue;
        EXPECT_EQ(r->items.size(), c.entries);
        for (const ListRespItem &i : r->items) {
            EXPECT_EQ(i.start, e.start);
            EXPECT_EQ(i.size, 1234u);
            EXPECT_EQ(i.eventType, 2);
        }
    }
    // Exactly 12 bytes, the head alone, parse, and total and last come from that head.
    const auto head = ListResp::parse(packet(0, true, {}).data(), 12, 0);
    ASSERT_TRUE(head);
    EXPECT_EQ(head->total, 0u);
    EXPECT_TRUE(head->last);
    // A last byte of 0 reads as false. The -> relies on a 12-byte head parsing, as just shown.
    EXPECT_FALSE(ListResp::parse(packet(5, false, {}).data(), 12, 0)->last);
}

TEST(OnlineListReply, RecordsOfAPacket)
{
    // The five entries are: a plain one, a 30-second one, one whose end clock time falls before
    // its start, one with month 13, and a 24-hour one with event 1.
    const std::vector<Entry> entries = {
        {day(2024, 5, 20, 8, 0, 0), day(2024, 5, 20, 8, 5, 0), 10, 3},
        {day(2024, 5, 20, 9, 0, 0), day(2024, 5, 20, 9, 0, 30), 20, 2},
        {day(2024, 5, 20, 23, 59, 30), day(2024, 5, 20, 0, 1, 10), 30, 2},  // past midnight, the start's day
        {day(2024, 13, 1, 0, 0, 0), day(2024, 5, 20, 0, 0, 1), 40, 2},     // no such month
        {day(2024, 5, 20, 10, 0, 0), day(2024, 5, 21, 10, 0, 0), 50, 1},
    };
    // 12 + 24 × 5 = 132 bytes, exactly the head plus every entry.
    const auto resp = ListResp::parse(packet(5, true, entries).data(), int(12 + 24 * entries.size()), 0);
    ASSERT_TRUE(resp);
    // Only the month-13 entry is dropped, leaving four. The 24-hour entry stays, so the 1–1000
    // second rule checked below is not applied by this call.
    const OnlineVideoItems all = onlineVideoItemsOf(*resp, false);
    ASSERT_EQ(all.size(), 4u);
    EXPECT_EQ(all[0]->startTime(), localSeconds(2024, 5, 20, 8, 0, 0));
    EXPECT_EQ(all[0]->duration(), 300);
    EXPECT_EQ(all[0]->eventType(), 3);
    EXPECT_EQ(uint32_t(all[0]->size()), 10u);
    EXPECT_EQ(all[2]->duration(), 100);  // 23:59:30 to 00:01:10 the next day
    // The title is the start's date and time, then the end's time without its date, joined by
    // underscores.
    EXPECT_EQ(all[2]->titleStr(), "20240520_235930_000110");
    EXPECT_EQ(all[3]->duration(), 86400);

    // true keeps only event type 2. Of the kept four, that is the 30-second entry and the one past
    // midnight.
    const OnlineVideoItems alarms = onlineVideoItemsOf(*resp, true);
    ASSERT_EQ(alarms.size(), 2u);
    for (const auto &a : alarms)
        EXPECT_EQ(a->eventType(), 2);

    // A search keeps 1 to 1000 seconds.
    for (const auto &[seconds, kept] : {std::pair{0, false}, {1, true}, {1000, true}, {1001, false}})
        EXPECT_EQ(keepsOnlineVideoItem(*OnlineVideoItem::initWithEventType(0, 100, 100 + seconds, 0, 0)), kept)
            << seconds;
}

TEST(OnlineVideoItem, TitlesNamesAndIdentity)
{
    // The item spans midnight into a new month. A size of 0xffffffff reads back as -1 from size().
    const auto item = OnlineVideoItem::initWithEventType(2, localSeconds(2024, 1, 31, 23, 55, 0),
                                                         localSeconds(2024, 2, 1, 0, 5, 0), 0, 0xffffffffu);
    EXPECT_EQ(item->titleStr(), "20240131_235500_000500");
    EXPECT_EQ(item->size(), -1);
    // The UUID is 36 characters and differs between two items.
    EXPECT_EQ(item->UUID().size(), 36);
    EXPECT_NE(item->UUID(), OnlineVideoItem::initWithEventType(2, 0, 1, 0, 0)->UUID());
    // Types 0 to 3 have a name and a mark each; any other type, here 4 and -1, gives empty strings
    // for both.
    const struct {
        int type;
        const char *name, *mark;
    } names[] = {{0, "All Recording", "AL"}, {1, "Manual Recording", "M"}, {2, "Alarm Recording", "A"},
                 {3, "Plan Recording", "P"}, {4, "", ""},  {-1, "", ""}};
    for (const auto &n : names) {
        EXPECT_EQ(OnlineVideoItem::getEventTypeName(n.type), QString::fromLatin1(n.name)) << n.type;
        EXPECT_EQ(OnlineVideoItem::getShortStrOfEventTypeName(n.type), QString::fromLatin1(n.mark)) << n.type;
    }
    // The list shows the mark directly followed by the title.
    OnlineRecordListModel model;
    model.setItems({OnlineVideoItem::initWithEventType(2, localSeconds(2024, 1, 2, 8, 0, 0),
                                                       localSeconds(2024, 1, 2, 8, 5, 0), 0, 0)});
    // The display text is the mark "A" with the title right after it. The tooltip is the title
    // alone, and the header is a fixed Chinese caption.
    EXPECT_EQ(model.data(model.index(0, 0), Qt::DisplayRole).toString(), "A20240102_080000_080500");
    EXPECT_EQ(model.data(model.index(0, 0), Qt::ToolTipRole).toString(), "20240102_080000_080500");
    EXPECT_EQ(model.headerData(0, Qt::Horizontal, Qt::DisplayRole).toString(), QString::fromUtf8("列表"));
}
