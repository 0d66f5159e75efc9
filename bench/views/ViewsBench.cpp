// Drawing load of the live page as a user sees it: the page in a 1920 x 1080
// window showing 16 cameras (4 x 4) and then 36 (6 x 6), each at 640 x 360
// and 25 pictures a second. The cameras' sessions are stood in (nothing goes
// on the network): each camera is brought to playing as a logged-in camera
// answers, and a thread standing in for its decoder hands pictures to its
// frame bridge; from there on the pictures take the client's own road (the
// bridge's render thread, the page's hand-off, the camera's video view).
// Prints the pictures drawn per second per view (mean and lowest), beside
// them those that reached a composition of the window (a view that draws two
// pictures between two compositions has drawn the first over before the
// screen had it), the compositions of the window per second and the
// process's CPU time per wall second and per drawn picture. Beside it, in
// the same run (unless --no-mosaic), the ffmpeg tool
// shows the same pictures as an OpenGL mosaic under the same renderer: as
// many inputs, each at 25 pictures a second (-re), stacked into one grid
// (xstack) and drawn by its opengl output in a 1920 x 1080 window; its CPU
// time over the same length, and the pictures it showed per second. The last
// two columns: the page's CPU over the mosaic's, and the same per frame shown
// (a composition against a mosaic), which still compares when either side
// falls short of 25 a second on a busy machine.
//
//   LIBGL_ALWAYS_SOFTWARE=1 xvfb-run -a -s "-screen 0 1920x1080x24" bench_views [--no-mosaic] [seconds] [views...]
//
// (views: 1, 4, 9, 16, 25 or 36; default 16 36). bench/views/before-after
// runs it built from an earlier commit and from the working tree in turn.
#include <sys/resource.h>
#include <unistd.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QOpenGLWidget>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <numeric>
#include <string>
#include <thread>
#include <vector>

#include "WZP2PForMac/database/DataBase.h"
#include "WZP2PForMac/liveview/LiveCameraLinks.h"
#include "WZP2PForMac/liveview/LiveFrameHandoff.h"
#include "WZP2PForMac/liveview/LiveShowSingleView.h"
#include "WZP2PForMac/liveview/LiveShowViewController.h"
#include "WZP2PForMac/liveview/LiveTotalView.h"
#include "WZP2PForMac/shell/UserDefaultsKeys.h"
#include "WzP2PSDK/control/MyDefCamera.h"
#include "WzP2PSDK/control/WzCommandTable.h"
#include "WzP2PSDK/metalview/WzMTKView.h"
#include "WzP2PSDK/metalview/WzPlayChange.h"
#include "WzP2PSDK/metalview/WzSubMTKView.h"
#include "platform/foundation/UserDefaults.h"

