#pragma once
// The SDK's shared date formatter: the current local date and time as text
// by pattern. Setting the pattern and formatting happen as one step under a
// lock, so any thread may call it.
#include "platform/foundation/DateFormatter.h"

#include <QDateTime>
#include <QString>

#include <functional>

class GDate : public wz::DateFormatter {
public:
    // Created on first use; the user's locale and time zone.
    static GDate &sharedFormatter();

    static QString formatter(const QString &pattern);

    static QString cyear() { return formatter(QStringLiteral("yyyy")); }
    static QString cmonth() { return formatter(QStringLiteral("MM")); }
    static QString cday() { return formatter(QStringLiteral("dd")); }
    static QString cwday() { return formatter(QStringLiteral("e")); }
    static QString chour() { return formatter(QStringLiteral("HH")); }
    static QString cminute() { return formatter(QStringLiteral("mm")); }
    static QString csecond() { return formatter(QStringLiteral("ss")); }

    // Replaces the clock that gives "now" (tests); null restores the real one.
    static void setClock(std::function<QDateTime()> now);

private:
    GDate() = default;
};
