// The live page showing camsim cameras, as the client shows them: for 16 and
// then 36 cameras at 640x360 and 25 frames a second (the camsim program in a
// process of its own, the page in this one), the pictures each window shows
// per second and this process's CPU over the same interval; beside them, the
// ffmpeg tool decoding the same frames of the same stream (one
// single-threaded run per camera), measured as its CPU time.
//
// Everything binds loopback, and the page needs a display with OpenGL:
//
//   /work/shared/tools/netns-run xvfb-run -a -s "-screen 0 1920x1080x24" ./bench_live_view [seconds]
//
// (default 10 s a measure)
#include <sys/resource.h>
#include <unistd.h>

#include <QApplication>
#include <QDir>
#include <QProcess>
#include <QWidget>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <numeric>
#include <string>
#include <vector>

#include "WZP2PForMac/database/DataBase.h"
#include "WZP2PForMac/liveview/LiveShowSingleView.h"
#include "WZP2PForMac/liveview/LiveShowViewController.h"
#include "WZP2PForMac/liveview/LiveTotalView.h"
#include "WZP2PForMac/shell/UserDefaultsKeys.h"
#include "WzP2PSDK/control/MyDefCamera.h"
#include "WzP2PSDK/metalview/WzMTKView.h"
#include "WzP2PSDK/metalview/WzSubMTKView.h"
#include "WzP2PSDK/p2p/WzGetUid.h"
#include "WzP2PSDK/p2p/WzP2PApi.h"
#include "WzP2PSDK/p2p/WzRdP2P.h"
#include "platform/foundation/UserDefaults.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kFps = 25;

