#pragma once
// Helpers shared by the recording-file tests: camera-like frames from the
// fixture streams, the ffmpeg tool as the decoding oracle, and a box walker.
#include <cstdint>
#include <string>
#include <vector>

#include "WzP2PSDK/video/wz_rec_mp4old.h"

namespace rectest {

struct EsFrame {
    std::vector<uint8_t> bytes;  // one access unit, Annex-B
    bool key = false;
};

// Access units of a fixture elementary stream (codec 4 H.264, 5 H.265).
std::vector<EsFrame> loadFrames(const std::string &fixtureName, int codec);

// The NAL units of an Annex-B buffer, each without its start code.
std::vector<std::vector<uint8_t>> nals(const uint8_t *data, size_t size);
inline std::vector<std::vector<uint8_t>> nals(const std::vector<uint8_t> &b) { return nals(b.data(), b.size()); }

// Per-frame MD5 of the decoded first video stream (ffmpeg framemd5), and
// whatever ffmpeg reports at the error level while decoding every stream.
std::vector<std::string> videoFrameHashes(const std::string &path);
std::string decodeErrors(const std::string &path);
// ffprobe's "key=value" lines for the file's streams.
std::string probeStreams(const std::string &path);

// 16-bit PCM, 8000 Hz mono: a tone, in 320-byte blocks.
std::vector<uint8_t> pcmTone(size_t blocks);

// Writes frames as the camera object does: 25 fps from kFirstStamp and,
// with audio, two 20 ms PCM blocks after each frame.
constexpr uint32_t kFirstStamp = 5000;
void writeMp4(const std::string &path, const std::vector<EsFrame> &frames, bool audio, uint32_t width = 320);
// The steps of writeMp4: a writer with the camera's parameters that has
// begun its file (null on failure), and the first `count` frames fed to it.
MP4Writer *beginMp4(const std::string &path, uint32_t width = 320);
void feedFrames(MP4Writer *w, const std::vector<EsFrame> &frames, bool audio, size_t count);
// What a SIGKILL leaves of a recording: a child process begins the file,
// writes the first `count` frames and is killed without ending it.
void killedWhileWriting(const std::string &path, const std::vector<EsFrame> &frames, size_t count, bool audio);

// Every frame of an MP4 recording through our reader, up to the end.
struct ReadBack {
    std::vector<RecFrameInfo> video, audio;
    std::vector<std::vector<uint8_t>> videoBytes, audioBytes;
};
ReadBack readMp4(const std::string &path);

struct Box {
    std::string type;
    uint64_t offset = 0, size = 0;
    std::vector<Box> kids;
};
// The box tree of an MP4 file (containers opened: moov, trak, mdia, minf,
// stbl, dinf, stsd and the sample entries).
std::vector<Box> boxTree(const std::vector<uint8_t> &file);
// Each box's type in document order, nested with brackets; boxes of fixed
// size carry it ("mvhd:108").
std::string boxOutline(const std::vector<Box> &boxes);
const Box *findBox(const std::vector<Box> &boxes, const std::string &path);  // "moov/trak/mdia"

}  // namespace rectest
