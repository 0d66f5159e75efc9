// Draws pictures through the video views on a real OpenGL 3.3 core context
// (Xvfb with Mesa) and reads the framebuffer back.
#include "WzP2PSDK/metalview/WzMTKView.h"
#include "WzP2PSDK/metalview/WzMainMTKView.h"
#include "WzP2PSDK/metalview/WzPixelBufferHandoff.h"
#include "WzP2PSDK/metalview/WzPlayChange.h"
#include "WzP2PSDK/metalview/WzPlayMTKview.h"
#include "WzP2PSDK/metalview/PixelBufferFill.h"
#include "WzP2PSDK/metalview/WzRenderShared.h"
#include "WzP2PSDK/metalview/WzSubMTKView.h"
#include "WzP2PSDK/metalview/WzVideoGeometry.h"
#include "tests/support/QtWait.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QLabel>
#include <QProcess>
#include <QScreen>
#include <QTest>

#include <gtest/gtest.h>

extern "C" {
#include <libswscale/swscale.h>
}

#include <cmath>
#include <cstring>
#include <functional>
#include <vector>

namespace {

constexpr int kW = 640, kH = 360, kBars = 8;

// Eight full-intensity bars in video range, as a YuvFrameBuffer (Y, V, U),
// and libswscale's RGB of the same picture, video-range BT.601 expanded to
// full range: the outside reference for every colour the views draw.
struct ColourBars {
    std::vector<uint8_t> yuv;
    std::vector<uint8_t> rgb;  // kW x kH x 3

    ColourBars()
    {
        const int rgbBars[kBars][3] = {{255, 255, 255}, {255, 255, 0}, {0, 255, 255}, {0, 255, 0},
                                       {255, 0, 255},   {255, 0, 0},   {0, 0, 255},   {0, 0, 0}};
        yuv.resize(kW * kH * 3 / 2);
        uint8_t *y = yuv.data(), *v = y + kW * kH, *u = v + kW * kH / 4;
        for (int col = 0; col < kW; ++col) {
            const int *c = rgbBars[col * kBars / kW];
            const double ey = (0.299 * c[0] + 0.587 * c[1] + 0.114 * c[2]) / 255.0;
            const uint8_t yy = uint8_t(std::lround(16 + 219 * ey));
            const uint8_t cb = uint8_t(std::lround(128 + 224 * (c[2] / 255.0 - ey) / 1.772));
            const uint8_t cr = uint8_t(std::lround(128 + 224 * (c[0] / 255.0 - ey) / 1.402));
            for (int row = 0; row < kH; ++row)
                y[row * kW + col] = yy;
            if (col % 2 == 0)
                for (int row = 0; row < kH / 2; ++row) {
                    u[row * kW / 2 + col / 2] = cb;
                    v[row * kW / 2 + col / 2] = cr;
                }
        }
        rgb.resize(size_t(kW) * kH * 3);
        SwsContext *sws = sws_getContext(kW, kH, AV_PIX_FMT_YUV420P, kW, kH, AV_PIX_FMT_RGB24,
                                         SWS_BICUBIC | SWS_ACCURATE_RND | SWS_FULL_CHR_H_INT, nullptr, nullptr,
                                         nullptr);
        const int *bt601 = sws_getCoefficients(SWS_CS_ITU601);
        sws_setColorspaceDetails(sws, bt601, 0 /* video range in */, bt601, 1 /* full range out */, 0, 1 << 16,
                                 1 << 16);
        const uint8_t *src[3] = {y, u, v};
        const int srcStride[3] = {kW, kW / 2, kW / 2};
        uint8_t *dst[1] = {rgb.data()};
        const int dstStride[1] = {kW * 3};
        sws_scale(sws, src, srcStride, 0, kH, dst, dstStride);
        sws_freeContext(sws);
    }
    QColor at(int x, int y) const
    {
        const uint8_t *p = &rgb[(size_t(y) * kW + x) * 3];
        return QColor(p[0], p[1], p[2]);
    }
};

const ColourBars &bars()
{
    static const ColourBars b;
    return b;
}

const std::shared_ptr<WzRenderShared> &shared()
{
    static const std::shared_ptr<WzRenderShared> s = WzRenderShared::create();
    return s;
}

bool waitUntil(const std::function<bool()> &done)
{
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < 5000)
        QTest::qWait(5);
    return done();
}

