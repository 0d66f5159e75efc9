/*
 * Tests a date formatter that uses Mac-style pattern letters to turn Qt date-times into text and
 * back. Most cases go through fixed(), which sets UTC and a chosen locale so results do not depend
 * on the machine; the last test leaves the zone unset to check local time. Formatting cases cover
 * numeric, text, quoted, zone, weekday and week-year letters. Parsing must consume the whole text
 * and must refuse impossible dates.
 */
#include "platform/foundation/DateFormatter.h"

#include <gtest/gtest.h>

namespace {

QDateTime utc(int y, int mo, int d, int h = 0, int mi = 0, int s = 0, int ms = 0) {
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s, ms), QTimeZone::utc());
}

// The locale defaults to C because weekday numbers and week years depend on the locale.
wz::DateFormatter fixed(const QString &pattern, const QLocale &locale = QLocale::c()) {
    wz::DateFormatter f(pattern);
    f.setTimeZone(QTimeZone::utc());
    f.setLocale(locale);
    return f;
}

struct FormatCase {
    const char *pattern;
    QDateTime date;
    const char *expected;
};

TEST(DateFormatter, FormatsMacPatternLetters) {
    const QDateTime t = utc(2024, 3, 3, 9, 5, 7, 45);
    // K is the 0-11 hour and k the 1-24 hour, so midnight gives 0 and 24. S counts fractions by
    // digit: 45 ms shows as 045 with three digits and 0 with one.
    const FormatCase cases[] = {
        {"yyyy-MM-dd HH:mm:ss", t, "2024-03-03 09:05:07"},
        {"yyyyMMdd_HHmmss", t, "20240303_090507"},
        {"yyyy/MM/dd", t, "2024/03/03"},
        {"yy M d H m s", t, "24 3 3 9 5 7"},
        {"h a", utc(2024, 3, 3, 0, 0), "12 AM"},
        {"hh:mm a", utc(2024, 3, 3, 13, 30), "01:30 PM"},
        {"K k", utc(2024, 3, 3, 0, 0), "0 24"},
        {"SSS S", t, "045 0"},
        {"MMM MMMM EEE EEEE", t, "Mar March Sun Sunday"},
        {"'at' HH'h' ''mm''", t, "at 09h '05'"},
        {"D", utc(2024, 12, 31), "366"},
        {"Z ZZZZZ", t, "+0000 Z"},
        // "e" counts from the locale's first weekday: Monday in the C locale.
        {"e", utc(2024, 1, 31), "3"},
        {"ee", utc(2024, 1, 28), "07"},
        // Upper-case "YYYY" is the year of the week, not of the date.
        {"YYYY yyyy", utc(2024, 12, 30), "2025 2024"},
        {"YYYY yyyy", utc(2021, 1, 1), "2020 2021"},
        {"YYYYMMddHHmmss", utc(2024, 3, 3, 9, 5, 7), "20240303090507"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.pattern);
        EXPECT_EQ(fixed(c.pattern).stringFromDate(c.date).toStdString(), c.expected);
    }
}

TEST(DateFormatter, WeekRulesFollowTheLocale) {
    // With Sunday first, Wednesday 31 Jan 2024 is day 4 and Sunday 28 Jan is day 1. The week that
    // starts on Sunday 29 Dec 2024 contains 1 Jan, so it already belongs to 2025.
    const QLocale us(QLocale::English, QLocale::UnitedStates);  // weeks start on Sunday
    EXPECT_EQ(fixed("e", us).stringFromDate(utc(2024, 1, 31)), "4");
    EXPECT_EQ(fixed("e", us).stringFromDate(utc(2024, 1, 28)), "1");
    EXPECT_EQ(fixed("YYYY", us).stringFromDate(utc(2021, 1, 1)), "2021");
    EXPECT_EQ(fixed("YYYY", us).stringFromDate(utc(2024, 12, 29)), "2025");
    EXPECT_EQ(fixed("YYYY", us).stringFromDate(utc(2024, 12, 28)), "2024");
}

