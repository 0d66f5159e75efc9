/*
 * Converts each time payload between its fixed-size byte form and its fields. Every initWithData
 * checks the reply before reading anything, then reads the fields in wire order through a
 * ByteReader. Every model() allocates a zeroed buffer of the record's size and writes the same
 * fields in the same order through a ByteWriter. TimeParam can also fill itself from one formatted
 * reading of the local clock. TimeDay's model() reuses its span-based write. The time-zone rows
 * live in one constant table, which both the row lookup and the dictionary builder index by
 * position.
 */
#include "WzP2PSDK/control/RecordsTime.h"

#include "WzP2PSDK/control/RecordsCommon.h"
#include "WzP2PSDK/tools/GDate.h"
#include "platform/foundation/DateFormatter.h"

#include <QDateTime>
#include <QLocale>
#include <QStringList>

using namespace wz;
using namespace wz::records;

// The negative-size test comes before the length check, so a refused command gives a record with
// an empty name and dst 0 rather than null. A positive but short reply still gives null.
std::shared_ptr<newTimeZone> newTimeZone::initWithData(const uint8_t *data, int size) {
    auto rec = std::make_shared<newTimeZone>();
    if (size < 0)
        return rec;
    if (!replyHolds(data, size, kNameWidth + 4))
        return nullptr;
    // The 32-byte name comes first, then the signed dst word. The last 4 of the 40 bytes are not
    // read here, and model() leaves them zero.
    ByteReader r(data, size_t(size));
    rec->timeName = readText(r, kNameWidth);
    rec->dst = r.sl32();
    return rec;
}

std::vector<uint8_t> newTimeZone::model() const {
    // This checks the UTF-8 byte length, not the character count. A 12-character name of 3-byte
    // characters is 36 bytes and is refused with an empty vector. Unlike the NTP server field, the
    // limit passed to writeText here equals the field width.
    if (timeName.toUtf8().size() > qsizetype(kNameWidth))
        return {};
    std::vector<uint8_t> out(kSize, 0);
    ByteWriter w(out.data(), out.size());
    writeText(w, timeName, kNameWidth, kNameWidth);
    w.wl32(uint32_t(dst));
    return out;
}

std::shared_ptr<TimeZone> TimeZone::initWithData(const uint8_t *data, int size) {
    if (!replyHolds(data, size, kSize))
        return nullptr;
    auto rec = std::make_shared<TimeZone>();
    ByteReader r(data, size_t(size));
    rec->u32Channel = r.rl32();
    // The offset is read as a signed word and written back through a uint32_t cast, which keeps
    // its bit pattern, so a negative zone round-trips unchanged.
    rec->s32TimeZone = r.sl32();
    rec->u32DstMode = r.rl32();
    return rec;
}

std::vector<uint8_t> TimeZone::model() const {
    std::vector<uint8_t> out(kSize, 0);
    ByteWriter w(out.data(), out.size());
    w.wl32(u32Channel);
    w.wl32(uint32_t(s32TimeZone));
    w.wl32(u32DstMode);
    return out;
}

std::shared_ptr<TimeParam> TimeParam::initWithData(const uint8_t *data, int size) {
    if (!replyHolds(data, size, kSize))
        return nullptr;
    auto rec = std::make_shared<TimeParam>();
    ByteReader r(data, size_t(size));
    rec->u32Year = r.rl32();
    rec->u32Month = r.rl32();
    rec->u32Day = r.rl32();
    rec->u32Hour = r.rl32();
    rec->u32Minute = r.rl32();
    rec->u32Second = r.rl32();
    return rec;
}

std::vector<uint8_t> TimeParam::model() const {
    std::vector<uint8_t> out(kSize, 0);
    ByteWriter w(out.data(), out.size());
    // Six 4-byte words make 6 × 4 = 24 bytes, so the loop fills kSize exactly, in the same order
    // initWithData reads them.
    for (uint32_t v : {u32Year, u32Month, u32Day, u32Hour, u32Minute, u32Second})
        w.wl32(v);
    return out;
}

QString TimeParam::time() const {
    // %04d pads the year to four digits and the rest to two, so a month of 3 prints as 03.
    return QString::asprintf("%04d-%02d-%02d  %02d:%02d:%02d", int(u32Year), int(u32Month), int(u32Day),
                             int(u32Hour), int(u32Minute), int(u32Second));
}

void TimeParam::syncCurrentTime() {
    // One formatter call is one reading of the clock.
    const QStringList parts = GDate::formatter(QStringLiteral("yyyy MM dd HH mm ss")).split(QLatin1Char(' '));
    // If the formatter's text does not split into exactly six parts, every field stays as it was
    // rather than being half updated.
    if (parts.size() != 6)
        return;
    // QString::toUInt returns 0 for a part that is not a number, so a malformed part sets its
    // field to 0.
    u32Year = parts[0].toUInt();
    u32Month = parts[1].toUInt();
    u32Day = parts[2].toUInt();
    u32Hour = parts[3].toUInt();
    u32Minute = parts[4].toUInt();
    u32Second = parts[5].toUInt();
}

