// The OpenGL build's live windows in the real program against the camsim
// program: four stored cameras with saved windows play in the two by two
// layout; a double-click shows one camera alone, moving, and a double-click
// back has every window moving again; the layout chooser's buttons give the
// three by three and the four by four of this build's numbering, each camera
// in its saved window; and from one window kept from the last run, the two by
// two chosen after the login plays in every window.
#include "tests/WZP2PForMac/app/ClientHome.h"

#include <QDir>
#include <QGuiApplication>
#include <QProcess>
#include <QScreen>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>

namespace {

constexpr int kCameras = 4;
// The live page's left panel (the device tree) and the control bar under the grid.
constexpr int kLivePanelWidth = 206;
constexpr int kLiveControlBarHeight = 25;
// The layout chooser: a 150 x 70 panel on the control bar's right end, its
// buttons four to a row (margin 5.75/101 and side 14/101 of its width).
constexpr double kChooserW = 150, kChooserH = 70;

QString cameraUid(int i) { return QStringLiteral("WZPA-%1-ABCDE").arg(i + 1, 6, 10, QLatin1Char('0')); }

// Pixels that differ clearly between two screens inside `area`, read at
// every second pixel of every second line.
int changedPixels(const QImage &a, const QImage &b, const QRect &area)
{
    int n = 0;
    for (int y = area.top(); y <= area.bottom(); y += 2)
        for (int x = area.left(); x <= area.right(); x += 2) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            n += std::abs(qRed(p) - qRed(q)) > 40 || std::abs(qGreen(p) - qGreen(q)) > 40 ||
                 std::abs(qBlue(p) - qBlue(q)) > 40;
        }
    return n;
}

class GlLiveWindows : public ::testing::Test {
protected:
    // The layout kept from the last run: two by two.
    virtual int savedLayout() const { return 1; }

    void SetUp() override
    {
        if (!wztest::haveTool("xdotool"))
            GTEST_SKIP() << "xdotool missing";
        ASSERT_EQ(QGuiApplication::primaryScreen()->geometry().size(), QSize(1920, 1080))
            << "run on a 1920x1080 display";
        const QString h = QString::fromStdString(home.str());
        // Camera i in window i, kept from an earlier run, shown two by two.
        ASSERT_NO_FATAL_FAILURE(wztest::writeHomeWithOneCamera(h, "WZPA-000001-ABCDE", [](DataBase &store) {
            for (int i = 0; i < kCameras; ++i) {
                if (i > 0) {
                    ASSERT_TRUE(store.insertIntoDevicesListWithAnDevice(*DevItem::initWithdev_uid(
                        cameraUid(i), "", cameraUid(i), "Secret123", "admin", "Secret123", "0", 0, "", 0, "", 1)));
                }
                ASSERT_TRUE(store.insertIntoInLiveShowViewDevicesListWithAnDeviceUID(cameraUid(i), i));
            }
        }));
        wz::UserDefaults saved(h + "/config/WZP2PForMac/UserDefaults.ini");
        saved.setInteger(savedLayout(), "Saved_Local_Picture_Number_Mode");
        ASSERT_TRUE(saved.synchronize());
        QStringList args{"--host", "127.0.0.1"};
        for (int i = 0; i < kCameras; ++i)
            args << "--camera"
                 << cameraUid(i) + ",Secret123,h264," + QString::fromStdString(wztest::fixture("video/h264_main.h264"));
        ASSERT_NO_FATAL_FAILURE(camsim.start(WZ_CAMSIM_PROGRAM, h, args, "WZPA-000004-ABCDE"));
        client = std::make_unique<wztest::ClientProgram>(WZ_CLIENT_PROGRAM, h, 300);
        ASSERT_TRUE(client->waitForStarted());
        QRect win;
        ASSERT_TRUE(wztest::waitForMainWindow(&win)) << "no main window";
        page = wztest::openPageThroughLogin(win, 0, "Secret123");
        if (page.isEmpty())
            page = QRect(win.x(), win.y() + 129, win.width(), win.height() - 129);
        grid = QRect(page.x() + kLivePanelWidth, page.y(), page.width() - kLivePanelWidth,
                     page.height() - kLiveControlBarHeight);
    }

    // Window k of an n x n layout, numbered row by row from the top-left,
    // less its frame and status bar.
    QRect cell(int k, int n) const
    {
        const int w = grid.width() / n, h = grid.height() / n;
        return QRect(grid.x() + (k % n) * w, grid.y() + (k / n) * h, w, h).adjusted(3, 22, -3, -3);
    }

    // Whether each of `areas` shows the camera's pattern, moving: a later
    // screen, read within two seconds, differs there. The last screen goes
    // to `shot`.
    static bool moving(const QList<QRect> &areas, QImage *shot)
    {
        const QImage first = wztest::screenShot();
        *shot = first;
        for (const QRect &a : areas)
            if (wztest::patternColours(first, a) < wztest::kPatternShown)
                return false;
        return QTest::qWaitFor([&] {
            *shot = wztest::screenShot();
            return std::all_of(areas.begin(), areas.end(),
                               [&](const QRect &a) { return changedPixels(first, *shot, a) >= 40; });
        }, 2000);
    }

