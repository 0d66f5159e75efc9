#pragma once
// The texts and numbers of local playback that follow from a recording and
// a player's reports: the list's row text, the grid's title, the time label,
// the speed table, and the elapsed time, progress and seek arithmetic.
#include <QString>

#include <cstdint>
#include <optional>

class LocalVideoItem;

namespace wz::localplay {

// "00:00:00/00:00:00": the bar's time label while nothing plays.
QString idleTimeText();

// "[D]A20240101_120000_120500.mp4": "[D]" for a download, the kind letter
// (P plan, A alarm, N anything else), day, start, end and extension.
QString rowText(const LocalVideoItem &item);

// "[本地回放] [通道 03] [设备：uid] [文件：row]" when both texts are given,
// else "[本地回放] [通道 03]".
QString titleText(int channel, const QString *device, const QString *file);

// The recording's length in seconds from its list entry. A recording that
// runs past midnight has its end on the next day; 0 when unknown.
int64_t recordingLength(const LocalVideoItem &item);
// "HH:mm:ss" of a number of seconds, whatever the time zone.
QString lengthText(int64_t seconds);
// "%02d:%02d:%02d/<length text>".
QString timeLabelText(int hours, int minutes, int seconds, const QString &lengthText);

// The speed pop-up's item as the player's speed code and frame interval.
struct SpeedSetting {
    int code;
    int intervalMs;
};
std::optional<SpeedSetting> speedForItem(int64_t item);

// The time shown since the first picture, from two millisecond stamps (their
// low 32 bits, so a stamp that wraps still counts on).
struct Elapsed {
    int hours = 0, minutes = 0, seconds = 0;
    int total() const { return hours * 3600 + minutes * 60 + seconds; }
};
Elapsed elapsedSince(uint64_t curMs, int64_t firstMs);
// The same time in milliseconds.
int32_t elapsedMs(uint64_t curMs, int64_t firstMs);

// The progress slider's value (0 to 100) for a recording of `length`
// seconds; it counts in steps of 960 ms, so it reaches 100 a little before
// the label reaches the length. Nothing for a length of 0 or less.
std::optional<double> progressValue(uint64_t curMs, int64_t firstMs, int64_t length);

// The second a progress slider value seeks to in a file of `fileSeconds`;
// nothing when the slider has no range.
std::optional<double> seekTarget(double value, double minimum, double maximum, int64_t fileSeconds);

// A seek sent to a player that its pictures do not show yet: the player
// first shows the pictures it had queued, from the old place.
struct SeekOnItsWay {
    int32_t second = 0;               // the target
    std::optional<int32_t> sentAtMs;  // the picture shown when it went out (ms since the first)
};
// Whether the picture at `shownMs` (ms since the first), shown after one at
// `previousMs`, comes from `seek`: it breaks the file's run of pictures (a
// step back, or forward by more than any gap between pictures) or lies
// within a second of the target. A player that shows the old place on for
// well longer than its queue lasts has not made the seek: that ends the wait too.
bool seekHasLanded(const SeekOnItsWay &seek, std::optional<int32_t> previousMs, int32_t shownMs);

}  // namespace wz::localplay
