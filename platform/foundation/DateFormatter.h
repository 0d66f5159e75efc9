#pragma once
// Date formatting and parsing with the pattern letters of date formatters
// on the Mac (Unicode date field symbols: "yyyy", "MM", "dd", "HH", "mm",
// "ss", "e", "YYYY", "MMM", "EEE", "a" ...), implemented over QDateTime and
// QLocale because Qt's own format letters differ. Without a time zone or
// locale set, the system's current ones apply at each call. An instance is
// not safe for use by two threads at once.
#include <QDateTime>
#include <QLocale>
#include <QString>
#include <QTimeZone>

#include <optional>

namespace wz {

class DateFormatter {
public:
    DateFormatter() = default;
    explicit DateFormatter(const QString &pattern) : pattern_(pattern) {}
    virtual ~DateFormatter() = default;

    void setDateFormat(const QString &pattern) { pattern_ = pattern; }
    const QString &dateFormat() const { return pattern_; }
    void setTimeZone(const QTimeZone &zone) { zone_ = zone; }
    void setLocale(const QLocale &locale) { locale_ = locale; }
    QLocale locale() const { return locale_ ? *locale_ : QLocale::system(); }

    QString stringFromDate(const QDateTime &date) const;
    // An invalid QDateTime when the text does not match the pattern whole or
    // names a date that does not exist. Fields the pattern lacks default to
    // 2000-01-01 00:00:00.
    QDateTime dateFromString(const QString &text) const;

    // Day of the week counted 1 to 7 from the locale's first day (field "e").
    static int localWeekday(const QDate &date, const QLocale &locale);
    // Year of the week the date falls in (field "YYYY"): week 1 is the first
    // week with at least four days of the year where weeks start on Monday,
    // and the week holding 1 January elsewhere.
    static int weekYear(const QDate &date, const QLocale &locale, int *week = nullptr);

private:
    QDateTime inZone(const QDateTime &date) const;

    QString pattern_;
    std::optional<QTimeZone> zone_;
    std::optional<QLocale> locale_;
};

}  // namespace wz
