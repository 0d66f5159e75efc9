/*
 * Turns a recording's list entry and a player's millisecond stamps into the texts and numbers the
 * local playback page shows. The text helpers build on twoDigits, and elapsedSince rests on
 * elapsedMs. progressValue and seekTarget map between play time and the slider's 0 to 100 range,
 * and seekHasLanded decides when a pending seek's pictures have begun to show.
 */
#include "WZP2PForMac/localplayback/LocalPlayTexts.h"

#include "WZP2PForMac/shell/ShellStyle.h"
#include "WzP2PSDK/control/LocalVideoItem.h"
#include "WzP2PSDK/tools/player/PlayerPacing.h"

#include <cstdlib>

namespace wz::localplay {

namespace {

// Pads to at least two digits with zeros: 5 gives "05", while 123 stays "123".
QString twoDigits(int64_t v) { return QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0')); }

}  // namespace

QString idleTimeText() { return QStringLiteral("00:00:00/00:00:00"); }

QString rowText(const LocalVideoItem &item) {
    const QString prefix = item.isDownLoad() ? QStringLiteral("[D]") : QString();
    const QString kind = item.vidRecType() == 2 ? QStringLiteral("P")
                         : item.vidRecType() == 1 ? QStringLiteral("A")
                                                  : QStringLiteral("N");
    return prefix + kind + item.dateStr() + QLatin1Char('_') + item.startTimeStr() + QLatin1Char('_') +
           item.endTimeStr() + QLatin1Char('.') + item.typeStr();
}

QString titleText(int channel, const QString *device, const QString *file) {
    using wz::shell::localizedString;
    const QString head = QStringLiteral("[%1] [%2 %3]")
                             .arg(localizedString("本地回放"), localizedString("通道"), twoDigits(channel));
    if (!device || !file) return head;
    return head + QStringLiteral(" [%1%2] [%3%4]")
                      .arg(localizedString("设备："), *device, localizedString("文件："), *file);
}

int64_t recordingLength(const LocalVideoItem &item) {
    const int64_t length = item.endTime() - item.startTime();
    // The end text is always read on the start's day: an end before the
    // start is the next day's.
    if (length < 0 && item.startTime() != 0 && item.endTime() != 0) return length + 86400;
    return length;
}

QString lengthText(int64_t seconds) {
    if (seconds < 0) seconds = 0;
    // 3725 s gives 01:02:05; hours are not cut at 24.
    return twoDigits(seconds / 3600) + QLatin1Char(':') + twoDigits(seconds / 60 % 60) + QLatin1Char(':') +
           twoDigits(seconds % 60);
}

QString timeLabelText(int hours, int minutes, int seconds, const QString &length) {
    return twoDigits(hours) + QLatin1Char(':') + twoDigits(minutes) + QLatin1Char(':') + twoDigits(seconds) +
           QLatin1Char('/') + length;
}

std::optional<SpeedSetting> speedForItem(int64_t item) {
    switch (item) {
    case 0: return SpeedSetting{0, 15};   // "常速"
    case 1: return SpeedSetting{3, 30};   // "X 2"
    case 2: return SpeedSetting{4, 15};   // "X 4"
    case 3: return SpeedSetting{12, 15};  // "X 8"
    default: return std::nullopt;
    }
}

// Subtracts in 32 bits: low bits of 4294967000 and then 200 after a wrap give 496 ms.
int32_t elapsedMs(uint64_t curMs, int64_t firstMs) { return int32_t(uint32_t(curMs) - uint32_t(uint64_t(firstMs))); }

Elapsed elapsedSince(uint64_t curMs, int64_t firstMs) {
    const int32_t elapsed = elapsedMs(curMs, firstMs);
    Elapsed e;
    e.hours = elapsed / 3600000;
    // Seconds within the hour: 3725000 ms gives hours 1 and s 125, so the label reads 01:02:05.
    const int s = elapsed / 1000 - (elapsed / 1000 / 3600) * 3600;
    e.minutes = s / 60;
    e.seconds = s % 60;
    return e;
}

std::optional<double> progressValue(uint64_t curMs, int64_t firstMs, int64_t length) {
    if (length <= 0) return std::nullopt;
    // Both stamps are floored to 960 ms steps first. From 0 to 96000 ms is 100 steps, which is
    // 100% of a 100 s recording while the label shows 96 s.
    const int64_t steps = int64_t(curMs / 960) - firstMs / 960;
    return double(steps) / double(length) * 100.0;
}

std::optional<double> seekTarget(double value, double minimum, double maximum, int64_t fileSeconds) {
    // The negated test also turns away a NaN range. Example: a value of 25 on 0 to 100 in a 600 s
    // file gives second 150.
    if (!(maximum > minimum)) return std::nullopt;
    return (value - minimum) / (maximum - minimum) * double(fileSeconds);
}

bool seekHasLanded(const SeekOnItsWay &seek, std::optional<int32_t> previousMs, int32_t shownMs) {
    constexpr int64_t kPatienceMs = 3000;
    if (!previousMs) return true;
    const int64_t step = int64_t(shownMs) - *previousMs;
    if (step < 0 || step > wzplayer::VideoPacer::kLongestGapMs) return true;
    // For a target of second 120, a picture at 119500 ms counts as landed, and one at 118900 ms
    // does not.
    if (std::llabs(int64_t(shownMs) - int64_t(seek.second) * 1000) < 1000) return true;
    // Otherwise the wait ends only after a picture shown more than 3000 ms after the one at
    // sending. Without a sending time, the wait goes on.
    return seek.sentAtMs && int64_t(shownMs) - *seek.sentAtMs > kPatienceMs;
}

}  // namespace wz::localplay
