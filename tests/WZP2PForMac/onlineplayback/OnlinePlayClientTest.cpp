// The real client on the test's X display against the camsim program,
// driven by pointer and keys: a user logs in through the remote playback
// button, sets the card's day in the search panel's date field, searches,
// double-clicks the first recording and sees its picture in the tile.
// Screens are checked by probes at points the layout gives. With
// WZ_TEST_SHOTS set to a folder, the screen of each step is saved there.
#include "tests/WZP2PForMac/app/ClientHome.h"
#include "tests/WZP2PForMac/onlineplayback/OnlineClientSteps.h"
#include "tests/support/TestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QProcess>
#include <QScreen>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using wztest::screenShot;
using wztest::waitUntil;

constexpr const char *kUid = "WZPA-000001-ABCDE";

void click(const QPointF &at, int repeat = 1) { ASSERT_TRUE(wztest::clickAt(at.toPoint(), 1, repeat)); }

void saveShot(const char *name)
{
    if (const char *dir = std::getenv("WZ_TEST_SHOTS"))
        screenShot().save(QString::fromUtf8(dir) + "/" + name + ".png");
}

// Double-clicks the first listed recording (`lines`: the list's header,
// then its rows) and waits for its picture in the tile.
void playFirstRecording(const QRect &page, const QList<int> &lines)
{
    click(QPointF(page.x() + 60, lines[1]), 2);
    const double rightX = OnlinePlayBackViewController::kLeftWidth + OnlinePlayBackViewController::kRightGap;
    const QRectF tile(page.x() + rightX + 40, page.y() + 40, page.width() - rightX - 80,
                      page.height() - OnlinePlayBackViewController::kBarHeight - 80);
    // The screens 2 s and 16 s after the double-click (past the page's 15 s
    // start limit) tell, when no picture comes, whether the play started.
    QElapsedTimer clicked;
    clicked.start();
    QImage at2s, at16s;
    const bool shown = waitUntil([&] {
        const QImage shot = screenShot();
        if (at2s.isNull() && clicked.elapsed() >= 2000)
            at2s = shot;
        if (at16s.isNull() && clicked.elapsed() >= 16000)
            at16s = shot;
        return wztest::colourfulProbes(shot, tile) >= 10;
    }, 30000);
    saveShot("4-play");
    if (!shown) {
        const QString at = QDir::tempPath() + "/online-play-no-picture-" + QString::number(QCoreApplication::applicationPid());
        screenShot().save(at + ".png");
        at2s.save(at + "-2s.png");
        at16s.save(at + "-16s.png");
        FAIL() << "no picture in the tile (screens: " << at.toStdString() << ".png, -2s.png, -16s.png)";
    }
}

// Both programs: the newer build's video views and the OpenGL build's image views.
class OnlinePlayClient : public ::testing::TestWithParam<const char *> {};

TEST_P(OnlinePlayClient, ARecordingOfTheCameraPlaysInTheTile)
{
    if (!wztest::haveTool("xdotool"))
        GTEST_SKIP() << "xdotool missing";
    ASSERT_EQ(QGuiApplication::primaryScreen()->geometry().size(), QSize(1920, 1080)) << "run on a 1920x1080 display";
    wztest::TempDir home;
    const QString h = QString::fromStdString(home.str());
    ASSERT_NO_FATAL_FAILURE(wztest::writeHomeWithOneCamera(h, kUid));

    // The camera's card: three recordings of its 50-frame video, 10 s each
    // at 5 fps, on each of the day before and today.
    wztest::CamsimProgram camsim;
    ASSERT_NO_FATAL_FAILURE(camsim.start(
        WZ_CAMSIM_PROGRAM, h,
        {"--host", "127.0.0.1", "--size", "640x360", "--fps", "5", "--camera",
         QString(kUid) + ",Secret123,h264," + QString::fromStdString(wztest::fixture("video/live_quads_640x360.h264"))},
        kUid));

    wztest::ClientProgram client(GetParam(), h, 240);
    ASSERT_TRUE(client.waitForStarted());
    QRect win;
    ASSERT_TRUE(wztest::waitForMainWindow(&win)) << "no main window";

    // Remote playback asks for a login first; then the page shows.
    const QRect page = wztest::openRemotePlayback(win, "Secret123");
    saveShot("1-page");
    // Today's recordings of the card.
    const QList<int> lines = wztest::searchTheCardsDay(page, saveShot);
    ASSERT_GE(lines.size(), 4) << "lines seen: " << lines.size();

    ASSERT_NO_FATAL_FAILURE(playFirstRecording(page, lines));
}

