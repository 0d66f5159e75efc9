// CPU of 16 live streams: the simulated P2P server and 16 simulated cameras
// run in this process, each streaming a 640x360 H.264 stream at 25 frames a
// second; 16 camera sessions connect over loopback and run live view. The
// process CPU is measured over the same interval twice: once decoding every
// picture, once with decoding switched off (frames still received and
// queued); the difference is what decoding the 16 streams costs. Beside it,
// the ffmpeg tool decodes the same number of frames of the same stream on
// one thread per stream (16 runs), measured as its CPU time.
//
// The stream is made with the ffmpeg tool into a temporary folder at every run.
// Everything binds loopback and the cameras announce themselves on the LAN,
// so run it inside the test network namespace only:
//
//   /work/shared/tools/netns-run ./bench_live_streams [seconds [streams]]   (default 10 s, 16 streams)
#include <sys/resource.h>
#include <unistd.h>

#include <QCoreApplication>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "WzP2PSDK/control/WzCamera.h"
#include "WzP2PSDK/p2p/WzGetUid.h"
#include "WzP2PSDK/p2p/WzP2PApi.h"
#include "WzP2PSDK/p2p/WzRdP2P.h"
#include "platform/foundation/UserDefaults.h"
#include "tools/camsim/P2PServer.h"
#include "tools/camsim/SimCamera.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kFps = 25;

