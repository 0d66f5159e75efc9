// What reaches the screen, read from outside the client: the client program
// shows N camsim cameras in the live page's grid, each streaming pictures
// that carry their own number (nine black or white blocks across a grey
// picture, 640x360 at 25 a second, 500 pictures before the stream starts
// again); the ffmpeg tool's screen grabber (x11grab) reads the grid from the
// X server 100 times a second; per window, the numbers never seen on the
// screen in 21 s (a whole turn of the stream and a second more) are the
// pictures the window lost. With --before PROGRAM another build of the
// client (an earlier commit's) runs in turn with this one, round by round,
// the order flipping each round, against the same camsim.
//
//   ../shared/tools/netns-run xvfb-run -a -s "-screen 0 1920x1080x24"
//       build/bench/screen/bench_screen [--before PROGRAM] [rounds [windows...]]
//
// (windows: 4, 9, 16, 25 or 36; default 4 16; rounds default 3.) Every
// row: the mean and the largest count of missing numbers over the windows,
// and the numbers seen per window and second.
#include "tests/WZP2PForMac/app/ClientHome.h"
#include "tests/WZP2PForMac/app/XWindows.h"

#include "bench/common/LiveStream.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QScreen>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <numeric>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace {

constexpr int kPictures = 500, kBits = 9;
constexpr int kW = 640, kH = 360;
// The blocks: one column of kW / kBits each, inset by kInset, over the
// middle third of the picture's height.
constexpr int kInset = 8;
constexpr int kGrabFps = 100, kGrabSeconds = kPictures / 25 + 1;
// The main window (1824 x 1026 at 48, 27) shows the grid right of the live
// page's 206-point left panel, below the 129-point bars and above its
// 25-point control bar. Each window of the grid has a 22-point status bar.
const QRect kGrid(48 + 206, 27 + 129, 1824 - 206, 1026 - 129 - 25);
constexpr int kStatusBar = 22;

std::string numberFilter()
{
    std::string f = "drawbox=x=0:y=0:w=iw:h=ih:color=gray:t=fill";
    const int column = kW / kBits;
    for (int b = 0; b < kBits; ++b) {
        const std::string box = "drawbox=x=" + std::to_string(b * column + kInset) + ":y=" + std::to_string(kH / 3) +
                                ":w=" + std::to_string(column - 2 * kInset) + ":h=" + std::to_string(kH / 3);
        f += "," + box + ":color=black:t=fill," + box + ":color=white:t=fill:enable=eq(mod(floor(n/" +
             std::to_string(1 << b) + ")\\,2)\\,1)";
    }
    return f;
}

int layoutOf(int windows)
{
    static const std::map<int, int> layouts{{4, 1}, {9, 4}, {16, 5}, {25, 6}, {36, 7}};
    const auto it = layouts.find(windows);
    return it == layouts.end() ? -1 : it->second;
}

QString uid(int i) { return QStringLiteral("WZPA-%1-ABCDE").arg(i + 1, 6, 10, QLatin1Char('0')); }

// Where a window's number is read: the picture's row through the blocks and
// each block's centre on it, in the grabbed grid's pixels.
struct Probe {
    int y = 0;
    int x[kBits] = {};
};

// The picture in `cell` of the grid image `grey` (one byte a pixel, `stride`
// a row), centred in the window's video area: its grey ground found across
// the area a quarter of the way down, above the blocks.
std::optional<Probe> findPicture(const uint8_t *grey, int stride, const QRect &cell)
{
    Probe p;
    const int area = cell.height() - kStatusBar;
    p.y = cell.top() + kStatusBar + area / 2;
    const uint8_t *row = grey + size_t(p.y - area / 4) * size_t(stride);
    // From the first to the last run of grey wide enough not to be a
    // window's coloured frame.
    int left = -1, right = -1, run = 0;
    for (int x = cell.left(); x <= cell.right(); ++x) {
        run = row[x] > 100 && row[x] < 160 ? run + 1 : 0;
        if (run < 6)
            continue;
        if (left < 0)
            left = x + 1 - run;
        right = x;
    }
    if (left < 0 || right - left < 100)
        return std::nullopt;
    const double scale = double(right + 1 - left) / kW;
    for (int b = 0; b < kBits; ++b)
        p.x[b] = left + int((b * (kW / kBits) + (kW / kBits) / 2) * scale);
    return p;
}

// The number a window shows, or -1 while its blocks read as neither black nor white.
int readNumber(const uint8_t *grey, int stride, const Probe &p)
{
    const uint8_t *row = grey + size_t(p.y) * size_t(stride);
    int n = 0;
    for (int b = 0; b < kBits; ++b) {
        const int v = row[p.x[b]];
        if (v > 200)
            n |= 1 << b;
        else if (v > 55)
            return -1;
    }
    return n < kPictures ? n : -1;
}

