#pragma once
// Recordings for the player tests, written with the project's own writers
// from the fixture streams, and the collectors a headless player reports to.
#include <condition_variable>
#include <functional>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "WzP2PSDK/tools/player/WzPlayer.h"

namespace playertest {

constexpr uint32_t kFirstStamp = 5000;  // ms of the first frame in every recording
constexpr int kFps = 25;

struct AccessUnit {
    std::vector<uint8_t> bytes;
    bool key = false;
};
// Access units of a fixture stream (codec 4 H.264, 5 H.265).
std::vector<AccessUnit> loadUnits(const std::string &fixtureName, int codec);
std::string h264Fixture();  // 160 x 120, 100 frames
std::string h265Fixture();  // 160 x 120, 50 frames

// 16-bit PCM at 8000 Hz of a tone, `blocks` blocks of 160 samples.
std::vector<int16_t> tone(double hz, size_t blocks, double amplitude = 8000);

// MP4 with AAC of the tone; raw stream with G.711 A-law, each key frame's
// parameter sets written as frames of their own unless `splitKeyFrames` is
// false; AVI with G.726.
void writeMp4(const std::string &path, const std::vector<AccessUnit> &units, double toneHz = 500);
void writeRaw(const std::string &path, const std::vector<AccessUnit> &units, int codec, double toneHz = 1000,
              uint32_t width = 160, bool splitKeyFrames = true);
void writeAvi(const std::string &path, const std::vector<AccessUnit> &units, int codec, double toneHz = 1500);

// ffmpeg's per-frame MD5 of a stream's decoded pictures (yuv420p).
std::vector<std::string> ffmpegFrameMd5(const std::string &path);

// Collects every picture's MD5.
class FrameCollector : public WzPlayerFrameSink {
public:
    void setYuvFrame(const uint8_t *yuv, int width, int height) override;
    std::vector<std::string> hashes() const;

private:
    mutable std::mutex lock_;
    std::vector<std::string> hashes_;
};

struct StateCall {
    int state;
    uint64_t curMs;
    int width, height, total, audioType;
    int64_t clockUs;  // the player's clock when the call came
};

// Records the progress callbacks; optional hook runs on the calling thread.
class StateRecorder : public WzLocalPlayerDelegate {
public:
    explicit StateRecorder(std::shared_ptr<wzplayer::WzPlayerClock> clock = {}) : clock_(std::move(clock)) {}
    void CallBackPlayLocalVideo(WzPlayer *player, int width, int height, int total, uint64_t curMs, int audioType,
                                int state) override;
    // Waits (up to 20 s) for the last call of a run; false on time-out.
    bool waitForEnd();
    std::vector<StateCall> calls() const;
    // The states in order, with runs of 2 (or 12) folded into one and the
    // picture-size reports left out.
    std::vector<int> folded() const;
    // The picture sizes reported, in order.
    std::vector<std::pair<int, int>> pictureSizes() const;
    std::vector<uint64_t> frameStamps() const;
    std::function<void(WzPlayer *, const StateCall &)> hook;

private:
    std::shared_ptr<wzplayer::WzPlayerClock> clock_;
    mutable std::mutex lock_;
    std::condition_variable cond_;
    std::vector<StateCall> calls_;
    bool ended_ = false;
};

// A clock whose time moves only by the video waits, which it records; audio
// waits return at once (or really wait, when asked).
class FakeClock : public wzplayer::WzPlayerClock {
public:
    explicit FakeClock(bool realAudio = false) : realAudio_(realAudio) {}
    int64_t nowUs() override;
    void pace(wzplayer::PlayerWorker &worker, int64_t us, wzplayer::PaceKind kind) override;
    std::vector<int64_t> videoWaits() const;

private:
    const bool realAudio_;
    mutable std::mutex lock_;
    int64_t now_ = 1000000;
    std::vector<int64_t> waits_;
};

}  // namespace playertest
