#pragma once
// Time payloads: the time zone by name and by number, the device clock, the
// NTP setting, the date and time of a recording, and the time-zone table the
// time-zone page offers.
#include <QString>
#include <QVariantMap>

class QDateTime;
class QLocale;

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

// Time zone by name (reply to 0x4164, request of 0x4165), 40 bytes.
class newTimeZone {
public:
    static constexpr size_t kSize = 40;
    static constexpr size_t kNameWidth = 32;

    QString timeName;
    int32_t dst = 0;

    // A negative size (a refused command) gives the bare record; a reply too
    // short for the two fields gives nothing.
    static std::shared_ptr<newTimeZone> initWithData(const uint8_t *data, int size);
    // Nothing when the name's UTF-8 text is longer than its 32-byte field.
    std::vector<uint8_t> model() const;
};

// Time zone by number (reply to 0x7117, request of 0x7116), 12 bytes.
class TimeZone {
public:
    static constexpr size_t kSize = 12;

    uint32_t u32Channel = 0;
    int32_t s32TimeZone = 0;
    uint32_t u32DstMode = 0;

    static std::shared_ptr<TimeZone> initWithData(const uint8_t *data, int size);
    std::vector<uint8_t> model() const;
};

// Device clock (reply to 0x7107, request of 0x7108), 24 bytes.
class TimeParam {
public:
    static constexpr size_t kSize = 24;

    uint32_t u32Year = 0;
    uint32_t u32Month = 0;
    uint32_t u32Day = 0;
    uint32_t u32Hour = 0;
    uint32_t u32Minute = 0;
    uint32_t u32Second = 0;

    static std::shared_ptr<TimeParam> initWithData(const uint8_t *data, int size);
    std::vector<uint8_t> model() const;

    // "yyyy-MM-dd  HH:mm:ss", two blanks between date and time.
    QString time() const;
    // Takes all six fields from one reading of the local clock (through the
    // SDK's date formatter), so a second or day boundary between two
    // readings cannot mix two moments.
    void syncCurrentTime();
};

// NTP setting (reply to 0x7109, request of 0x7110), 76 bytes.
class TimeNTPInfo {
public:
    static constexpr size_t kSize = 76;
    static constexpr size_t kServerWidth = 64;

    uint32_t u32Channel = 0;
    uint32_t u32Enable = 0;
    uint32_t u32Interval = 0;
    QString strSvr;

    static std::shared_ptr<TimeNTPInfo> initWithData(const uint8_t *data, int size);
    std::vector<uint8_t> model() const;
};

// Date and time of a recording on the camera, 8 bytes, in the camera's
// local time.
struct TimeDay {
    static constexpr size_t kSize = 8;

    uint16_t year = 0;
    uint8_t month = 0;   // 1 to 12
    uint8_t day = 0;     // day of the month
    uint8_t hour = 0;
    uint8_t minute = 0;
    uint8_t second = 0;
    uint8_t wday = 0;    // 1 to 7, counted from the locale's first weekday

    // The date and time of `moment` as it reads in its own time zone; the
    // weekday counted from `locale`'s first day of the week.
    static TimeDay at(const QDateTime &moment, const QLocale &locale);

    // Reads 8 bytes; returns 8, or -1 when the span is short.
    int read(const uint8_t *data, size_t size);
    // Writes 8 bytes; returns 8, or -1 when the span is short.
    int write(uint8_t *out, size_t size) const;
    std::vector<uint8_t> model() const;

    bool operator==(const TimeDay &) const = default;
};

// The 74 time zones of the time-zone page: zone name, offset from GMT as
// shown, and "1" when the zone has daylight saving time.
class TimeZoneTable {
public:
    struct Row {
        const char *zoneName;
        const char *offset;
        const char *dst;
    };
    static constexpr int kCount = 74;

    // The row at index 0 to 73, else null.
    static const Row *row(int index);
    // A new dictionary of all rows keyed "0" to "73"; each value holds the
    // keys "pszCityName", "Zone" and "u32STDSign".
    static QVariantMap allTimeZoneDictionary();
};
