// The live page showing camsim cameras, as the client shows them: for 1, 16
// and 36 cameras at 640x360 and 25 frames a second (the camsim program in a
// process of its own, the page in this one), per camera count:
//  - the pictures each window shows per second and this process's CPU over
//    the same interval; beside them, the ffmpeg tool decoding the same frames
//    of the same stream (one single-threaded run per camera), as its CPU time;
//  - the process's resident memory and threads at the end of the interval,
//    and from the 16- and 36-camera runs the memory each further camera
//    takes (each count runs in a fresh process of its own);
//  - camera-to-screen latency: every picture of the stream carries its frame
//    number as a row of black and white blocks, camsim prints when it sends
//    each frame (--print-sends), and the page's video views tell which picture
//    a paint drew; the window's swap after it is when the picture is on
//    screen. p50 and p99 over every picture shown in the interval;
//  - the time from the page's appearing (every camera still to connect) to
//    the first picture of its slowest window, and the median window's.
// Then the same for 1, 16 and 36 cameras through a lossy link: camsim offers
// the client its relay only, at a front on loopback where a proxy of this
// bench drops datagrams both ways (none, 5 and 10 %) before the relay; the
// cameras reach the relay directly, so only the client's leg is lossy.
//
// Everything binds loopback, and the page needs a display with OpenGL:
//
//   ../shared/tools/netns-run xvfb-run -a -s "-screen 0 1920x1080x24" build/bench/live_view/bench_live_view [seconds [cameras...]]
//
// (default 10 s a measure and 1, 16 and 36 cameras, then the lossy rows, each
// in a process of its own; cameras given run in this process, one after the
// other, on loopback or with --loss PERCENT through the lossy relay front)
//
// With --older it runs the OpenGL build's page instead (16 and 36 cameras
// unless given), whose image views take each picture through a display step
// on the main thread: intervals without and with the line that build's
// camera once wrote for every picture shown, alternating in one run, and the
// medians of the pictures each window shows per second and of the main
// thread's CPU. Its cameras' lines go to standard error: send it to a file.
#include <sys/resource.h>
#include <unistd.h>

#include <QApplication>
#include <QDir>
#include <QOpenGLWidget>
#include <QPointer>
#include <QProcess>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <numeric>
#include <sstream>
#include <string>
#include <vector>

#include "bench/common/LiveStream.h"
#include "bench/common/LossyFront.h"

#include "WZP2PForMac/database/DataBase.h"
#include "WZP2PForMac/liveview/LiveShowSingleView.h"
#include "WZP2PForMac/liveview/LiveShowViewController.h"
#include "WZP2PForMac/liveview/LiveTotalView.h"
#include "WZP2PForMac/shell/UserDefaultsKeys.h"
#include "WzP2PSDK/control/MyDefCamera.h"
#include "WzP2PSDK/metalview/WzMTKView.h"
#include "WzP2PSDK/tools/WzNSLog.h"
#include "WzP2PSDK/metalview/WzSubMTKView.h"
#include "WzP2PSDK/p2p/WzGetUid.h"
#include "WzP2PSDK/p2p/WzP2PApi.h"
#include "WzP2PSDK/p2p/WzRdP2P.h"
#include "glviews/WzClientVariant.h"
#include "glviews/WzImageView.h"
#include "glviews/WzOpenGLBuild.h"
#include "platform/foundation/HeapArenas.h"
#include "platform/foundation/UserDefaults.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kFps = 25;
// Frames of the stream, each marked with its number: ten seconds, so that a
// frame number names one send in any latency this bench can see.
constexpr int kMarkedFrames = 250;
constexpr int kMarkerBits = 8, kMarkerBlock = 32, kMarkerRows = 16;
// Where the lossy proxy listens for the client, in front of camsim's relay
// (camsim's own servers take 127.a.b.c with a > 0, never this one).
constexpr const char *kRelayFront = "127.0.0.47";

// The filter that draws the frame number n into the picture's top left
// corner: kMarkerBits blocks, white for a set bit.
std::string markerFilter() {
    std::string f = "drawbox=x=0:y=0:w=" + std::to_string(kMarkerBits * kMarkerBlock) + ":h=" +
                    std::to_string(kMarkerRows) + ":color=black:t=fill";
    for (int b = 0; b < kMarkerBits; ++b)
        f += ",drawbox=x=" + std::to_string(b * kMarkerBlock) + ":y=0:w=" + std::to_string(kMarkerBlock) +
             ":h=" + std::to_string(kMarkerRows) + ":color=white:t=fill:enable=" +
             "eq(mod(floor(n/" + std::to_string(1 << b) + ")\\,2)\\,1)";
    return f;
}

