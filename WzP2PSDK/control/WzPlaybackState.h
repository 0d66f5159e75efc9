#pragma once
// What the camera session keeps for SD-card playback, under one lock: the
// caller writes it, the command receive thread reads it.
#include <mutex>
#include <optional>
#include <string>

#include "WzP2PSDK/control/RecordsTime.h"
#include "WzP2PSDK/control/WzCamera.h"
#include "WzP2PSDK/control/WzPlaybackRecords.h"

struct WzCamera::PlaybackState {
    std::mutex lock;
    std::optional<TimeDay> playbackStartTime;  // the recording being played
};