std::shared_ptr<TimeNTPInfo> TimeNTPInfo::initWithData(const uint8_t *data, int size) {
    if (!replyHolds(data, size, kSize))
        return nullptr;
    auto rec = std::make_shared<TimeNTPInfo>();
    ByteReader r(data, size_t(size));
    rec->u32Channel = r.rl32();
    rec->u32Enable = r.rl32();
    rec->u32Interval = r.rl32();
    // The three words take 12 bytes and the server text 64, making the 76-byte record.
    rec->strSvr = readText(r, kServerWidth);
    return rec;
}

std::vector<uint8_t> TimeNTPInfo::model() const {
    std::vector<uint8_t> out(kSize, 0);
    ByteWriter w(out.data(), out.size());
    w.wl32(u32Channel);
    w.wl32(u32Enable);
    w.wl32(u32Interval);
    // The server text is limited to 63 bytes, so the 64-byte field keeps at least one zero.
    writeText(w, strSvr, kServerWidth - 1, kServerWidth);
    return out;
}

TimeDay TimeDay::at(const QDateTime &moment, const QLocale &locale) {
    // The date and time are taken as the QDateTime holds them, with no conversion to another zone.
    const QDate d = moment.date();
    const QTime t = moment.time();
    TimeDay day;
    day.year = uint16_t(d.year());
    day.month = uint8_t(d.month());
    day.day = uint8_t(d.day());
    day.hour = uint8_t(t.hour());
    day.minute = uint8_t(t.minute());
    day.second = uint8_t(t.second());
    // The weekday comes from the platform formatter relative to the locale's first day, not from
    // QDate::dayOfWeek, so the same date can give a different wday under two locales.
    day.wday = uint8_t(wz::DateFormatter::localWeekday(d, locale));
    return day;
}

int TimeDay::read(const uint8_t *data, size_t size) {
    // A null pointer or a span under 8 bytes returns -1 and leaves every field untouched.
    if (!data || size < kSize)
        return -1;
    ByteReader r(data, size);
    // A 2-byte year, then six single bytes: 2 + 6 = 8, matching kSize and write().
    year = r.rl16();
    month = r.u8();
    day = r.u8();
    hour = r.u8();
    minute = r.u8();
    second = r.u8();
    wday = r.u8();
    return int(kSize);
}

int TimeDay::write(uint8_t *out, size_t size) const {
    if (!out || size < kSize)
        return -1;
    ByteWriter w(out, size);
    w.wl16(year);
    for (uint8_t v : {month, day, hour, minute, second, wday})
        w.u8(v);
    return int(kSize);
}

std::vector<uint8_t> TimeDay::model() const {
    std::vector<uint8_t> out(kSize, 0);
    // The result of write is not checked because the buffer is exactly kSize, so it always takes
    // the 8-byte path.
    write(out.data(), out.size());
    return out;
}

