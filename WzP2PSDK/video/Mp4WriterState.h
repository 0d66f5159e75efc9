#pragma once
// The MP4 writer's state, shared by the writer and by the recovery that
// finishes a recording from its journal: both end a file the same way.
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <mutex>
#include <string>
#include <vector>

#include "WzP2PSDK/audio/wz_pcmtoaac.h"
#include "WzP2PSDK/video/Mp4Journal.h"
#include "WzP2PSDK/video/Mp4Layout.h"
#include "WzP2PSDK/video/NalUnits.h"
#include "WzP2PSDK/video/wz_rec_mp4old.h"

namespace wzrec {

constexpr uint32_t kMdatStart = 40;
enum { kVps, kSps, kPps, kSei };

}  // namespace wzrec

struct MP4Writer {
    FILE *file = nullptr;
    std::string path;
    std::mutex lock;
    uint32_t writePos = 0;
    uint32_t mdatPos = 0;
    uint32_t keyCount = 0, videoCount = 0, audioCount = 0;
    MP4AudioStreamParams audioParams;
    MP4VideoStreamParams videoParams;
    uint8_t trackFlags = 0;
    bool paramsCaptured = false;
    uint32_t videoCreationTime = 0;
    uint32_t lastVideoTs = 0;
    uint32_t width = 0, height = 0;
    std::vector<uint8_t> paramSets[4];  // VPS, SPS, PPS, SEI of the first key frame
    bool audioConfigured = false;
    uint32_t audioCreationTime = 0;
    uint32_t videoDuration = 0, audioDuration = 0;
    MP4SampleTables tables;
    uint32_t codec = 0;
    PCMToAACState aac{};
    int chipVersion = 0;
    std::vector<wzrec::NalUnit> nals;  // scratch for the frame being written
    // A ".part" recording keeps its journal while it is written.
    wzrec::JournalWriter journal;
    std::chrono::steady_clock::time_point lastSync{};
};

namespace wzrec {

// Ends an open file under the writer's lock: the mdat size, the moov, the
// file cut after it, on the disk, closed. 0 or an MP4 error code; the file
// is closed in every case.
int finishFileLocked(MP4Writer *w);

}  // namespace wzrec