TEST(DateFormatter, FormatsInItsTimeZone) {
    wz::DateFormatter f("yyyyMMdd HH:mm");
    // At UTC+8, 23:30 on 31 Dec becomes 07:30 the next day, which crosses into the new year.
    f.setTimeZone(QTimeZone(8 * 3600));
    EXPECT_EQ(f.stringFromDate(utc(2023, 12, 31, 23, 30)), "20240101 07:30");
    // An invalid date-time formats as an empty string.
    EXPECT_EQ(f.stringFromDate(QDateTime()), "");
}

struct ParseCase {
    const char *pattern;
    const char *text;
    QDateTime expected;  // invalid: must be refused
};

TEST(DateFormatter, ParsesWholeTextsOnly) {
    // Fields missing from a pattern default to 1 Jan 2000 at midnight, as the time-only cases
    // show. A short fraction is read by place, so ".5" is 500 ms.
    const ParseCase cases[] = {
        {"yyyyMMddHHmmss", "20240229235959", utc(2024, 2, 29, 23, 59, 59)},
        {"yyyy-MM-dd HH:mm:ss", "2024-01-31 08:00:01", utc(2024, 1, 31, 8, 0, 1)},
        {"yyyyMMdd", "20240131", utc(2024, 1, 31)},
        {"HHmmss", "235900", utc(2000, 1, 1, 23, 59, 0)},
        {"h:mm a", "12:15 PM", utc(2000, 1, 1, 12, 15)},
        {"h:mm a", "12:15 am", utc(2000, 1, 1, 0, 15)},
        {"dd MMM yyyy", "05 Feb 2024", utc(2024, 2, 5)},
        {"yyyy-MM-dd HH:mm:ss.SSS", "2024-01-31 08:00:01.5", utc(2024, 1, 31, 8, 0, 1, 500)},
        {"yyyyMMddHHmmss", "20240230120000", QDateTime()},  // no 30 February
        {"yyyyMMddHHmmss", "2024013112000", QDateTime()},   // one digit short
        {"yyyyMMdd", "20240131x", QDateTime()},             // trailing text
        {"HH:mm", "24:00", QDateTime()},
        {"yyyy-MM-dd", "2024/01/31", QDateTime()},
        {"yyyyMMdd", "", QDateTime()},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.pattern) + " <- " + c.text);
        const QDateTime got = fixed(c.pattern).dateFromString(c.text);
        // An invalid expected value means only the refusal is checked.
        if (!c.expected.isValid()) {
            EXPECT_FALSE(got.isValid());
        } else {
            ASSERT_TRUE(got.isValid());
            EXPECT_EQ(got.toMSecsSinceEpoch(), c.expected.toMSecsSinceEpoch());
        }
    }
}

TEST(DateFormatter, ParseAndFormatRoundTripInLocalTime) {
    // With no zone set the formatter works in local time, so the round trip holds whatever zone
    // the machine is in.
    wz::DateFormatter f("yyyyMMddHHmmss");  // no zone set: local time
    const QDateTime local(QDate(2024, 7, 4), QTime(18, 30, 12), Qt::LocalTime);
    EXPECT_EQ(f.stringFromDate(local), "20240704183012");
    EXPECT_EQ(f.dateFromString("20240704183012").toSecsSinceEpoch(), local.toSecsSinceEpoch());
    // ZZZZZ reads the offset from the text, so 18:30 at +02:00 is 16:30 UTC.
    wz::DateFormatter z("yyyy-MM-dd'T'HH:mm:ssZZZZZ");
    EXPECT_EQ(z.dateFromString("2024-07-04T18:30:12+02:00").toSecsSinceEpoch(),
              utc(2024, 7, 4, 16, 30, 12).toSecsSinceEpoch());
}

}  // namespace
