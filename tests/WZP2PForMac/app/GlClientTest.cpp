// The OpenGL build's program on the test's X display against the camsim
// program: a stored camera that the client connects at launch, with a saved
// window on the live page, shows its live picture there through the camera's
// image view once the user has logged in to "预览".
#include "tests/WZP2PForMac/app/ClientHome.h"

#include <QDir>
#include <QGuiApplication>
#include <QProcess>
#include <QScreen>
#include <QTest>

#include <gtest/gtest.h>

namespace {

constexpr const char *kUid = "WZPA-000001-ABCDE";
// The live page's left panel (the device tree) and the control bar under the grid.
constexpr int kLivePanelWidth = 206;
constexpr int kLiveControlBarHeight = 25;

TEST(GlClientProgram, AStoredCameraPlaysLiveInItsSavedWindow)
{
    if (!wztest::haveTool("xdotool"))
        GTEST_SKIP() << "xdotool missing";
    ASSERT_EQ(QGuiApplication::primaryScreen()->geometry().size(), QSize(1920, 1080)) << "run on a 1920x1080 display";
    wztest::TempDir home;
    const QString h = QString::fromStdString(home.str());
    // The camera's window on the live page, kept from an earlier run.
    ASSERT_NO_FATAL_FAILURE(wztest::writeHomeWithOneCamera(
        h, kUid, [](DataBase &store) { ASSERT_TRUE(store.insertIntoInLiveShowViewDevicesListWithAnDeviceUID(kUid, 0)); }));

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

    const QRect page = wztest::openPageThroughLogin(win, 0, "Secret123");
    const QRect grid(page.x() + kLivePanelWidth, page.y(), page.width() - kLivePanelWidth,
                     page.height() - kLiveControlBarHeight);
    QImage shot;
    const bool shown = wztest::waitUntil([&] {
        shot = wztest::screenShot();
        return wztest::patternColours(shot, grid) >= wztest::kPatternShown;
    }, 60000);
    if (!shown)
        shot.save(QDir::tempPath() + QStringLiteral("/gl-client-live.png"));
    EXPECT_TRUE(shown) << "no live picture: " << wztest::patternColours(shot, grid) << " of the pattern's colours";
    EXPECT_EQ(client.process().state(), QProcess::Running) << "the client ended";
}

}  // namespace
