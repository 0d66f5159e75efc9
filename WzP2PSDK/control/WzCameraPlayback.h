#pragma once
// SD-card playback of one camera session: the control commands of the three
// generations, the reply that starts the frame reader and decoders on
// channel 3, the stop, and the seek state the decode thread honours. It owns
// the recording being played (under its lock) and that seek state; the
// frame workers it starts and stops belong to live view and decoding and are
// reached through the two calls it is given, everything else through the
// camera's public operations and the shared stream state.
#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>

#include "WzP2PSDK/control/RecordsTime.h"

class WzCamera;
struct WzStreamState;

// What a positioned playback start hands the video decode thread: playback
// sets the position and the seek flag, the decode thread clears the flag and
// paces frames by the last two fields (a seek or a playback information
// frame resets them).
struct WzPlaybackSeek {
    std::atomic<int> savesetpos{0};  // while not 0 no video frame is decoded
    std::atomic<bool> blsetpos{false};
    std::atomic<uint32_t> forntframepts{0};
    std::atomic<int64_t> forntframeplpts{0};
};

class WzCameraPlayback {
public:
    // The frame workers of live view and decoding, as playback uses them:
    // `start` begins a new run (video and audio queues made or emptied, the
    // frame reader and both decode threads started), `stop` ends the run and
    // waits for its workers.
    struct FrameWorkers {
        std::function<void()> start;
        std::function<void()> stop;
    };

    WzCameraPlayback(WzCamera &camera, WzStreamState &stream, FrameWorkers workers);
    WzCameraPlayback(const WzCameraPlayback &) = delete;
    WzCameraPlayback &operator=(const WzCameraPlayback &) = delete;

    // The operations of WzCamera's playback block; any thread (the stops
    // wait for the workers they end).
    void startPlayback2(TimeDay t);
    void startPlayback(const TimeDay *t);
    void stopPlayback();
    void startPlaybackNew(TimeDay start, TimeDay end, int moveTime, int number, int position, int devition);
    void stopPlaybackNew();
    void startPlaybackThread();
    void stopPlaybackThread();
    // Receive thread: the control reply; true consumes it.
    bool chechCommandPlackback(int type, const uint8_t *data, int size);

    // Decode and frame-reader threads read and write it.
    WzPlaybackSeek &seek() { return seek_; }
    // Sets the recording being played without sending anything, as a start
    // keeps it (for a harness that feeds replies to a session offline).
    void setPlaybackStartTime(std::optional<TimeDay> t);

private:
    void sendPlaybackControl(uint16_t command, const TimeDay &t);

    WzCamera &camera_;
    WzStreamState &stream_;
    const FrameWorkers workers_;

    // Written by the caller, read by the receive thread.
    std::mutex lock;
    std::optional<TimeDay> playbackStartTime;  // the recording being played

    WzPlaybackSeek seek_;
};
