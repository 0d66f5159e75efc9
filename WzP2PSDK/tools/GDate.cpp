/*
 * Formats the current local time by pattern through one shared formatter; one mutex covers setting
 * the pattern and formatting, since the formatter keeps its pattern between calls, and also guards
 * the replaceable clock.
 */
#include "WzP2PSDK/tools/GDate.h"

#include <mutex>

namespace {

std::mutex gFormatMutex;
std::function<QDateTime()> gClock;  // guarded by gFormatMutex

}  // namespace

GDate &GDate::sharedFormatter() {
    static GDate shared;
    return shared;
}

QString GDate::formatter(const QString &pattern) {
    GDate &shared = sharedFormatter();
    std::lock_guard<std::mutex> lock(gFormatMutex);
    shared.setDateFormat(pattern);
    return shared.stringFromDate(gClock ? gClock() : QDateTime::currentDateTime());
}

void GDate::setClock(std::function<QDateTime()> now) {
    std::lock_guard<std::mutex> lock(gFormatMutex);
    gClock = std::move(now);
}