double cpuSeconds(int who) {
    rusage u{};
    getrusage(who, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

void runFor(double seconds) {
    const auto end = Clock::now() + std::chrono::duration<double>(seconds);
    while (Clock::now() < end) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

bool waitFor(const std::function<bool()> &done, int seconds) {
    const auto end = Clock::now() + std::chrono::seconds(seconds);
    while (!done()) {
        if (Clock::now() > end) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

QString uid(int i) { return QString::asprintf("WZPA-%06d-ABCDE", 400100 + i); }

struct Figures {
    double picturesPerWindow = 0, minPerWindow = 0, cpu = 0, ffmpegCpu = 0;
    int shown = 0;
};

// One measure: `count` cameras in the layout `style`.
bool measure(int count, int style, double seconds, Figures *out) {
    const std::filesystem::path dir = std::filesystem::temp_directory_path() /
                                      ("wz-live-view-" + std::to_string(getpid()) + "-" + std::to_string(count));
    std::filesystem::create_directories(dir);

    QProcess camsim;
    QStringList args{QStringLiteral("--host"), QStringLiteral("127.0.0.1"), QStringLiteral("--size"),
                     QStringLiteral("640x360"), QStringLiteral("--fps"), QString::number(kFps)};
    for (int i = 0; i < count; ++i)
        args << QStringLiteral("--camera") << QStringLiteral("%1,s3cret,h264,%2").arg(uid(i), QStringLiteral(WZ_FIXTURE));
    camsim.start(QStringLiteral(WZ_CAMSIM_PROGRAM), args);
    QByteArray printed;
    if (!waitFor([&] {
            printed += camsim.readAllStandardOutput();
            return printed.contains(uid(count - 1).toUtf8());
        }, 30)) {
        std::fprintf(stderr, "camsim did not start its cameras\n");
        return false;
    }
    const int at = printed.indexOf("server string ");
    const QByteArray serverString = printed.mid(at + 14, printed.indexOf('\n', at) - at - 14).trimmed();
    WZ_P2P_SetBackend(P2P_BACKEND_OWN, std::make_shared<WzRdP2P>());
    WZ_P2P_Init(P2P_BACKEND_OWN, serverString.constData());
    QVariantMap dic;
    WzGetUid::doWrite2Def("WZPA", QString::fromUtf8(serverString), "127.0.0.1", P2P_BACKEND_OWN, "127.0.0.1", 0, dic);
    wz::UserDefaults::standardUserDefaults().setObject(dic, WzGetUid::kUserKey);

    const QString db = QString::fromStdString((dir / "quendal.sqlite").string());
    auto store = DataBase::openAtPath(db);
    for (int i = 0; i < count; ++i) {
        auto item = DevItem::initWithdev_uid(uid(i), QStringLiteral("cam%1").arg(i), QStringLiteral("cam%1").arg(i),
                                             QStringLiteral("s3cret"), QStringLiteral("admin"), QString(),
                                             QStringLiteral("1"), 1, QStringLiteral("区域"), 0, QStringLiteral("区域"), 1);
        store->insertIntoDevicesListWithAnDevice(*item);
        store->insertIntoNeedConnectedDevicesListWithAnDevice(*item);
        store->insertIntoInLiveShowViewDevicesListWithAnDeviceUID(uid(i), i);
    }
    wz::UserDefaults defaults(QString::fromStdString((dir / "ud.ini").string()));
    defaults.setInteger(style, wz::keys::kTotal_Picture_Number_Mode);
    defaults.setInteger(style, wz::keys::kSaved_Local_Picture_Number_Mode);

    QWidget window;
    window.resize(1824, 897);
    LiveShowServices s;
    s.store = store.get();
    s.defaults = &defaults;
    auto page = std::make_unique<LiveShowViewController>(std::move(s), &window);
    page->pageView()->setGeometry(window.rect());
    window.show();
    page->viewWillAppear();
    page->viewDidAppear();

    const auto frames = [&] {
        std::vector<quint64> f;
        for (int i = 0; i < count; ++i) {
            const auto w = page->liveTotal_V()->windowWithNumber(i);
            const auto cam = w ? w->camera() : nullptr;
            f.push_back(cam && cam->mwzsubmtkview ? cam->mwzsubmtkview->mtkView()->drawnFrames() : 0);
        }
        return f;
    };
    if (!waitFor([&] {
            const auto f = frames();
            return std::all_of(f.begin(), f.end(), [](quint64 n) { return n >= kFps; });
        }, 120)) {
        std::fprintf(stderr, "not every window shows pictures\n");
        return false;
    }
    const auto before = frames();
    const double cpu0 = cpuSeconds(RUSAGE_SELF);
    runFor(seconds);
    out->cpu = cpuSeconds(RUSAGE_SELF) - cpu0;
    const auto after = frames();
    std::vector<double> rates;
    for (int i = 0; i < count; ++i) rates.push_back(double(after[size_t(i)] - before[size_t(i)]) / seconds);
    out->picturesPerWindow = std::accumulate(rates.begin(), rates.end(), 0.0) / count;
    out->minPerWindow = *std::min_element(rates.begin(), rates.end());
    out->shown = count;

    page.reset();
    store.reset();
    camsim.terminate();
    camsim.waitForFinished(10000);
    WZ_P2P_DeInit(P2P_BACKEND_OWN);
    WZ_P2P_SetBackend(P2P_BACKEND_OWN, nullptr);

    // The ffmpeg tool on the same stream: as many frames per camera as the
    // cameras sent in the interval, one single-threaded run per camera, over
    // the stream repeated (its raw demuxer cannot loop by seeking back).
    const int perCamera = int(seconds * kFps);
    const std::string repeated = (dir / "repeated.h264").string();
    {
        std::ifstream in(WZ_FIXTURE, std::ios::binary);
        const std::string once((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::ofstream o(repeated, std::ios::binary);
        for (int i = 0; i <= perCamera / 50; ++i) o << once;
    }
    const double c0 = cpuSeconds(RUSAGE_CHILDREN);
    for (int i = 0; i < count; ++i)
        std::system(("ffmpeg -v error -nostats -threads 1 -f h264 -i '" + repeated + "' -frames:v " +
                     std::to_string(perCamera) + " -f null -")
                        .c_str());
    out->ffmpegCpu = cpuSeconds(RUSAGE_CHILDREN) - c0;
    std::filesystem::remove_all(dir);
    return true;
}

}  // namespace

int main(int argc, char **argv) {
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    const double seconds = argc > 1 ? std::max(2.0, std::atof(argv[1])) : 10.0;
    std::printf("live page, 640x360 H.264 at %d fps from camsim, %.0f s a measure\n", kFps, seconds);
    std::printf("%8s %22s %14s %14s %22s\n", "cameras", "pictures/s per window", "lowest window", "process CPU",
                "ffmpeg tool CPU (same)");
    for (auto [count, style] : {std::pair{16, 5}, std::pair{36, 7}}) {
        Figures f;
        if (!measure(count, style, seconds, &f)) return 1;
        std::printf("%8d %22.1f %14.1f %13.0f%% %21.0f%%\n", count, f.picturesPerWindow, f.minPerWindow,
                    100 * f.cpu / seconds, 100 * f.ffmpegCpu / seconds);
        std::fflush(stdout);
    }
    std::printf("(CPU as a share of one core over the interval; the page receives, decodes, converts and draws,\n"
                " the ffmpeg tool only decodes)\n");
    return 0;
}