double cpuSeconds(int who)
{
    rusage u{};
    getrusage(who, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

bool sh(const std::string &command)
{
    return std::system(command.c_str()) == 0;
}

// 640x360, two seconds, a key frame every second with its parameter sets,
// 4-byte start codes throughout, as cameras send them.
bool makeStream(const std::string &path)
{
    const std::string raw = path + ".raw";
    if (!sh("ffmpeg -v error -y -f lavfi -i testsrc2=size=640x360:rate=25 -frames:v 50 -pix_fmt yuv420p "
            "-c:v libx264 -preset veryfast -bf 0 -g 25 -x264-params repeat-headers=1 -f h264 '" + raw + "'"))
        return false;
    std::ifstream in(raw, std::ios::binary);
    const std::vector<uint8_t> d((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<uint8_t> out;
    out.reserve(d.size() + d.size() / 100);
    for (size_t i = 0; i < d.size(); ++i) {
        if (i + 2 < d.size() && d[i] == 0 && d[i + 1] == 0 && d[i + 2] == 1 && (i == 0 || d[i - 1] != 0))
            out.push_back(0);
        out.push_back(d[i]);
    }
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char *>(out.data()), long(out.size()));
    return !out.empty();
}

// Counts the pictures a session decoded.
struct Pictures : CameraIOSessionProtocol {
    void receiveSessionState(WzCamera *, int s) override { state = s; }
    void GetYUVData(WzCamera *, const uint8_t *, int) override { ++count; }
    std::atomic<int> state{0};
    std::atomic<int> count{0};
};

bool waitWithEvents(const std::function<bool()> &done, int seconds)
{
    const auto end = Clock::now() + std::chrono::seconds(seconds);
    while (!done()) {
        if (Clock::now() > end)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

void runFor(double seconds)
{
    const auto end = Clock::now() + std::chrono::duration<double>(seconds);
    while (Clock::now() < end) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

int totalPictures(const std::vector<std::shared_ptr<Pictures>> &p)
{
    int n = 0;
    for (const auto &x : p)
        n += x->count;
    return n;
}

}  // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const double seconds = argc > 1 ? std::atof(argv[1]) : 10.0;
    const int kStreams = argc > 2 ? std::max(1, std::atoi(argv[2])) : 16;
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("wz-live-streams-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    const std::string stream = (dir / "live_640x360.h264").string();
    if (!makeStream(stream)) {
        std::fprintf(stderr, "could not make the stream with the ffmpeg tool\n");
        return 1;
    }

    camsim::P2PServer server;
    if (server.start() != 0) {
        std::fprintf(stderr, "the simulated P2P server did not start\n");
        return 1;
    }
    server.forceRoad(camsim::P2PRoad::Lan);
    WZ_P2P_SetBackend(P2P_BACKEND_OWN, std::make_shared<WzRdP2P>());
    WZ_P2P_Init(P2P_BACKEND_OWN, server.serverString().c_str());
    QVariantMap dic;
    WzGetUid::doWrite2Def("WZSIM", QString::fromStdString(server.serverString()), "127.0.0.1", P2P_BACKEND_OWN,
                          "127.0.0.1", 0, dic);
    wz::UserDefaults::standardUserDefaults().setObject(dic, WzGetUid::kUserKey);

    std::vector<std::unique_ptr<camsim::SimCamera>> sims;
    std::vector<std::shared_ptr<WzCamera>> cams;
    std::vector<std::shared_ptr<Pictures>> pictures;
    for (int i = 0; i < kStreams; ++i) {
        char uid[32];
        std::snprintf(uid, sizeof uid, "WZSIM-%06d-ABCDE", 200100 + i);
        camsim::CameraConfig cfg;
        cfg.uid = uid;
        cfg.password = "s3cret";
        cfg.serverString = server.serverString();
        cfg.videoType = 4;
        cfg.videoFile = stream;
        cfg.width = 640;
        cfg.height = 360;
        cfg.fps = kFps;
        sims.push_back(std::make_unique<camsim::SimCamera>(cfg));
        if (sims.back()->start() != 0 || !server.waitDeviceLogin(uid, 5000)) {
            std::fprintf(stderr, "camera %s did not start\n", uid);
            return 1;
        }
        auto cam = WzCamera::initWithUid(uid, "admin", "s3cret");
        auto p = std::make_shared<Pictures>();
        cam->registerIOSessionDelegate(p);
        cam->SetDecodeVidtoType(1013, 0);
        cam->SetCallBackYUV(true);
        cam->connect();
        cams.push_back(cam);
        pictures.push_back(p);
    }
    if (!waitWithEvents([&] {
            for (const auto &p : pictures)
                if (p->state != WZ_CONNECT_STATE_LOGGED_IN)
                    return false;
            return true;
        }, 60)) {
        std::fprintf(stderr, "not every session logged in\n");
        return 1;
    }
    for (const auto &c : cams) {
        c->SetDecode_Ing(1);
        c->startLiveShow(0);
    }
    // Settle: every stream decoding before the measured interval.
    if (!waitWithEvents([&] {
            for (const auto &p : pictures)
                if (p->count < kFps)
                    return false;
            return true;
        }, 60)) {
        std::fprintf(stderr, "not every stream decodes\n");
        return 1;
    }

    const int before = totalPictures(pictures);
    double cpu0 = cpuSeconds(RUSAGE_SELF);
    runFor(seconds);
    const double decodingCpu = cpuSeconds(RUSAGE_SELF) - cpu0;
    const int decoded = totalPictures(pictures) - before;

    for (const auto &c : cams)
        c->SetDecode_Ing(0);
    runFor(1.0);
    cpu0 = cpuSeconds(RUSAGE_SELF);
    runFor(seconds);
    const double receivingCpu = cpuSeconds(RUSAGE_SELF) - cpu0;

    for (const auto &c : cams) {
        c->stopLiveShow();
        c->disconnect();
    }
    cams.clear();
    for (auto &s : sims)
        s->stop();
    sims.clear();

    // The ffmpeg tool on the same frames: one single-threaded run per stream,
    // over the stream repeated (its raw demuxer cannot loop by seeking back).
    const int perStream = decoded / kStreams;
    const std::string repeated = (dir / "repeated.h264").string();
    {
        std::ifstream in(stream, std::ios::binary);
        const std::string once((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::ofstream out(repeated, std::ios::binary);
        for (int i = 0; i <= perStream / 50; ++i)
            out << once;
    }
    auto ffmpegRuns = [&](int frames) {
        const double c0 = cpuSeconds(RUSAGE_CHILDREN);
        for (int i = 0; i < kStreams; ++i)
            sh("ffmpeg -v error -nostats -threads 1 -f h264 -i '" + repeated + "' -frames:v " +
               std::to_string(frames) + " -f null -");
        return cpuSeconds(RUSAGE_CHILDREN) - c0;
    };
    const double ffmpegCpu = ffmpegRuns(perStream);
    // Its start-up and stream probing, measured by runs of one picture.
    const double ffmpegStart = ffmpegRuns(1);
    std::filesystem::remove_all(dir);

    const double ours = decodingCpu - receivingCpu;
    std::printf("%d live streams, 640x360 H.264 at %d fps, %.0f s each phase\n", kStreams, kFps, seconds);
    std::printf("  pictures decoded                     %8d  (%.1f per stream per second)\n", decoded,
                decoded / double(kStreams) / seconds);
    std::printf("  process CPU, receiving and decoding  %8.2f s\n", decodingCpu);
    std::printf("  process CPU, receiving only          %8.2f s\n", receivingCpu);
    std::printf("  decoding the streams (difference)    %8.2f s  (%.3f ms a picture)\n", ours,
                decoded ? ours * 1000 / decoded : 0.0);
    std::printf("  ffmpeg tool, same frames, 1 thread   %8.2f s  (%.3f ms a picture, start-up included)\n",
                ffmpegCpu, decoded ? ffmpegCpu * 1000 / (perStream * kStreams) : 0.0);
    std::printf("  ffmpeg tool, its start-up (1 picture)%8.2f s\n", ffmpegStart);
    const double ffmpegDecode = ffmpegCpu - ffmpegStart;
    if (ffmpegDecode > 0)
        std::printf("  ours / ffmpeg without its start-up   %8.2f\n", ours / ffmpegDecode);
    WZ_P2P_DeInit(P2P_BACKEND_OWN);
    WZ_P2P_SetBackend(P2P_BACKEND_OWN, nullptr);
    return 0;
}