namespace {

constexpr int kW = 640, kH = 360, kFps = 25, kPictures = 25;

double cpuSeconds(int who = RUSAGE_SELF)
{
    rusage u{};
    getrusage(who, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// A second of moving grey ramps with coloured chroma, in the decoders' layout.
std::vector<std::vector<uint8_t>> pictures()
{
    std::vector<std::vector<uint8_t>> out(kPictures, std::vector<uint8_t>(kW * kH * 3 / 2));
    for (int n = 0; n < kPictures; ++n) {
        uint8_t *p = out[n].data();
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x)
                p[y * kW + x] = uint8_t(16 + (x + y + n * 8) % 220);
        std::memset(p + kW * kH, uint8_t(90 + n), kW * kH / 4);
        std::memset(p + kW * kH * 5 / 4, uint8_t(160 - n), kW * kH / 4);
    }
    return out;
}

void spin(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

bool waitFor(const std::function<bool()> &done, int seconds)
{
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > seconds * 1000)
            return false;
        spin(20);
    }
    return true;
}

// The layout number of a grid of `views` windows.
int layoutOf(int views)
{
    static const std::map<int, int> layouts{{1, 0}, {4, 1}, {9, 4}, {16, 5}, {25, 6}, {36, 7}};
    const auto it = layouts.find(views);
    return it == layouts.end() ? -1 : it->second;
}

QString uid(int i) { return QString::asprintf("WZPA-%06d-BENCH", 500100 + i); }

// A logged-in camera's answer to the live start: codec, width, height.
QByteArray startReply()
{
    QByteArray b(16, '\0');
    b[0] = 4;
    for (int i = 0; i < 4; ++i) {
        b[4 + i] = char((uint32_t(kW) >> (8 * i)) & 0xff);
        b[8 + i] = char((uint32_t(kH) >> (8 * i)) & 0xff);
    }
    return b;
}

struct Result {
    double drawnPerView = 0, lowestView = 0, composedPerView = 0, lowestComposed = 0;
    double handedPerSecond = 0, compositionsPerSecond = 0, cpuPercent = 0;
    double mosaicCpuPercent = 0, mosaicPerSecond = 0;
};

// The ffmpeg tool's OpenGL mosaic of `views` inputs of the pictures in
// `rawFile`, for `seconds`: its CPU as a share of one core, and the mosaics
// it showed per second.
bool ffmpegMosaic(int views, int seconds, const std::string &rawFile, Result *out)
{
    const int side = int(std::lround(std::sqrt(views)));
    std::string command = "ffmpeg -v error -nostats";
    for (int i = 0; i < views; ++i)
        command += " -re -stream_loop -1 -f rawvideo -pix_fmt yuv420p -s " + std::to_string(kW) + "x" +
                   std::to_string(kH) + " -r " + std::to_string(kFps) + " -i '" + rawFile + "'";
    const int frames = seconds * kFps;
    command += views == 1 ? std::string(" -map 0:v")
                          : " -filter_complex xstack=inputs=" + std::to_string(views) + ":grid=" +
                                std::to_string(side) + "x" + std::to_string(side);
    command += " -frames:v " + std::to_string(frames) + " -f opengl -window_size 1920x1080 mosaic";
    const double c0 = cpuSeconds(RUSAGE_CHILDREN);
    QElapsedTimer wall;
    wall.start();
    if (std::system(command.c_str()) != 0)
        return false;
    const double secs = wall.elapsed() / 1000.0;
    out->mosaicCpuPercent = 100.0 * (cpuSeconds(RUSAGE_CHILDREN) - c0) / secs;
    out->mosaicPerSecond = frames / secs;
    return true;
}

bool run(int views, int seconds, const std::vector<std::vector<uint8_t>> &pics, Result *out)
{
    namespace K = wz::keys;
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("wz-bench-views-" + std::to_string(getpid()) + "-" + std::to_string(views));
    std::filesystem::create_directories(dir);
    auto store = DataBase::openAtPath(QString::fromStdString((dir / "quendal.sqlite").string()));
    for (int i = 0; i < views; ++i) {
        auto item = DevItem::initWithdev_uid(uid(i), QStringLiteral("cam%1").arg(i), QStringLiteral("cam%1").arg(i),
                                             QStringLiteral("s3cret"), QStringLiteral("admin"), QString(),
                                             QStringLiteral("1"), 1, QStringLiteral("区域"), 0, QStringLiteral("区域"), 1);
        store->insertIntoDevicesListWithAnDevice(*item);
        store->insertIntoNeedConnectedDevicesListWithAnDevice(*item);
        store->insertIntoInLiveShowViewDevicesListWithAnDeviceUID(uid(i), i);
    }
    wz::UserDefaults defaults(QString::fromStdString((dir / "ud.ini").string()));
    defaults.setInteger(layoutOf(views), K::kTotal_Picture_Number_Mode);
    defaults.setInteger(layoutOf(views), K::kSaved_Local_Picture_Number_Mode);
    defaults.setBool(true, K::kShowStatusBar);
    defaults.setBool(true, K::kUserHasLogined);

    // The sessions are stood in; only the frame bridges are the cameras' own.
    const LiveCameraCalls real = LiveCameraCalls::real();
    LiveCameraCalls calls;
    const auto none = [](const std::shared_ptr<MyDefCamera> &) {};
    const auto noneFlag = [](const std::shared_ptr<MyDefCamera> &, int) {};
    const auto nonePair = [](const std::shared_ptr<MyDefCamera> &, int, int) {};
    calls.connect = calls.disconnect = calls.stopLiveShow = calls.reconnect = none;
    calls.startTalk = calls.stopTalk = calls.startListening = calls.stopListening = none;
    calls.pauseAudio = calls.resumeAudio = calls.stopRecording = none;
    calls.startLiveShow = calls.setDecode = noneFlag;
    calls.moveDirection = calls.presetWithNumber = nonePair;
    calls.startRecording = [](const std::shared_ptr<MyDefCamera> &, const QString &) {};
    calls.changePassword = [](const std::shared_ptr<MyDefCamera> &, const QString &, const QString &) {};
    calls.enableFrames = real.enableFrames;
    calls.disableFrames = real.disableFrames;

    LiveShowServices s;
    s.store = store.get();
    s.defaults = &defaults;
    s.calls = calls;
    s.supportsVideo = [] { return true; };
    s.retinaScreen = [] { return false; };
    s.prensentToWindowForUserLogin = [] {};
    s.showNotice = s.showLongNotice = [](const QString &) {};
    s.showLongWarning = [](const QString &, std::function<void()>) {};

    QWidget window;
    window.setWindowTitle(QStringLiteral("bench_views"));
    window.resize(1920, 1080);
    auto page = std::make_unique<LiveShowViewController>(std::move(s), &window);
    page->pageView()->setGeometry(window.rect());
    window.show();
    page->viewWillAppear();
    page->viewDidAppear();
    page->layoutPageAreas();
    spin(200);

    std::vector<std::shared_ptr<MyDefCamera>> cameras;
    for (int i = 0; i < views; ++i)
        for (const auto &c : store->allCameras_QmrSet().snapshot())
            if (c->uid() == uid(i))
                cameras.push_back(c);
    if (int(cameras.size()) != views) {
        std::fprintf(stderr, "the store made %zu of %d cameras\n", cameras.size(), views);
        return false;
    }
    const QByteArray reply = startReply();
    for (const auto &c : cameras) {
        c->setConnectState(WZ_CONNECT_STATE_LOGGED_IN);
        spin(5);
        c->callbackIOCtrl(WZ_P2P_START_LIVE, reinterpret_cast<const uint8_t *>(reply.constData()), int(reply.size()), 0);
        c->callbackPlayState(WZ_PLAY_STATE_PLAYING, kW, kH);
    }
    if (!waitFor([&] {
            return std::all_of(cameras.begin(), cameras.end(),
                               [](const auto &c) { return c->playChange() && c->mwzsubmtkview; });
        }, 30)) {
        std::fprintf(stderr, "not every camera has its video view and frame bridge\n");
        return false;
    }

    // One decode thread per camera, each at 25 pictures per second, spread
    // over the frame interval as independent cameras are.
    std::atomic<bool> stop{false};
    std::vector<std::thread> decoders;
    for (int i = 0; i < views; ++i)
        decoders.emplace_back([&, i, bridge = cameras[size_t(i)]->playChange()] {
            auto next = std::chrono::steady_clock::now() + std::chrono::milliseconds(i * 40 / views);
            for (int n = 0; !stop; ++n) {
                std::this_thread::sleep_until(next);
                next += std::chrono::microseconds(1000000 / kFps);
                bridge->setYuvFrame(pics[size_t(n % kPictures)].data(), kW, kH);
            }
        });

    const auto drawn = [&] {
        std::vector<quint64> n;
        for (const auto &c : cameras)
            n.push_back(c->mwzsubmtkview ? c->mwzsubmtkview->mtkView()->drawnFrames() : 0);
        return n;
    };
    // Every composition of the window ends with each of its video views told
    // (by the window's video compositor) that the frame was swapped. A view
    // whose count of drawn pictures moved since the last composition has one
    // picture on the screen now, whatever it drew over before.
    quint64 compositions = 0;
    QObject::connect(cameras[0]->mwzsubmtkview->mtkView(), &WzMTKView::frameSwapped, [&] { ++compositions; });
    std::vector<quint64> composed(size_t(views), 0), drawnAtComposition(size_t(views), 0);
    for (size_t i = 0; i < cameras.size(); ++i) {
        WzMTKView *view = cameras[i]->mwzsubmtkview->mtkView();
        QObject::connect(view, &WzMTKView::frameSwapped, [&, i, view] {
            if (view->drawnFrames() == drawnAtComposition[i])
                return;
            drawnAtComposition[i] = view->drawnFrames();
            ++composed[i];
        });
    }
    const auto handoff = page->links().handoff();

    spin(2000);  // warm-up: contexts, programs, first pictures
    const auto d0 = drawn();
    const auto s0 = composed;
    const quint64 p0 = handoff->posted(), k0 = compositions;
    const double c0 = cpuSeconds();
    QElapsedTimer wall;
    wall.start();
    spin(seconds * 1000);
    const double secs = wall.elapsed() / 1000.0;
    const double cpu = cpuSeconds() - c0;
    const auto d1 = drawn();
    const auto s1 = composed;
    // The mean and the lowest of the views' rates.
    const auto perView = [&](const std::vector<quint64> &from, const std::vector<quint64> &to, double *mean,
                             double *lowest) {
        std::vector<double> rates;
        for (size_t i = 0; i < to.size(); ++i)
            rates.push_back(double(to[i] - from[i]) / secs);
        *mean = std::accumulate(rates.begin(), rates.end(), 0.0) / views;
        *lowest = *std::min_element(rates.begin(), rates.end());
    };
    perView(d0, d1, &out->drawnPerView, &out->lowestView);
    perView(s0, s1, &out->composedPerView, &out->lowestComposed);
    out->handedPerSecond = double(handoff->posted() - p0) / secs;
    out->compositionsPerSecond = double(compositions - k0) / secs;
    out->cpuPercent = 100.0 * cpu / secs;

    stop = true;
    for (auto &t : decoders)
        t.join();
    page.reset();
    store.reset();
    std::filesystem::remove_all(dir);
    return true;
}

}  // namespace