// Each bar's centre in a picture drawn into `area` of `image` matches the
// reference within 2/255 on every channel.
void expectBars(const QImage &image, const QRect &area)
{
    for (int i = 0; i < kBars; ++i) {
        const int vx = kW * (2 * i + 1) / (2 * kBars), vy = kH / 2;
        const QPoint p(area.x() + vx * area.width() / kW, area.y() + vy * area.height() / kH);
        const QColor got = image.pixelColor(p), want = bars().at(vx, vy);
        EXPECT_NEAR(got.red(), want.red(), 2) << "bar " << i;
        EXPECT_NEAR(got.green(), want.green(), 2) << "bar " << i;
        EXPECT_NEAR(got.blue(), want.blue(), 2) << "bar " << i;
    }
}

TEST(VideoViews, DrawsBothPlaneLayoutsInFullRange)
{
    ASSERT_TRUE(WzMTKView::isSupported()) << "no OpenGL 3.3 core context on this display";

    // The reference itself: video-range white and black reach 255 and 0.
    EXPECT_EQ(bars().at(40, 10), QColor(255, 255, 255));
    EXPECT_EQ(bars().at(kW - 40, 10), QColor(0, 0, 0));

    QWidget window;
    window.resize(400, 225);
    WzSubMTKView view(QRectF(0, 0, 400, 225), "cam-a", &window);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    if (window.devicePixelRatioF() != 1.0)
        GTEST_SKIP() << "probe points are in pixels of a ratio-1 screen";

    // The same view draws '420v', then 'y420' (textures remade), then '420v'
    // of another size with padded rows.
    struct Step {
        OSType format;
        int align;
    };
    for (const Step &s : {Step{kCVPixelFormatType_420YpCbCr8BiPlanarVideoRange, kW},
                          Step{kCVPixelFormatType_420YpCbCr8Planar, 0},
                          Step{kCVPixelFormatType_420YpCbCr8BiPlanarVideoRange, 256}}) {
        SCOPED_TRACE(s.format == kCVPixelFormatType_420YpCbCr8Planar ? "y420" : "420v");
        CVPixelBufferRef buf;
        ASSERT_EQ(CVPixelBufferCreate({s.format, kW, kH, s.align}, &buf), kCVReturnSuccess);
        ASSERT_EQ(WzFillPixelBufferFromYuvFrame(buf.get(), bars().yuv.data(), kW, kH), kCVReturnSuccess);
        const quint64 before = view.mtkView()->drawnFrames();
        ASSERT_TRUE(view.WzrenderWithPixelBuffer(buf, shared()));
        std::weak_ptr<CVPixelBuffer> weak = buf;
        buf.reset();
        ASSERT_TRUE(waitUntil([&] { return view.mtkView()->drawnFrames() > before; }));
        EXPECT_TRUE(weak.expired()) << "the view keeps the buffer after uploading it";
        const QImage image = view.mtkView()->grabFramebuffer();
        ASSERT_EQ(image.size(), QSize(400, 225));
        expectBars(image, image.rect());
    }
}

// A grey '420v' picture: luma `y`, neutral chroma.
CVPixelBufferRef greyBuffer(uint8_t y)
{
    std::vector<uint8_t> yuv(size_t(kW * kH * 3 / 2), 128);
    std::memset(yuv.data(), y, size_t(kW * kH));
    CVPixelBufferRef buf;
    if (CVPixelBufferCreate({kCVPixelFormatType_420YpCbCr8BiPlanarVideoRange, kW, kH, kW}, &buf) != kCVReturnSuccess ||
        WzFillPixelBufferFromYuvFrame(buf.get(), yuv.data(), kW, kH) != kCVReturnSuccess)
        return {};
    return buf;
}

