// The live page against simulated cameras over loopback, on the display:
// stored cameras with saved windows come up with live pictures and no user
// action. Pixels are probed inside each window's picture (the fixture's four
// coloured quadrants) and in the black bars around it.
#include "tests/WZP2PForMac/liveview/LiveCamsim.h"

#include "WZP2PForMac/database/DataBase.h"
#include "WZP2PForMac/liveview/LiveFrameHandoff.h"
#include "WZP2PForMac/liveview/LiveShowSingleView.h"
#include "WZP2PForMac/liveview/LiveShowViewController.h"
#include "WZP2PForMac/liveview/LiveTotalView.h"
#include "WZP2PForMac/shell/UserDefaultsKeys.h"
#include "WzP2PSDK/control/MyDefCamera.h"
#include "WzP2PSDK/metalview/WzMTKView.h"
#include "WzP2PSDK/metalview/WzSubMTKView.h"
#include "tests/support/TestSupport.h"

#include <QGuiApplication>
#include <QImage>
#include <QScreen>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

using namespace livetest;

namespace {

bool near(QRgb c, int r, int g, int b, int tolerance = 48) {
    return std::abs(qRed(c) - r) <= tolerance && std::abs(qGreen(c) - g) <= tolerance &&
           std::abs(qBlue(c) - b) <= tolerance;
}

std::string rgb(QRgb c) { return std::to_string(qRed(c)) + "," + std::to_string(qGreen(c)) + "," + std::to_string(qBlue(c)); }

class LivePageE2e : public ::testing::Test {
protected:
    // `count` cameras in windows 0 to count - 1 of the style's largest layout.
    void run(int count, int style, QSize windowSize, int fps) {
        ASSERT_EQ(sims.start(count, wztest::fixture("video/live_quads_640x360.h264"), fps), 0);
        const QString db = QString::fromStdString(dir.str()) + QStringLiteral("/quendal.sqlite");
        DataBase::openAtPath(db);  // makes the tables, then closes
        std::string out;
        ASSERT_EQ(wztest::run("sqlite3 '" + dir.str() + "/quendal.sqlite' \"" + sqlForDevices(count) + "\"", &out), 0);
        store = DataBase::openAtPath(db);
        ASSERT_TRUE(store);

        wz::UserDefaults defaults(QString::fromStdString(dir.str()) + QStringLiteral("/ud.ini"));
        defaults.setInteger(style, wz::keys::kTotal_Picture_Number_Mode);
        defaults.setInteger(style, wz::keys::kSaved_Local_Picture_Number_Mode);
        LiveShowServices s;
        s.store = store.get();
        s.defaults = &defaults;
        window.resize(windowSize);
        window.move(0, 0);
        page = std::make_unique<LiveShowViewController>(std::move(s), &window);
        page->pageView()->setGeometry(QRect(QPoint(0, 0), windowSize));
        window.show();
        page->viewWillAppear();
        page->viewDidAppear();

        // Every camera draws pictures in its window.
        const bool drawing = QTest::qWaitFor(
            [&] {
                for (int i = 0; i < count; ++i) {
                    const auto cam = camera(i);
                    if (!cam || !cam->mwzsubmtkview || cam->mwzsubmtkview->mtkView()->drawnFrames() < 5) return false;
                }
                return true;
            },
            90000);
        if (!drawing) {
            std::fprintf(stderr, "handoff posted %llu drawn %llu\n", (unsigned long long)page->links().handoff()->posted(),
                         (unsigned long long)page->links().handoff()->drawn());
            for (int i = 0; i < count; ++i) {
                const auto cam = camera(i);
                std::fprintf(stderr, "camera %d: state %d live %d now %d draw %d view %p frames %llu window %p\n", i,
                             cam ? cam->getConnectState() : -99, cam && cam->isLiveShow.load(),
                             cam && cam->isNowLiveShow.load(), cam && cam->isInOnlinePlay.load(),
                             cam ? static_cast<void *>(cam->mwzsubmtkview) : nullptr,
                             cam && cam->mwzsubmtkview ? (unsigned long long)cam->mwzsubmtkview->mtkView()->drawnFrames() : 0ULL,
                             static_cast<void *>(page->liveTotal_V()->windowWithNumber(i)->camera().get()));
                if (cam && cam->mwzsubmtkview)
                    std::fprintf(stderr, "  view %dx%d visible %d host hidden %d viewport %dx%d\n",
                                 cam->mwzsubmtkview->mtkView()->width(), cam->mwzsubmtkview->mtkView()->height(),
                                 cam->mwzsubmtkview->mtkView()->isVisible(),
                                 page->liveTotal_V()->windowWithNumber(i)->liveShowImgV()->isHidden(),
                                 cam->mwzsubmtkview->mtkView()->viewportSize().width(),
                                 cam->mwzsubmtkview->mtkView()->viewportSize().height());
            }
        }
        ASSERT_TRUE(drawing) << "not every camera shows pictures";
        // The window's own rendering (video views included), whatever lies
        // over it, once every view shows its quads (or after 10 s).
        QImage shot;
        (void)QTest::qWaitFor(  // the probes below tell what is missing
            [&] {
                shot = window.grab().toImage();
                for (int i = 0; i < count; ++i)
                    if (shot.isNull() || !quadsShown(shot, i)) return false;
                return true;
            },
            10000);
        ASSERT_FALSE(shot.isNull());
        for (int i = 0; i < count; ++i) probe(shot, i);
        page.reset();
    }