namespace {

// Rows are addressed by position. The trailing number on each row is that index, which is also its
// key in allTimeZoneDictionary. Several rows share an offset (rows 5 to 7 are all GMT-7:00), so
// the offset alone does not pick a row.
constexpr TimeZoneTable::Row kTimeZoneRows[TimeZoneTable::kCount] = {
    {"Etc/GMT-12", "GMT-12:00", "0"},  // 0
    {"Pacific/Apia", "GMT-11:00", "1"},  // 1
    {"Pacific/Honolulu", "GMT-10:00", "0"},  // 2
    {"America/Anchorage", "GMT-9:00", "1"},  // 3
    {"America/Los_Angeles", "GMT-8:00", "1"},  // 4
    {"America/Denver", "GMT-7:00", "1"},  // 5
    {"America/Tegucigalpa", "GMT-7:00", "1"},  // 6
    {"America/Phoenix", "GMT-7:00", "0"},  // 7
    {"America/Saskatchewan", "GMT-6:00", "1"},  // 8
    {"America/Mexico_City", "GMT-6:00", "0"},  // 9
    {"America/Chicago", "GMT-6:00", "1"},  // 10
    {"America/Costa_Rica", "GMT-6:00", "0"},  // 11
    {"America/Indianapolis", "GMT-5:00", "1"},  // 12
    {"America/New_York", "GMT-5:00", "1"},  // 13
    {"America/Bogota", "GMT-5:00", "0"},  // 14
    {"America/Caracas", "GMT-4:30", "0"},  // 15
    {"America/Santiago", "GMT-4:00", "1"},  // 16
    {"America/Montreal", "GMT-4:00", "1"},  // 17
    {"America/St_Johns", "GMT-3:30", "1"},  // 18
    {"America/Thule", "GMT-3:00", "1"},  // 19
    {"America/Buenos_Aires", "GMT-3:00", "0"},  // 20
    {"America/Sao_Paulo", "GMT-3:00", "1"},  // 21
    {"Atlantic/South_Georgia", "GMT-2:00", "1"},  // 22
    {"Atlantic/Cape_Verde", "GMT-1:00", "0"},  // 23
    {"Atlantic/Azores", "GMT-1:00", "1"},  // 24
    {"Europe/Dublin", "GMT+0:00", "1"},  // 25
    {"Africa/Casablanca", "GMT+0:00", "0"},  // 26
    {"Europe/Amsterdam", "GMT+1:00", "1"},  // 27
    {"Europe/Belgrade", "GMT+1:00", "1"},  // 28
    {"Europe/Brussels", "GMT+1:00", "1"},  // 29
    {"Europe/Warsaw", "GMT+1:00", "1"},  // 30
    {"Africa/Lagos", "GMT+1:00", "0"},  // 31
    {"Europe/Athens", "GMT+2:00", "1"},  // 32
    {"Europe/Bucharest", "GMT+2:00", "1"},  // 33
    {"Africa/Cairo", "GMT+2:00", "1"},  // 34
    {"Africa/Harare", "GMT+2:00", "0"},  // 35
    {"Europe/Helsinki", "GMT+2:00", "1"},  // 36
    {"Asia/Jerusalem", "GMT+2:00", "1"},  // 37
    {"Asia/Baghdad", "GMT+3:00", "0"},  // 38
    {"Asia/Kuwait", "GMT+3:00", "0"},  // 39
    {"Europe/Moscow", "GMT+3:00", "1"},  // 40
    {"Africa/Nairobi", "GMT+3:00", "0"},  // 41
    {"Asia/Tehran", "GMT+3:30", "1"},  // 42
    {"Asia/Dubai", "GMT+4:00", "0"},  // 43
    {"Asia/Baku", "GMT+4:00", "1"},  // 44
    {"Asia/Kabul", "GMT+4:30", "0"},  // 45
    {"Asia/Yekaterinburg", "GMT+5:00", "1"},  // 46
    {"Asia/Karachi", "GMT+5:00", "0"},  // 47
    {"Asia/Calcutta", "GMT+5:30", "0"},  // 48
    {"Asia/Katmandu", "GMT+5:45", "0"},  // 49
    {"Asia/Novosibirsk", "GMT+6:00", "1"},  // 50
    {"Asia/Dhaka", "GMT+6:00", "0"},  // 51
    {"Asia/Astana", "GMT+6:00", "0"},  // 52
    {"Asia/Rangoon", "GMT+6:30", "0"},  // 53
    {"Asia/Bangkok", "GMT+7:00", "0"},  // 54
    {"Asia/Krasnoyarsk", "GMT+7:00", "1"},  // 55
    {"Asia/Hong_Kong", "GMT+8:00", "0"},  // 56
    {"Asia/Irkutsk", "GMT+8:00", "1"},  // 57
    {"Asia/Kuala_Lumpur", "GMT+8:00", "0"},  // 58
    {"Australia/Perth", "GMT+8:00", "0"},  // 59
    {"Asia/Taipei", "GMT+8:00", "0"},  // 60
    {"Asia/Tokyo", "GMT+9:00", "0"},  // 61
    {"Asia/Seoul", "GMT+9:00", "0"},  // 62
    {"Asia/Yakutsk", "GMT+9:00", "1"},  // 63
    {"Australia/Adelaide", "GMT+9:30", "1"},  // 64
    {"Australia/Brisbane", "GMT+10:00", "0"},  // 65
    {"Australia/Sydney", "GMT+10:00", "1"},  // 66
    {"Pacific/Guam", "GMT+10:00", "0"},  // 67
    {"Australia/Hobart", "GMT+10:00", "1"},  // 68
    {"Asia/Vladivostok", "GMT+10:00", "1"},  // 69
    {"Asia/Magadan", "GMT+11:00", "1"},  // 70
    {"Pacific/Auckland", "GMT+12:00", "1"},  // 71
    {"Pacific/Fiji", "GMT+12:00", "1"},  // 72
    {"Pacific/Tongatapu", "GMT+13:00", "0"},  // 73
};

}  // namespace

const TimeZoneTable::Row *TimeZoneTable::row(int index) {
    // -1 and 74 both fall outside the table and return null.
    if (index < 0 || index >= kCount)
        return nullptr;
    return &kTimeZoneRows[index];
}

QVariantMap TimeZoneTable::allTimeZoneDictionary() {
    QVariantMap all;
    for (int i = 0; i < kCount; ++i) {
        const Row &r = kTimeZoneRows[i];
        QVariantMap entry;
        entry.insert(QStringLiteral("pszCityName"), QString::fromUtf8(r.zoneName));
        entry.insert(QStringLiteral("Zone"), QString::fromUtf8(r.offset));
        entry.insert(QStringLiteral("u32STDSign"), QString::fromUtf8(r.dst));
        // The keys are decimal text, and QVariantMap sorts by string, so iterating the map gives
        // "0", "1", "10", "11" and so on, not table order.
        all.insert(QString::number(i), entry);
    }
    return all;
}
