/*
 * Holds the time section's data and rules as free functions. There is a table of 24 whole-hour
 * zones, built and translated once on first use. There are lists parsed from a device's numbered
 * zone dictionary, and a way to insert an extra named zone beside the rows whose parsed offsets do
 * not exceed its own. Mappings run between device NTP values and pop-up items, and the controls'
 * values are written into the SDK's NTP and clock records. The only shared state is the lazily
 * built static table.
 */
#include "WZP2PForMac/settings/SystemTimeZones.h"

#include "WZP2PForMac/shell/ShellStyle.h"
#include "WzP2PSDK/control/RecordsTime.h"

#include <QCoreApplication>
#include <QRegularExpression>
#include <QTimeZone>

#include <cstdlib>
#include <optional>

TimeZoneInfo TimeZoneInfo::initWithTimeZone(int32_t timeZone, int32_t dstMode, const QString &abbreviation,
                                            const QString &detail) {
    TimeZoneInfo info;
    info.timeZone = timeZone;
    info.dstMode = dstMode;
    info.abbreviation = abbreviation;
    info.detail = detail;
    // For example, "GMT+8", a blank, then the translated city list.
    info.showTextStr = abbreviation + QLatin1Char(' ') + detail;
    return info;
}

namespace wz::settings {

namespace {

// detailKey is a translation key; the shown text is its translation, looked up when the table is
// built.
struct BuiltInZone {
    const char *abbreviation;
    int32_t timeZone;
    int32_t dstMode;
    const char *detailKey;
};

// Entries 7 and 8 share their city list; 22's key ends in two blanks.
constexpr BuiltInZone kBuiltInZones[] = {
    {"GMT-11", -11, 0, "Midway Islands;Samoa;"},
    {"GMT-10", -10, 0, "Hawaii;"},
    {"GMT-9", -9, 1, "Alaska;"},
    {"GMT-8", -8, 1, "Pacific Time(USA or Canada);"},
    {"GMT-7", -7, 1, "Mountain Time(USA or Canada);"},
    {"GMT-6", -6, 1, "Central Time(USA or Canada);"},
    {"GMT-5", -5, 1, "Eastern Time(USA or Canada);"},
    {"GMT-4", -4, 1, "Atlantic Time(Canada);"},
    {"GMT-3", -3, 1, "Atlantic Time(Canada);"},
    {"GMT-2", -2, 1, "Mid-Atlantic;"},
    {"GMT-1", -1, 0, "Azores;Cape Verde;"},
    {"GMT 0", 0, 1, "London;Iceland;Lisbon;"},
    {"GMT+1", 1, 1, "Paris;Rome;Berlin;Madrid;"},
    {"GMT+2", 2, 1, "Israel;Athens;Cairo;Jerusalem;"},
    {"GMT+3", 3, 0, "Moscow;Nairobi;Riyadh;"},
    {"GMT+4", 4, 1, "Baku;Tbilisi;Abu Dhabi;Mascot;"},
    {"GMT+5", 5, 0, "New Delhi;Islamabad;"},
    {"GMT+6", 6, 0, "Dakar;Alma Ata;Novosibirsk;Astana;"},
    {"GMT+7", 7, 0, "Bangkok;Hanoi;Jakarta;"},
    {"GMT+8", 8, 0, "Beijing;Singapore;Hongkong;Taipei;"},
    {"GMT+9", 9, 0, "Tokyo;Seoul;Yakutsk;"},
    {"GMT+10", 10, 0, "Guam;Melbourne;Sydney;"},
    {"GMT+11", 11, 0, "Magadan;New Caledonia;Solomon Islands;  "},
    {"GMT+12", 12, 1, "Wellington;Auckland;fiji"},
};

// A translation of a text known only at run time; the text itself without one.
QString translated(const QString &key) {
    // translate() takes a C string. Keeping the UTF-8 bytes in a local holds the pointer valid for
    // the call.
    const QByteArray utf8 = key.toUtf8();
    return QCoreApplication::translate("Localizable", utf8.constData());
}

}  // namespace

const QList<TimeZoneInfo> &userChoseAllTimeZoneArr() {
    // The table is built by a static initializer on the first call. Its city lists therefore keep
    // the translations loaded at that moment, even if the language later changes.
    static const QList<TimeZoneInfo> table = [] {
        QList<TimeZoneInfo> t;
        for (const BuiltInZone &z : kBuiltInZones)
            t << TimeZoneInfo::initWithTimeZone(z.timeZone, z.dstMode, QString::fromLatin1(z.abbreviation),
                                                translated(QString::fromLatin1(z.detailKey)));
        return t;
    }();
    return table;
}

int builtInZoneIndex(int32_t timeZone) {
    const QList<TimeZoneInfo> &table = userChoseAllTimeZoneArr();
    for (int i = 0; i < table.size(); ++i)
        if (table[i].timeZone == timeZone) return i;
    // Any offset outside the table falls back to the first entry.
    return 0;
}

ZoneNameLists zoneListsByName(const QVariantMap &allTimeZones) {
    ZoneNameLists lists;
    // Keys "0", "1", … are looked up by number. Rows therefore follow numeric order, not the map's
    // string order, where "10" sorts before "2".
    for (int i = 0; i < allTimeZones.size(); ++i) {
        const QVariantMap row = allTimeZones.value(QString::number(i)).toMap();
        const QString city = row.value(QStringLiteral("pszCityName")).toString();
        lists.titles << row.value(QStringLiteral("Zone")).toString() + QLatin1Char(' ') + translated(city);
        lists.cityNames << city;
        lists.dstFlags << row.value(QStringLiteral("u32STDSign")).toString();
    }
    return lists;
}

// The offset is written as the table writes it: "GMT+8:00", "GMT-4:30".
namespace {
// The offset in minutes a "GMT+h:mm …" title names; none for another title.
std::optional<int> titleOffsetMinutes(const QString &title) {
    // The pattern is anchored at the title's start. It takes one or two hour digits and exactly
    // two minute digits, the form addZoneNamed writes.
    static const QRegularExpression form(QStringLiteral("^GMT([+-])(\\d{1,2}):(\\d{2})"));
    const QRegularExpressionMatch m = form.match(title);
    if (!m.hasMatch()) return std::nullopt;
    // Example: "GMT-4:30 …" gives 4 × 60 + 30 = 270, negated to −270 below.
    const int minutes = m.captured(2).toInt() * 60 + m.captured(3).toInt();
    return m.captured(1) == QLatin1String("-") ? -minutes : minutes;
}
}  // namespace

int addZoneNamed(const QString &name, QStringList &titles, QStringList &cityNames, QStringList &dstFlags) {
    // The name is passed as a zone ID. An unknown ID leaves the zone invalid, and the entry keeps
    // the bare name with no offset.
    const QTimeZone zone(name.toUtf8());
    QString title = name;
    bool daylight = false;
    std::optional<int> offset;
    if (zone.isValid()) {
        // The standard offset at the current moment, in seconds, cut to minutes. For example,
        // 19800 s gives 330, written "GMT+5:30".
        const int minutes = zone.standardTimeOffset(QDateTime::currentDateTimeUtc()) / 60;
        const int whole = std::abs(minutes);
        // Minutes are padded to two digits so titleOffsetMinutes can parse this title back. Hours
        // are not padded.
        title = QStringLiteral("GMT%1%2:%3 %4")
                    .arg(minutes < 0 ? QLatin1Char('-') : QLatin1Char('+'))
                    .arg(whole / 60)
                    .arg(whole % 60, 2, 10, QLatin1Char('0'))
                    .arg(translated(name));
        daylight = zone.hasDaylightTime();
        offset = minutes;
    }
    qsizetype at = titles.size();
    if (offset) {
        at = 0;
        // Every row is scanned, and rows whose titles do not parse are skipped. `at` ends one past
        // the last row with an offset no larger than the new one. With rows at 0, 60 and 120
        // minutes, inserting 60 gives 2.
        for (qsizetype i = 0; i < titles.size(); ++i) {
            const std::optional<int> rowOffset = titleOffsetMinutes(titles[i]);
            if (rowOffset && *rowOffset <= *offset) at = i + 1;
        }
    }
    // All three lists get the same index so their rows stay aligned.
    titles.insert(at, title);
    cityNames.insert(at, name);
    dstFlags.insert(at, QString::number(daylight ? 1 : 0));
    return int(at);
}

QStringList zoneTitlesByOffset() {
    QStringList titles;
    // Titles come in table order, GMT-11 first.
    for (const TimeZoneInfo &z : userChoseAllTimeZoneArr()) titles << z.showTextStr;
    return titles;
}

int zoneNameIndex(const QString &name, const QStringList &cityNames) {
    const int i = cityNames.indexOf(name);
    return i < 0 ? 0 : i;
}

QStringList synchronizeIntervalTitles() {
    QStringList titles;
    const QString unit = wz::shell::localizedString("小时");
    // Item n − 1 names n hours, so items 0 to 23 cover 1 to 24 hours.
    for (int n = 1; n <= 24; ++n) titles << QString::number(n) + unit;
    return titles;
}

int ntpIntervalIndex(uint32_t hours) {
    // For example, 24 hours gives index 23 and 5 gives 4. An index of 0 wraps to 4294967295 and is
    // clamped to 23.
    const uint32_t index = hours - 1u;  // 0 wraps to the largest number
    return index > 23u ? 23 : int(index);
}

QString ntpServerTitle(const QString &server, const QStringList &servers) {
    if (servers.contains(server)) return server;
    // An empty server list gives an empty title.
    return servers.isEmpty() ? QString() : servers.first();
}

void fillNtpRecord(TimeNTPInfo &record, bool enabled, const QString &serverTitle, const QString &intervalTitle,
                   const QStringList &intervalTitles) {
    record.u32Enable = enabled ? 1 : 0;
    record.strSvr = serverTitle;
    // A title's place plus one gives the hours, for example the third item gives 3. This inverts
    // ntpIntervalIndex for 1–24.
    const int i = intervalTitles.indexOf(intervalTitle);
    record.u32Interval = i < 0 ? 1u : uint32_t(i + 1);
}

void fillTimeParam(TimeParam &record, const QDateTime &localTime) {
    const QDate d = localTime.date();
    const QTime t = localTime.time();
    // The fields are copied as they are, with no zone conversion, so the caller supplies the time
    // already in the intended zone.
    record.u32Year = uint32_t(d.year());
    record.u32Month = uint32_t(d.month());
    record.u32Day = uint32_t(d.day());
    record.u32Hour = uint32_t(t.hour());
    record.u32Minute = uint32_t(t.minute());
    record.u32Second = uint32_t(t.second());
}

}  // namespace wz::settings