    std::shared_ptr<MyDefCamera> camera(int i) {
        for (const auto &c : store->cameras_QmrSet().snapshot())
            if (c->uid() == simUid(i)) return c;
        return nullptr;
    }

    // Camera i's video view in the window.
    QRect videoRect(int i) {
        QWidget *video = camera(i)->mwzsubmtkview->mtkView();
        return QRect(video->mapTo(&window, QPoint(0, 0)), video->size());
    }
    // The fixture's quads, red, green, blue and white, in camera i's view.
    bool quadsShown(const QImage &shot, int i) {
        const QRect v = videoRect(i);
        const auto at = [&](double fx, double fy) { return shot.pixel(v.x() + int(v.width() * fx), v.y() + int(v.height() * fy)); };
        return near(at(0.25, 0.25), 255, 0, 0) && near(at(0.75, 0.25), 0, 255, 0) && near(at(0.25, 0.75), 0, 0, 255) &&
               near(at(0.75, 0.75), 255, 255, 255);
    }

    void probe(const QImage &shot, int i) {
        const auto cam = camera(i);
        LiveShowSingleView *w = page->liveTotal_V()->windowWithNumber(i);
        ASSERT_EQ(w->camera(), cam) << i;
        const QRect v = videoRect(i);
        const QRect host(w->liveShowImgV()->mapTo(&window, QPoint(0, 0)), w->liveShowImgV()->size());
        ASSERT_TRUE(host.contains(v)) << i;
        const auto at = [&](double fx, double fy) { return shot.pixel(v.x() + int(v.width() * fx), v.y() + int(v.height() * fy)); };
        EXPECT_TRUE(near(at(0.25, 0.25), 255, 0, 0)) << i << " top left " << rgb(at(0.25, 0.25));
        EXPECT_TRUE(near(at(0.75, 0.25), 0, 255, 0)) << i << " top right " << rgb(at(0.75, 0.25));
        EXPECT_TRUE(near(at(0.25, 0.75), 0, 0, 255)) << i << " bottom left " << rgb(at(0.25, 0.75));
        EXPECT_TRUE(near(at(0.75, 0.75), 255, 255, 255)) << i << " bottom right " << rgb(at(0.75, 0.75));
        // The bars of the letterbox, where they are wide enough to probe.
        if (v.top() - host.top() >= 6) {
            const QRgb c = shot.pixel(host.center().x(), (host.top() + v.top()) / 2);
            EXPECT_TRUE(near(c, 0, 0, 0, 12)) << i << " bar above " << rgb(c);
        }
        if (v.left() - host.left() >= 6) {
            const QRgb c = shot.pixel((host.left() + v.left()) / 2, host.center().y());
            EXPECT_TRUE(near(c, 0, 0, 0, 12)) << i << " bar left " << rgb(c);
        }
    }

    wztest::TempDir dir;
    SimCameras sims;
    std::unique_ptr<DataBase> store;
    QWidget window;
    std::unique_ptr<LiveShowViewController> page;
};

TEST_F(LivePageE2e, ThreeStoredCamerasShowTheirPicturesInTheirWindows) {
    run(3, 4, QSize(1280, 800), 25);
}

TEST_F(LivePageE2e, ThirtySixCamerasFillLayoutThirtySix) {
#if defined(__SANITIZE_THREAD__)
    // A load test: 36 simulated cameras and their decoding in one process
    // run far too slowly under ThreadSanitizer to draw in any fair time. The
    // same hand-off and drawing paths run under it in the other live tests.
    GTEST_SKIP() << "36 cameras are beyond a ThreadSanitizer build";
#endif
    run(36, 7, QSize(1900, 1060), 10);
}

}  // namespace
