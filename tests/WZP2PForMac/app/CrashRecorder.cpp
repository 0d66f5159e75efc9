// A recording process for the crash test: writes a camera's live stream (a
// fixture's frames over and over, 25 a second, with a 440 Hz tone) into the
// recording it is given, as the camera object does, and after every frame
// prints how much video is in the file ("written <ms>"), until it is killed.
//   wz_crash_recorder <recording path> <H.264 elementary stream>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <thread>
#include <vector>

#include "WzP2PSDK/data/AnnexB.h"
#include "WzP2PSDK/video/NalUnits.h"
#include "WzP2PSDK/video/wz_rec_mp4old.h"
#include "base/ByteStream.h"

namespace {

struct Frame {
    std::vector<uint8_t> bytes;
    bool key = false;
};

std::vector<Frame> readFrames(const char *path) {
    std::ifstream in(path, std::ios::binary);
    const std::vector<uint8_t> es((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<Frame> frames;
    std::vector<wzrec::NalUnit> nals;
    for (const wz::ByteRange &r : wz::splitAccessUnits(es.data(), es.size(), 4)) {
        Frame f;
        f.bytes.assign(es.begin() + long(r.offset), es.begin() + long(r.offset + r.size));
        if (wzrec::splitAnnexB(f.bytes.data(), f.bytes.size(), nals))
            for (const auto &n : nals) f.key = f.key || wzrec::h264NalType(f.bytes[n.offset]) == wzrec::kH264Idr;
        frames.push_back(std::move(f));
    }
    return frames;
}

}  // namespace

int main(int argc, char **argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: wz_crash_recorder RECORDING STREAM.h264\n");
        return 2;
    }
    const std::vector<Frame> frames = readFrames(argv[2]);
    if (frames.empty() || !frames.front().key) {
        std::fprintf(stderr, "wz_crash_recorder: no stream beginning with a key frame in %s\n", argv[2]);
        return 1;
    }
    MP4Writer *w = nullptr;
    if (MP4_CreateWriter(&w, argv[1], 1) != 0 || MP4_SetAudioStreamParams(w, {2, 8000, 0}) != 0 ||
        MP4_SetVideoStreamParams(w, {0, 25, 320, 240}) != 0 || MP4_BeginWriting(w) != 0) {
        std::fprintf(stderr, "wz_crash_recorder: cannot begin %s\n", argv[1]);
        return 1;
    }
    uint8_t pcm[320];
    uint64_t sample = 0;
    const auto start = std::chrono::steady_clock::now();
    for (uint32_t i = 0;; ++i) {
        const Frame &f = frames[i % frames.size()];
        const uint32_t ts = i * 40;
        if (MP4_WriteFrame(w, f.bytes.data(), int(f.bytes.size()), f.key ? kMp4KeyVideo : kMp4Video, ts) != 1) {
            std::fprintf(stderr, "wz_crash_recorder: frame %u refused\n", i);
            return 1;
        }
        for (int block = 0; block < 2; ++block) {
            for (int k = 0; k < 160; ++k, ++sample)
                wz::wl16(pcm + 2 * k, uint16_t(int16_t(8000 * std::sin(2 * M_PI * 440 * double(sample) / 8000))));
            MP4_WriteFrame(w, pcm, sizeof pcm, kMp4Pcm, ts + 20 * uint32_t(block));
        }
        std::printf("written %u\n", (i + 1) * 40);
        std::fflush(stdout);
        std::this_thread::sleep_until(start + std::chrono::milliseconds(40) * (i + 1));
    }
}
