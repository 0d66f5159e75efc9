// The client program's start and quit with a large stored device list, every
// device connected at start, beside the same program with one device:
//  - when its first window (the launch splash) is on the X server, from the
//    start of the process;
//  - when the working window has its size, counted past the splash's own
//    fixed 5 s, so that what is left is the devices' doing;
//  - the process's threads at that moment (connecting is bounded: the devices
//    not yet in set-up wait without a thread);
//  - how long a quit (SIGTERM, as a logout sends) takes to end the process
//    while most devices are still connecting.
// The large list is 1,000 devices: 20 that camsim serves, 480 it does not
// know and 500 whose server never answers. Each row is the median of RUNS
// runs (default 3), each with a fresh home and a fresh camsim.
//
// Everything binds loopback, and the client needs a 1920x1080 display:
//
//   ../shared/tools/netns-run xvfb-run -a -s "-screen 0 1920x1080x24" build/bench/client_start/bench_client_start [runs]
#include "tests/WZP2PForMac/app/ManyDevicesHome.h"
#include "tests/WZP2PForMac/app/XWindows.h"

#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QScreen>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

namespace {

struct Start {
    double splashS = 0;    // the first window, from the process's start
    double pastSplashS = 0;  // the working window, past the splash's 5 s
    int threads = 0;       // when the working window shows
    double quitS = 0;      // SIGTERM to the process's end
};

constexpr double kSplashS = 5.0;

// One start and quit of the client with the devices of `n`; nothing when a
// step failed (said on stderr).
std::optional<Start> startAndQuit(const wztest::ManyDevices &n)
{
    wztest::TempDir home;
    const QString h = QString::fromStdString(home.str());
    wztest::writeHomeWithManyDevices(h, n);
    if (testing::Test::HasFatalFailure())
        return std::nullopt;
    wztest::CamsimProgram camsim;
    camsim.start(QStringLiteral(WZ_CAMSIM_PROGRAM), h,
                 wztest::camsimArgsForManyDevices(n, QString::fromStdString(wztest::fixture("video/h264_main.h264"))),
                 wztest::lastServedUid(n).toUtf8().constData());
    if (testing::Test::HasFatalFailure())
        return std::nullopt;

    QProcess client;
    QElapsedTimer started;
    started.start();
    wztest::startClientQuietly(client, QStringLiteral(WZ_CLIENT_PROGRAM), h, 600);
    const auto fail = [&client](const char *what) -> std::optional<Start> {
        std::fprintf(stderr, "%s\n", what);
        client.kill();
        client.waitForFinished(5000);
        return std::nullopt;
    };
    if (!wztest::waitUntil([] { return wztest::clientWindow().has_value(); }, std::chrono::seconds(60)))
        return fail("no window within 60 s");
    Start s;
    s.splashS = double(started.elapsed()) / 1000;
    QRect win;
    if (!wztest::waitForMainWindow(&win))
        return fail("no working window");
    s.pastSplashS = double(started.elapsed()) / 1000 - s.splashS - kSplashS;
    s.threads = wztest::threadsOf(client.processId());

    QElapsedTimer quitting;
    quitting.start();
    client.terminate();
    if (!client.waitForFinished(60000))
        return fail("the quit did not end the process within 60 s");
    s.quitS = double(quitting.elapsed()) / 1000;
    if (client.exitStatus() != QProcess::NormalExit || client.exitCode() != 0)
        std::fprintf(stderr, "the quit ended the process with status %d\n", client.exitCode());
    return s;
}

std::string loadAverage()
{
    QFile f(QStringLiteral("/proc/loadavg"));
    return f.open(QIODevice::ReadOnly) ? f.readLine().left(14).trimmed().toStdString() : std::string("?");
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

}  // namespace

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    testing::InitGoogleTest(&argc, argv);  // the home's checks report through it
    if (QGuiApplication::primaryScreen()->geometry().size() != QSize(1920, 1080)) {
        std::fprintf(stderr, "run on a 1920x1080 display\n");
        return 2;
    }
    if (!wztest::haveTool("xdotool") || !wztest::haveTool("xwininfo")) {
        std::fprintf(stderr, "xdotool and xwininfo are needed\n");
        return 2;
    }
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    const std::vector<std::pair<const char *, wztest::ManyDevices>> rows = {
        {"1 device", {1, 0, 0}},
        {"1000 devices", {20, 480, 500}},
    };
    std::printf("%-14s %10s %14s %8s %8s   (medians of %d runs; load %s)\n", "stored", "window s", "past splash s",
                "threads", "quit s", runs, loadAverage().c_str());
    int failed = 0;
    for (const auto &[name, devices] : rows) {
        std::vector<double> splash, past, threads, quit;
        for (int r = 0; r < runs; ++r) {
            const auto s = startAndQuit(devices);
            if (!s) {
                ++failed;
                continue;
            }
            splash.push_back(s->splashS);
            past.push_back(s->pastSplashS);
            threads.push_back(s->threads);
            quit.push_back(s->quitS);
            std::fprintf(stderr, "%s run %d: window %.2f s, past splash %.2f s, %d threads, quit %.2f s\n", name,
                         r + 1, s->splashS, s->pastSplashS, s->threads, s->quitS);
        }
        std::printf("%-14s %10.2f %14.2f %8.0f %8.2f\n", name, median(splash), median(past), median(threads),
                    median(quit));
    }
    return failed ? 1 : 0;
}
