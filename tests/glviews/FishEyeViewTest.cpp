// The fish-eye view on a real display: the plain draw of colour bars
// against a CPU conversion with the view's own formula, intake refusals,
// no picture after the frame is cleared or the GL objects are torn down,
// the window check's message, the off-screen frame buffers and textures
// defined ahead of a size; no view where OpenGL 3.3 core cannot be had.
#include <gtest/gtest.h>

#include <QTest>

#include <algorithm>
#include <cmath>
#include <memory>

#include "WzP2PSDK/metalview/WzMTKView.h"
#include "glviews/WzGLMonitord.h"
#include "tests/glviews/GlTestPictures.h"
#include "tests/support/QtWait.h"

using namespace std::chrono_literals;

namespace {

constexpr int kW = 320, kH = 240, kBars = 8;
const QColor kBarColours[kBars] = {QColor(235, 235, 235), QColor(235, 235, 16), QColor(16, 235, 235),
                                   QColor(16, 235, 16),   QColor(235, 16, 235), QColor(235, 16, 16),
                                   QColor(16, 16, 235),   QColor(16, 16, 16)};

// The view's conversion at a pixel's centre, on the CPU: Y + 1.13983 V and
// the rest on the picture's own samples (its V plane before U), chroma
// from the pixel's 2 x 2 block.
QColor cpuColour(const std::vector<uint8_t> &yuv, int w, int h, int x, int y)
{
    const uint8_t *Y = yuv.data(), *V = Y + w * h, *U = V + (w / 2) * (h / 2);
    const size_t c = size_t(y / 2 * (w / 2) + x / 2);
    const double l = Y[y * w + x] / 255.0, u = U[c] / 255.0 - 0.5, v = V[c] / 255.0 - 0.5;
    auto px = [](double e) { return int(std::lround(std::clamp(e, 0.0, 1.0) * 255)); };
    return QColor(px(l + 1.13983 * v), px(l - 0.39465 * u - 0.58060 * v), px(l + 2.03211 * u));
}

}  // namespace

TEST(FishEyeView, PlainDrawOfColourBarsMatchesTheCpuConversion)
{
    const auto bars = gltest::yuvPicture(kW, kH, [](int x, int) { return kBarColours[x * kBars / kW]; });
    // The plain draw keeps a one-pixel border: a view two pixels larger
    // shows the picture one to one.
    WzGLMonitord view;
    view.resize(kW + 2, kH + 2);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    ASSERT_EQ(view.setYuvFrame(bars.data(), bars.size(), kW, kH), 0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return view.drawnPictures() > 0; }, 20000));
    const QImage frame = view.grabFramebuffer();
    for (int bar = 0; bar < kBars; ++bar)
        for (const int y : {20, kH / 2, kH - 20}) {
            const int x = bar * kW / kBars + kW / kBars / 2;
            const QColor got = frame.pixelColor(x + 1, y + 1), want = cpuColour(bars, kW, kH, x, y);
            EXPECT_TRUE(gltest::near(got, want, 2)) << "bar " << bar << " row " << y << " got "
                                                    << got.name().toStdString() << " want "
                                                    << want.name().toStdString();
        }
    // The picture is upright: a picture whose top half differs shows it on top.
    const auto halves = gltest::yuvPicture(kW, kH, [](int, int y) { return y < kH / 2 ? QColor(Qt::white) : QColor(16, 16, 16); });
    const int before = view.drawnPictures();
    ASSERT_EQ(view.setYuvFrame(halves.data(), halves.size(), kW, kH), 0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return view.drawnPictures() > before; }, 20000));
    const QImage upright = view.grabFramebuffer();
    EXPECT_GT(upright.pixelColor(kW / 2, 30).lightness(), 200);
    EXPECT_LT(upright.pixelColor(kW / 2, kH - 30).lightness(), 60);
}

TEST(FishEyeView, IntakeRefusalsAndNothingDrawnAfterClearFrame)
{
    WzGLMonitord view;
    view.resize(160, 120);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    const auto grey = gltest::yuvPicture(64, 48, [](int, int) { return QColor(Qt::gray); });
    EXPECT_EQ(view.setYuvFrame(grey.data(), grey.size() - 1, 64, 48), -1);
    EXPECT_EQ(view.setYuvFrame(grey.data(), grey.size(), 0, 48), -1);
    EXPECT_EQ(view.setYuvFrame(nullptr, grey.size(), 64, 48), -1);
    view.clearFrame();
    EXPECT_EQ(view.setYuvFrame(grey.data(), grey.size(), 64, 48), 0);
    // A picture taken in is drawn at the next display step: 400 ms bring
    // many, and none draws it.
    EXPECT_TRUE(wztest::spinQuietFor(400ms, [&] { return view.drawnPictures() > 0; }));
    view.update();
    const QImage frame = view.grabFramebuffer();
    EXPECT_EQ(frame.pixelColor(80, 60), QColor(Qt::black));
}

