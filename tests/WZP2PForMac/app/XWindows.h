#pragma once
// For tests that drive the real client program: its environment with a home
// of its own, the X server's view of its windows (xwininfo), pointer and key
// input through xdotool, and the way to a page through the login window.
#include "tests/support/TestSupport.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRect>
#include <QRegularExpression>
#include <QScreen>
#include <QStringList>
#include <QTest>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <functional>
#include <optional>

namespace wztest {

// The environment of a client program whose home and XDG folders are in `home`.
inline QProcessEnvironment clientEnvironment(const QString &home)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), home);
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/config"));
    env.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/data"));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    return env;
}

// The client program started with a home of its own in `home`, no sound
// device, and a time after which it quits by itself; ended (terminated, then
// killed) when the object goes.
class ClientProgram {
public:
    ClientProgram(const QString &program, const QString &home, int quitAfterSeconds)
    {
        QProcessEnvironment env = clientEnvironment(home);
        env.insert(QStringLiteral("ALSOFT_DRIVERS"), QStringLiteral("null"));
        env.insert(QStringLiteral("WZP2PFORMAC_QUIT_AFTER"), QString::number(quitAfterSeconds));
        process_.setProcessEnvironment(env);
        process_.setProcessChannelMode(QProcess::ForwardedChannels);
        process_.start(program, {});
    }
    ~ClientProgram()
    {
        if (process_.state() == QProcess::NotRunning)
            return;
        process_.terminate();
        if (!process_.waitForFinished(20000))
            process_.kill();
        process_.waitForFinished(5000);
    }
    ClientProgram(const ClientProgram &) = delete;
    ClientProgram &operator=(const ClientProgram &) = delete;

    bool waitForStarted() { return process_.waitForStarted(10000); }
    QProcess &process() { return process_; }

private:
    QProcess process_;
};

// Every window "WxH+X+Y" whose line matches `name` (a pattern), mapped or
// not: the client makes a window a moment before it shows it.
inline QList<QRect> xWindows(const QString &name)
{
    QProcess xwininfo;
    xwininfo.start(QStringLiteral("xwininfo"), {QStringLiteral("-root"), QStringLiteral("-tree")});
    QList<QRect> out;
    if (!xwininfo.waitForFinished(5000))
        return out;
    const QRegularExpression line(name + QStringLiteral(".*?(\\d+)x(\\d+)\\+(-?\\d+)\\+(-?\\d+)"));
    const QString text = QString::fromUtf8(xwininfo.readAllStandardOutput());
    for (const QString &l : text.split('\n')) {
        const QRegularExpressionMatch m = line.match(l);
        if (m.hasMatch())
            out << QRect(m.captured(3).toInt(), m.captured(4).toInt(), m.captured(1).toInt(), m.captured(2).toInt());
    }
    return out;
}

// The client's top-level window as the X server sees it.
inline std::optional<QRect> clientWindow()
{
    const QList<QRect> all = xWindows(QStringLiteral("\"WZP2PForMac-v[^\"]*\":"));
    if (all.isEmpty())
        return std::nullopt;
    return all.front();
}

// Waits for a window of `size` whose line matches `name` (and, with `at`,
// at that place: a window can be mapped first and placed a moment later);
// its frame. The cap (times kSlowBuild) is a limit for a hang.
inline bool waitForWindow(const QString &name, const QSize &size, QRect *where, int capMs = 20000,
                          std::optional<QPoint> at = std::nullopt)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < qint64(capMs) * kSlowBuild) {
        for (const QRect &r : xWindows(name)) {
            if (r.size() == size && (!at || r.topLeft() == *at)) {
                *where = r;
                return true;
            }
        }
        QTest::qWait(100);
    }
    return false;
}

inline bool waitForWindowSize(const QSize &size, QRect *where, int capMs = 20000,
                              std::optional<QPoint> at = std::nullopt)
{
    return waitForWindow(QStringLiteral("\"WZP2PForMac-v[^\"]*\":"), size, where, capMs, at);
}

