/*
 * Builds the 24-byte record-list request and reads the paged list replies, converting between the
 * camera's TimeDay and epoch seconds in the system time zone. A request's times pass through
 * getTimeDay, and its zone byte comes from listTimeZoneCode. ListResp::parse reads a reply's head
 * and entries, and secondsOfTimeDay turns their TimeDay fields back into seconds.
 */
#include "WZP2PForMac/onlineplayback/OnlineRecords.h"

#include "base/ByteStream.h"

#include <QDateTime>

#include <cmath>

uint8_t listTimeZoneCode(int s)
{
    const int q = s / 36;   // hundredths of an hour, truncated toward zero
    const int r = q % 100;  // takes the sign of q
    const int hours = std::abs(s) / 3600;
    // A zero offset fails s > 0 and takes the west branch, giving 24.
    if (r == 0)
        return uint8_t(s > 0 ? hours : 24 + hours);
    // UTC+9:30 (34200 s) gives q 950, r 50 and hours 9, so the byte is 81; UTC+5:45 (20700 s)
    // gives r 75 and falls through to 0.
    if (s > 0 && r == 50)
        return uint8_t(72 + hours);
    if (s <= 0 && r == -50)
        return uint8_t(48 + hours);
    return 0;
}

int currentOffsetFromGmt() { return QDateTime::currentDateTime().offsetFromUtc(); }

std::optional<int64_t> secondsOfTimeDay(const TimeDay &t, const QTimeZone &zone)
{
    const QDate d(t.year, t.month, t.day);
    const QTime time(t.hour, t.minute, t.second);
    // Parts such as month 13 or hour 25 give nothing before any QDateTime is built.
    if (!d.isValid() || !time.isValid())
        return std::nullopt;
    const QDateTime at(d, time, zone);
    if (!at.isValid())
        return std::nullopt;
    return at.toSecsSinceEpoch();
}

ListReq::ListReq()
{
    // Both ends start at now, so a request whose times are never set spans zero seconds at the
    // moment it was made.
    startTime = stopTime = double(QDateTime::currentSecsSinceEpoch());
}

TimeDay ListReq::getTimeDay(int64_t seconds, const QLocale &locale)
{
    return TimeDay::at(QDateTime::fromSecsSinceEpoch(seconds, QTimeZone::systemTimeZone()), locale);
}

std::vector<uint8_t> ListReq::model() const
{
    // std::trunc drops any fraction toward zero before the conversion to TimeDay.
    return modelForStartTimeDay(getTimeDay(int64_t(std::trunc(startTime))), getTimeDay(int64_t(std::trunc(stopTime))));
}

std::vector<uint8_t> ListReq::modelForStartTimeDay(const TimeDay &start, const TimeDay &stop, int offsetSeconds)
{
    // The buffer is zero-filled, so every byte other than the two TimeDays and the zone byte goes
    // out as 0.
    std::vector<uint8_t> out(kSize, 0);
    start.write(out.data() + kStartAt, TimeDay::kSize);
    stop.write(out.data() + kEndAt, TimeDay::kSize);
    out[kTimeZoneAt] = listTimeZoneCode(offsetSeconds);
    return out;
}

std::optional<ListResp> ListResp::parse(const uint8_t *data, int size, int status)
{
    if (status < 0 || size < int(kHeadSize) || !data)
        return std::nullopt;
    wz::ByteReader r(data, size_t(size));
    ListResp resp;
    // The head as read: total at 0, four skipped bytes, the end flag at 8, the count at 9, and two
    // skipped bytes up to 12.
    resp.total = r.rl32();
    r.skip(4);
    resp.last = r.u8() == 1;
    resp.count = r.u8();
    r.skip(2);
    // A packet shorter than its count says gives the entries it holds.
    const size_t held = (size_t(size) - kHeadSize) / ListRespItem::kSize;
    // Example: a 60-byte packet holds (60 - 12) / 24 = 2 whole entries, so a count of 5 yields 2
    // items and a count of 1 yields 1.
    const size_t n = std::min<size_t>(resp.count, held);
    resp.items.reserve(n);
    for (size_t i = 0; i < n; ++i) {
        const uint8_t *e = data + kHeadSize + i * ListRespItem::kSize;
        ListRespItem item;
        // Each entry has its start TimeDay at 0, its end at 8, its size at 16 and a signed event
        // type at 20; the remaining bytes are not read.
        item.start.read(e, TimeDay::kSize);
        item.end.read(e + 8, TimeDay::kSize);
        item.size = wz::rl32(e + 16);
        item.eventType = int8_t(e[20]);
        resp.items.push_back(item);
    }
    return resp;
}
