// CPU of live streams in the client alone: a separate camsim process (the
// tools/camsim program) serves N simulated cameras, each streaming a 640x360
// H.264 stream at 25 frames a second; this process connects N camera sessions
// over loopback and runs live view on all of them, decoding every picture.
// Only this process's CPU is counted. It is measured over the same interval
// twice: decoding every picture, and with decoding switched off (frames still
// received and queued). Beside it, in the same run, the ffmpeg tool decodes
// the same number of frames of the same stream, in one process with one
// single-threaded decoder per stream; its start-up and stream probing are
// measured apart and taken off. It does so twice: as fast as it can (its pure
// decode), and with every input read at the stream's own rate (`-re`), as a
// live client gets them: 25 pictures a second per stream, each decoded on
// its own arrival.
//
// When this process is pinned to some cores (taskset), camsim is moved to the
// others, so that the cameras do not take the client's cores.
//
// The stream is made with the ffmpeg tool into a temporary folder at every
// run. Everything binds loopback, so run it inside the test network
// namespace only:
//
//   ../shared/tools/netns-run [taskset -c 0-1] build/bench/live_streams/bench_live_streams [--older-log] [seconds [streams]]
//                                                         (default 10 s, 36 streams)
//
// --older-log: the OpenGL build's log form, in which the cameras write every
// line of theirs to standard error (send it to a file).
#include <sched.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCoreApplication>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "WzP2PSDK/control/WzCamera.h"
#include "bench/common/LiveStream.h"
#include "WzP2PSDK/p2p/WzGetUid.h"
#include "WzP2PSDK/p2p/WzP2PApi.h"
#include "WzP2PSDK/p2p/WzRdP2P.h"
#include "WzP2PSDK/tools/Wz_Log.h"
#include "platform/foundation/UserDefaults.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kFps = 25;
constexpr double kFullRate = 24.5;  // frames a second that count as every frame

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

// The camsim program with its cameras, its standard output read line by line.
class CamsimProcess {
public:
    ~CamsimProcess() { stop(); }

    bool start(const std::vector<std::string> &args)
    {
        int out[2];
        if (pipe(out) != 0)
            return false;
        // The cores this process may not use, if any: camsim goes there.
        cpu_set_t mine, others;
        CPU_ZERO(&others);
        bool pinned = false;
        if (sched_getaffinity(0, sizeof mine, &mine) == 0) {
            const int cores = int(std::thread::hardware_concurrency());
            for (int c = 0; c < cores; ++c)
                if (!CPU_ISSET(c, &mine)) {
                    CPU_SET(c, &others);
                    pinned = true;
                }
        }
        pid_ = fork();
        if (pid_ < 0)
            return false;
        if (pid_ == 0) {
            if (pinned)
                sched_setaffinity(0, sizeof others, &others);
            dup2(out[1], STDOUT_FILENO);
            close(out[0]);
            close(out[1]);
            std::vector<char *> argv;
            for (const auto &a : args)
                argv.push_back(const_cast<char *>(a.c_str()));
            argv.push_back(nullptr);
            execv(argv[0], argv.data());
            _exit(127);
        }
        close(out[1]);
        out_ = fdopen(out[0], "r");
        std::printf("camsim runs as process %d%s\n", int(pid_), pinned ? ", on the cores this one may not use" : "");
        return out_ != nullptr;
    }

    // The next line of its output, or false at its end.
    bool line(std::string *text)
    {
        char buf[4096];
        if (!out_ || !std::fgets(buf, sizeof buf, out_))
            return false;
        *text = buf;
        while (!text->empty() && (text->back() == '\n' || text->back() == '\r'))
            text->pop_back();
        return true;
    }

    void stop()
    {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            int status = 0;
            waitpid(pid_, &status, 0);
            pid_ = -1;
        }
        if (out_) {
            std::fclose(out_);
            out_ = nullptr;
        }
    }

private:
    pid_t pid_ = -1;
    FILE *out_ = nullptr;
};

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
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

std::vector<int> counts(const std::vector<std::shared_ptr<Pictures>> &p)
{
    std::vector<int> n;
    for (const auto &x : p)
        n.push_back(x->count);
    return n;
}

}  // namespace