int readMarker(const CVPixelBuffer &picture) {
    const uint8_t *luma = picture.baseAddress(0);
    if (!luma || picture.width() < kMarkerBits * kMarkerBlock || picture.height() < kMarkerRows) return -1;
    const uint8_t *row = luma + picture.bytesPerRow(0) * (kMarkerRows / 2);
    int n = 0;
    for (int b = 0; b < kMarkerBits; ++b)
        if (row[b * kMarkerBlock + kMarkerBlock / 2] > 128) n |= 1 << b;
    return n;
}

int64_t nowUs() {
    return std::chrono::duration_cast<std::chrono::microseconds>(Clock::now().time_since_epoch()).count();
}

double percentile(std::vector<double> v, double p) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, size_t(p * double(v.size())))];
}

// A field of /proc/self/status, in its own unit.
long statusField(const char *name) {
    std::ifstream in("/proc/self/status");
    for (std::string line; std::getline(in, line);)
        if (line.rfind(name, 0) == 0 && line.size() > std::strlen(name) && line[std::strlen(name)] == ':')
            return std::atol(line.c_str() + std::strlen(name) + 1);
    return -1;
}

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
    double rssMiB = 0, p50 = 0, p99 = 0;
    double firstMedian = 0, firstSlowest = 0;  // seconds to a window's first picture
    int shown = 0, threads = 0, latencies = 0;
};

// The stored layout of `cameras` windows; the OpenGL build numbers its
// square layouts differently.
int styleOf(int cameras, bool older = false) {
    static const std::map<int, int> styles{{1, 0}, {4, 1}, {9, 4}, {16, 5}, {25, 6}, {36, 7}};
    static const std::map<int, int> olderStyles{{1, 0}, {4, 1}, {9, 2}, {16, 3}, {25, 6}, {36, 7}};
    const auto &table = older ? olderStyles : styles;
    const auto it = table.find(cameras);
    return it == table.end() ? -1 : it->second;
}

// camsim's "sent" lines: per camera, each frame's number and send time.
struct Sends {
    std::map<QString, std::vector<std::pair<uint64_t, int64_t>>> byUid;
    QByteArray partial;
    void take(const QByteArray &bytes) {
        partial += bytes;
        int end;
        while ((end = partial.indexOf('\n')) >= 0) {
            const QByteArray line = partial.left(end);
            partial.remove(0, end + 1);
            if (!line.startsWith("sent ")) continue;
            const QList<QByteArray> f = line.split(' ');
            if (f.size() == 4) byUid[QString::fromLatin1(f[1])].push_back({f[2].toULongLong(), f[3].toLongLong()});
        }
    }
    // The send of the latest frame numbered `marker` (modulo kMarkedFrames)
    // sent before `shownUs`; -1 if none.
    int64_t sentBefore(const QString &uid, int marker, int64_t shownUs) const {
        const auto it = byUid.find(uid);
        if (it == byUid.end()) return -1;
        int64_t best = -1;
        for (const auto &[number, us] : it->second)
            if (int(number % kMarkedFrames) == marker && us <= shownUs) best = us;
        return best;
    }
};

struct Shown {
    int camera, marker;
    int64_t us;
};

// The relay camsim printed ("relay        HOST:PORT"); port 0 if none.
sockaddr_in relayOf(const QByteArray &printed) {
    const int at = printed.indexOf("relay        ");
    if (at < 0) return {};
    const QByteArray text = printed.mid(at + 13, printed.indexOf('\n', at) - at - 13).trimmed();
    const int colon = text.lastIndexOf(':');
    return wzbench::LossyFront::addr(text.left(colon).toStdString(), uint16_t(text.mid(colon + 1).toUInt()));
}

// camsim serving `count` cameras, the client's P2P set up for it, and the
// live page showing them in layout `style` in a window of its own, on
// loopback (loss < 0) or through the relay with that share of datagrams
// lost on the client's leg.
struct Scene {
    std::filesystem::path dir;
    QProcess camsim;
    Sends sends;
    std::unique_ptr<wzbench::LossyFront> front;
    std::unique_ptr<DataBase> store;
    std::unique_ptr<wz::UserDefaults> defaults;
    std::unique_ptr<QWidget> window;
    std::unique_ptr<LiveShowViewController> page;
    Clock::time_point appeared;
    int count = 0;

