#pragma once
// A simulated camera's SD card: its recordings, each with the frames it
// plays on channel 3 and the file it hands out on channel 5 (the cameras'
// raw stream file, or an AVI file), and the answers to a recording search.
// By default a camera's card holds three recordings of its own video on
// each of two days, today and the day before, each 10 s or longer; a test
// may give a camera (by UID) a card of its own.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "WzP2PSDK/control/RecordsTime.h"
#include "tools/camsim/SimCamera.h"

namespace camsim {

// One media frame as the camera streams it in playback.
struct SdFrame {
    uint32_t flag = 0;   // "KQVF" or "KQAF"
    uint32_t stamp = 0;  // ms from the recording's start
    bool key = false;
    std::vector<uint8_t> bytes;
};

struct SdRecording {
    TimeDay start, end;
    int8_t eventType = 3;  // 0 all, 1 manual, 2 alarm, 3 plan
    uint8_t form = 0;      // 0 the raw stream file, 1 an AVI file
    int videoType = 4;     // 4 H.264, 5 H.265
    int width = 0, height = 0;
    int fps = 10;
    int audioType = 0;     // 0 G.711 A-law
    uint32_t durationMs = 0;
    std::vector<SdFrame> frames;  // in time order
    std::vector<uint8_t> file;    // what a download hands out

    // The index of the last key frame at or before `percent` of the
    // recording (0 to 100), or 0.
    size_t seekIndex(uint32_t percent) const;
};

struct SdCardStore {
    static constexpr int kListPage = 2;  // entries per list packet
    static constexpr uint32_t kDefaultMinMs = 10000;  // shortest default recording

    std::vector<SdRecording> recordings;
    // A card that never answers a recording search (a test ends the
    // session while the client waits).
    bool holdsLists = false;
    // A card that breaks every download off after this many bytes of the
    // file and then sends nothing more (0: whole files).
    size_t downloadCutAt = 0;

    // The recording that starts at t (weekday ignored), or null.
    const SdRecording *find(const TimeDay &t) const;
    // The list packets for the recordings that start within [from, to].
    std::vector<std::vector<uint8_t>> listReplies(const TimeDay &from, const TimeDay &to) const;

    // A recording of these frames: times, duration and file made from them.
    // 0, or -1 when its file cannot be made.
    static int finish(SdRecording &r);
    // The raw stream file of a recording: header, frame records (a key
    // frame as one record per unit), index head and key-frame index.
    static std::vector<uint8_t> rawFile(const SdRecording &r);
    static int aviFile(const SdRecording &r, std::vector<uint8_t> *out);
    // The frames of whole passes over a camera's video, as many as last
    // minMs or more (one at least), with 20 ms G.711 frames.
    static std::vector<SdFrame> framesOf(const std::vector<SimCamera::Unit> &units, int fps, uint32_t minMs = 0);
    // A card of the camera's video: a plan, an alarm and a manual recording
    // (the last an AVI file) at 08:00, 09:30 and 10:15 of each day, each of
    // whole passes over the video lasting minMs or more.
    static std::shared_ptr<SdCardStore> make(const SimCamera &cam, const std::vector<TimeDay> &days,
                                             uint32_t minMs);
    // The default card of a camera: make() for the day before and today,
    // recordings of 10 s or more.
    static std::shared_ptr<const SdCardStore> makeDefault(const SimCamera &cam);
    // Midnight of today (0) or of a day before it, in local time.
    static TimeDay day(int daysBack);

    // The card a camera serves: the one installed for its UID, else its default.
    static std::shared_ptr<const SdCardStore> forCamera(SimCamera &cam);
    // Gives the camera with this UID a card of its own; null restores the default.
    static void install(const std::string &uid, std::shared_ptr<const SdCardStore> store);
};

// The playback-control commands (1 start, 2 stop, 3 pause) the camera with
// this UID has been sent, oldest first; forgotten with forgetPlaybackCommands.
std::vector<uint16_t> PlaybackCommandsSeen(const std::string &uid);
void forgetPlaybackCommands(const std::string &uid);

}  // namespace camsim
