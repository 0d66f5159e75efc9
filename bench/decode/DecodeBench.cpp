// Decode speed of our software decoder against the ffmpeg tool, both on one
// thread, on the same 1080p H.264 and H.265 streams. The tool's figure is
// given twice: over the whole command, and over its own decoding loop
// without start-up and stream probing (-benchmark's rtime). The streams are made
// with the ffmpeg tool into a temporary folder at every run.
//
//   bench_decode [frames]     (default 150 frames of 1920x1080)
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern "C" {
#include <libavutil/log.h>
}

#include "WzP2PSDK/data/AnnexB.h"
#include "WzP2PSDK/data/DecodeSdk.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kWidth = 1920, kHeight = 1080, kRounds = 3;

double seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

bool sh(const std::string &command) { return std::system(command.c_str()) == 0; }

bool makeStream(const std::string &path, bool h265, int frames)
{
    const std::string src = "-f lavfi -i testsrc2=size=1920x1080:rate=25 -frames:v " +
                            std::to_string(frames) + " -pix_fmt yuv420p ";
    const std::string enc =
        h265 ? "-c:v libx265 -preset ultrafast -x265-params "
               "log-level=error:bframes=0:keyint=50:repeat-headers=1 -f hevc "
             : "-c:v libx264 -preset veryfast -bf 0 -g 50 -x264-params repeat-headers=1 -f h264 ";
    return sh("ffmpeg -v error -y " + src + enc + "'" + path + "'");
}

// Frames per second of our decoder, best of a few rounds.
double ourFps(const std::vector<uint8_t> &bytes, int videoType, int *frames)
{
    const auto units = wz::splitAccessUnits(bytes.data(), bytes.size(), videoType);
    std::vector<uint8_t> out(size_t(kWidth) * kHeight * 3 / 2);
    double best = 1e30;
    for (int round = 0; round < kRounds; ++round) {
        DecoderContext *dec = nullptr;
        if (InitDecoder(&dec, videoType) != 0)
            return 0;
        int decoded = 0;
        const auto start = Clock::now();
        for (const auto &u : units)
            decoded += Decode(dec, bytes.data() + u.offset, int(u.size), kWidth, kHeight,
                              out.data(), int(out.size())) == 0;
        best = std::min(best, seconds(Clock::now() - start));
        UninitDecoder(dec);
        *frames = decoded;
    }
    return *frames / best;
}

struct FfmpegFps {
    double wall = 0;  // the whole command, start-up and stream probing included
    double loop = 0;  // its own decoding loop ("rtime" of -benchmark)
};

// `ffmpeg -threads 1 -i X -f null -`, best of a few rounds.
FfmpegFps ffmpegFps(const std::string &path, int frames)
{
    double wall = 1e30, loop = 1e30;
    for (int round = 0; round < kRounds; ++round) {
        const std::string cmd = "ffmpeg -hide_banner -nostats -benchmark -threads 1 -i '" + path +
                                "' -f null - 2>&1";
        const auto start = Clock::now();
        FILE *p = popen(cmd.c_str(), "r");
        if (!p)
            return {};
        char line[512];
        double rtime = 0;
        while (std::fgets(line, sizeof line, p))
            if (const char *at = std::strstr(line, "rtime="))
                rtime = std::atof(at + 6);
        if (pclose(p) != 0 || rtime <= 0)
            return {};
        wall = std::min(wall, seconds(Clock::now() - start));
        loop = std::min(loop, rtime);
    }
    return {frames / wall, frames / loop};
}

}  // namespace

int main(int argc, char **argv)
{
    const int frames = argc > 1 ? std::max(10, std::atoi(argv[1])) : 150;
    av_log_set_level(AV_LOG_QUIET);
    char dirTemplate[] = "/tmp/bench_decode.XXXXXX";
    if (!mkdtemp(dirTemplate)) {
        std::perror("mkdtemp");
        return 1;
    }
    const std::filesystem::path dir(dirTemplate);
    int status = 0;
    std::printf("decode frames/s on one thread, %dx%d, best of %d\n", kWidth, kHeight, kRounds);
    std::printf("%-6s %6s %9s %12s %12s %11s %11s\n", "codec", "frames", "ours", "ffmpeg wall",
                "ffmpeg loop", "ratio wall", "ratio loop");
    for (const bool h265 : {false, true}) {
        const std::string path = (dir / (h265 ? "bench.h265" : "bench.h264")).string();
        if (!makeStream(path, h265, frames)) {
            std::fprintf(stderr, "could not make %s\n", path.c_str());
            status = 1;
            continue;
        }
        std::ifstream in(path, std::ios::binary);
        const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
        int decoded = 0;
        const double ours = ourFps(bytes, h265 ? kVideoTypeH265 : kVideoTypeH264, &decoded);
        const FfmpegFps theirs = ffmpegFps(path, frames);
        std::printf("%-6s %6d %9.1f %12.1f %12.1f %11.2f %11.2f\n", h265 ? "H.265" : "H.264",
                    decoded, ours, theirs.wall, theirs.loop,
                    theirs.wall > 0 ? ours / theirs.wall : 0.0,
                    theirs.loop > 0 ? ours / theirs.loop : 0.0);
        if (decoded != frames)
            status = 1;
    }
    std::filesystem::remove_all(dir);
    return status;
}