// Runs xdotool with the arguments; true when it succeeded.
inline bool xdotool(const QStringList &args)
{
    QProcess p;
    p.start(QStringLiteral("xdotool"), args);
    return p.waitForFinished(10000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// A click of `button` (or `repeat` of them) at a point of the screen.
inline bool clickAt(const QPoint &p, int button = 1, int repeat = 1)
{
    // Off the point first: a --sync move to where the pointer already is
    // waits for a motion that never comes.
    const auto moveTo = [](int x, int y) {
        return xdotool({QStringLiteral("mousemove"), QStringLiteral("--sync"), QString::number(x), QString::number(y)});
    };
    // The program takes the move and the click in the order they are sent;
    // what the click brings is the caller's to wait for.
    if (!moveTo(p.x() + 7, p.y() + 7) || !moveTo(p.x(), p.y()))
        return false;
    return xdotool({QStringLiteral("click"), QStringLiteral("--repeat"), QString::number(repeat),
                    QStringLiteral("--delay"), QStringLiteral("80"), QString::number(button)});
}

// The screen of the test's own display.
inline QImage screenShot() { return QGuiApplication::primaryScreen()->grabWindow(0).toImage(); }

inline bool nearColour(QRgb c, int r, int g, int b, int tolerance = 8)
{
    return std::abs(qRed(c) - r) <= tolerance && std::abs(qGreen(c) - g) <= tolerance &&
           std::abs(qBlue(c) - b) <= tolerance;
}

// Colourful pixels among a grid of 7 x 7 probes inside `area`: a camera's
// picture, not a black, grey or blue background.
inline int colourfulProbes(const QImage &shot, const QRectF &area)
{
    int n = 0;
    for (int iy = 1; iy < 8; ++iy)
        for (int ix = 1; ix < 8; ++ix) {
            const QColor c = shot.pixelColor(int(area.x() + area.width() * ix / 8),
                                             int(area.y() + area.height() * iy / 8));
            if (c.hsvSaturation() > 80 && c.value() > 60)
                ++n;
        }
    return n;
}

// How many of the six pure colours of the camera's test pattern (red, green,
// blue, yellow, cyan, magenta bars) cover a fair part of `area`, read at
// every second pixel of every second line. The client's own greys and blues
// are far from pure, and a selected window's magenta frame is one colour.
inline int patternColours(const QImage &shot, const QRect &area)
{
    std::array<int, 8> count{};
    int samples = 0;
    for (int y = area.top(); y <= area.bottom(); y += 2)
        for (int x = area.left(); x <= area.right(); x += 2, ++samples) {
            const QRgb p = shot.pixel(x, y);
            const int r = qRed(p), g = qGreen(p), b = qBlue(p);
            const bool rh = r > 160, gh = g > 160, bh = b > 160, rl = r < 90, gl = g < 90, bl = b < 90;
            if ((rh || rl) && (gh || gl) && (bh || bl))
                ++count[(rh ? 4 : 0) | (gh ? 2 : 0) | (bh ? 1 : 0)];
        }
    int colours = 0;
    for (int c = 1; c < 7; ++c)  // not black (0) or white (7)
        colours += count[c] * 400 >= samples;  // a quarter of a per cent each
    return colours;
}
// The pattern's bars are on screen, even in one window of nine.
inline constexpr int kPatternShown = 5;

// Polls `done` every 200 ms, events running between, until it holds (true)
// or `ms` have passed (false).
inline bool waitUntil(const std::function<bool()> &done, int ms)
{
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > qint64(ms) * kSlowBuild)
            return false;
        QTest::qWait(200);
    }
    return true;
}

