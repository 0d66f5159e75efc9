#pragma once
// The time section's tables and rules, without widgets: the 24 whole-hour
// zones of the commands by offset, the zone titles of both forms, the NTP
// interval items, and how replies and choices map onto them.
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <cstdint>

class TimeNTPInfo;
class TimeParam;

// One entry of the built-in table of zones by offset.
struct TimeZoneInfo {
    int32_t timeZone = 0;  // whole hours from GMT
    int32_t dstMode = 0;   // 1: daylight saving is offered
    QString abbreviation;  // "GMT+8"
    QString detail;        // the translated city list
    QString showTextStr;   // abbreviation, a blank, detail: the pop-up title

    static TimeZoneInfo initWithTimeZone(int32_t timeZone, int32_t dstMode, const QString &abbreviation,
                                         const QString &detail);
};

namespace wz::settings {

// The 24 entries, GMT-11 to GMT+12 (no -12, no +13), built on first use.
const QList<TimeZoneInfo> &userChoseAllTimeZoneArr();
// The entry whose offset is `timeZone`; 0 ("GMT-11") when there is none.
int builtInZoneIndex(int32_t timeZone);

// The pop-up lists of the form by name, from the 74-row dictionary keyed
// "0".."73": titles ("Zone", a blank, the translated "pszCityName"), zone
// names and daylight-saving flags, in row order.
struct ZoneNameLists {
    QStringList titles;
    QStringList cityNames;
    QStringList dstFlags;
};
ZoneNameLists zoneListsByName(const QVariantMap &allTimeZones);
// Adds a zone the table lacks (a camera may name one, "UTC" say) under a
// title of the table's form, with its offset and daylight saving when the
// name is one this computer knows, else under the name alone. A zone with an
// offset goes after the last row of the same or a smaller offset, so the
// opened list shows it among its neighbours; one without goes last. Returns
// where it went.
int addZoneNamed(const QString &name, QStringList &titles, QStringList &cityNames, QStringList &dstFlags);
// The titles of the form by offset.
QStringList zoneTitlesByOffset();
// Where a zone name sits in the name list; 0 when it is not there.
int zoneNameIndex(const QString &name, const QStringList &cityNames);

// "1小时" … "24小时".
QStringList synchronizeIntervalTitles();
// The interval item for a camera's interval: 1–24 hours give items 0–23;
// 0 and anything above 24 give the last item.
int ntpIntervalIndex(uint32_t hours);
// The server title for a camera's server: itself when offered, else the first.
QString ntpServerTitle(const QString &server, const QStringList &servers);
// Fills the NTP record from the controls: enable, server, interval (its
// title's place plus one, 1 when the title is not an item); the channel stays.
void fillNtpRecord(TimeNTPInfo &record, bool enabled, const QString &serverTitle, const QString &intervalTitle,
                   const QStringList &intervalTitles);
// The device clock record from a local date and time.
void fillTimeParam(TimeParam &record, const QDateTime &localTime);

}  // namespace wz::settings