    ~Scene() {
        if (page) stop();
    }

    bool start(int cameras, int style, const std::string &stream, double loss) {
        count = cameras;
        dir = std::filesystem::temp_directory_path() /
              ("wz-live-view-" + std::to_string(getpid()) + "-" + std::to_string(count));
        std::filesystem::create_directories(dir);
        QStringList args{QStringLiteral("--host"), QStringLiteral("127.0.0.1"), QStringLiteral("--size"),
                         QStringLiteral("640x360"), QStringLiteral("--fps"), QString::number(kFps),
                         QStringLiteral("--print-sends")};
        for (int i = 0; i < count; ++i)
            args << QStringLiteral("--camera")
                 << QStringLiteral("%1,s3cret,h264,%2").arg(uid(i), QString::fromStdString(stream));
        if (loss >= 0)
            args << QStringLiteral("--road") << QStringLiteral("relay") << QStringLiteral("--relay-front")
                 << QString::fromLatin1(kRelayFront);
        camsim.start(QStringLiteral(WZ_CAMSIM_PROGRAM), args);
        QByteArray printed;
        if (!waitFor([&] {
                printed += camsim.readAllStandardOutput();
                return printed.contains(uid(count - 1).toUtf8());
            }, 30)) {
            std::fprintf(stderr, "camsim did not start its cameras\n");
            return false;
        }
        if (loss >= 0) {
            const sockaddr_in relay = relayOf(printed);
            front = std::make_unique<wzbench::LossyFront>(kRelayFront, ntohs(relay.sin_port), loss);
            if (relay.sin_port == 0 || !front->ok()) {
                std::fprintf(stderr, "no relay to put the lossy proxy in front of\n");
                return false;
            }
            front->start(relay);
        }
        const int at = printed.indexOf("server string ");
        const QByteArray serverString = printed.mid(at + 14, printed.indexOf('\n', at) - at - 14).trimmed();
        QObject::connect(&camsim, &QProcess::readyReadStandardOutput,
                         [this] { sends.take(camsim.readAllStandardOutput()); });
        WZ_P2P_SetBackend(P2P_BACKEND_OWN, std::make_shared<WzRdP2P>());
        WZ_P2P_Init(P2P_BACKEND_OWN, serverString.constData());
        QVariantMap dic;
        WzGetUid::doWrite2Def("WZPA", QString::fromUtf8(serverString), "127.0.0.1", P2P_BACKEND_OWN, "127.0.0.1", 0,
                              dic);
        wz::UserDefaults::standardUserDefaults().setObject(dic, WzGetUid::kUserKey);

        store = DataBase::openAtPath(QString::fromStdString((dir / "quendal.sqlite").string()));
        for (int i = 0; i < count; ++i) {
            auto item = DevItem::initWithdev_uid(uid(i), QStringLiteral("cam%1").arg(i), QStringLiteral("cam%1").arg(i),
                                                 QStringLiteral("s3cret"), QStringLiteral("admin"), QString(),
                                                 QStringLiteral("1"), 1, QStringLiteral("区域"), 0,
                                                 QStringLiteral("区域"), 1);
            store->insertIntoDevicesListWithAnDevice(*item);
            store->insertIntoNeedConnectedDevicesListWithAnDevice(*item);
            store->insertIntoInLiveShowViewDevicesListWithAnDeviceUID(uid(i), i);
        }
        defaults = std::make_unique<wz::UserDefaults>(QString::fromStdString((dir / "ud.ini").string()));
        defaults->setInteger(style, wz::keys::kTotal_Picture_Number_Mode);
        defaults->setInteger(style, wz::keys::kSaved_Local_Picture_Number_Mode);

        window = std::make_unique<QWidget>();
        window->resize(1824, 897);
        LiveShowServices s;
        s.store = store.get();
        s.defaults = defaults.get();
        page = std::make_unique<LiveShowViewController>(std::move(s), window.get());
        page->pageView()->setGeometry(window->rect());
        window->show();
        page->viewWillAppear();
        page->viewDidAppear();
        appeared = Clock::now();
        return true;
    }

