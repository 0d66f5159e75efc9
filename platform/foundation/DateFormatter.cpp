/*
 * Turns a pattern of Unicode date field letters into a token list and walks it both ways.
 * stringFromDate renders each token from the date after moving it into the formatter's zone.
 * dateFromString consumes the text token by token into year, month, day, time and offset values,
 * then builds a QDateTime from them. Literal runs must match exactly. A letter run is a field
 * whose repeat count picks its width or name style, and numeric fields that abut each other are
 * read at exactly their pattern widths.
 */
#include "platform/foundation/DateFormatter.h"

#include <vector>

namespace wz {
namespace {

// One run of the pattern: a field letter repeated count times, or literal text when letter is
// null.
struct Token {
    QChar letter;  // null for literal text
    int count = 0;
    QString text;
};

std::vector<Token> tokenize(const QString &pattern) {
    std::vector<Token> tokens;
    // Merges neighbouring literals into one token, so in "HH' h'mm" the space and the quoted "h"
    // become a single literal " h" between the two fields.
    auto addLiteral = [&tokens](const QString &s) {
        if (!tokens.empty() && tokens.back().letter.isNull())
            tokens.back().text += s;
        else
            tokens.push_back(Token{QChar(), 0, s});
    };
    for (qsizetype i = 0; i < pattern.size();) {
        const QChar c = pattern.at(i);
        // Two quotes in a row give one literal quote. Otherwise a quote opens a run that ends at
        // the next lone quote or at the pattern's end, and doubled quotes inside it also give one
        // quote: 'o''clock' yields o'clock.
        if (c == u'\'') {
            if (i + 1 < pattern.size() && pattern.at(i + 1) == u'\'') {
                addLiteral(QStringLiteral("'"));
                i += 2;
                continue;
            }
            QString quoted;
            ++i;
            while (i < pattern.size()) {
                if (pattern.at(i) == u'\'') {
                    if (i + 1 < pattern.size() && pattern.at(i + 1) == u'\'') {
                        quoted += u'\'';
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                quoted += pattern.at(i++);
            }
            addLiteral(quoted);
        } else if ((c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z')) {
            int n = 0;
            while (i < pattern.size() && pattern.at(i) == c) ++n, ++i;
            tokens.push_back(Token{c, n, QString()});
        } else {
            addLiteral(QString(c));
            ++i;
        }
    }
    return tokens;
}

// Zero-pads the magnitude and puts the sign in front: padded(-5, 3) gives "-005". A wider number
// is not cut, so padded(2024, 2) stays "2024".
QString padded(qint64 v, int width) {
    const bool negative = v < 0;
    QString s = QString::number(negative ? -v : v).rightJustified(width, u'0');
    return negative ? QStringLiteral("-") + s : s;
}

// Example: -19800 seconds is 330 minutes, giving "-05" and "30", so "-0530", or "-05:30" with
// colon. zForZero prints "Z" for zero, and minutesOptional drops zero minutes, so 3600 gives
// "+01".
QString offsetText(int seconds, bool colon, bool zForZero, bool minutesOptional) {
    if (zForZero && seconds == 0) return QStringLiteral("Z");
    const QChar sign = seconds < 0 ? u'-' : u'+';
    const int a = std::abs(seconds) / 60;
    QString s = QString(sign) + padded(a / 60, 2);
    if (minutesOptional && a % 60 == 0) return s;
    return s + (colon ? QStringLiteral(":") : QString()) + padded(a % 60, 2);
}

// M, L, e and c are numeric only up to two letters, since three or more name a month or day. The
// parser also uses this to tell whether a neighbouring field is numeric.
bool isNumericField(const Token &t) {
    switch (t.letter.unicode()) {
    case 'y': case 'Y': case 'u': case 'd': case 'D': case 'h': case 'H':
    case 'K': case 'k': case 'm': case 's': case 'S':
        return true;
    case 'M': case 'L': case 'e': case 'c':
        return t.count <= 2;
    default:
        return false;
    }
}

// Case-insensitive match of the longest of `names` at `pos`; index or -1.
int matchName(const QString &text, qsizetype pos, const QStringList &names, qsizetype *length) {
    int best = -1;
    qsizetype bestLen = 0;
    for (int i = 0; i < names.size(); ++i) {
        const QString &n = names.at(i);
        // Only a strictly longer match replaces the best, so a full name beats its abbreviation
        // when both match. Empty names are skipped because they would match anywhere.
        if (!n.isEmpty() && n.size() > bestLen &&
            QStringView(text).mid(pos, n.size()).compare(n, Qt::CaseInsensitive) == 0) {
            best = i;
            bestLen = n.size();
        }
    }
    *length = bestLen;
    return best;
}

}  // namespace

// Qt numbers Monday 1 to Sunday 7. With Sunday first, a Monday gives (1 - 7 + 7) % 7 + 1 = 2.
int DateFormatter::localWeekday(const QDate &date, const QLocale &locale) {
    return (date.dayOfWeek() - int(locale.firstDayOfWeek()) + 7) % 7 + 1;
}

int DateFormatter::weekYear(const QDate &date, const QLocale &locale, int *week) {
    const int first = int(locale.firstDayOfWeek());
    const int minDays = first == Qt::Monday ? 4 : 1;
    // offset counts the days from the week's first day to 1 January. That week is week 1 if it
    // holds at least minDays of the new year, else the next one is. Monday first: 1 January 2021
    // was a Friday, offset 4, so only 3 days fall in 2021 and week 1 starts 4 January.
    auto week1Start = [first, minDays](int year) {
        const QDate jan1(year, 1, 1);
        const int offset = (jan1.dayOfWeek() - first + 7) % 7;
        const QDate start = jan1.addDays(-offset);
        return 7 - offset >= minDays ? start : start.addDays(7);
    };
    // A date before its year's week 1 belongs to the previous week-year, and one on or after next
    // year's week 1 belongs to the next. So 1 January 2021 gives 2020, week (368 / 7) + 1 = 53.
    int year = date.year();
    if (date < week1Start(year))
        --year;
    else if (date >= week1Start(year + 1))
        ++year;
    if (week) *week = int(week1Start(year).daysTo(date) / 7) + 1;
    return year;
}

// A set and valid zone wins; otherwise the system's zone at the time of the call applies.
QDateTime DateFormatter::inZone(const QDateTime &date) const {
    return zone_ && zone_->isValid() ? date.toTimeZone(*zone_) : date.toLocalTime();
}

QString DateFormatter::stringFromDate(const QDateTime &input) const {
    if (!input.isValid()) return QString();
    const QDateTime dt = inZone(input);
    const QDate d = dt.date();
    const QTime t = dt.time();
    const QLocale loc = locale();
    QString out;
    for (const Token &tok : tokenize(pattern_)) {
        const int n = tok.count;
        switch (tok.letter.unicode()) {
        case 0: out += tok.text; break;
        // Four letters give the long era name, others the short one. Year 0 and below counts as
        // before Christ.
        case 'G': out += n == 4 ? (d.year() > 0 ? QStringLiteral("Anno Domini") : QStringLiteral("Before Christ"))
                                : (d.year() > 0 ? QStringLiteral("AD") : QStringLiteral("BC")); break;
        // "yy" keeps the last two digits (2024 gives "24"). Any other count only pads, so "y"
        // gives "2024".
        case 'y': out += n == 2 ? padded(d.year() % 100, 2) : padded(d.year(), n); break;
        case 'Y': { const int y = weekYear(d, loc); out += n == 2 ? padded(y % 100, 2) : padded(y, n); break; }
        case 'u': out += padded(d.year(), n); break;
        case 'Q': case 'q': {
            const int q = (d.month() - 1) / 3 + 1;
            // One or two letters give the quarter as digits; more give "Q2" style. May is (5 - 1)
            // / 3 + 1 = 2.
            out += n <= 2 ? padded(q, n) : QStringLiteral("Q%1").arg(q);
            break;
        }
        case 'M': case 'L': {
            const bool alone = tok.letter == u'L';
            if (n <= 2) out += padded(d.month(), n);
            else {
                // Three letters give the short name, four the long name, five or more the narrow
                // name; L takes standalone names.
                const auto fmt = n == 3 ? QLocale::ShortFormat : n == 4 ? QLocale::LongFormat : QLocale::NarrowFormat;
                out += alone ? loc.standaloneMonthName(d.month(), fmt) : loc.monthName(d.month(), fmt);
            }
            break;
        }
        case 'w': { int w = 0; weekYear(d, loc, &w); out += padded(w, n); break; }
        case 'd': out += padded(d.day(), n); break;
        case 'D': out += padded(d.dayOfYear(), n); break;
        // The day's occurrence of its weekday within the month: the 15th gives (15 - 1) / 7 + 1 =
        // 3.
        case 'F': out += padded((d.day() - 1) / 7 + 1, n); break;
        case 'E': case 'e': case 'c':
            // e and c with up to two letters print the locale weekday number. E always prints a
            // name, as do e and c with more letters: four letters long, five narrow, others short.
            if (tok.letter != u'E' && n <= 2) out += padded(localWeekday(d, loc), n);
            else {
                const auto fmt = n == 4 ? QLocale::LongFormat : n == 5 ? QLocale::NarrowFormat : QLocale::ShortFormat;
                out += tok.letter == u'c' ? loc.standaloneDayName(d.dayOfWeek(), fmt) : loc.dayName(d.dayOfWeek(), fmt);
            }
            break;
        case 'a': out += t.hour() < 12 ? loc.amText() : loc.pmText(); break;
        // h runs 1 to 12, so hour 0 prints 12 and 13 prints 1. K runs 0 to 11, and k prints
        // midnight as 24.
        case 'h': out += padded(t.hour() % 12 == 0 ? 12 : t.hour() % 12, n); break;
        case 'H': out += padded(t.hour(), n); break;
        case 'K': out += padded(t.hour() % 12, n); break;
        case 'k': out += padded(t.hour() == 0 ? 24 : t.hour(), n); break;
        case 'm': out += padded(t.minute(), n); break;
        case 's': out += padded(t.second(), n); break;
        case 'S': {
            // Fractions come from milliseconds alone: 7 ms is "007", so "S" gives "0" and more
            // than three letters append zeros.
            QString frac = padded(t.msec(), 3);
            out += n <= 3 ? frac.left(n) : frac + QString(n - 3, u'0');
            break;
        }
        case 'A': out += padded(t.msecsSinceStartOfDay(), n); break;
        case 'Z':
            // Up to three letters give "+0530", four give "GMT+05:30", and five or more add a
            // colon and print "Z" for UTC.
            if (n <= 3) out += offsetText(dt.offsetFromUtc(), false, false, false);
            else if (n == 4) out += QStringLiteral("GMT") + offsetText(dt.offsetFromUtc(), true, false, false);
            else out += offsetText(dt.offsetFromUtc(), true, true, false);
            break;
        case 'X': case 'x': {
            const bool z = tok.letter == u'X';
            // One letter drops zero minutes ("+01"), three or more add a colon, and only X prints
            // "Z" for a zero offset.
            out += offsetText(dt.offsetFromUtc(), n >= 3, z, n == 1);
            break;
        }
        case 'z': out += dt.timeZoneAbbreviation(); break;
        default: out += QString(n, tok.letter); break;
        }
    }
    return out;
}

QDateTime DateFormatter::dateFromString(const QString &text) const {
    const std::vector<Token> tokens = tokenize(pattern_);
    const QLocale loc = locale();
    int year = 2000, month = 1, day = 1, hour = 0, minute = 0, second = 0, msec = 0;
    int hour12 = -1;  // from h or K, resolved with the AM/PM marker
    // Index of the matched AM/PM text: 0 for AM, 1 for PM, -1 when no "a" field matched.
    int pm = -1;
    bool twoDigitYear = false;
    std::optional<int> offset;
    qsizetype pos = 0;

    for (size_t k = 0; k < tokens.size(); ++k) {
        const Token &tok = tokens[k];
        if (tok.letter.isNull()) {
            // The literal must match case-sensitively at the current position.
            if (!QStringView(text).mid(pos).startsWith(tok.text)) return {};
            pos += tok.text.size();
            continue;
        }
        if (isNumericField(tok)) {
            // Abutting numeric fields ("yyyyMMdd") are split by their widths.
            const bool abutting = (k + 1 < tokens.size() && isNumericField(tokens[k + 1])) ||
                                  (k > 0 && isNumericField(tokens[k - 1]));
            // On its own, a field reads up to 10 ASCII digits. Next to another numeric field it
            // must take exactly its letter count, so "20240315" with "yyyyMMdd" splits into 2024,
            // 03 and 15.
            const qsizetype maxDigits = abutting ? tok.count : 10;
            qsizetype end = pos;
            while (end < text.size() && end - pos < maxDigits && text.at(end).isDigit() && text.at(end).unicode() < 128)
                ++end;
            if (end == pos || (abutting && end - pos != tok.count)) return {};
            const QStringView digits = QStringView(text).mid(pos, end - pos);
            const int v = digits.toInt();
            pos = end;
            switch (tok.letter.unicode()) {
            case 'y': case 'Y': case 'u':
                year = v;
                // Only a "yy" field that read exactly two digits is pivoted below, so "yy"
                // followed by a literal still accepts "2024" as is.
                twoDigitYear = tok.count == 2 && digits.size() == 2;
                break;
            case 'M': case 'L': month = v; break;
            case 'd': day = v; break;
            case 'H': hour = v; if (v > 23) return {}; break;
            case 'k': hour = v == 24 ? 0 : v; if (v < 1 || v > 24) return {}; break;
            // 12 maps to 0, so with the marker applied 12 AM is midnight and 12 PM is noon.
            case 'h': if (v < 1 || v > 12) return {}; hour12 = v % 12; break;
            case 'K': if (v > 11) return {}; hour12 = v; break;
            case 'm': minute = v; if (v > 59) return {}; break;
            case 's': second = v; if (v > 59) return {}; break;
            // Only the first three digits count, padded on the right: "5" is 500 ms and "1234" is
            // 123.
            case 'S': {
                QString ms = digits.left(3).toString();
                msec = (ms + QString(3 - ms.size(), u'0')).toInt();
                break;
            }
            case 'e': case 'c': break;  // the weekday follows from the date
            default: return {};
            }
            continue;
        }
        qsizetype len = 0;
        switch (tok.letter.unicode()) {
        case 'M': case 'L': {
            QStringList names;
            // Long names come first and short names after, so i % 12 + 1 gives the month from
            // either half: index 14, a short name, is month 3.
            for (int m = 1; m <= 12; ++m) names << loc.monthName(m, QLocale::LongFormat);
            for (int m = 1; m <= 12; ++m) names << loc.monthName(m, QLocale::ShortFormat);
            const int i = matchName(text, pos, names, &len);
            if (i < 0) return {};
            month = i % 12 + 1;
            break;
        }
        case 'E': case 'e': case 'c': {
            QStringList names;
            // A weekday name only advances the position; it is not checked against the parsed
            // date.
            for (int w = 1; w <= 7; ++w)
                names << loc.dayName(w, QLocale::LongFormat) << loc.dayName(w, QLocale::ShortFormat);
            if (matchName(text, pos, names, &len) < 0) return {};
            break;
        }
        case 'a': {
            const int i = matchName(text, pos, {loc.amText(), loc.pmText()}, &len);
            if (i < 0) return {};
            pm = i;
            break;
        }
        case 'Z': case 'X': case 'x': {
            // Accepts "Z", or a sign, two hour digits, an optional colon and two optional minute
            // digits. "+05:30" gives 19800 seconds and consumes 6 characters.
            if (pos < text.size() && text.at(pos) == u'Z') {
                offset = 0;
                len = 1;
                break;
            }
            if (pos >= text.size() || (text.at(pos) != u'+' && text.at(pos) != u'-')) return {};
            const int sign = text.at(pos) == u'-' ? -1 : 1;
            qsizetype p = pos + 1;
            auto two = [&text, &p](int *out) {
                if (p + 2 > text.size() || !text.at(p).isDigit() || !text.at(p + 1).isDigit()) return false;
                *out = QStringView(text).mid(p, 2).toInt();
                p += 2;
                return true;
            };
            int hh = 0, mm = 0;
            if (!two(&hh)) return {};
            if (p < text.size() && text.at(p) == u':') ++p;
            two(&mm);
            offset = sign * (hh * 3600 + mm * 60);
            len = p - pos;
            break;
        }
        default:
            return {};
        }
        pos += len;
    }
    // Any text left after the last token fails the parse.
    if (pos != text.size()) return {};

    if (twoDigitYear) {
        // Two-digit years fall within 80 years before and 20 after today.
        const int now = QDate::currentDate().year();
        // If the current year were 2025, "99" gives 2099, which is above 2045 and so becomes 1999,
        // while "30" stays 2030.
        int y = now - now % 100 + year;
        if (y > now + 20) y -= 100;
        else if (y <= now - 80) y += 100;
        year = y;
    }
    // An h or K hour gets 12 added for PM. An H or k hour gets 12 added only when PM matched and
    // the hour is below 12, so "15 PM" stays 15.
    if (hour12 >= 0) hour = hour12 + (pm == 1 ? 12 : 0);
    else if (pm == 1 && hour < 12) hour += 12;

    const QDate date(year, month, day);
    const QTime time(hour, minute, second, msec);
    if (!date.isValid() || !time.isValid()) return {};
    // An offset read from the text takes precedence over the formatter's zone, which takes
    // precedence over local time.
    if (offset) return QDateTime(date, time, QTimeZone(*offset));
    if (zone_ && zone_->isValid()) return QDateTime(date, time, *zone_);
    return QDateTime(date, time, Qt::LocalTime);
}

}  // namespace wz