TEST(VideoViews, PicturesBeforeAPaintAreShownInTurnAndHeldAtMostOneAtATime)
{
    QWidget window;
    window.resize(320, 180);
    WzSubMTKView view(QRectF(0, 0, 320, 180), "cam-a", &window);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    ASSERT_TRUE(view.WzrenderWithPixelBuffer(greyBuffer(16), shared()));
    ASSERT_TRUE(waitUntil([&] { return view.mtkView()->drawnFrames() > 0; }));
    const auto grey = [&] { return view.mtkView()->grabFramebuffer().pixelColor(160, 90).red(); };
    ASSERT_NEAR(grey(), 0, 2);

    // Three pictures before a paint: the two latest are shown, one paint
    // after the other; the first is dropped and only the last waits in its
    // buffer (the one shown next is in the textures).
    std::vector<std::weak_ptr<CVPixelBuffer>> weak;
    for (const uint8_t y : {60, 126, 200}) {
        CVPixelBufferRef buf = greyBuffer(y);
        ASSERT_TRUE(buf);
        weak.push_back(buf);
        ASSERT_TRUE(view.WzrenderWithPixelBuffer(buf, shared()));
    }
    EXPECT_TRUE(weak[0].expired() && weak[1].expired());
    EXPECT_FALSE(weak[2].expired());
    const quint64 before = view.mtkView()->drawnFrames();
    EXPECT_NEAR(grey(), (126 - 16) * 255 / 219, 2);
    EXPECT_TRUE(weak[2].expired()) << "the waiting picture stays in its buffer after the paint";
    EXPECT_NEAR(grey(), (200 - 16) * 255 / 219, 2);
    EXPECT_NEAR(grey(), (200 - 16) * 255 / 219, 2);
    EXPECT_EQ(view.mtkView()->drawnFrames(), before + 2) << "a repaint counted as a new picture";
}

// A camera bridge feeds a view through the one-in-flight hand-off, as the
// live view does; the view is placed by the picture fit inside a black host.
TEST(VideoViews, BridgePicturesAreLetterboxedByTheFit)
{
    QWidget host;
    host.resize(400, 300);
    host.setAutoFillBackground(true);
    host.setPalette(QPalette(Qt::black));
    auto *view = new WzSubMTKView(QRectF(0, 0, 400, 300), "cam-b", &host);
    view->setGeometry(0, 0, 400, 300);
    const QRectF fit = WzVideoFitFrame(QSizeF(400, 300), kW, kH, true);
    ASSERT_EQ(fit, QRectF(0, 37, 400, 225));
    view->SetImgviewFrame(fit);
    EXPECT_EQ(view->viewportSize(), QSize(400, 225));
    EXPECT_EQ(view->mtkView()->geometry(), QRect(0, 38, 400, 225));
    host.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
    if (host.devicePixelRatioF() != 1.0)
        GTEST_SKIP() << "probe points are in pixels of a ratio-1 screen";

    auto handoff = WzPixelBufferHandoff::create(view, [view](const WzPixelBufferHandoff::Frame &f) {
        view->WzrenderWithPixelBuffer(f.buffer, shared());
    });
    struct Receiver : WzPlayChangeReceiver {
        std::shared_ptr<WzPixelBufferHandoff> handoff;
        void CallBackVideo(const std::shared_ptr<WzCamera> &, const CVPixelBufferRef &pb, int w, int h) override
        {
            handoff->post(pb, w, h);
        }
    };
    auto receiver = std::make_shared<Receiver>();
    receiver->handoff = handoff;
    auto tag = std::make_shared<int>(0);
    const auto bridge = WzPlayChange::initWithFramePlAndCamera(
        std::shared_ptr<WzCamera>(tag, reinterpret_cast<WzCamera *>(tag.get())), {std::chrono::milliseconds(5),
                                                                                 std::chrono::milliseconds(5)});
    bridge->setAddDelegate({receiver});
    // A decode thread's pictures, the same one over and over.
    ASSERT_TRUE(waitUntil([&] {
        bridge->setYuvFrame(bars().yuv.data(), kW, kH);
        return view->mtkView()->drawnFrames() >= 2;
    }));
    bridge->clearFrame();
    ASSERT_TRUE(bridge->waitUntilEnded());

    const QImage shot = host.grab().toImage();
    ASSERT_EQ(shot.size(), QSize(400, 300));
    expectBars(shot, QRect(0, 38, 400, 225));
    // Bars of the host above and below the picture, full width.
    for (int y : {0, 20, 37, 263, 280, 299})
        for (int x : {0, 200, 399})
            EXPECT_EQ(shot.pixelColor(x, y), QColor(Qt::black)) << x << "," << y;
    EXPECT_NE(shot.pixelColor(200, 38), QColor(Qt::black));
    EXPECT_NE(shot.pixelColor(200, 262), QColor(Qt::black));
    handoff->close();
}

TEST(VideoViews, AllInOneViewConvertsAndDrawsItself)
{
    QWidget window;
    window.resize(320, 180);
    auto *view = new WzPlayMTKview(QRectF(0, 0, 320, 180), "player", &window,
                                   {std::chrono::milliseconds(5), std::chrono::milliseconds(5)});
    view->SetRenderData(shared());
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    if (window.devicePixelRatioF() != 1.0)
        GTEST_SKIP() << "probe points are in pixels of a ratio-1 screen";
    // A second picture is drawn only once the first draw has finished.
    ASSERT_TRUE(waitUntil([&] {
        view->setYuvFrame(bars().yuv.data(), kW, kH);
        return view->mtkView()->drawnFrames() >= 3;
    }));
    const QImage image = view->mtkView()->grabFramebuffer();
    expectBars(image, image.rect());
    delete view;  // while its render thread runs
}