int main(int argc, char **argv)
{
    std::vector<const char *> numbers;
    bool olderLog = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--older-log") == 0)
            olderLog = true;
        else
            numbers.push_back(argv[i]);
    }
    Wz_SetLoggersAbsent(olderLog);
    const double seconds = numbers.size() > 0 ? std::atof(numbers[0]) : 10.0;
    const int kStreams = numbers.size() > 1 ? std::max(1, std::atoi(numbers[1])) : 36;
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("wz-live-streams-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir / "config");
    std::filesystem::create_directories(dir / "data");
    // The directory entry below goes to a settings file of this run only.
    setenv("XDG_CONFIG_HOME", (dir / "config").c_str(), 1);
    setenv("XDG_DATA_HOME", (dir / "data").c_str(), 1);
    QCoreApplication app(argc, argv);
    const std::string stream = (dir / "live_640x360.h264").string();
    if (!wzbench::makeLiveStream(stream, 50)) {
        std::fprintf(stderr, "could not make the stream with the ffmpeg tool\n");
        return 1;
    }

    std::vector<std::string> uids;
    std::vector<std::string> args{WZ_CAMSIM_PROGRAM, "--no-relay", "--road", "p2p", "--size", "640x360", "--fps",
                                  std::to_string(kFps)};
    for (int i = 0; i < kStreams; ++i) {
        char uid[32];
        std::snprintf(uid, sizeof uid, "WZSIM-%06d-ABCDE", 200100 + i);
        uids.push_back(uid);
        args.push_back("--camera");
        args.push_back(std::string(uid) + ",s3cret,h264," + stream);
    }
    CamsimProcess camsim;
    if (!camsim.start(args)) {
        std::fprintf(stderr, "camsim did not start\n");
        return 1;
    }
    std::string serverString, text;
    int cameras = 0;
    while (cameras < kStreams && camsim.line(&text)) {
        if (text.rfind("server string ", 0) == 0)
            serverString = text.substr(14);
        else if (text.rfind("camera ", 0) == 0)
            ++cameras;
    }
    if (serverString.empty() || cameras < kStreams) {
        std::fprintf(stderr, "camsim did not bring up its %d cameras\n", kStreams);
        return 1;
    }
    // Its output is not read any more; it prints nothing while serving.

    WZ_P2P_SetBackend(P2P_BACKEND_OWN, std::make_shared<WzRdP2P>());
    WZ_P2P_Init(P2P_BACKEND_OWN, serverString.c_str());
    QVariantMap dic;
    WzGetUid::doWrite2Def("WZSIM", QString::fromStdString(serverString), "127.0.0.1", P2P_BACKEND_OWN, "127.0.0.1",
                          0, dic);
    wz::UserDefaults::standardUserDefaults().setObject(dic, WzGetUid::kUserKey);

    std::vector<std::shared_ptr<WzCamera>> cams;
    std::vector<std::shared_ptr<Pictures>> pictures;
    for (const std::string &uid : uids) {
        auto cam = WzCamera::initWithUid(QString::fromStdString(uid), "admin", "s3cret");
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
        }, 120)) {
        std::fprintf(stderr, "not every session logged in\n");
        return 1;
    }
    for (const auto &c : cams) {
        c->SetDecode_Ing(1);
        c->startLiveShow(0);
    }
    // Settle: every stream decoding for a while before the measured interval.
    if (!waitWithEvents([&] {
            for (const auto &p : pictures)
                if (p->count < 2 * kFps)
                    return false;
            return true;
        }, 120)) {
        std::fprintf(stderr, "not every stream decodes\n");
        return 1;
    }

    std::printf("measuring: decoding\n");
    std::fflush(stdout);
    const std::vector<int> before = counts(pictures);
    double cpu0 = cpuSeconds(RUSAGE_SELF);
    auto t0 = Clock::now();
    runFor(seconds);
    const double decodingCpu = cpuSeconds(RUSAGE_SELF) - cpu0;
    const double decodingWall = std::chrono::duration<double>(Clock::now() - t0).count();
    const std::vector<int> after = counts(pictures);
    std::vector<double> rates;
    int decoded = 0;
    for (size_t i = 0; i < after.size(); ++i) {
        decoded += after[i] - before[i];
        rates.push_back((after[i] - before[i]) / decodingWall);
    }
    std::sort(rates.begin(), rates.end());

    for (const auto &c : cams)
        c->SetDecode_Ing(0);
    runFor(1.0);
    std::printf("measuring: receiving only\n");
    std::fflush(stdout);
    cpu0 = cpuSeconds(RUSAGE_SELF);
    t0 = Clock::now();
    runFor(seconds);
    const double receivingCpu = cpuSeconds(RUSAGE_SELF) - cpu0;
    const double receivingWall = std::chrono::duration<double>(Clock::now() - t0).count();

    for (const auto &c : cams) {
        c->stopLiveShow();
        c->disconnect();
    }
    cams.clear();
    camsim.stop();  // waited for before the ffmpeg runs are counted

    // The ffmpeg tool on the same frames: one process with one single-threaded
    // decoder per stream, as this process has, each over the stream repeated
    // (its raw demuxer cannot loop by seeking back). Its start-up and the
    // probing of every input are measured apart, by runs of one picture per
    // stream (the median of three), and taken off.
    const int perStream = decoded / kStreams;
    const std::string repeated = (dir / "repeated.h264").string();
    {
        std::ifstream in(stream, std::ios::binary);
        const std::string once((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::ofstream out(repeated, std::ios::binary);
        for (int i = 0; i <= perStream / 50; ++i)
            out << once;
    }
    auto ffmpegRun = [&](int frames, bool atStreamRate) {
        std::string command = "ffmpeg -v error -nostats";
        for (int i = 0; i < kStreams; ++i)
            command += std::string(atStreamRate ? " -re" : "") + " -threads 1 -f h264 -i '" + repeated + "'";
        for (int i = 0; i < kStreams; ++i)
            command += " -map " + std::to_string(i) + ":v -frames:v " + std::to_string(frames) + " -f null -";
        const double c0 = cpuSeconds(RUSAGE_CHILDREN);
        sh(command);
        return cpuSeconds(RUSAGE_CHILDREN) - c0;
    };
    const double ffmpegCpu = ffmpegRun(perStream, false);
    const double ffmpegLiveCpu = ffmpegRun(perStream, true);
    std::vector<double> starts;
    for (int i = 0; i < 3; ++i)
        starts.push_back(ffmpegRun(1, false));
    std::sort(starts.begin(), starts.end());
    const double ffmpegStart = starts[1];
    std::filesystem::remove_all(dir);
    const double ffmpegDecode = ffmpegCpu - ffmpegStart;
    const double ffmpegLive = ffmpegLiveCpu - ffmpegStart;

    const int full = int(std::count_if(rates.begin(), rates.end(), [](double r) { return r >= kFullRate; }));
    std::printf("%d live streams, 640x360 H.264 at %d fps, from a separate camsim process; %.0f s each phase%s\n",
                kStreams, kFps, seconds, olderLog ? "; the OpenGL build's log form" : "");
    std::printf("  pictures decoded                     %8d\n", decoded);
    std::printf("  frames/s per stream: lowest %.1f, median %.1f, highest %.1f; %d of %d at %.1f or more\n",
                rates.front(), rates[rates.size() / 2], rates.back(), full, kStreams, kFullRate);
    std::printf("  client CPU, receiving and decoding   %8.2f s  (%.0f%% of one core)\n", decodingCpu,
                100 * decodingCpu / decodingWall);
    std::printf("  client CPU, receiving only           %8.2f s  (%.0f%% of one core)\n", receivingCpu,
                100 * receivingCpu / receivingWall);
    std::printf("  ffmpeg tool, same frames, 1 thread   %8.2f s  (start-up and probing %.2f s of it)\n", ffmpegCpu,
                ffmpegStart);
    std::printf("  ffmpeg tool, pure decode             %8.2f s  (%.3f ms a picture)\n", ffmpegDecode,
                decoded ? ffmpegDecode * 1000 / (perStream * kStreams) : 0.0);
    std::printf("  ffmpeg tool, at the stream rate      %8.2f s  (%.3f ms a picture)\n", ffmpegLive,
                decoded ? ffmpegLive * 1000 / (perStream * kStreams) : 0.0);
    if (ffmpegDecode > 0)
        std::printf("  client CPU / ffmpeg pure decode      %8.2f\n", decodingCpu / ffmpegDecode);
    if (ffmpegLive > 0)
        std::printf("  client CPU / ffmpeg at stream rate   %8.2f\n", decodingCpu / ffmpegLive);
    WZ_P2P_DeInit(P2P_BACKEND_OWN);
    WZ_P2P_SetBackend(P2P_BACKEND_OWN, nullptr);
    return 0;
}
