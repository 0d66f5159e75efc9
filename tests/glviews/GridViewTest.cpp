// The grid view: its cell placement, what its frame intake refuses, solid
// pictures read back from its frame buffer at each cell's centre, the
// single picture over the whole view, window 1's wait for its draw and the
// program's validation messages.
#include <gtest/gtest.h>

#include <QFile>
#include <QTest>

#include "WzP2PSDK/control/WzThread.h"
#include "glviews/WzGLMonitor.h"
#include "tests/glviews/GlTestPictures.h"
#include "tests/support/TestSupport.h"

using namespace std::chrono_literals;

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

TEST(GridView, WindowOneWaitsUntilTheMainThreadHasRunItsDraw)
{
    WzGLMonitor view;
    view.resize(320, 240);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    feed(view, 2);
    const auto zero = view.threadRender(0), one = view.threadRender(1);
    ASSERT_TRUE(zero && one);
    // The test holds the main thread from here: within 0.3 s, ten of its
    // pauses, window 1's thread has handed over its next draw and waits.
    EXPECT_TRUE(wztest::quietFor(300ms, [&] { return one->isFinished(); }));
    zero->stop();
    one->stop();
    // Window 0 only queued its draw: it ends at once. Window 1 ends only
    // once its draw has run.
    EXPECT_TRUE(wztest::waitUntil([&] { return zero->isFinished(); }));
    EXPECT_TRUE(wztest::quietFor(300ms, [&] { return one->isFinished(); })) << "window 1 did not wait for its draw";
    EXPECT_TRUE(waitWithEvents([&] { return one->isFinished(); }));
}

TEST(GridView, TheProgramIsValidatedAndAProgramThatCannotRunIsStillUsed)
{
    WzGLMonitor view;
    view.resize(160, 120);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    ASSERT_TRUE(waitWithEvents([&] { return view.context() != nullptr; }));
    const QString vsh = QStringLiteral(":/glviews/Shader.vsh"), fsh = QStringLiteral(":/glviews/Shader.fsh");
    testing::internal::CaptureStderr();
    EXPECT_TRUE(view.compileVertexSource(vsh, fsh));
    std::string log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(log.find("Program cannot run with current OpenGL State"), std::string::npos) << log;

    // Two kinds of sampler left on the same unit: the program links but
    // cannot run as the state stands.
    const wztest::TempDir dir;
    const QString clash = QString::fromStdString((dir.path() / "clash.fsh").string());
    QFile f(clash);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("#version 330 core\n"
            "in vec2 vTexCoord;\n"
            "out vec4 fragColor;\n"
            "uniform sampler2D SamplerY;\n"
            "uniform sampler3D SamplerU;\n"
            "void main() { fragColor = texture(SamplerY, vTexCoord) + texture(SamplerU, vec3(vTexCoord, 0.0)); }\n");
    f.close();
    testing::internal::CaptureStderr();
    EXPECT_TRUE(view.compileVertexSource(vsh, clash));
    log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("Program cannot run with current OpenGL State\n"), std::string::npos) << log;
    EXPECT_NE(log.find("Program validate log:\n"), std::string::npos) << log;
}
