// The image-view display path: a known picture shown at the view's size as
// libswscale makes it, the view operations, and cameras showing their
// decoded pictures there, stopped and destroyed from the main thread while
// their decode thread waits for its display step, and what they log.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <QWidget>

#include <atomic>
#include <cstdlib>
#include <regex>
#include <thread>

#include "WzP2PSDK/data/DecodeJPG.h"
#include "WzP2PSDK/tools/Wz_Log.h"
#include "glviews/WzImageView.h"
#include "platform/foundation/DispatchProbe.h"
#include "tests/support/TestSupport.h"
#include "tests/WzP2PSDK/control/LiveFakeCamera.h"
#include "tests/glviews/GlTestPictures.h"
#include "tools/camsim/SimCamera.h"

namespace {

bool waitEvents(const std::function<bool()> &done) { return QTest::qWaitFor(done, 20000); }

// The production conversion a camera's display step uses.
RgbImage convert(const std::vector<uint8_t> &yuv, int w, int h, int ow, int oh)
{
    uint8_t *rgb = sws_scaleYUVToRGB24(yuv.data(), w, h, ow > 0 ? ow : w, oh > 0 ? oh : h);
    if (!rgb)
        return {};
    RgbImage image = Rgb565ToUIImage::RGB24ToImage(rgb, ow > 0 ? ow : w, oh > 0 ? oh : h);
    std::free(rgb);
    return image;
}

// Runs one display step from a worker thread, as a decode thread does.
void showFromWorker(GlImageViewPath &path, const WzImageViewPath::PictureMaker &make)
{
    std::atomic<bool> done{false};
    std::thread worker([&] {
        path.runDisplayStep([] { return true; }, [&] { path.showPicture(make); });
        done = true;
    });
    EXPECT_TRUE(waitEvents([&] { return done.load(); }));
    worker.join();
}

const QColor kQuadrants[4] = {QColor(200, 60, 30), QColor(40, 180, 90), QColor(60, 70, 210), QColor(220, 200, 40)};

QColor quadrantAt(int x, int y, int w, int h) { return kQuadrants[(y >= h / 2 ? 2 : 0) + (x >= w / 2 ? 1 : 0)]; }

}  // namespace

TEST(ImageViewPath, AKnownPictureAppearsAtTheViewsSizeAsLibswscaleMakesIt)
{
    constexpr int kW = 320, kH = 240, kViewW = 200, kViewH = 150;
    const auto yuv = gltest::yuvPicture(kW, kH, [](int x, int y) { return quadrantAt(x, y, kW, kH); });
    QWidget host;
    host.resize(kViewW, kViewH);
    host.show();
    GlImageViewPath path("test");
    path.SetImgview(&host);
    ASSERT_TRUE(path.hasImgview());
    int askedW = 0, askedH = 0;
    showFromWorker(path, [&](int w, int h) {
        askedW = w, askedH = h;
        return convert(yuv, kW, kH, w, h);
    });
    EXPECT_EQ(askedW, kViewW);
    EXPECT_EQ(askedH, kViewH);
    ASSERT_EQ(path.m_showImg()->image().size(), QSize(kViewW, kViewH));
    const QImage shown = path.m_showImg()->grab().toImage();
    const QImage want = gltest::swscaleRgb(yuv, kW, kH, kViewW, kViewH);
    for (const QPoint p : {QPoint(50, 37), QPoint(150, 37), QPoint(50, 112), QPoint(150, 112)}) {
        const QColor got = shown.pixelColor(p);
        EXPECT_TRUE(gltest::near(got, want.pixelColor(p), 2))
            << "at " << p.x() << "," << p.y() << " got " << got.name().toStdString() << " want "
            << want.pixelColor(p).name().toStdString();
        // The outside reference agrees with the colour the picture was made of.
        EXPECT_TRUE(gltest::near(want.pixelColor(p), quadrantAt(p.x(), p.y(), kViewW, kViewH), 6));
    }
}

TEST(ImageViewPath, TheViewMovesBetweenHostsAndGoesWithoutTrace)
{
    QWidget first, second;
    first.resize(100, 80);
    second.resize(300, 200);
    GlImageViewPath path("test");
    path.RemImgview();  // without a view: only the log lines
    EXPECT_FALSE(path.hasImgview());
    path.SetImgview(&first);
    WzImageView *view = path.m_showImg();
    path.SetImgview(&second);
    EXPECT_EQ(path.m_showImg(), view);
    EXPECT_EQ(view->parentWidget(), &second);
    EXPECT_EQ(view->geometry(), QRect(0, 0, 300, 200));
    EXPECT_TRUE(first.findChildren<WzImageView *>().isEmpty());
    path.SetImgviewFrame(QRectF(10, 20, 150.7, 99.2));
    EXPECT_EQ(view->geometry().topLeft(), QPoint(10, 20));
    // A picture that cannot be made leaves the view black.
    showFromWorker(path, [](int, int) { return RgbImage{}; });
    EXPECT_TRUE(view->image().isNull());
    EXPECT_EQ(view->grab().toImage().pixelColor(5, 5), QColor(Qt::black));
    path.RemImgview();
    EXPECT_FALSE(path.hasImgview());
    EXPECT_TRUE(second.findChildren<WzImageView *>().isEmpty());
}