// Run with QT_SCALE_FACTOR=2 (a second CTest entry): a 200 x 112 point view
// has a framebuffer of 400 x 224 pixels, which the picture fills only when
// the view knows it is on a Retina screen.
TEST(VideoViewsRetina, RetinaViewportFillsTheDoubledFramebuffer)
{
    QWidget window;
    window.resize(200, 112);
    WzSubMTKView view(QRectF(0, 0, 200, 112), "cam-r", &window);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    if (view.devicePixelRatioF() != 2.0)
        GTEST_SKIP() << "needs a device pixel ratio of 2";
    CVPixelBufferRef buf;
    ASSERT_EQ(CVPixelBufferCreate({kCVPixelFormatType_420YpCbCr8BiPlanarVideoRange, kW, kH, 0}, &buf),
              kCVReturnSuccess);
    ASSERT_EQ(WzFillPixelBufferFromYuvFrame(buf.get(), bars().yuv.data(), kW, kH), kCVReturnSuccess);

    for (const bool retina : {false, true}) {
        SCOPED_TRACE(retina ? "retina" : "not retina");
        view.setISRetina(retina);
        const quint64 before = view.mtkView()->drawnFrames();
        ASSERT_TRUE(view.WzrenderWithPixelBuffer(buf, shared()));
        ASSERT_TRUE(waitUntil([&] { return view.mtkView()->drawnFrames() > before; }));
        QImage image = view.mtkView()->grabFramebuffer();
        image.setDevicePixelRatio(1.0);
        ASSERT_EQ(image.size(), QSize(400, 224));
        if (retina) {
            expectBars(image, image.rect());
        } else {
            // Unscaled, the picture takes the top-left quarter only.
            expectBars(image, QRect(0, 0, 200, 112));
            EXPECT_EQ(image.pixelColor(300, 170), QColor(Qt::black));
        }
    }
}

// The red of `window`'s pixel at `p` as the X server shows it (-1 when it
// cannot be read).
int redOnScreen(QWidget &window, QPoint p)
{
    const QImage shot = window.screen()->grabWindow(window.winId()).toImage();
    return shot.isNull() ? -1 : shot.pixelColor(p).red();
}

// Waits until the red of `window`'s pixel at `p` on the screen is within 2
// of `want`. The test programs of a run share one display with no window
// manager, and where another program's window comes over this one the
// server gives that window's pixels: the window is raised as it waits
// (which changes nothing while nothing covers it).
bool showsOnScreen(QWidget &window, QPoint p, int want, std::chrono::milliseconds limit = std::chrono::seconds(20))
{
    QElapsedTimer raised;
    return wztest::spinUntil(
        [&] {
            if (!raised.isValid() || raised.elapsed() > 200) {
                window.raise();
                raised.start();
            }
            return std::abs(redOnScreen(window, p) - want) <= 2;
        },
        limit);
}

