// Live-view load: N cameras of 640 x 360 at 25 pictures per second, each
// through its own frame bridge, the one-in-flight hand-off and a
// WzSubMTKView in a grid, as the live view shows them. Prints pictures drawn
// per second, compositions of the window per second and the process's CPU
// time per wall second and per drawn picture.
//
//   xvfb-run -a -s "-screen 0 1920x1080x24" bench_views [seconds] [views...]
#include "WzP2PSDK/metalview/WzMTKView.h"
#include "WzP2PSDK/metalview/WzPixelBufferHandoff.h"
#include "WzP2PSDK/metalview/WzPlayChange.h"
#include "WzP2PSDK/metalview/WzRenderShared.h"
#include "WzP2PSDK/metalview/WzSubMTKView.h"
#include "WzP2PSDK/metalview/WzVideoGeometry.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <sys/resource.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <thread>
#include <vector>

namespace {

constexpr int kW = 640, kH = 360, kFps = 25, kPictures = 25;

double cpuSeconds()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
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

struct Receiver : WzPlayChangeReceiver {
    std::shared_ptr<WzPixelBufferHandoff> handoff;
    void CallBackVideo(const std::shared_ptr<WzCamera> &, const CVPixelBufferRef &pb, int w, int h) override
    {
        handoff->post(pb, w, h);
    }
};

// Counts the top-level window's update passes: one composition of every
// view surface into the window each.
struct CompositionCounter : QObject {
    quint64 count = 0;
    bool eventFilter(QObject *, QEvent *e) override
    {
        if (e->type() == QEvent::UpdateRequest)
            ++count;
        return false;
    }
};

struct Result {
    int views;
    double compositionsPerSecond;
    double drawnPerSecond;  // all views together
    double deliveredPerSecond;
    double cpuPercent;      // of one core
};

Result run(int views, int seconds, const std::vector<std::vector<uint8_t>> &pics)
{
    const auto shared = WzRenderShared::create();
    const int cols = int(std::ceil(std::sqrt(double(views))));
    const int rows = (views + cols - 1) / cols;
    QWidget window;
    window.setWindowTitle("bench_views");
    window.resize(1920, 1080);
    window.setAutoFillBackground(true);
    window.setPalette(QPalette(Qt::black));
    const int cw = 1920 / cols, ch = 1080 / rows;

    std::vector<WzSubMTKView *> subs;
    std::vector<std::shared_ptr<Receiver>> receivers;
    std::vector<std::shared_ptr<WzPlayChange>> bridges;
    auto tag = std::make_shared<int>(0);
    for (int i = 0; i < views; ++i) {
        auto *host = new QWidget(&window);
        host->setGeometry((i % cols) * cw, (i / cols) * ch, cw, ch);
        auto *view = new WzSubMTKView(QRectF(0, 0, cw, ch), QString("cam%1").arg(i), host);
        view->SetImgviewFrame(WzVideoFitFrame(QSizeF(cw, ch), kW, kH, true));
        subs.push_back(view);
        auto r = std::make_shared<Receiver>();
        r->handoff = WzPixelBufferHandoff::create(view, [view, shared](const WzPixelBufferHandoff::Frame &f) {
            view->WzrenderWithPixelBuffer(f.buffer, shared);
        });
        receivers.push_back(r);
        auto bridge = WzPlayChange::initWithFramePlAndCamera(
            std::shared_ptr<WzCamera>(tag, reinterpret_cast<WzCamera *>(tag.get())));
        bridge->setAddDelegate({r});
        bridges.push_back(bridge);
    }
    CompositionCounter compositions;
    window.installEventFilter(&compositions);
    window.show();

    // One decode thread per camera, each at 25 pictures per second.
    std::atomic<bool> stop{false};
    std::vector<std::thread> decoders;
    for (int i = 0; i < views; ++i)
        decoders.emplace_back([&, i] {
            auto next = std::chrono::steady_clock::now() + std::chrono::milliseconds(i * 40 / views);
            for (int n = 0; !stop; ++n) {
                std::this_thread::sleep_until(next);
                next += std::chrono::microseconds(1000000 / kFps);
                bridges[i]->setYuvFrame(pics[size_t(n % kPictures)].data(), kW, kH);
            }
        });

    auto drawn = [&] {
        quint64 n = 0;
        for (auto *v : subs)
            n += v->mtkView()->drawnFrames();
        return n;
    };
    auto delivered = [&] {
        quint64 n = 0;
        for (auto &r : receivers)
            n += r->handoff->posted();
        return n;
    };
    auto spin = [](int ms) {
        QEventLoop loop;
        QTimer::singleShot(ms, &loop, &QEventLoop::quit);
        loop.exec();
    };

    spin(2000);  // warm-up: contexts, programs, first pictures
    const quint64 d0 = drawn(), p0 = delivered(), k0 = compositions.count;
    const double c0 = cpuSeconds();
    QElapsedTimer wall;
    wall.start();
    spin(seconds * 1000);
    const double secs = wall.elapsed() / 1000.0;
    const Result r{views, (compositions.count - k0) / secs, (drawn() - d0) / secs, (delivered() - p0) / secs,
                   100.0 * (cpuSeconds() - c0) / secs};

    stop = true;
    for (auto &t : decoders)
        t.join();
    for (auto &b : bridges) {
        b->clearFrame();
        b->waitUntilEnded();
    }
    for (auto &rc : receivers)
        rc->handoff->close();
    return r;
}

}  // namespace

int main(int argc, char **argv)
{
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    int seconds = 10;
    std::vector<int> counts;
    if (argc > 1)
        seconds = std::max(1, std::atoi(argv[1]));
    for (int i = 2; i < argc; ++i)
        counts.push_back(std::atoi(argv[i]));
    if (counts.empty())
        counts = {16, 36};

    const auto pics = pictures();
    std::printf("%d x %d at %d fps per camera, %d s per run, %u cores\n", kW, kH, kFps, seconds,
                std::thread::hardware_concurrency());
    std::printf("%6s %14s %16s %14s %14s %14s %16s\n", "views", "drawn/s (all)", "drawn/s (view)", "handed over/s",
                "compositions/s", "CPU % (1 core)", "CPU ms / drawn");
    for (int n : counts) {
        const Result r = run(n, seconds, pics);
        std::printf("%6d %14.1f %16.2f %14.1f %14.1f %14.1f %16.2f\n", r.views, r.drawnPerSecond,
                    r.drawnPerSecond / r.views, r.deliveredPerSecond, r.compositionsPerSecond, r.cpuPercent,
                    r.drawnPerSecond > 0 ? 10.0 * r.cpuPercent / r.drawnPerSecond : 0.0);
        std::fflush(stdout);
    }
    return 0;
}