int main(int argc, char **argv)
{
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    int seconds = 10;
    std::vector<int> counts;
    int first = 1;
    const bool mosaic = !(argc > 1 && std::strcmp(argv[1], "--no-mosaic") == 0);
    if (!mosaic)
        ++first;
    if (argc > first)
        seconds = std::max(1, std::atoi(argv[first]));
    for (int i = first + 1; i < argc; ++i) {
        const int n = std::atoi(argv[i]);
        if (layoutOf(n) < 0) {
            std::fprintf(stderr, "no layout of %d windows (1, 4, 9, 16, 25 or 36)\n", n);
            return 2;
        }
        counts.push_back(n);
    }
    if (counts.empty())
        counts = {16, 36};

    const auto pics = pictures();
    const std::string rawFile =
        (std::filesystem::temp_directory_path() / ("wz-bench-views-" + std::to_string(getpid()) + ".yuv")).string();
    {
        std::ofstream raw(rawFile, std::ios::binary);
        for (const auto &p : pics)
            raw.write(reinterpret_cast<const char *>(p.data()), long(p.size()));
    }
    std::printf("live page in a 1920 x 1080 window; %d x %d at %d fps per camera, %d s per run, %u cores\n", kW, kH,
                kFps, seconds, std::thread::hardware_concurrency());
    std::printf("%6s %14s %12s %17s %15s %13s %14s %13s %13s %14s %14s %10s %10s\n", "views", "drawn/s (view)",
                "lowest view", "composed/s (view)", "lowest composed", "handed over/s", "compositions/s",
                "CPU % 1 core", "CPU ms/drawn", "mosaic CPU %", "mosaics/s", "CPU/mosaic", "per frame");
    int status = 0;
    for (int n : counts) {
        Result r;
        if (!run(n, seconds, pics, &r) || (mosaic && !ffmpegMosaic(n, seconds, rawFile, &r))) {
            status = 1;
            break;
        }
        const double drawnAll = r.drawnPerView * n;
        // The same ratio per shown frame (a composition against a mosaic), which
        // holds when either side falls short of 25 a second.
        const double perFrame = r.compositionsPerSecond > 0 && r.mosaicCpuPercent > 0
                                    ? (r.cpuPercent / r.compositionsPerSecond) /
                                          (r.mosaicCpuPercent / r.mosaicPerSecond)
                                    : 0.0;
        std::printf("%6d %14.2f %12.2f %17.2f %15.2f %13.1f %14.1f %13.1f %13.2f %14.1f %14.1f %10.2f %10.2f\n", n,
                    r.drawnPerView, r.lowestView, r.composedPerView, r.lowestComposed, r.handedPerSecond,
                    r.compositionsPerSecond, r.cpuPercent,
                    drawnAll > 0 ? 10.0 * r.cpuPercent / drawnAll : 0.0, r.mosaicCpuPercent, r.mosaicPerSecond,
                    r.mosaicCpuPercent > 0 ? r.cpuPercent / r.mosaicCpuPercent : 0.0, perFrame);
        std::fflush(stdout);
    }
    std::filesystem::remove(rawFile);
    return status;
}