// The pages' own widgets stand over the window's compositor: a page that
// fills its background lies between it and the views. While another widget
// of the window changes at every repaint (a time label that moves with each
// picture, the clock), Qt paints a repaint only where nothing opaque covers
// it, which leaves the compositor out; each new picture still reaches the
// screen.
TEST(VideoViews, EachPictureReachesTheScreenWhenEveryRepaintAlsoRepaintsAnotherWidget)
{
    QWidget window;
    window.resize(320, 220);
    QWidget page(&window);
    page.setGeometry(window.rect());
    page.setAutoFillBackground(true);
    QLabel timeLabel(QStringLiteral("0"), &page);
    timeLabel.setGeometry(0, 190, 320, 30);
    // Frames count from the bottom: the view takes the top 180 rows.
    WzSubMTKView view(QRectF(0, 40, 320, 180), "cam-a", &page);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    if (window.devicePixelRatioF() != 1.0)
        GTEST_SKIP() << "probe points are in pixels of a ratio-1 screen";
    const QPoint probe(160, 90);
    const auto onScreen = [&] { return redOnScreen(window, probe); };
    ASSERT_TRUE(view.WzrenderWithPixelBuffer(greyBuffer(16), shared()));
    ASSERT_TRUE(showsOnScreen(window, probe, 0)) << onScreen();

    // From now on every repaint of the window repaints the label too.
    struct LabelWithEveryRepaint : QObject {
        QLabel *label;
        int repaints = 0;
        bool eventFilter(QObject *, QEvent *e) override
        {
            if (e->type() == QEvent::UpdateRequest)
                label->setText(QString::number(++repaints));
            return false;
        }
    } filter;
    filter.label = &timeLabel;
    window.installEventFilter(&filter);
    timeLabel.setText(QStringLiteral("-"));
    for (const uint8_t y : {126, 200}) {
        SCOPED_TRACE(int(y));
        const int want = (y - 16) * 255 / 219;
        const int repaintsBefore = filter.repaints;
        ASSERT_TRUE(view.WzrenderWithPixelBuffer(greyBuffer(y), shared()));
        EXPECT_TRUE(showsOnScreen(window, probe, want, std::chrono::seconds(5)))
            << "on the screen: " << onScreen() << ", window repaints meanwhile: " << filter.repaints - repaintsBefore;
    }
    window.removeEventFilter(&filter);
}

// What a view drew and when its window composed: "d<luma>" for each new
// picture drawn (the view's picture observer), "|" for a composition of the
// window (frameSwapped) after one, in order.
struct DrawsAndCompositions {
    QStringList events;
    explicit DrawsAndCompositions(WzMTKView *view)
    {
        view->setPictureObserver(
            [this](const CVPixelBuffer &b) { events << QStringLiteral("d%1").arg(*b.baseAddress(0)); });
        QObject::connect(view, &WzMTKView::frameSwapped, view, [this] {
            if (!events.isEmpty() && events.last() != QStringLiteral("|"))
                events << QStringLiteral("|");
        });
    }
    // Each of `lumas` drawn once, in turn, and composed before the next is drawn.
    static QStringList composedInTurn(const std::vector<uint8_t> &lumas)
    {
        QStringList want;
        for (const uint8_t y : lumas)
            want << QStringLiteral("d%1").arg(y) << QStringLiteral("|");
        return want;
    }
};

// A stream's pictures may come two within one composition interval, as the
// pacing expects: each is drawn once and reaches a composition of the
// window before the next is drawn over it, in every view of the window.
TEST(VideoViews, PicturesComingInPairsEachReachAComposition)
{
    QWidget window;
    window.resize(640, 180);
    WzSubMTKView left(QRectF(0, 0, 320, 180), "cam-a", &window);
    WzSubMTKView right(QRectF(320, 0, 320, 180), "cam-b", &window);
    right.SetImgviewFrame(QRectF(0, 0, 320, 180));  // the surface fills its host
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    DrawsAndCompositions leftSeen(left.mtkView()), rightSeen(right.mtkView());
    std::vector<uint8_t> lumas;
    for (int pair = 0; pair < 6; ++pair) {
        const uint8_t a = uint8_t(20 + 30 * pair), b = uint8_t(a + 15);
        for (WzSubMTKView *view : {&left, &right}) {
            ASSERT_TRUE(view->WzrenderWithPixelBuffer(greyBuffer(a), shared()));
            ASSERT_TRUE(view->WzrenderWithPixelBuffer(greyBuffer(b), shared()));
        }
        lumas.insert(lumas.end(), {a, b});
        const QStringList want = DrawsAndCompositions::composedInTurn(lumas);
        EXPECT_TRUE(wztest::spinUntil([&] { return leftSeen.events == want && rightSeen.events == want; },
                                      std::chrono::seconds(5)))
            << "pair " << pair << ", left: " << leftSeen.events.join(' ').toStdString()
            << "; right: " << rightSeen.events.join(' ').toStdString();
        if (HasFailure())
            return;
    }
}

