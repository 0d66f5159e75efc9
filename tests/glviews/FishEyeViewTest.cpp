// The fish-eye view on a real display: the plain draw of colour bars
// against a CPU conversion with the view's own formula, intake refusals,
// and no picture after the frame is cleared.
#include <gtest/gtest.h>

#include <QTest>

#include <algorithm>
#include <cmath>

#include "glviews/WzGLMonitord.h"
#include "tests/glviews/GlTestPictures.h"

namespace {

constexpr int kW = 320, kH = 240, kBars = 8;
const QColor kBarColours[kBars] = {QColor(235, 235, 235), QColor(235, 235, 16), QColor(16, 235, 235),
                                   QColor(16, 235, 16),   QColor(235, 16, 235), QColor(235, 16, 16),
                                   QColor(16, 16, 235),   QColor(16, 16, 16)};

// The view's conversion (full-range luma, centred chroma), on the CPU.
QColor cpuColour(const std::vector<uint8_t> &yuv, int x, int y)
{
    const uint8_t *Y = yuv.data(), *V = Y + kW * kH, *U = V + (kW / 2) * (kH / 2);
    const double l = Y[y * kW + x] / 255.0, u = U[(y / 2) * (kW / 2) + x / 2] / 255.0 - 0.5,
                 v = V[(y / 2) * (kW / 2) + x / 2] / 255.0 - 0.5;
    auto px = [](double c) { return int(std::lround(std::clamp(c, 0.0, 1.0) * 255.0)); };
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
            const QColor got = frame.pixelColor(x + 1, y + 1), want = cpuColour(bars, x, y);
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
    QTest::qWait(400);
    view.update();
    const QImage frame = view.grabFramebuffer();
    EXPECT_EQ(view.drawnPictures(), 0);
    EXPECT_EQ(frame.pixelColor(80, 60), QColor(Qt::black));
}
