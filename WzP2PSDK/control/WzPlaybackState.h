#pragma once
// What the camera session keeps for SD-card playback and downloads, under
// one lock: the caller writes it, the command receive thread and the
// download thread read it.
#include <mutex>
#include <optional>
#include <string>

#include "WzP2PSDK/control/RecordsTime.h"
#include "WzP2PSDK/control/WzCamera.h"
#include "WzP2PSDK/control/WzPlaybackRecords.h"

struct WzCamera::PlaybackState {
    std::mutex lock;
    std::optional<TimeDay> playbackStartTime;  // the recording being played
    std::string download_path;                 // folder, ending with its separator
    std::string download_file;                 // name without extension
    bool isdownH264file = false;               // keep the raw stream
    std::optional<DownloadInfoRecord> download_resp;
};