// Unmapped (as a window manager unmaps a minimized window), the window
// draws none of the pictures that come; mapped again, it shows the latest.
TEST(VideoViews, AWindowOffTheScreenDrawsNothingAndShowsTheLatestPictureWhenBack)
{
    if (QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("version")}) != 0)
        GTEST_SKIP() << "xdotool missing";
    QWidget window;
    window.resize(320, 180);
    WzSubMTKView view(QRectF(0, 0, 320, 180), "cam-a", &window);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    if (window.devicePixelRatioF() != 1.0)
        GTEST_SKIP() << "probe points are in pixels of a ratio-1 screen";
    const QPoint probe(160, 90);
    const auto onScreen = [&] { return redOnScreen(window, probe); };
    const auto shade = [](uint8_t y) { return (y - 16) * 255 / 219; };
    ASSERT_TRUE(view.WzrenderWithPixelBuffer(greyBuffer(126), shared()));
    ASSERT_TRUE(showsOnScreen(window, probe, shade(126))) << onScreen();

    const QString id = QString::number(window.winId());
    ASSERT_EQ(QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("windowunmap"), id}), 0);
    ASSERT_TRUE(wztest::spinUntil([&] { return !window.windowHandle()->isExposed(); }));
    const quint64 drawn = view.mtkView()->drawnFrames();
    for (const uint8_t y : {60, 90, 200}) {
        ASSERT_TRUE(view.WzrenderWithPixelBuffer(greyBuffer(y), shared()));
        EXPECT_TRUE(wztest::spinQuietFor(std::chrono::milliseconds(150),
                                         [&] { return view.mtkView()->drawnFrames() != drawn; }))
            << "drew picture " << int(y) << " off the screen";
    }
    ASSERT_EQ(QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("windowmap"), id}), 0);
    ASSERT_TRUE(wztest::spinUntil([&] { return window.windowHandle()->isExposed(); }));
    EXPECT_TRUE(showsOnScreen(window, probe, shade(200), std::chrono::seconds(5)))
        << "on the screen: " << onScreen();
}

TEST(VideoViews, ZeroSizedViewDrawsNothing)
{
    QWidget window;
    window.resize(100, 100);
    WzSubMTKView view(QRectF(0, 0, 0, 0), "cam-c", &window);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    CVPixelBufferRef buf;
    ASSERT_EQ(CVPixelBufferCreate({kCVPixelFormatType_420YpCbCr8BiPlanarVideoRange, kW, kH, 0}, &buf),
              kCVReturnSuccess);
    EXPECT_FALSE(view.WzrenderWithPixelBuffer(buf, shared()));
    EXPECT_FALSE(view.WzrenderWithPixelBuffer(nullptr, shared()));
    view.SetImgviewFrame(QRectF(0, 0, 100, 100));
    EXPECT_FALSE(view.WzrenderWithPixelBuffer(buf, nullptr));
    // A taken picture is drawn at the next display step, within 20 ms.
    EXPECT_TRUE(wztest::spinQuietFor(std::chrono::milliseconds(20), [&] { return view.mtkView()->drawnFrames() > 0; }));
    EXPECT_EQ(buf.use_count(), 1);
}

TEST(VideoViews, MainViewMakesTheSharedObjectsOnceEvenWithAZeroFrame)
{
    struct Delegate : OnWzMainMTKViewResult {
        std::vector<std::shared_ptr<WzRenderShared>> got;
        void CallBack(const std::shared_ptr<WzRenderShared> &s) override { got.push_back(s); }
    } delegate;
    WzMainMTKView main(QRectF(0, 0, 0, 0), "123456");
    main.setDelegate(&delegate);
    main.customInit();
    main.customInit();
    ASSERT_EQ(delegate.got.size(), 2u);
    ASSERT_TRUE(delegate.got[0]);
    EXPECT_EQ(delegate.got[0], delegate.got[1]);
    EXPECT_EQ(main.uid(), "123456");

    // Two triangles over the viewport, the texture's top row at the top.
    const auto &v = WzRenderShared::vertexData();
    EXPECT_EQ(sizeof v, 192u);
    EXPECT_EQ(WzRenderShared::kVertexCount, 6u);
    const float corners[6][2] = {{1, -1}, {-1, -1}, {-1, 1}, {1, -1}, {-1, 1}, {1, 1}};
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(v[i * 8 + 0], corners[i][0]);
        EXPECT_EQ(v[i * 8 + 1], corners[i][1]);
        EXPECT_EQ(v[i * 8 + 4], corners[i][0] > 0 ? 1.0f : 0.0f);  // u
        EXPECT_EQ(v[i * 8 + 5], corners[i][1] > 0 ? 0.0f : 1.0f);  // v
    }
    const auto &c = WzRenderShared::conversionData();
    EXPECT_EQ(sizeof c, 64u);
    EXPECT_NEAR(c[12], -16.0 / 255, 1e-6);
    EXPECT_NEAR(c[13], -128.0 / 255, 1e-6);
    EXPECT_NEAR(c[14], -128.0 / 255, 1e-6);
}

}  // namespace