// The windows of process `pid` that the X server shows now, by id.
inline QStringList shownWindows(qint64 pid)
{
    QProcess p;
    p.start(QStringLiteral("xdotool"),
            {QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--pid"), QString::number(pid)});
    if (!p.waitForFinished(10000))
        return {};
    return QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// A right click at `p` that opens a menu of process `pid`: true once a
// window of it shows that did not before.
inline bool openMenuAt(const QPoint &p, qint64 pid)
{
    const QStringList before = shownWindows(pid);
    if (!clickAt(p, 3))
        return false;
    return waitUntil([&] {
        const QStringList now = shownWindows(pid);
        return std::any_of(now.begin(), now.end(), [&](const QString &id) { return !before.contains(id); });
    }, 10000);
}

// Looks at `area` of a screen that `grab` reads until `ready` holds for
// what it shows and two looks in a row agree: what was asked for has come
// and is drawn. That picture in `shown`.
inline bool waitForSteadyPicture(const std::function<QImage()> &grab, const QRect &area,
                                 const std::function<bool(const QImage &)> &ready, QImage *shown = nullptr,
                                 int ms = 15000)
{
    QImage last;
    const bool steady = waitUntil([&] {
        const QImage now = grab().copy(area);
        if (now.isNull() || !ready(now))
            return false;
        const bool same = now == last;
        last = now;
        return same;
    }, ms);
    if (shown)
        *shown = last;
    return steady;
}

// The client's main window at its first size, once its launch cover has
// gone (the top bar shows), on the test's own display.
inline bool waitForMainWindow(QRect *win, int capMs = 40000)
{
    return waitUntil([&] {
        const auto r = clientWindow();
        if (!r || r->size() != QSize(1824, 1026))
            return false;
        *win = *r;
        return nearColour(screenShot().pixel(win->x() + 196, win->y() + 77), 32, 48, 61);
    }, capMs);
}

// Waits until the X keyboard focus is on the top-level window at `window`
// (its place and size). A window the client has just mapped gets the focus
// only once the client has handled the map, and with no window manager the
// keys typed before then go to the window that had it, which a modal
// window blocks: a password typed too early is lost.
inline bool waitForKeyboardFocus(const QRect &window, int ms = 15000)
{
    const QString want = QStringLiteral("Position: %1,%2 ").arg(window.x()).arg(window.y());
    const QString size = QStringLiteral("Geometry: %1x%2").arg(window.width()).arg(window.height());
    return waitUntil([&] {
        QProcess p;
        p.start(QStringLiteral("xdotool"), {QStringLiteral("getwindowfocus"), QStringLiteral("getwindowgeometry")});
        if (!p.waitForFinished(5000) || p.exitCode() != 0)
            return false;
        const QString out = QString::fromUtf8(p.readAllStandardOutput());
        return out.contains(want) && out.contains(size);
    }, ms);
}

// The centre of the top bar's page button `index` (0 the live view, 1
// adding, 2 local playback, 3 remote playback, 4 settings, 5 users, 6 quit)
// of the main window `win`.
inline QPointF topButtonCentre(const QRect &win, int index)
{
    return win.topLeft() + QPointF(205 + index * 71.66667 + 33.3, 27 + 50);
}

// Whether page button `index` is lit in `shot`: its page is shown, or the
// pointer is over it. Two points inside the round button, clear of its picture.
inline bool topButtonLit(const QImage &shot, const QRect &win, int index)
{
    const QPointF centre = topButtonCentre(win, index);
    for (const QPointF d : {QPointF(-22, -14), QPointF(22, 14)})
        if (!nearColour(shot.pixel((centre + d).toPoint()), 0x28, 0x5A, 0x8C, 12))
            return false;
    return true;
}

// Waits until the main window `win` shows page `index`: its button lit and
// no other. A loaded machine can take seconds to switch pages after a press
// or a login, and until then the screen shows the page before, so a step
// read from the screen waits for its page first.
inline bool waitForPage(const QRect &win, int index, int capMs = 15000)
{
    return waitUntil([&] {
        const QImage shot = screenShot();
        for (int i = 0; i < 7; ++i)
            if (topButtonLit(shot, win, i) != (i == index))
                return false;
        return true;
    }, capMs);
}

// Presses the top bar's page button `index` (0 the live view, 1 adding,
// 2 local playback, 3 remote playback) of the main window `win` and logs in
// with `password` in the login window that asks first. The page's rectangle
// on screen, under the title and top bars (an empty one when no login
// window came).
inline QRect openPageThroughLogin(const QRect &win, int index, const QString &password)
{
    constexpr double kTitleH = 27, kTopH = 100;
    clickAt(topButtonCentre(win, index).toPoint());
    // The login window, 360 x 220, centred on the main window.
    const QRectF login(win.x() + win.width() / 2.0 - 180, win.y() + win.height() / 2.0 - 110, 360, 220);
    QRect shown;
    if (!waitForWindow(QStringLiteral("0x[0-9a-f]+ \"[^\"]*\":"), QSize(360, 220), &shown, 15000) ||
        !waitForKeyboardFocus(shown))
        return {};
    clickAt((login.topLeft() + QPointF(118.8 + 99, 220 - 88 - 13)).toPoint());
    xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("40"), password});
    clickAt((login.topLeft() + QPointF(125, 220 - 26.4 - 15)).toPoint());
    return QRect(win.x(), win.y() + int(kTitleH + kTopH + 2), win.width(), win.height() - int(kTitleH + kTopH + 2));
}

// The whole screen of X display `display` (":N"), read with ffmpeg's screen
// grabber: for tests whose own application is not on that display. A null
// image when the grab failed.
inline QImage grabScreen(const QString &display, const QSize &size = QSize(1920, 1080))
{
    QProcess ffmpeg;
    ffmpeg.start(QStringLiteral("ffmpeg"),
                 {QStringLiteral("-nostdin"), QStringLiteral("-loglevel"), QStringLiteral("error"), QStringLiteral("-f"),
                  QStringLiteral("x11grab"), QStringLiteral("-video_size"),
                  QStringLiteral("%1x%2").arg(size.width()).arg(size.height()), QStringLiteral("-i"), display,
                  QStringLiteral("-frames:v"), QStringLiteral("1"), QStringLiteral("-f"), QStringLiteral("rawvideo"),
                  QStringLiteral("-pix_fmt"), QStringLiteral("rgb24"), QStringLiteral("-")});
    QByteArray raw;
    QElapsedTimer t;
    t.start();
    while (ffmpeg.state() != QProcess::NotRunning && t.elapsed() < 20000) {
        ffmpeg.waitForReadyRead(100);
        raw += ffmpeg.readAllStandardOutput();
    }
    ffmpeg.waitForFinished(1000);
    raw += ffmpeg.readAllStandardOutput();
    if (raw.size() != qsizetype(size.width()) * size.height() * 3)
        return {};
    return QImage(reinterpret_cast<const uchar *>(raw.constData()), size.width(), size.height(), size.width() * 3,
                  QImage::Format_RGB888)
        .copy();
}

}  // namespace wztest
