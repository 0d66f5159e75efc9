#pragma once
// The recording-list request and its paged reply, as the remote playback
// page sends and reads them, and the conversions between the camera's
// TimeDay and seconds since 1970 in this computer's time zone.
#include "WzP2PSDK/control/RecordsTime.h"

#include <QLocale>
#include <QTimeZone>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

// The byte a list request gives for the computer's offset from GMT in
// seconds: whole hours east as such (UTC+8: 8), GMT and whole hours west
// as 24 + hours (UTC: 24, UTC-5: 29), half hours east as 72 + hours
// (UTC+5:30: 77), half hours west as 48 + hours (UTC-3:30: 51), anything
// else 0.
uint8_t listTimeZoneCode(int offsetSeconds);
// The system time zone's offset now, daylight saving included.
int currentOffsetFromGmt();

// Seconds since 1970 of the TimeDay read in `zone`; nothing for a date or
// time that does not exist.
std::optional<int64_t> secondsOfTimeDay(const TimeDay &t, const QTimeZone &zone = QTimeZone::systemTimeZone());

// The record-list request model: a range of seconds since 1970.
class ListReq {
public:
    static constexpr size_t kSize = 24;
    static constexpr size_t kStartAt = 4, kEndAt = 12, kTimeZoneAt = 22;

    ListReq();  // both times now

    double startTime = 0;
    double stopTime = 0;

    // The moment in the system time zone, the weekday counted from the
    // locale's first day (the system's unless given).
    static TimeDay getTimeDay(int64_t seconds, const QLocale &locale = QLocale::system());
    // The 24-byte payload for the two times, truncated to whole seconds.
    std::vector<uint8_t> model() const;
    static std::vector<uint8_t> modelForStartTimeDay(const TimeDay &start, const TimeDay &stop,
                                                     int offsetSeconds = currentOffsetFromGmt());
};

// One entry of a list reply, 24 bytes.
struct ListRespItem {
    static constexpr size_t kSize = 24;
    TimeDay start, end;
    uint32_t size = 0;
    int8_t eventType = 0;
};

// One packet of a list reply: a 12-byte head and its entries. The four list
// codes share it; one search may be answered by several packets.
struct ListResp {
    static constexpr size_t kHeadSize = 12;
    uint32_t total = 0;
    bool last = false;  // the end flag is 1
    uint8_t count = 0;  // as the camera wrote it
    std::vector<ListRespItem> items;  // at most the entries the packet holds

    // Nothing for a refused reply (negative size or status) or one shorter
    // than its head; otherwise the head and the whole entries the bytes hold,
    // never more than the count says.
    static std::optional<ListResp> parse(const uint8_t *data, int size, int status);
};
