// The OpenGL build's program on the test's X display against the camsim
// program: a stored camera that the client connects at launch, with a saved
// window on the live page, shows its live picture there through the camera's
// image view once the user has logged in to "预览", in the window of the
// layout it was saved in; a picture larger than the camera announces fills
// its letterbox there.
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

// The client with one stored camera in window `window` of its live page,
// shown in layout `layout` (0 the single window, 1 two by two), served by
// camsim with `args` before the camera; logged in on the live page.
class GlClientProgram : public ::testing::Test {
protected:
    void open(const QStringList &args, const std::string &file, int window = 0, int layout = 0)
    {
        if (!wztest::haveTool("xdotool"))
            GTEST_SKIP() << "xdotool missing";
        ASSERT_EQ(QGuiApplication::primaryScreen()->geometry().size(), QSize(1920, 1080))
            << "run on a 1920x1080 display";
        const QString h = QString::fromStdString(home.str());
        // The camera's window on the live page, kept from an earlier run.
        ASSERT_NO_FATAL_FAILURE(wztest::writeHomeWithOneCamera(h, kUid, [window](DataBase &store) {
            ASSERT_TRUE(store.insertIntoInLiveShowViewDevicesListWithAnDeviceUID(kUid, window));
        }));
        if (layout != 0) {
            wz::UserDefaults saved(h + "/config/WZP2PForMac/UserDefaults.ini");
            saved.setInteger(layout, "Saved_Local_Picture_Number_Mode");
            ASSERT_TRUE(saved.synchronize());
        }
        QStringList all = QStringList{"--host", "127.0.0.1"} + args;
        all << "--camera" << QString(kUid) + ",Secret123,h264," + QString::fromStdString(wztest::fixture(file));
        ASSERT_NO_FATAL_FAILURE(camsim.start(WZ_CAMSIM_PROGRAM, h, all, kUid));
        client = std::make_unique<wztest::ClientProgram>(WZ_CLIENT_PROGRAM, h, 240);
        ASSERT_TRUE(client->waitForStarted());
        QRect win;
        ASSERT_TRUE(wztest::waitForMainWindow(&win)) << "no main window";
        QRect page = wztest::openPageThroughLogin(win, 0, "Secret123");
        // No login window asked: the page is open under the title and top bars.
        if (page.isEmpty())
            page = QRect(win.x(), win.y() + 129, win.width(), win.height() - 129);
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

// In the two-by-two layout (the grid made for the default style's four by four),
// the camera's picture shows in the quarter of its saved window, read left to
// right from the top row, and nowhere else.
class GlClientWindows : public GlClientProgram, public ::testing::WithParamInterface<int> {};

TEST_P(GlClientWindows, AStoredCameraPlaysInItsWindowOfTheTwoByTwoLayout)
{
    const int window = GetParam();
    ASSERT_NO_FATAL_FAILURE(open({}, "video/h264_main.h264", window, 1));
    if (IsSkipped())
        return;
    const auto quarter = [&](int k) {
        const int w = grid.width() / 2, h = grid.height() / 2;
        return QRect(grid.x() + (k % 2) * w, grid.y() + (k / 2) * h, w, h);
    };
    QImage shot;
    int shownIn = -1;
    wztest::waitUntil([&] {
        shot = wztest::screenShot();
        for (int k = 0; k < 4 && shownIn < 0; ++k)
            if (wztest::patternColours(shot, quarter(k)) >= wztest::kPatternShown)
                shownIn = k;
        return shownIn >= 0;
    }, 60000);
    if (shownIn != window)
        shot.save(QDir::tempPath() + QStringLiteral("/gl-client-quarters.png"));
    EXPECT_EQ(shownIn, window) << "the picture's quarter (-1: none)";
    // The selected window's frame is the one colour allowed elsewhere.
    for (int k = 0; k < 4; ++k) {
        if (k != window) {
            EXPECT_LE(wztest::patternColours(shot, quarter(k)), 1) << "quarter " << k << " shows colours";
        }
    }
    EXPECT_EQ(client->process().state(), QProcess::Running) << "the client ended";
}

INSTANTIATE_TEST_SUITE_P(TopRow, GlClientWindows, ::testing::Values(0, 1));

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
