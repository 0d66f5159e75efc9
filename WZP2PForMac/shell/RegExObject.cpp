#include "WZP2PForMac/shell/RegExObject.h"

#include <QHash>
#include <QMutex>
#include <QRegularExpression>
#include <QStringList>

namespace RegExObject {
namespace {

const QString kOctet = QStringLiteral(R"((\d|[1-9]\d|1\d{2}|2[0-4]\d|25[0-5]))");
const QString kIPv4 = kOctet + QStringLiteral(R"((\.)") + kOctet + QStringLiteral("){3}");

// The IPv6 forms, spelled out so that a compressed address can never hold
// more groups than the full form: with "::", k groups before it and at most
// (7 - k) after (or 5 - k before a trailing dotted address).
QString ipv6Pattern() {
    const QString h = QStringLiteral("[0-9A-Fa-f]{1,4}");
    auto groups = [&](int min, int max) {
        // min to max groups, each followed by ':'
        return QStringLiteral("(%1:){%2,%3}").arg(h).arg(min).arg(max);
    };
    QStringList forms;
    forms << groups(7, 7) + h;
    forms << groups(6, 6) + kIPv4;
    auto compressed = [&](int total, const QString &tail) {
        for (int before = 0; before <= total; ++before) {
            const QString left = before == 0 ? QString() : groups(before - 1, before - 1) + h;
            const int afterMax = total - before;
            // After "::": up to afterMax groups, ':'-separated; before a dotted
            // address each group ends in ':'.
            QString right;
            if (tail.isEmpty())
                right = afterMax == 0 ? QString() : QStringLiteral("(%1(:%1){0,%2})?").arg(h).arg(afterMax - 1);
            else
                right = groups(0, afterMax) + tail;
            forms << left + QStringLiteral("::") + right;
        }
    };
    compressed(7, QString());
    compressed(5, kIPv4);
    return QStringLiteral("(") + forms.join(QStringLiteral(")|(")) + QStringLiteral(")");
}

// Patterns are compiled once per text of pattern. A copy is answered: the
// cache may grow from another thread once the lock is let go.
QRegularExpression compiled(const QString &pattern) {
    static QMutex mutex;
    static QHash<QString, QRegularExpression> cache;
    QMutexLocker lock(&mutex);
    auto it = cache.find(pattern);
    if (it == cache.end())
        it = cache.insert(pattern, QRegularExpression(QRegularExpression::anchoredPattern(pattern)));
    return *it;
}

}  // namespace

bool wholeTextMatches(const QString &text, const QString &pattern) {
    const QRegularExpression re = compiled(pattern);
    return re.isValid() && re.match(text).hasMatch();
}

bool regExJudgePasswordIsNumberAndUpLowCharacter(const QString &text) {
    return wholeTextMatches(text, QStringLiteral("^(?=.*[0-9])(?=.*[a-z])(?=.*[A-Z])(.{8,})$"));
}

bool regExJudgeIsAllNumber(const QString &text) {
    return !text.isEmpty() && wholeTextMatches(text, QStringLiteral("[0-9]*"));
}

bool regExJudgeIsAllCharacter(const QString &text) { return wholeTextMatches(text, QStringLiteral("^[A-Za-z]+$")); }

bool regExJudgeIsMacAddrWithStr(const QString &text) {
    return wholeTextMatches(text, QStringLiteral("([A-Fa-f0-9]{2}:){5}[A-Fa-f0-9]{2}"));
}

bool regExJudgeIsPhoneNum(const QString &text) {
    return wholeTextMatches(text, QStringLiteral(R"(^((\+86)|(86))?[1][3456789][0-9]{9}$)"));
}

bool regExJudgeIsIPAddrWithStr(const QString &text) {
    static const QString v4 = QStringLiteral("^") + kIPv4 + QStringLiteral("$");
    static const QString v6 = ipv6Pattern();
    return wholeTextMatches(text, v4) || wholeTextMatches(text, v6);
}

}  // namespace RegExObject
