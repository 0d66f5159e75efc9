#pragma once
// A simulated camera: a SimDevice whose sessions speak the camera command
// protocol. Commands and replies travel on channel 0; the camera accepts the
// plain and both encrypted logins, answers the first queries and the settings
// commands from its CameraState, and streams its video file and a G.711 tone
// on channel 2 while live view runs. Every command before an accepted login
// is refused.
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "WzP2PSDK/data/AnnexB.h"
#include "tools/camsim/CameraState.h"
#include "tools/camsim/CommandLog.h"
#include "tools/camsim/SimDevice.h"

namespace camsim {

class SimCamera {
public:
    ~SimCamera();
    SimCamera(const SimCamera &) = delete;
    SimCamera &operator=(const SimCamera &) = delete;

    // The video file is read here; a size or rate left 0 in the
    // configuration is the file's own.
    explicit SimCamera(CameraConfig config);
    // Starts the device. 0; -1 when the video file could not be read or
    // holds no picture; else the stack's result.
    int start();
    void stop();

    CameraState &state() { return state_; }
    const CameraConfig &config() const { return state_.config(); }
    SimDevice *device() { return device_.get(); }

    // Ends every session being served now, as a camera that drops off the
    // network does; later connects are served as usual.
    void dropSessions() { ++dropEpoch_; }

    // Every command of a logged-in session, all sessions together.
    CommandLog &commandLog() { return commandLog_; }

    // Logins accepted and refused so far (all sessions).
    int loginsAccepted() const { return accepted_; }
    int loginsRefused() const { return refused_; }

    // The access units the camera streams, in order, and whether each is a
    // key frame.
    struct Unit {
        std::vector<uint8_t> bytes;
        bool key = false;
    };
    const std::vector<Unit> &units() const { return units_; }
    // One audio frame's bytes (G.711 A-law) at position `index` of the tone.
    std::vector<uint8_t> audioFrame(uint64_t index) const;

private:
    friend class CameraSession;
    // The configuration with its media format settled, and the units read.
    struct Media {
        CameraConfig config;
        std::vector<Unit> units;
        bool readable = true;
    };
    static Media loadMedia(CameraConfig config);
    explicit SimCamera(Media media);
    void serve(Stack &st, int handle, const std::atomic<bool> &running);

    CameraState state_;
    std::vector<Unit> units_;
    bool mediaReadable_;
    std::vector<uint8_t> tone_;
    std::unique_ptr<SimDevice> device_;
    std::atomic<int> accepted_{0};
    std::atomic<int> refused_{0};
    std::atomic<uint64_t> dropEpoch_{0};
    CommandLog commandLog_;
};

// Reads a video file into the access units a camera sends. 0, or -1.
int LoadVideoUnits(const std::string &path, int videoType, std::vector<SimCamera::Unit> *units);

}  // namespace camsim