    // Waits until windows 0 to 3 of the n x n layout play and the others are dark.
    void expectCamerasPlayingIn(int n, const char *step)
    {
        QList<QRect> playing;
        for (int k = 0; k < kCameras; ++k)
            playing << cell(k, n);
        QImage shot;
        const bool shown = wztest::waitUntil([&] { return moving(playing, &shot); }, 30000);
        if (!shown)
            shot.save(QDir::tempPath() + QStringLiteral("/gl-live-windows-%1.png").arg(QLatin1String(step)));
        EXPECT_TRUE(shown) << step << ": the cameras do not play in windows 0 to 3 of " << n << " x " << n;
        for (int k = kCameras; k < n * n; ++k)
            EXPECT_LE(wztest::patternColours(shot, cell(k, n)), 1) << step << ": window " << k << " shows colours";
    }

    // Presses the chooser button on the control bar, then the chooser's button `tag`.
    void chooseLayout(int tag)
    {
        const QPoint chooser(page.right() - 5 - 17, page.bottom() - kLiveControlBarHeight / 2);
        ASSERT_TRUE(wztest::clickAt(chooser));
        const double m = 5.75 / 101 * kChooserW, s = 14.0 / 101 * kChooserW;
        const QPointF panel(page.right() + 1 - kChooserW, page.bottom() + 1 - kLiveControlBarHeight - kChooserH);
        const QPointF button = panel + QPointF(m + (tag % 4) * (m + s) + s / 2, m + (tag / 4) * (m + s) + s / 2);
        // The chooser is up once its panel's ground (the bar's colour) shows
        // in the margin at its top-left, over the grid.
        const QRect margin = QRectF(panel + QPointF(2, 2), QSizeF(m - 4, m - 4)).toRect();
        ASSERT_TRUE(wztest::waitUntil([&] {
            const QImage shot = wztest::screenShot();
            for (int y = margin.top(); y <= margin.bottom(); ++y)
                for (int x = margin.left(); x <= margin.right(); ++x)
                    if (!wztest::nearColour(shot.pixel(x, y), 33, 50, 62, 8))
                        return false;
            return true;
        }, 10000)) << "no layout chooser";
        ASSERT_TRUE(wztest::clickAt(button.toPoint()));
        ASSERT_TRUE(wztest::clickAt(chooser));  // closes the chooser
    }

    wztest::TempDir home;
    wztest::CamsimProgram camsim;
    std::unique_ptr<wztest::ClientProgram> client;
    QRect page, grid;
};

TEST_F(GlLiveWindows, OneWindowAloneAndBackAndTheSquareLayoutsAllPlay)
{
    if (IsSkipped())
        return;
    expectCamerasPlayingIn(2, "two-by-two");

    // A double-click shows window 0's camera alone over the whole grid.
    ASSERT_TRUE(wztest::clickAt(cell(0, 2).center(), 1, 2));
    QImage shot;
    const QRect alone = grid.adjusted(3, 22, -3, -3);
    const bool shownAlone = wztest::waitUntil([&] { return moving({alone}, &shot); }, 15000);
    if (!shownAlone)
        shot.save(QDir::tempPath() + QStringLiteral("/gl-live-windows-alone.png"));
    EXPECT_TRUE(shownAlone) << "the window shown alone does not play";

    // A double-click back: every window plays again.
    ASSERT_TRUE(wztest::clickAt(alone.center(), 1, 2));
    expectCamerasPlayingIn(2, "back");

    // The chooser's third and fourth buttons: three by three, four by four.
    ASSERT_NO_FATAL_FAILURE(chooseLayout(2));
    expectCamerasPlayingIn(3, "three-by-three");
    ASSERT_NO_FATAL_FAILURE(chooseLayout(3));
    expectCamerasPlayingIn(4, "four-by-four");
    EXPECT_EQ(client->process().state(), QProcess::Running) << "the client ended";
}

// One window kept from the last run, then the two by two chosen after the
// login: every camera's start reply may come after its first picture, and
// each window still plays.
class GlLiveWindowsFromOneWindow : public GlLiveWindows {
protected:
    int savedLayout() const override { return 0; }
};

TEST_F(GlLiveWindowsFromOneWindow, TheTwoByTwoChosenAfterTheLoginPlaysInEveryWindow)
{
    if (IsSkipped())
        return;
    QImage shot;
    const bool first = wztest::waitUntil([&] { return moving({cell(0, 1)}, &shot); }, 30000);
    if (!first)
        shot.save(QDir::tempPath() + QStringLiteral("/gl-live-windows-one.png"));
    ASSERT_TRUE(first) << "window 0 does not play alone";
    ASSERT_NO_FATAL_FAILURE(chooseLayout(1));
    expectCamerasPlayingIn(2, "two-by-two-from-one");
    EXPECT_EQ(client->process().state(), QProcess::Running) << "the client ended";
}

}  // namespace