// A user's day as the README walks it: the camera, stored under its region
// and connected at launch, plays in the live view first; then one press of
// the remote playback page's search button lists its card and a recording
// plays in the tile.
TEST(OnlinePlayClientAfterLive, TheCardIsListedAfterTheLiveViewPlayedTheCamera)
{
    if (!wztest::haveTool("xdotool"))
        GTEST_SKIP() << "xdotool missing";
    ASSERT_EQ(QGuiApplication::primaryScreen()->geometry().size(), QSize(1920, 1080)) << "run on a 1920x1080 display";
    wztest::TempDir home;
    const QString h = QString::fromStdString(home.str());
    ASSERT_NO_FATAL_FAILURE(wztest::writeHomeWithOneCamera(h, kUid, {}, QStringLiteral("区域")));
    wztest::CamsimProgram camsim;
    ASSERT_NO_FATAL_FAILURE(camsim.start(
        WZ_CAMSIM_PROGRAM, h,
        {"--host", "127.0.0.1", "--camera",
         QString(kUid) + ",Secret123,h264," + QString::fromStdString(wztest::fixture("video/h264_main.h264"))},
        kUid));

    wztest::ClientProgram client(WZ_CLIENT_PROGRAM, h, 240);
    ASSERT_TRUE(client.waitForStarted());
    QRect win;
    ASSERT_TRUE(wztest::waitForMainWindow(&win)) << "no main window";

    // The user logs in through the settings page, opens the live page and
    // double-clicks the camera's row (the tree's second) until it plays; a
    // camera not logged in yet ignores the double-click. Each page is waited
    // for: on a loaded machine the login's page can come after the next
    // press, and the screen shows the page before until then.
    const auto topButton = [&](int index) { click(wztest::topButtonCentre(win, index)); };
    ASSERT_FALSE(wztest::openPageThroughLogin(win, 4, "Secret123").isEmpty());
    ASSERT_TRUE(wztest::waitForPage(win, 4)) << "the settings page does not show";
    topButton(0);
    ASSERT_TRUE(wztest::waitForPage(win, 0)) << "the live page does not show";
    const QRectF liveTile(win.x() + 220, win.y() + 180, 500, 250);
    const bool live = waitUntil([&] {
        click(QPointF(148, 211), 2);
        return waitUntil([&] { return wztest::colourfulProbes(screenShot(), liveTile) >= 10; }, 5000);
    }, 60000);
    saveShot("0-live");
    ASSERT_TRUE(live) << "the live view shows no picture";

    // Then remote playback, without a second login.
    topButton(3);
    ASSERT_TRUE(wztest::waitForPage(win, 3)) << "the remote playback page does not show";
    const QRect page(win.x(), win.y() + 129, win.width(), win.height() - 129);
    ASSERT_TRUE(waitUntil([&] { return wztest::nearColour(screenShot().pixel(page.x() + 3, page.bottom() - 60), 33, 50, 62); },
                          15000))
        << "no remote playback page";
    // The camera is logged in: one press of the search button lists the card.
    const QList<int> lines = wztest::searchTheCardsDay(page, saveShot, true);
    ASSERT_GE(lines.size(), 4) << "lines seen: " << lines.size();
    ASSERT_NO_FATAL_FAILURE(playFirstRecording(page, lines));
}

INSTANTIATE_TEST_SUITE_P(Programs, OnlinePlayClient, ::testing::Values(WZ_CLIENT_PROGRAM, WZ_CLIENT_GL_PROGRAM),
                         [](const auto &info) { return info.index == 0 ? "Newer" : "OpenGL"; });

}  // namespace