    // The camera of window i, or null.
    std::shared_ptr<MyDefCamera> camera(int i) const {
        const auto w = page->liveTotal_V()->windowWithNumber(i);
        return w ? w->camera() : nullptr;
    }

    // The page and its cameras, then the proxy, camsim and the P2P layer;
    // false when the lossy proxy forwarded nothing.
    bool stop() {
        page.reset();
        store.reset();
        window.reset();
        bool crossed = true;
        if (front) {
            crossed = front->forwarded() > 0;
            if (crossed)
                std::fprintf(stderr, "lossy proxy, %d cameras: %llu datagrams forwarded, %llu dropped (%.1f%%)\n",
                             count, static_cast<unsigned long long>(front->forwarded()),
                             static_cast<unsigned long long>(front->dropped()),
                             100.0 * double(front->dropped()) / double(front->forwarded() + front->dropped()));
            else
                std::fprintf(stderr, "the pictures did not cross the lossy proxy\n");
        }
        front.reset();
        camsim.terminate();
        camsim.waitForFinished(10000);
        WZ_P2P_DeInit(P2P_BACKEND_OWN);
        WZ_P2P_SetBackend(P2P_BACKEND_OWN, nullptr);
        return crossed;
    }
};

// One measure of the newer build's page: `count` cameras showing `stream`.
bool measure(int count, const std::string &stream, double seconds, double loss, Figures *out) {
    Scene scene;
    if (!scene.start(count, styleOf(count), stream, loss)) return false;
    const auto appeared = scene.appeared;
    const std::filesystem::path dir = scene.dir;

    const auto frames = [&] {
        std::vector<quint64> f;
        for (int i = 0; i < count; ++i) {
            const auto cam = scene.camera(i);
            f.push_back(cam && cam->mwzsubmtkview ? cam->mwzsubmtkview->mtkView()->drawnFrames() : 0);
        }
        return f;
    };
    std::vector<double> firstAt(size_t(count), -1);
    if (!waitFor([&] {
            const auto f = frames();
            const double since = std::chrono::duration<double>(Clock::now() - appeared).count();
            for (size_t i = 0; i < f.size(); ++i)
                if (f[i] > 0 && firstAt[i] < 0) firstAt[i] = since;
            return std::all_of(f.begin(), f.end(), [](quint64 n) { return n >= kFps; });
        }, 120)) {
        std::fprintf(stderr, "not every window shows pictures\n");
        return false;
    }
    // Which picture each view's last paint drew; the window's next swap puts
    // it on screen.
    std::vector<Shown> shown;
    std::vector<int> painted(size_t(count), -1);
    bool recording = false;
    for (int i = 0; i < count; ++i) {
        WzMTKView *view = scene.camera(i)->mwzsubmtkview->mtkView();
        view->setPictureObserver([&painted, i](const CVPixelBuffer &p) { painted[size_t(i)] = readMarker(p); });
        QObject::connect(view, &WzMTKView::frameSwapped, [&, i] {
            if (recording && painted[size_t(i)] >= 0) shown.push_back({i, painted[size_t(i)], nowUs()});
            painted[size_t(i)] = -1;
        });
    }
    const auto before = frames();
    const double cpu0 = cpuSeconds(RUSAGE_SELF);
    recording = true;
    runFor(seconds);
    recording = false;
    out->cpu = cpuSeconds(RUSAGE_SELF) - cpu0;
    out->rssMiB = double(statusField("VmRSS")) / 1024.0;
    out->threads = int(statusField("Threads"));
    const auto after = frames();
    runFor(0.5);  // the last sends' lines
    std::vector<double> latencies;
    for (const Shown &s : shown) {
        const int64_t sent = scene.sends.sentBefore(uid(s.camera), s.marker, s.us);
        if (sent >= 0) latencies.push_back(double(s.us - sent) / 1000.0);
    }
    out->latencies = int(latencies.size());
    out->p50 = percentile(latencies, 0.50);
    out->p99 = percentile(latencies, 0.99);
    out->firstMedian = percentile(firstAt, 0.50);
    out->firstSlowest = *std::max_element(firstAt.begin(), firstAt.end());
    std::vector<double> rates;
    for (int i = 0; i < count; ++i) rates.push_back(double(after[size_t(i)] - before[size_t(i)]) / seconds);
    out->picturesPerWindow = std::accumulate(rates.begin(), rates.end(), 0.0) / count;
    out->minPerWindow = *std::min_element(rates.begin(), rates.end());
    out->shown = count;

    if (!scene.stop()) return false;

    // The ffmpeg tool on the same stream: as many frames per camera as the
    // cameras sent in the interval, one single-threaded run per camera, over
    // the stream repeated (its raw demuxer cannot loop by seeking back). The
    // loopback row of the same count has it already.
    out->ffmpegCpu = -1;
    if (loss >= 0) {
        std::filesystem::remove_all(dir);
        return true;
    }
    const int perCamera = int(seconds * kFps);
    const std::string repeated = (dir / "repeated.h264").string();
    {
        std::ifstream in(stream, std::ios::binary);
        const std::string once((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::ofstream o(repeated, std::ios::binary);
        for (int i = 0; i <= perCamera / kMarkedFrames; ++i) o << once;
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

// ---- the OpenGL build's page: each picture goes to its window's image view
// through a display step on the main thread, its decode thread waiting.

// While set, each display step writes the line the OpenGL build's camera
// wrote for every picture it showed (the scaled-snapshot line, a plain
// standard-error line); main thread.
bool gPictureLine = false;
long gPictureLines = 0;
double gPictureLineSeconds = 0;  // the main thread's CPU spent writing them

double threadCpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

// Counts the paints of an image view that show a picture not painted before.
class PaintCounter : public QObject {
public:
    bool fresh = false;
    long painted = 0;

protected:
    bool eventFilter(QObject *, QEvent *e) override {
        if (e->type() == QEvent::Paint && fresh) {
            fresh = false;
            ++painted;
        }
        return false;
    }
};

// The OpenGL build's image-view path, counting the pictures it puts on
// screen and writing the per-picture line while gPictureLine is set.
class CountedPath : public GlImageViewPath {
public:
    using GlImageViewPath::GlImageViewPath;
    void showPicture(const PictureMaker &make) override {
        GlImageViewPath::showPicture([&make](int w, int h) {
            if (gPictureLine) {
                const double t0 = threadCpuSeconds();
                WZ_CLIENT_NSLOG(Wz_NSLogE5, QStringLiteral("snapshot scaled"), 0, 640, 360, w, h, 0, 1, 0);
                gPictureLineSeconds += threadCpuSeconds() - t0;
                ++gPictureLines;
            }
            return make(w, h);
        });
        if (WzImageView *v = m_showImg(); v && v != watched_) {
            v->installEventFilter(&counter);
            watched_ = v;
        }
        counter.fresh = true;
    }
    PaintCounter counter;

private:
    QPointer<WzImageView> watched_;
};

double median(std::vector<double> v) { return percentile(std::move(v), 0.5); }

// `count` cameras on the OpenGL build's page: `rounds` pairs of intervals of
// `seconds`, one without the per-picture line and one with it (the order
// alternating), each giving the pictures shown per window per second, the
// main thread's CPU and the process's; prints the medians.
bool measureOlder(int count, const std::string &stream, double seconds, int rounds) {
    Scene scene;
    if (!scene.start(count, styleOf(count, true), stream, -1)) return false;
    const auto painted = [&] {
        std::vector<long> n;
        for (int i = 0; i < count; ++i) {
            const auto cam = scene.camera(i);
            const auto *path = cam ? dynamic_cast<const CountedPath *>(cam->imageViewPath().get()) : nullptr;
            n.push_back(path ? path->counter.painted : 0);
        }
        return n;
    };
    if (!waitFor([&] {
            const auto n = painted();
            return std::all_of(n.begin(), n.end(), [](long k) { return k >= 5; });
        }, 180)) {
        const auto n = painted();
        std::fprintf(stderr, "not every window shows pictures: %ld of %d do\n",
                     long(std::count_if(n.begin(), n.end(), [](long k) { return k >= 5; })), count);
        return false;
    }
    std::vector<double> perWindow[2], lowest[2], mainCpu[2], cpu[2], lines[2], lineTime[2];
    for (int r = 0; r < rounds; ++r)
        for (int k = 0; k < 2; ++k) {
            const bool line = (k + r) % 2 == 1;
            gPictureLine = line;
            const auto before = painted();
            const double main0 = threadCpuSeconds(), cpu0 = cpuSeconds(RUSAGE_SELF);
            const long lines0 = gPictureLines;
            const double lineTime0 = gPictureLineSeconds;
            runFor(seconds);
            lineTime[line].push_back((gPictureLineSeconds - lineTime0) / seconds);
            mainCpu[line].push_back((threadCpuSeconds() - main0) / seconds);
            cpu[line].push_back((cpuSeconds(RUSAGE_SELF) - cpu0) / seconds);
            lines[line].push_back(double(gPictureLines - lines0) / seconds);
            const auto after = painted();
            std::vector<double> rates;
            for (int i = 0; i < count; ++i) rates.push_back(double(after[size_t(i)] - before[size_t(i)]) / seconds);
            perWindow[line].push_back(std::accumulate(rates.begin(), rates.end(), 0.0) / count);
            lowest[line].push_back(*std::min_element(rates.begin(), rates.end()));
        }
    gPictureLine = false;
    if (!scene.stop()) return false;
    std::filesystem::remove_all(scene.dir);
    for (int line = 0; line < 2; ++line) {
        std::printf("%7d %-8s %12.1f %8.1f %13.0f%% %11.0f%% %9.0f %10.2f%%   (pictures/s per round:", count,
                    line ? "with" : "without", median(perWindow[line]), median(lowest[line]),
                    100 * median(mainCpu[line]), 100 * median(cpu[line]), median(lines[line]),
                    100 * median(lineTime[line]));
        for (double v : perWindow[line]) std::printf(" %.1f", v);
        std::printf(")\n");
    }
    std::fflush(stdout);
    return true;
}

std::string linkName(double loss) {
    return loss < 0 ? "loopback" : "relay " + std::to_string(int(loss * 100 + 0.5)) + "%";
}

void printRow(const Figures &f, double loss) {
    const std::string ffmpeg = f.ffmpegCpu < 0 ? "-" : std::to_string(int(100 * f.ffmpegCpu + 0.5)) + "%";
    std::printf("%-10s %7d %14.1f %9.1f %9.0f%% %10s %10.1f %8d %10.1f %9.1f %8.2f %8.2f\n", linkName(loss).c_str(),
                f.shown, f.picturesPerWindow, f.minPerWindow, 100 * f.cpu, ffmpeg.c_str(), f.rssMiB, f.threads, f.p50,
                f.p99, f.firstMedian, f.firstSlowest);
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char **argv) {
    wz::limitHeapArenas();  // as the client does
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    // --child SECONDS CAMERAS [--loss PERCENT]: one measure, printed as one
    // "result" line.
    std::vector<std::string> args(argv + 1, argv + argc);
    double loss = -1;  // on loopback
    for (size_t i = 0; i < args.size(); ++i)
        if (args[i] == "--loss" && i + 1 < args.size()) {
            loss = std::clamp(std::atof(args[i + 1].c_str()) / 100, 0.0, 0.9);
            args.erase(args.begin() + long(i), args.begin() + long(i) + 2);
            break;
        }
    // --older: the OpenGL build's page, with and without its per-picture line.
    const auto olderFlag = std::find(args.begin(), args.end(), "--older");
    const bool older = olderFlag != args.end();
    if (older) args.erase(olderFlag);
    const bool child = !args.empty() && args[0] == "--child";
    const size_t first = child ? 1 : 0;
    const double seconds = args.size() > first ? std::max(2.0, std::atof(args[first].c_str())) : 10.0;
    // Camera counts, each with its link.
    std::vector<std::pair<int, double>> runs;
    for (size_t i = first + 1; i < args.size(); ++i) {
        runs.push_back({std::atoi(args[i].c_str()), loss});
        if (styleOf(runs.back().first, older) < 0) {
            std::fprintf(stderr, "no layout of %d windows (1, 4, 9, 16, 25 or 36)\n", runs.back().first);
            return 2;
        }
    }
    const bool separate = runs.empty() && !older;
    if (older && runs.empty()) runs = {{16, -1}, {36, -1}};
    if (separate) runs = {{1, -1}, {16, -1}, {36, -1}, {1, 0}, {1, 0.05}, {1, 0.10}, {16, 0}, {16, 0.05}, {16, 0.10},
                {36, 0}, {36, 0.05}, {36, 0.10}};

    const std::filesystem::path dir = std::filesystem::temp_directory_path() /
                                      ("wz-live-view-stream-" + std::to_string(getpid()));
    const std::string stream = (dir / "marked_640x360.h264").string();
    if (!child && !older) {
        std::printf("live page, 640x360 H.264 at %d fps from camsim, %.0f s a measure\n", kFps, seconds);
        std::printf("%-10s %7s %14s %9s %10s %10s %10s %8s %10s %9s %8s %8s\n", "link", "cameras", "pictures/s",
                    "lowest", "CPU", "ffmpeg CPU", "RSS MiB", "threads", "p50 ms", "p99 ms", "first s", "slowest");
    }
    std::filesystem::create_directories(dir);
    if (!wzbench::makeLiveStream(stream, kMarkedFrames, markerFilter())) {
        std::fprintf(stderr, "could not make the stream with the ffmpeg tool\n");
        return 1;
    }
    if (older) {
        setClientVariant(kOpenGLBuild);
        installOpenGLBuild();
        WzImageViewPath::setMaker([](const std::string &owner) { return std::make_shared<CountedPath>(owner); });
        constexpr int kRounds = 5;
        std::printf("OpenGL build's page (image views), 640x360 H.264 at %d fps from camsim; %d rounds of %.0f s\n"
                    "without and with the per-picture line, medians\n",
                    kFps, kRounds, seconds);
        std::printf("%7s %-8s %12s %8s %14s %12s %9s %11s\n", "cameras", "line", "pictures/s", "lowest",
                    "main thread", "process", "lines/s", "writing");
        for (const auto &run : runs)
            if (!measureOlder(run.first, stream, seconds, kRounds)) return 1;
        std::filesystem::remove_all(dir);
        std::printf("(pictures/s: paints of a new picture per window; CPU as a share of one core; writing: the\n"
                    " main thread's CPU in the line's calls, as a share of one core)\n");
        return 0;
    }
    std::map<int, Figures> all;  // loopback rows, by camera count
    for (const auto &[count, runLoss] : runs) {
        Figures f;
        if (separate) {
            // A fresh process for each count, so that its memory is its own.
            QProcess one;
            one.setProcessChannelMode(QProcess::ForwardedErrorChannel);
            QStringList childArgs{QStringLiteral("--child"), QString::number(seconds), QString::number(count)};
            if (runLoss >= 0) childArgs << QStringLiteral("--loss") << QString::number(runLoss * 100);
            one.start(QCoreApplication::applicationFilePath(), childArgs);
            one.waitForFinished(-1);
            const QByteArray text = one.readAllStandardOutput();
            const int at = text.indexOf("result ");
            if (at < 0) return 1;
            std::istringstream in(text.mid(at + 7).toStdString());
            in >> f.shown >> f.picturesPerWindow >> f.minPerWindow >> f.cpu >> f.ffmpegCpu >> f.rssMiB >> f.threads >>
                f.p50 >> f.p99 >> f.latencies >> f.firstMedian >> f.firstSlowest;
        } else {
            if (!measure(count, stream, seconds, runLoss, &f)) return 1;
            f.cpu /= seconds;
            if (f.ffmpegCpu >= 0) f.ffmpegCpu /= seconds;
        }
        if (child) {
            std::printf("result %d %.3f %.3f %.4f %.4f %.2f %d %.2f %.2f %d %.3f %.3f\n", f.shown,
                        f.picturesPerWindow, f.minPerWindow, f.cpu, f.ffmpegCpu, f.rssMiB, f.threads, f.p50, f.p99,
                        f.latencies, f.firstMedian, f.firstSlowest);
        } else {
            printRow(f, runLoss);
        }
        if (runLoss < 0) all[count] = f;
    }
    std::filesystem::remove_all(dir);
    if (child) return 0;
    std::printf("(CPU as a share of one core over the interval: the page receives, decodes, converts and draws,\n"
                " the ffmpeg tool only decodes; RSS and threads at the end of the interval; latency from\n"
                " camsim's send to the window's swap that shows the picture; first: from the page's appearing,\n"
                " every camera still to connect, to the median window's first picture and the slowest's;\n"
                " \"relay N%%\": through camsim's\n"
                " relay, N%% of the datagrams dropped both ways between the client and the relay)\n");
    if (all.count(16) && all.count(36))
        std::printf("each camera past 16: %.2f MiB, %.1f threads\n", (all[36].rssMiB - all[16].rssMiB) / 20,
                    (all[36].threads - all[16].threads) / 20.0);
    return 0;
}
