// The OpenGL build's program on the test's X display against the camsim
// program: a stored camera that the client connects at launch, with a saved
// window on the live page, shows its live picture there through the camera's
// image view once the user has logged in to "预览"; a picture larger than
// the camera announces fills its letterbox there.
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

// The client with one stored camera in window 0 of its live page, served by
// camsim with `args` before the camera; logged in on the live page.
class GlClientProgram : public ::testing::Test {
protected:
    void open(const QStringList &args, const std::string &file)
    {
        if (!wztest::haveTool("xdotool"))
            GTEST_SKIP() << "xdotool missing";
        ASSERT_EQ(QGuiApplication::primaryScreen()->geometry().size(), QSize(1920, 1080))
            << "run on a 1920x1080 display";
        const QString h = QString::fromStdString(home.str());
        // The camera's window on the live page, kept from an earlier run.
        ASSERT_NO_FATAL_FAILURE(wztest::writeHomeWithOneCamera(
            h, kUid, [](DataBase &store) { ASSERT_TRUE(store.insertIntoInLiveShowViewDevicesListWithAnDeviceUID(kUid, 0)); }));
        QStringList all = QStringList{"--host", "127.0.0.1"} + args;
        all << "--camera" << QString(kUid) + ",Secret123,h264," + QString::fromStdString(wztest::fixture(file));
        ASSERT_NO_FATAL_FAILURE(camsim.start(WZ_CAMSIM_PROGRAM, h, all, kUid));
        client = std::make_unique<wztest::ClientProgram>(WZ_CLIENT_PROGRAM, h, 240);
        ASSERT_TRUE(client->waitForStarted());
        QRect win;
        ASSERT_TRUE(wztest::waitForMainWindow(&win)) << "no main window";
        const QRect page = wztest::openPageThroughLogin(win, 0, "Secret123");
        grid = QRect(page.x() + kLivePanelWidth, page.y(), page.width() - kLivePanelWidth,
                     page.height() - kLiveControlBarHeight);
    }

    wztest::TempDir home;
    wztest::CamsimProgram camsim;
    std::unique_ptr<wztest::ClientProgram> client;
    QRect grid;
};

TEST_F(GlClientProgram, AStoredCameraPlaysLiveInItsSavedWindow)
{
    ASSERT_NO_FATAL_FAILURE(open({}, "video/h264_main.h264"));
    if (IsSkipped())
        return;
    QImage shot;
    const bool shown = wztest::waitUntil([&] {
        shot = wztest::screenShot();
        return wztest::patternColours(shot, grid) >= wztest::kPatternShown;
    }, 60000);
    if (!shown)
        shot.save(QDir::tempPath() + QStringLiteral("/gl-client-live.png"));
    EXPECT_TRUE(shown) << "no live picture: " << wztest::patternColours(shot, grid) << " of the pattern's colours";
    EXPECT_EQ(client->process().state(), QProcess::Running) << "the client ended";
}

// The coloured area of the fixture's picture inside `area`: the smallest
// rectangle holding every pixel that is not dark.
QRect pictureBounds(const QImage &shot, const QRect &area)
{
    QRect bounds;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (qGray(shot.pixel(x, y)) > 60 || qRed(shot.pixel(x, y)) > 120 || qBlue(shot.pixel(x, y)) > 120)
                bounds |= QRect(x, y, 1, 1);
    return bounds;
}

bool nearColour(QRgb c, int r, int g, int b)
{
    return std::abs(qRed(c) - r) <= 60 && std::abs(qGreen(c) - g) <= 60 && std::abs(qBlue(c) - b) <= 60;
}

// A camera that streams 1280x720 pictures but announces 320x240: its window
// shows the whole picture, letter-boxed at 16:9, its four quadrants in place.
TEST_F(GlClientProgram, APictureLargerThanAnnouncedFillsItsLetterbox)
{
    ASSERT_NO_FATAL_FAILURE(open({"--size", "320x240"}, "video/live_quads_1280x720.h264"));
    if (IsSkipped())
        return;
    // The one window of the default layout, inside its selection border and
    // below its status bar.
    const QRect cell = grid.adjusted(3, 22, -3, -3);
    QImage shot;
    QRect picture;
    std::string why = "no picture";
    const bool filled = wztest::waitUntil([&] {
        shot = wztest::screenShot();
        picture = pictureBounds(shot, cell);
        if (picture.width() < 100 || picture.height() < 50)
            return false;
        const double aspect = double(picture.width()) / picture.height();
        if (std::abs(aspect - 16.0 / 9.0) > 0.06) {
            why = "the picture is " + std::to_string(picture.width()) + "x" + std::to_string(picture.height());
            return false;
        }
        const auto at = [&](double fx, double fy) {
            return shot.pixel(picture.x() + int(picture.width() * fx), picture.y() + int(picture.height() * fy));
        };
        if (!nearColour(at(0.25, 0.25), 255, 0, 0) || !nearColour(at(0.75, 0.25), 0, 255, 0) ||
            !nearColour(at(0.25, 0.75), 0, 0, 255) || !nearColour(at(0.75, 0.75), 255, 255, 255)) {
            why = "the quadrants are not in place";
            return false;
        }
        return true;
    }, 60000);
    if (!filled)
        shot.save(QDir::tempPath() + QStringLiteral("/gl-client-letterbox.png"));
    EXPECT_TRUE(filled) << why;
    EXPECT_EQ(client->process().state(), QProcess::Running) << "the client ended";
}

}  // namespace