namespace {

// A connected fake camera whose image-view path is the real one.
class CameraImageView : public LiveFakeCamera {
protected:
    void SetUp() override
    {
        installImageViewDisplayPath();
        LiveFakeCamera::SetUp();
        connect();
        cam->setStarted(true);
        cam->SetCallBackYUV(true);
        cam->makeQueues();
        ASSERT_EQ(camsim::LoadVideoUnits(wztest::fixture("video/h264_main.h264"), 4, &units), 0);
        cam->setStream(4, 320, 240);
        host.resize(160, 120);
        host.show();
        cam->SetImgview(&host);
    }
    void TearDown() override
    {
        LiveFakeCamera::TearDown();
        WzImageViewPath::setMaker(nullptr);
    }
    void queueAll(int rounds = 1)
    {
        for (int r = 0; r < rounds; ++r)
            for (const auto &u : units) {
                const auto f = mediaFrame(WZ_P2P_VIDEO_FRAME_FLAG, u.bytes, u.key);
                ASSERT_EQ(cam->video()->addCtrl(f.data(), int(f.size())), 0);
            }
    }
    // The main loop no longer runs: the decode thread, with frames left,
    // queues its next display step and waits for it.
    static bool displayStepQueued()
    {
        return wztest::waitUntil([] { return wz::mainTasksWaiting() > 0; });
    }
    const QImage &shown() { return static_cast<GlImageViewPath &>(*cam->imageViewPath()).m_showImg()->image(); }

    std::vector<camsim::SimCamera::Unit> units;
    QWidget host;
};

}  // namespace

TEST_F(CameraImageView, DecodedPicturesAppearInTheViewAndTheFirstIsReportedOnce)
{
    const auto want = ffmpegPictures(wztest::fixture("video/h264_main.h264"), 320, 240);
    ASSERT_EQ(want.size(), units.size());
    queueAll();
    cam->startDecoderOnly();
    ASSERT_TRUE(waitWithEvents([&] { return rec->pictureCount() == want.size(); }));
    ASSERT_EQ(shown().size(), QSize(160, 120));
    const QImage ref = gltest::swscaleRgb(want.back(), 320, 240, 160, 120);
    int far = 0;
    for (int y = 4; y < 120; y += 16)
        for (int x = 4; x < 160; x += 16)
            far += !gltest::near(shown().pixelColor(x, y), ref.pixelColor(x, y), 2);
    EXPECT_EQ(far, 0);
    const auto plays = rec->playsNow();
    ASSERT_EQ(plays.size(), 1u);
    EXPECT_EQ(plays[0].state, WZ_PLAY_STATE_PLAYING);
}

// The main thread stops (and then destroys) the camera without running its
// event loop while the decode thread waits for it to show a picture.
TEST_F(CameraImageView, StopAndDestroyFromTheMainThreadWhileTheDecodeThreadWaitsFinish)
{
    queueAll(4);
    cam->startDecoderOnly();
    ASSERT_TRUE(waitWithEvents([&] { return rec->pictureCount() >= 2; }));
    ASSERT_TRUE(displayStepQueued());
    cam->stopLiveShow();
    EXPECT_FALSE(cam->decoderRunning());
    const size_t shownBefore = rec->pictureCount();
    QCoreApplication::processEvents();
    EXPECT_EQ(rec->pictureCount(), shownBefore);

    cam->setStarted(true);
    cam->makeQueues();
    queueAll(4);
    cam->startDecoderOnly();
    ASSERT_TRUE(waitWithEvents([&] { return rec->pictureCount() >= shownBefore + 2; }));
    ASSERT_TRUE(displayStepQueued());
    cam.reset();  // joins every worker
    QCoreApplication::processEvents();
}

// In the OpenGL build's log form the display step, which runs on the main
// thread for every picture shown, writes no line; a scaled snapshot the user
// takes still writes its line.
TEST_F(CameraImageView, EachPictureShownWritesNoLineButTheUsersScaledSnapshotDoes)
{
    Wz_SetLoggersAbsent(true);
    ::testing::internal::CaptureStderr();
    queueAll();
    cam->startDecoderOnly();
    const bool shownAll = waitWithEvents([&] { return rec->pictureCount() == units.size(); });
    const std::string whileShown = ::testing::internal::GetCapturedStderr();
    ::testing::internal::CaptureStderr();
    const QImage snapshot = cam->getSnapshot_EXT(2, 80, 60);
    const std::string snapshotLog = ::testing::internal::GetCapturedStderr();
    Wz_SetLoggersAbsent(false);

    ASSERT_TRUE(shownAll);
    EXPECT_EQ(whileShown.find("snapshot scaled"), std::string::npos) << whileShown;
    EXPECT_EQ(snapshot.size(), QSize(80, 60));
    EXPECT_TRUE(std::regex_match(
        snapshotLog, std::regex(R"(\[函数名:snapshotRgb\]\[行号:\d+\]snapshot scaled -?\d+ 320 240 80 60\n)")))
        << snapshotLog;
}
