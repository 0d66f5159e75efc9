// The real client on the test's X display against the camsim program,
// driven by pointer and keys: a user logs in through the remote playback
// button, sets the card's day in the search panel's date field, searches,
// double-clicks the first recording and sees its picture in the tile.
// Screens are checked by probes at points the layout gives. With
// WZ_TEST_SHOTS set to a folder, the screen of each step is saved there.
#include "tests/WZP2PForMac/app/ClientHome.h"
#include "tests/WZP2PForMac/onlineplayback/OnlineClientSteps.h"
#include "tests/support/TestSupport.h"

#include <QDir>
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

    click(QPointF(page.x() + 60, lines[1]), 2);
    const double rightX = OnlinePlayBackViewController::kLeftWidth + OnlinePlayBackViewController::kRightGap;
    const QRectF tile(page.x() + rightX + 40, page.y() + 40, page.width() - rightX - 80,
                      page.height() - OnlinePlayBackViewController::kBarHeight - 80);
    const bool shown = waitUntil([&] { return wztest::colourfulProbes(screenShot(), tile) >= 10; }, 30000);
    saveShot("4-play");
    ASSERT_TRUE(shown) << "no picture in the tile";
}

INSTANTIATE_TEST_SUITE_P(Programs, OnlinePlayClient, ::testing::Values(WZ_CLIENT_PROGRAM, WZ_CLIENT_GL_PROGRAM),
                         [](const auto &info) { return info.index == 0 ? "Newer" : "OpenGL"; });

}  // namespace