TEST(FishEyeView, ClearFrameForgetsTheTexturesSizeAndAViewInNoWindowSaysSo)
{
    WzGLMonitord view;
    view.resize(160, 120);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    const auto grey = gltest::yuvPicture(64, 48, [](int, int) { return QColor(Qt::gray); });
    ASSERT_EQ(view.setYuvFrame(grey.data(), grey.size(), 64, 48), 0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return view.drawnPictures() > 0; }, 20000));
    EXPECT_EQ(view.videoSize(), QSize(64, 48));
    // The window check after a clear or a plain colour speaks only when the
    // view is in no window.
    testing::internal::CaptureStderr();
    view.clearFrame();
    EXPECT_EQ(view.videoSize(), QSize(0, 0));
    view.cleanWithR(0, 0, 1);
    ASSERT_TRUE(wztest::runPostedSteps());
    EXPECT_EQ(testing::internal::GetCapturedStderr().find("!self return"), std::string::npos);
    view.hide();
    testing::internal::CaptureStderr();
    view.cleanWithR(0, 0, 1);
    ASSERT_TRUE(wztest::runPostedSteps());
    EXPECT_NE(testing::internal::GetCapturedStderr().find("]!self return\n"), std::string::npos);
}

// Also run where the machine cannot give the view its context
// (test_wzclient_glviews_without_core).
TEST(FishEyeView, AViewIsMadeOnlyWithItsOpenGLContext)
{
    testing::internal::CaptureStderr();
    std::unique_ptr<WzGLMonitord> view(WzGLMonitord::initWithFrame(QRect(10, 20, 160, 120)));
    const std::string log = testing::internal::GetCapturedStderr();
    if (WzMTKView::isSupported()) {
        ASSERT_TRUE(view);
        EXPECT_EQ(view->geometry(), QRect(10, 20, 160, 120));
        EXPECT_EQ(log.find("No OpenGL pixel format"), std::string::npos);
    } else {
        EXPECT_FALSE(view);
        EXPECT_NE(log.find("No OpenGL pixel format\n"), std::string::npos) << log;
    }
}

TEST(FishEyeView, FrameBuffersFollowTheDrawableSizeAndTeardownStopsTheDrawing)
{
    WzGLMonitord view;
    view.resize(160, 120);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    // Without a drawable size the colour buffer has no storage.
    testing::internal::CaptureStderr();
    EXPECT_FALSE(view.createFrameAndRenderBuffer());
    EXPECT_NE(testing::internal::GetCapturedStderr().find("创建缓冲区错误 0x8cd6"), std::string::npos);
    view.setGetsize(QSizeF(100, 50));
    ASSERT_TRUE(view.createFrameAndRenderBuffer());
    EXPECT_EQ(view.renderBufferSize(), QSize(100, 50) * view.devicePixelRatio());
    view.createDepthBuffer();

    // Textures defined at a size take the pictures of that size in place.
    view.setVideoSize(64, 48);
    EXPECT_EQ(view.videoSize(), QSize(64, 48));
    const auto red = gltest::yuvPicture(64, 48, [](int, int) { return QColor(220, 30, 30); });
    ASSERT_EQ(view.setYuvFrame(red.data(), red.size(), 64, 48), 0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return view.drawnPictures() > 0; }, 20000));
    EXPECT_TRUE(gltest::near(view.grabFramebuffer().pixelColor(80, 60), cpuColour(red, 64, 48, 32, 24), 2));

    testing::internal::CaptureStderr();
    view.tearDownGL();
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("tearDownGL"), std::string::npos);
    EXPECT_NE(log.find("tearDownGL end"), std::string::npos);
    EXPECT_EQ(view.renderBufferSize(), QSize(0, 0));
    const int drawn = view.drawnPictures();
    ASSERT_EQ(view.setYuvFrame(red.data(), red.size(), 64, 48), 0);
    EXPECT_TRUE(wztest::spinQuietFor(400ms, [&] { return view.drawnPictures() != drawn; })) << "drawn after the teardown";
    EXPECT_EQ(view.grabFramebuffer().pixelColor(80, 60), QColor(Qt::black));
}
