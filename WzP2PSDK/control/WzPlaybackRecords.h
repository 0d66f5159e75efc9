#pragma once
// Payloads of SD-card playback and recording download: the control
// records of the three playback generations, the seek record, the replies
// to a playback start, and the download request and its reply. All are
// little-endian and read or written field by field.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "WzP2PSDK/control/RecordsTime.h"

// Commands of a PlaybackControlRecord.
constexpr uint16_t WZ_P2P_PB_PLAY_CMD_START = 1;
constexpr uint16_t WZ_P2P_PB_PLAY_CMD_STOP = 2;
constexpr uint16_t WZ_P2P_PB_PLAY_CMD_PAUSE = 3;  // pauses and resumes in turn

// Payload of 0x4180, 0x415D and 0x2003, 16 bytes.
struct PlaybackControlRecord {
    static constexpr size_t kSize = 16;
    uint32_t channel = 0;
    uint16_t command = 0;
    TimeDay start;

    std::vector<uint8_t> model() const;
    // 16, or -1 when the span is short.
    int read(const uint8_t *data, size_t size);
};

// Payload of 0x418A, 40 bytes; a stop carries only its command.
struct PlaybackControlNewRecord {
    static constexpr size_t kSize = 40;
    uint32_t command = 0;
    TimeDay start, end;
    uint32_t moveTime = 0, number = 0, position = 0;
    uint8_t division = 0;

    std::vector<uint8_t> model() const;
    int read(const uint8_t *data, size_t size);
};

// Payload of the seeks 0x4181 and 0x4125, 20 bytes: position 1 to 100.
struct PlaybackPosRecord {
    static constexpr size_t kSize = 20;
    uint32_t position = 0;
    TimeDay start;

    std::vector<uint8_t> model() const;
    int read(const uint8_t *data, size_t size);
};

// The reply to a playback start: size, audio type, the accepted word and,
// from 20 bytes on, the codec word (5 H.265).
struct PlaybackControlReply {
    static constexpr size_t kMinSize = 12;
    static constexpr size_t kCodecSize = 20;
    uint32_t width = 0, height = 0, audioType = 0, accepted = 0;
    bool hasCodec = false;
    uint32_t codec = 0;

    // The bytes a camera sends: 20 with the codec word, else 16.
    std::vector<uint8_t> model() const;
    // Size of the span read, or -1 when it is shorter than 12 bytes; words
    // beyond the span read as 0.
    int read(const uint8_t *data, size_t size);
};

// Payload of 0x4131, 20 bytes.
struct DownloadRequestRecord {
    static constexpr size_t kSize = 20;
    TimeDay start;
    uint32_t mode = 2;

    std::vector<uint8_t> model() const;
    int read(const uint8_t *data, size_t size);
};

// The reply to 0x4131, 16 bytes.
struct DownloadInfoRecord {
    static constexpr size_t kSize = 16;
    static constexpr uint8_t kFormStream = 0;
    static constexpr uint8_t kFormAvi = 1;
    uint32_t sizeMiB = 0;
    uint16_t value4 = 0, value6 = 0;  // logged only
    uint8_t audioType = 0;            // 1 G.726, 0 G.711
    uint8_t value9 = 0, value10 = 0, value11 = 0;
    uint8_t form = kFormStream;
    int8_t codec = 4;  // 5 H.265, else H.264

    std::vector<uint8_t> model() const;
    int read(const uint8_t *data, size_t size);
};
