// The grid view: its cell placement, what its frame intake refuses, solid
// pictures read back from its frame buffer at each cell's centre, and the
// single picture over the whole view.
#include <gtest/gtest.h>

#include <QTest>

#include "glviews/WzGLMonitor.h"
#include "tests/glviews/GlTestPictures.h"

namespace {

bool waitWithEvents(const std::function<bool()> &done) { return QTest::qWaitFor(done, 20000); }

const QColor kColours[4] = {QColor(220, 40, 40), QColor(40, 200, 60), QColor(50, 60, 220), QColor(230, 210, 50)};

// Feeds window i a solid picture of colour i and waits until all are drawn.
void feed(WzGLMonitor &view, int windows)
{
    for (int i = 0; i < windows; ++i) {
        const auto yuv = gltest::yuvPicture(64, 48, [&](int, int) { return kColours[i]; });
        ASSERT_EQ(view.copyyuv(yuv.data(), yuv.size(), 64, 48, i), 0);
    }
    ASSERT_TRUE(waitWithEvents([&] {
        for (int i = 0; i < windows; ++i)
            if (!view.isReady(i))
                return false;
        return true;
    }));
}

QColor centreOf(const QImage &frame, const QRect &cell)
{
    // The cell's origin is bottom-left; the image's rows run top-down.
    return frame.pixelColor(cell.x() + cell.width() / 2, frame.height() - 1 - (cell.y() + cell.height() / 2));
}

}  // namespace

TEST(GridView, CellsOfTheTwoByTwoExampleAndOfASingleCell)
{
    const WzGLMonitor::Layout grid;
    EXPECT_EQ(WzGLMonitor::cellViewport(grid, 0, 640, 480), QRect(5, 245, 310, 230));
    EXPECT_EQ(WzGLMonitor::cellViewport(grid, 1, 640, 480), QRect(325, 245, 310, 230));
    EXPECT_EQ(WzGLMonitor::cellViewport(grid, 2, 640, 480), QRect(5, 5, 310, 230));
    EXPECT_EQ(WzGLMonitor::cellViewport(grid, 3, 640, 480), QRect(325, 5, 310, 230));
    EXPECT_TRUE(WzGLMonitor::cellViewport(grid, 4, 640, 480).isEmpty());
    WzGLMonitor::Layout one;
    one.count = 1;
    one.rows = 1;
    EXPECT_EQ(WzGLMonitor::cellViewport(one, 0, 640, 480), QRect(5, 5, 630, 470));
}

TEST(GridView, IntakeRefusesWindowsOutsideTheGridAndShortFrames)
{
    WzGLMonitor view;
    const auto yuv = gltest::yuvPicture(64, 48, [](int, int) { return QColor(Qt::gray); });
    struct Case {
        size_t len;
        int w, h, window, result;
    } cases[] = {
        {yuv.size(), 64, 48, 4, -1},      {yuv.size(), 64, 48, -1, -1}, {yuv.size() - 1, 64, 48, 0, -1},
        {yuv.size(), 64, 0, 0, -1},       {yuv.size(), 9000, 48, 0, -1}, {yuv.size(), 64, 48, 3, 0},
        {yuv.size(), 63, 47, 2, 0},  // odd sizes need fewer bytes
    };
    for (const Case &c : cases)
        EXPECT_EQ(view.copyyuv(yuv.data(), c.len, c.w, c.h, c.window), c.result)
            << c.len << " " << c.w << "x" << c.h << " window " << c.window;
}

TEST(GridView, FourSolidPicturesReadBackAtEachCellsCentre)
{
    WzGLMonitor view;
    view.resize(640, 480);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    feed(view, 4);
    const QImage frame = view.grabFramebuffer();
    ASSERT_EQ(frame.size(), QSize(640, 480));
    for (int i = 0; i < 4; ++i) {
        const QColor got = centreOf(frame, WzGLMonitor::cellViewport({}, i, 640, 480));
        EXPECT_TRUE(gltest::near(got, kColours[i], 3)) << "cell " << i << " " << got.name().toStdString();
    }
    // The margin between cells stays black.
    EXPECT_EQ(frame.pixelColor(320, 240), QColor(Qt::black));
}

TEST(GridView, ACountOfThreeLeavesTheFourthCellUndrawn)
{
    WzGLMonitor view;
    view.SetWindow(3, 2, 10, 10, 5, 5, 5, 5);
    view.resize(640, 480);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    feed(view, 4);
    const QImage frame = view.grabFramebuffer();
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(gltest::near(centreOf(frame, WzGLMonitor::cellViewport({}, i, 640, 480)), kColours[i], 3));
    EXPECT_EQ(centreOf(frame, WzGLMonitor::cellViewport({}, 3, 640, 480)), QColor(Qt::black));
}

TEST(GridView, ASinglePictureFillsTheViewUntilAWindowIsDrawn)
{
    WzGLMonitor view;
    view.resize(320, 240);
    const auto quadrants =
        gltest::yuvPicture(64, 48, [](int x, int y) { return kColours[(y < 24 ? 0 : 2) + (x < 32 ? 0 : 1)]; });
    EXPECT_EQ(view.displayYUV420pData(quadrants.data(), quadrants.size(), 64, 48), -1) << "before the GL set-up";
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    ASSERT_TRUE(waitWithEvents([&] { return view.context() != nullptr; }));
    EXPECT_EQ(view.displayYUV420pData(quadrants.data(), quadrants.size() - 1, 64, 48), -1);
    ASSERT_EQ(view.displayYUV420pData(quadrants.data(), quadrants.size(), 64, 48), 0);
    EXPECT_TRUE(view.showsSinglePicture());
    // Upright and unmirrored over the whole view, margins included.
    QImage frame = view.grabFramebuffer();
    const QPoint centres[4] = {{80, 60}, {240, 60}, {80, 180}, {240, 180}};
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE(gltest::near(frame.pixelColor(centres[i]), kColours[i], 3))
            << "quadrant " << i << " " << frame.pixelColor(centres[i]).name().toStdString();
    EXPECT_TRUE(gltest::near(frame.pixelColor(1, 1), kColours[0], 3));
    EXPECT_TRUE(gltest::near(frame.pixelColor(170, 130), kColours[3], 3));

    // A window's picture brings the grid back, drawn from the window's own
    // textures, not the single picture's.
    const auto grey = gltest::yuvPicture(64, 48, [](int, int) { return QColor(Qt::gray); });
    ASSERT_EQ(view.copyyuv(grey.data(), grey.size(), 64, 48, 0), 0);
    ASSERT_TRUE(waitWithEvents([&] { return view.isReady(0) && !view.showsSinglePicture(); }));
    frame = view.grabFramebuffer();
    EXPECT_TRUE(gltest::near(centreOf(frame, WzGLMonitor::cellViewport({}, 0, 320, 240)), QColor(Qt::gray), 3));
    EXPECT_EQ(frame.pixelColor(160, 120), QColor(Qt::black));
    EXPECT_EQ(centreOf(frame, WzGLMonitor::cellViewport({}, 3, 320, 240)), QColor(Qt::black));
}
