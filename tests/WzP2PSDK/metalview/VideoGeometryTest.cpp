#include "WzP2PSDK/metalview/WzVideoGeometry.h"

#include <gtest/gtest.h>

namespace {

TEST(VideoGeometry, FitKeepsProportionsCentredOrFills)
{
    struct Case {
        QSizeF host;
        int vw, vh;
        bool keep;
        QRectF frame;
    };
    const Case cases[] = {
        {{400, 300}, 1920, 1080, true, {0, 37, 400, 225}},   // wider video: bars above and below
        {{400, 200}, 1280, 720, true, {22, 0, 355, 200}},    // wider host: bars left and right
        {{400, 300}, 1920, 1080, false, {0, 0, 400, 300}},   // fill
        {{400.7, 300.9}, 640, 360, false, {0, 0, 400, 300}}, // truncated to whole points
        {{640, 360}, 640, 360, true, {0, 0, 640, 360}},      // same proportions
        {{400, 300}, 0, 0, true, {0, 0, 400, 300}},          // no video size yet: fill
    };
    for (const Case &c : cases)
        EXPECT_EQ(WzVideoFitFrame(c.host, c.vw, c.vh, c.keep), c.frame)
            << c.host.width() << "x" << c.host.height() << " video " << c.vw << "x" << c.vh;
}

TEST(VideoGeometry, BottomLeftFramesBecomeTopLeftGeometry)
{
    // 37 points above the bottom of a 300-high host, 225 high: the top edge
    // is 300 - 37 - 225 = 38 points below the host's top.
    EXPECT_EQ(WzAppKitRectToQt(QRectF(0, 37, 400, 225), 300), QRect(0, 38, 400, 225));
    EXPECT_EQ(WzAppKitRectToQt(QRectF(22, 0, 355, 200), 200), QRect(22, 0, 355, 200));
    EXPECT_EQ(WzAppKitRectToQt(QRectF(0, 0, 0, 0), 0), QRect(0, 0, 0, 0));
}

TEST(VideoGeometry, RetinaScalesTheViewportByThePixelRatio)
{
    struct Case {
        QSize viewport;
        bool retina;
        qreal dpr;
        QSize framebuffer;
        QRect expected;
    };
    const Case cases[] = {
        {{400, 300}, true, 2.0, {800, 600}, {0, 0, 800, 600}},    // doubled on a Retina screen
        {{400, 300}, false, 1.0, {400, 300}, {0, 0, 400, 300}},
        {{400, 300}, false, 2.0, {800, 600}, {0, 300, 400, 300}}, // unscaled: the top-left quarter
        {{400, 300}, true, 1.5, {600, 450}, {0, 0, 600, 450}},
        {{0, 0}, true, 2.0, {0, 0}, {0, 0, 0, 0}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(WzDrawViewport(c.viewport, c.retina, c.dpr, c.framebuffer), c.expected);
}

}  // namespace
