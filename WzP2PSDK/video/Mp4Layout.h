#pragma once
// Byte layout of our MP4 recordings: ftyp and free in front of the mdat,
// the moov with all sample tables at the end. Built in memory and written
// whole by the writer; the reader parses the same boxes.
#include <cstdint>
#include <vector>

#include "base/ByteStream.h"

// Sample tables of one recording, shared by the writer and the reader.
struct MP4SampleTables {
    uint32_t audioChannels = 0;
    uint32_t audioObjectType = 0;
    uint32_t audioSampleRate = 0;
    uint32_t timescale = 1000;
    uint32_t movieDuration = 0;
    uint32_t nextTrackId = 1;
    uint32_t videoTrackDuration = 0;
    uint32_t audioTrackDuration = 0;
    std::vector<uint32_t> videoSizes, audioSizes;
    std::vector<uint32_t> keyFrames;  // 1-based video sample numbers
    std::vector<uint32_t> videoOffsets, audioOffsets;
    std::vector<uint32_t> videoDurations, audioDurations;  // ms
    uint32_t videoChunks = 0, audioChunks = 0;
};

namespace wzrec {

constexpr uint8_t kTrackVideo = 0x01;
constexpr uint8_t kTrackAudio = 0x10;
constexpr uint32_t kCodecH264 = 4;
constexpr uint32_t kCodecH265 = 5;

// ftyp (28 bytes) and free (12 bytes): the first 40 bytes of every file.
void buildFileHead(wz::ByteBuffer &out);

struct Mp4MoovParams {
    uint8_t trackFlags = 0;
    uint32_t codec = 0;
    uint32_t videoCreationTime = 0;
    uint32_t audioCreationTime = 0;
    uint32_t width = 0, height = 0;
    const std::vector<uint8_t> *vps = nullptr, *sps = nullptr, *pps = nullptr, *sei = nullptr;
    const MP4SampleTables *tables = nullptr;
};

void buildMoov(wz::ByteBuffer &out, const Mp4MoovParams &p);

// avcC / hvcC payloads (without the box header).
void buildAvcC(wz::ByteBuffer &out, const std::vector<uint8_t> &sps, const std::vector<uint8_t> &pps);
void buildHvcC(wz::ByteBuffer &out, const std::vector<uint8_t> &vps, const std::vector<uint8_t> &sps,
               const std::vector<uint8_t> &pps, const std::vector<uint8_t> &sei);

// ISO/IEC 14496-3 sampling-frequency table: rate for an index (0 when the
// index has none) and index for a rate (0 when the rate is not listed).
uint32_t aacIndexToRate(unsigned index);
unsigned aacRateToIndex(uint32_t rate);

}  // namespace wzrec