struct Run {
    std::vector<int> missing;  // per window
    double grabbedPerSecond = 0;
};

// One run of `program` with `windows` cameras; nothing when a step failed (said on stderr).
std::optional<Run> runOnce(const QString &program, int windows, const QString &stream)
{
    wztest::TempDir home;
    const QString h = QString::fromStdString(home.str());
    wztest::writeHomeWithOneCamera(h, uid(0).toUtf8().constData(), [&](DataBase &store) {
        for (int i = 0; i < windows; ++i) {
            if (i > 0) {
                ASSERT_TRUE(store.insertIntoDevicesListWithAnDevice(*DevItem::initWithdev_uid(
                    uid(i), "", uid(i), "Secret123", "admin", "Secret123", "0", 0, "", 0, "", 1)));
            }
            ASSERT_TRUE(store.insertIntoInLiveShowViewDevicesListWithAnDeviceUID(uid(i), i));
        }
    });
    wz::UserDefaults saved(h + "/config/WZP2PForMac/UserDefaults.ini");
    saved.setInteger(layoutOf(windows), "Total_Picture_Number_Mode");
    saved.setInteger(layoutOf(windows), "Saved_Local_Picture_Number_Mode");
    if (testing::Test::HasFatalFailure() || !saved.synchronize())
        return std::nullopt;
    QStringList args{"--host", "127.0.0.1"};
    for (int i = 0; i < windows; ++i)
        args << "--camera" << uid(i) + ",Secret123,h264," + stream;
    wztest::CamsimProgram camsim;
    camsim.start(QStringLiteral(WZ_CAMSIM_PROGRAM), h, args, uid(windows - 1).toUtf8().constData());
    if (testing::Test::HasFatalFailure())
        return std::nullopt;

    QProcess client;
    wztest::startClientQuietly(client, program, h, 600);
    const auto fail = [&client](const char *what) -> std::optional<Run> {
        std::fprintf(stderr, "%s\n", what);
        client.kill();
        client.waitForFinished(5000);
        return std::nullopt;
    };
    QRect win;
    if (!client.waitForStarted(10000) || !wztest::waitForMainWindow(&win))
        return fail("no main window");
    if (win != QRect(48, 27, 1824, 1026))
        return fail("the main window is not where the bench reads it");
    wztest::openPageThroughLogin(win, 0, "Secret123");

    const int side = int(std::lround(std::sqrt(windows)));
    std::vector<QRect> cells;
    for (int k = 0; k < windows; ++k) {
        const int w = kGrid.width() / side, ht = kGrid.height() / side;
        cells.push_back(QRect((k % side) * w, (k / side) * ht, w, ht));
    }
    // Every window playing, each number read where its picture lies.
    std::vector<Probe> probes(static_cast<size_t>(windows));
    QImage shot;
    QStringList unread;
    const bool playing = wztest::waitUntil([&] {
        shot = wztest::screenShot().copy(kGrid).convertToFormat(QImage::Format_Grayscale8);
        unread.clear();
        for (int k = 0; k < windows; ++k) {
            const auto p = findPicture(shot.constBits(), int(shot.bytesPerLine()), cells[size_t(k)]);
            if (!p)
                unread << QStringLiteral("%1 (no picture)").arg(k);
            else if (readNumber(shot.constBits(), int(shot.bytesPerLine()), *p) < 0)
                unread << QStringLiteral("%1 (no number)").arg(k);
            else
                probes[size_t(k)] = *p;
        }
        return unread.isEmpty();
    }, 90000);
    if (!playing) {
        const QString file = QDir::tempPath() + QStringLiteral("/bench-screen-%1.png").arg(windows);
        shot.save(file);
        std::fprintf(stderr, "windows not read: %s; the grid: %s\n", qPrintable(unread.join(", ")), qPrintable(file));
        return fail("not every window plays within 90 s");
    }

    QProcess grab;
    grab.start(QStringLiteral("ffmpeg"),
               {"-nostdin", "-loglevel", "error", "-f", "x11grab", "-framerate", QString::number(kGrabFps),
                "-video_size", QStringLiteral("%1x%2").arg(kGrid.width()).arg(kGrid.height()), "-t",
                QString::number(kGrabSeconds), "-i",
                QStringLiteral("%1+%2,%3").arg(qEnvironmentVariable("DISPLAY")).arg(kGrid.x()).arg(kGrid.y()),
                // each grab once, as read (no repeats to a steady rate)
                "-fps_mode", "passthrough", "-f", "rawvideo", "-pix_fmt", "gray", "-"});
    const qsizetype frameBytes = qsizetype(kGrid.width()) * kGrid.height();
    std::vector<std::set<int>> seen(static_cast<size_t>(windows));
    QByteArray pending;
    long frames = 0;
    QElapsedTimer wall;
    wall.start();
    while (grab.state() != QProcess::NotRunning || grab.bytesAvailable() > 0) {
        if (!grab.waitForReadyRead(1000) && grab.state() == QProcess::NotRunning && grab.bytesAvailable() == 0)
            break;
        pending += grab.readAllStandardOutput();
        qsizetype at = 0;
        for (; pending.size() - at >= frameBytes; at += frameBytes, ++frames) {
            const auto *grey = reinterpret_cast<const uint8_t *>(pending.constData() + at);
            for (int k = 0; k < windows; ++k)
                if (const int n = readNumber(grey, kGrid.width(), probes[size_t(k)]); n >= 0)
                    seen[size_t(k)].insert(n);
        }
        pending.remove(0, at);
        if (wall.elapsed() > (kGrabSeconds + 30) * 1000)
            return fail("the screen grab did not end");
    }
    if (grab.exitCode() != 0 || frames == 0)
        return fail("the screen grab failed");
    client.terminate();
    if (!client.waitForFinished(20000))
        client.kill();
    Run r;
    r.grabbedPerSecond = double(frames) / kGrabSeconds;
    for (const auto &s : seen)
        r.missing.push_back(kPictures - int(s.size()));
    return r;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

std::string loadAverage()
{
    QFile f(QStringLiteral("/proc/loadavg"));
    return f.open(QIODevice::ReadOnly) ? f.readLine().left(14).trimmed().toStdString() : std::string("?");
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
    if (!wztest::haveTool("xdotool") || !wztest::haveTool("xwininfo") || !wztest::haveTool("ffmpeg")) {
        std::fprintf(stderr, "xdotool, xwininfo and ffmpeg are needed\n");
        return 2;
    }
    std::vector<std::pair<std::string, QString>> programs{{"this", QStringLiteral(WZ_CLIENT_PROGRAM)}};
    std::vector<std::string> args(argv + 1, argv + argc);
    if (args.size() >= 2 && args[0] == "--before") {
        programs.insert(programs.begin(), {"before", QString::fromStdString(args[1])});
        args.erase(args.begin(), args.begin() + 2);
    }
    const int rounds = args.empty() ? 3 : std::max(1, std::atoi(args[0].c_str()));
    std::vector<int> counts;
    for (size_t i = 1; i < args.size(); ++i) {
        const int n = std::atoi(args[i].c_str());
        if (layoutOf(n) < 0) {
            std::fprintf(stderr, "no layout of %d windows (4, 9, 16, 25 or 36)\n", n);
            return 2;
        }
        counts.push_back(n);
    }
    if (counts.empty())
        counts = {4, 16};

    wztest::TempDir work;
    const std::string stream = work.str() + "/numbered.h264";
    if (!wzbench::makeLiveStream(stream, kPictures, numberFilter())) {
        std::fprintf(stderr, "the ffmpeg tool could not make the numbered stream\n");
        return 1;
    }
    std::printf("%8s %7s %6s %15s %14s %16s %10s %6s\n", "windows", "client", "round", "missing (mean)",
                "missing (most)", "shown/s (window)", "grabs/s", "load");
    std::fflush(stdout);
    struct Row {
        std::vector<double> mean, most, shown;
    };
    std::map<std::pair<int, std::string>, Row> rows;
    int failed = 0;
    for (int n : counts)
        for (int r = 0; r < rounds; ++r)
            for (size_t i = 0; i < programs.size(); ++i) {
                const auto &[name, program] = programs[r % 2 ? programs.size() - 1 - i : i];
                const auto got = runOnce(program, n, QString::fromStdString(stream));
                if (!got) {
                    ++failed;
                    continue;
                }
                const double mean = std::accumulate(got->missing.begin(), got->missing.end(), 0.0) / n;
                const int most = *std::max_element(got->missing.begin(), got->missing.end());
                const double shown = (kPictures - mean) / (kPictures / 25.0);
                Row &row = rows[{n, name}];
                row.mean.push_back(mean);
                row.most.push_back(most);
                row.shown.push_back(shown);
                std::printf("%8d %7s %6d %15.1f %14d %16.2f %10.1f %6s\n", n, name.c_str(), r + 1, mean, most, shown,
                            got->grabbedPerSecond, loadAverage().c_str());
                std::fflush(stdout);
            }
    std::printf("medians:\n");
    for (const auto &[key, row] : rows)
        std::printf("%8d %7s %6s %15.1f %14.0f %16.2f\n", key.first, key.second.c_str(), "", median(row.mean),
                    median(row.most), median(row.shown));
    return failed ? 1 : 0;
}
