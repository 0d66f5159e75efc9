#pragma once
// Shared by the decoding tests: fixture streams cut into access units, and
// the ffmpeg tool's per-frame MD5s as the reference.
#include <cstdint>
#include <string>
#include <vector>

namespace wztest {

struct Stream {
    std::vector<uint8_t> bytes;
    std::vector<std::vector<uint8_t>> units;  // access units, or NAL units
};

// A fixture under video/, cut into access units (or NAL units).
Stream loadAccessUnits(const std::string &name, int videoType);
Stream loadNalUnits(const std::string &name, int videoType);

// MD5 (lower-case hex) of a w x h YuvFrameBuffer, taken over its planes in
// the order Y, U, V, which is how the ffmpeg tool hashes yuv420p frames.
std::string yuvFrameMd5(const uint8_t *buffer, int w, int h);

// The ffmpeg tool's MD5 of every decoded frame of a fixture (frames keep
// their own size across a resolution change).
std::vector<std::string> ffmpegFrameMd5s(const std::string &name);

}  // namespace wztest
