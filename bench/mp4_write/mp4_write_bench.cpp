// MP4 writing speed: our writer against `ffmpeg -c copy` muxing the same
// frames into MP4, in one run. Frames come from the recording fixtures,
// repeated to a ten-minute 25 fps recording per codec.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "WzP2PSDK/data/AnnexB.h"
#include "WzP2PSDK/video/wz_rec_mp4old.h"

namespace {

using Clock = std::chrono::steady_clock;

// Reads the whole file into memory. A file that cannot be opened gives an empty vector, and run()
// then finds no frames.
std::vector<uint8_t> readFile(const std::string &path) {
    std::ifstream f(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(f), {}};
}

double seconds(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double>(b - a).count(); }

// One access unit of the fixture: its byte range in the loaded stream and whether it holds a key
// picture. Every repeat reuses the same ranges.
struct Frame {
    size_t offset, size;
    bool key;
};

// Codec 4 is H.264, where NAL type 5 marks an IDR picture. Otherwise the codec is H.265, where
// types 16 to 21 are the random-access picture types. One such NAL unit anywhere in the access
// unit makes it key.
bool isKey(const uint8_t *au, size_t size, int codec) {
    for (const wz::NalUnit &n : wz::splitNalUnits(au, size, codec)) {
        if (codec == 4 ? n.type == 5 : (n.type >= 16 && n.type <= 21)) return true;
    }
    return false;
}

// Runs fn `rounds` times and keeps the shortest time, so one round slowed by other load does not
// count. With no rounds it returns the 1e9 start value.
double bestOf(int rounds, const auto &fn) {
    double best = 1e9;
    for (int i = 0; i < rounds; ++i) {
        const double t = fn();
        if (t < best) best = t;
    }
    return best;
}

void run(const std::string &fixture, int codec, int repeats, const std::filesystem::path &dir) {
    const std::vector<uint8_t> es = readFile(fixture);
    std::vector<Frame> frames;
    for (const wz::ByteRange &r : wz::splitAccessUnits(es.data(), es.size(), codec))
        frames.push_back({r.offset, r.size, isKey(es.data() + r.offset, r.size, codec)});
    // With a 75-frame fixture and the default 200 repeats this is 15000 frames.
    const size_t total = frames.size() * size_t(repeats);

    // the same frames as one elementary stream for ffmpeg
    const std::string input = (dir / (codec == 4 ? "in.h264" : "in.h265")).string();
    {
        std::ofstream out(input, std::ios::binary);
        // The whole fixture is written `repeats` times back to back, so ffmpeg reads the same
        // bytes our writer gets.
        for (int k = 0; k < repeats; ++k) out.write(reinterpret_cast<const char *>(es.data()), std::streamsize(es.size()));
    }
    const std::string ours = (dir / "ours.mp4").string(), theirs = (dir / "ffmpeg.mp4").string();

    // The timing covers creating, filling and destroying the writer, so whatever destruction does
    // to finish the file is counted too.
    const double ourTime = bestOf(3, [&] {
        const auto t0 = Clock::now();
        MP4Writer *w = nullptr;
        MP4_CreateWriter(&w, ours.c_str(), 0);
        MP4_SetVideoStreamParams(w, {0, 25, 320, 240});
        MP4_BeginWriting(w);
        uint32_t ts = 0;
        for (int k = 0; k < repeats; ++k) {
            for (const Frame &f : frames) {
                MP4_WriteFrame(w, es.data() + f.offset, int(f.size), f.key ? kMp4KeyVideo : kMp4Video, ts);
                // 40 ms a frame is 25 fps, matching -framerate 25 on ffmpeg's side. 15000 frames
                // end at 600000 ms, ten minutes.
                ts += 40;
            }
        }
        MP4_DestroyWriter(w);
        return seconds(t0, Clock::now());
    });
    const std::string cmd = "ffmpeg -v error -y -framerate 25 -i '" + input + "' -c copy '" + theirs + "'";
    const double ffTime = bestOf(3, [&] {
        const auto t0 = Clock::now();
        // A failing ffmpeg is only reported, and its time still counts in the comparison.
        if (std::system(cmd.c_str()) != 0) std::fprintf(stderr, "ffmpeg failed\n");
        return seconds(t0, Clock::now());
    });
    const double mb = double(es.size()) * repeats / 1e6;
    // The last column is our time divided by ffmpeg's, so below 1 means our writer was faster: 0.5
    // s against 2.0 s prints 0.25.
    std::printf("%-5s %6zu frames %6.1f MB | ours %7.3f s %8.0f frames/s %7.1f MB/s | ffmpeg -c copy %7.3f s %8.0f frames/s %7.1f MB/s | ours/ffmpeg time %.2f\n",
                codec == 4 ? "H.264" : "H.265", total, mb, ourTime, double(total) / ourTime, mb / ourTime, ffTime,
                double(total) / ffTime, mb / ffTime, ourTime / ffTime);
    std::printf("      output sizes: ours %ju bytes, ffmpeg %ju bytes\n", uintmax_t(std::filesystem::file_size(ours)),
                uintmax_t(std::filesystem::file_size(theirs)));
}

}  // namespace

int main(int argc, char **argv) {
    const int repeats = argc > 1 ? std::atoi(argv[1]) : 200;  // 200 x 75 frames: 10 min at 25 fps
    // The process id keeps this run's work directory apart from another run's.
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / ("mp4_write_bench." + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    const std::string fixtures = std::string(WZ_SOURCE_DIR) + "/tests/fixtures/recording/";
    std::printf("MP4 writing, best of 3 runs (ffmpeg's time includes starting the process)\n");
    run(fixtures + "h264_320x240.h264", 4, repeats, dir);
    run(fixtures + "h265_320x240.h265", 5, repeats, dir);
    std::filesystem::remove_all(dir);
    return 0;
}
