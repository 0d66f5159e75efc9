// Live pictures of any size as the simulated cameras send them, on the
// display: cameras whose files are 100x50, 320x240, 640x360 and 1280x720,
// each announcing its own size or another one, fill their letterboxes, in
// their windows and alone in single-window mode; a
// stream that switches its size keeps filling its letterbox. After single-
// window mode, a layout change and a round trip through another page, every
// window of the layout shows changing pictures again within 3 s.
//
// Pictures are probed at the centres of the fixtures' four coloured
// quadrants and in the black bars of the letterbox, whose frame must be the
// fit of the decoded size.
#include "tests/WZP2PForMac/liveview/LivePageE2e.h"

#include "WZP2PForMac/liveview/LiveLayouts.h"
#include "WZP2PForMac/shell/GeneralSetsSingleClass.h"
#include "WzP2PSDK/metalview/WzVideoGeometry.h"
#include "tests/support/QtWait.h"

#include <QElapsedTimer>
#include <QImage>
#include <QTest>

#include <map>

using namespace livetest;

namespace {

bool near(QRgb c, int r, int g, int b, int tolerance = 56) {
    return std::abs(qRed(c) - r) <= tolerance && std::abs(qGreen(c) - g) <= tolerance &&
           std::abs(qBlue(c) - b) <= tolerance;
}

std::string rgb(QRgb c) {
    return std::to_string(qRed(c)) + "," + std::to_string(qGreen(c)) + "," + std::to_string(qBlue(c));
}

// A camera of the test: its file's size and what it announces.
struct Case {
    const char *file;
    int width, height;              // the file's pictures
    int announceW = 0, announceH = 0;  // 0: the file's own
};

const Case kCases[] = {
    {"video/live_quads_100x50.h264", 100, 50},
    {"video/live_quads_100x50.h264", 100, 50, 1280, 720},
    {"video/live_quads_320x240.h264", 320, 240},
    {"video/live_quads_320x240.h264", 320, 240, 100, 50},
    {"video/live_quads_640x360.h264", 640, 360},
    {"video/live_quads_640x360.h264", 640, 360, 320, 240},
    {"video/live_quads_1280x720.h264", 1280, 720},
    {"video/live_quads_1280x720.h264", 1280, 720, 640, 360},
};
constexpr int kSwitching = 8;  // the ninth camera: 320x240 for 2 s, then 1280x720 for 2 s
// How long a picture may take to fill its letterbox before the test calls it
// lost. How fast it comes is bench_live_view's figure ("first s"), not this
// test's.
constexpr int kHangMs = 90000;

class LivePicturesE2e : public LivePageE2e {
protected:
    std::string commands(int i) {
        std::string out;
        for (uint32_t cmd : sims.camera(i).commandLog().commands()) out += " " + std::to_string(cmd);
        return out;
    }

    LiveShowSingleView *windowOf(int i) {
        for (LiveShowSingleView *w : page->liveTotal_V()->allLiveShowV_Arr())
            if (w->camera() && w->camera()->uid() == simUid(i)) return w;
        return nullptr;
    }

    // Empty when camera i's window shows a `w` x `h` picture filling its
    // letterbox in `shot`; else what is wrong.
    std::string probe(const QImage &shot, int i, int w, int h) {
        const auto cam = camera(i);
        LiveShowSingleView *win = windowOf(i);
        if (!cam || !win || !cam->mwzsubmtkview) return "no window or video view";
        QWidget *host = win->liveShowImgV();
        QWidget *video = cam->mwzsubmtkview->mtkView();
        if (host->isHidden() || !video->isVisible() || host->width() < 20) return "not shown";
        const QRect hostRect(host->mapTo(&window, QPoint(0, 0)), host->size());
        const QRect v(video->mapTo(&window, QPoint(0, 0)), video->size());
        const QRect fit = WzAppKitRectToQt(WzVideoFitFrame(host->size(), w, h, true), host->height())
                              .translated(hostRect.topLeft());
        if (std::abs(v.left() - fit.left()) > 1 || std::abs(v.top() - fit.top()) > 1 ||
            std::abs(v.width() - fit.width()) > 1 || std::abs(v.height() - fit.height()) > 1)
            return "video frame " + std::to_string(v.width()) + "x" + std::to_string(v.height()) + " for a fit of " +
                   std::to_string(fit.width()) + "x" + std::to_string(fit.height());
        const auto at = [&](double fx, double fy) {
            return shot.pixel(v.x() + int(v.width() * fx), v.y() + int(v.height() * fy));
        };
        const struct {
            double fx, fy;
            int r, g, b;
        } quadrants[] = {{0.25, 0.25, 255, 0, 0}, {0.75, 0.25, 0, 255, 0}, {0.25, 0.75, 0, 0, 255},
                         {0.75, 0.75, 255, 255, 255}};
        for (const auto &q : quadrants)
            if (!near(at(q.fx, q.fy), q.r, q.g, q.b))
                return "quadrant at " + std::to_string(q.fx) + "," + std::to_string(q.fy) + " is " +
                       rgb(at(q.fx, q.fy));
        if (v.top() - hostRect.top() >= 6) {
            const QRgb bar = shot.pixel(hostRect.center().x(), (hostRect.top() + v.top()) / 2);
            if (!near(bar, 0, 0, 0, 16)) return "bar above is " + rgb(bar);
        }
        if (v.left() - hostRect.left() >= 6) {
            const QRgb bar = shot.pixel((hostRect.left() + v.left()) / 2, hostRect.center().y());
            if (!near(bar, 0, 0, 0, 16)) return "bar left is " + rgb(bar);
        }
        return {};
    }

    // Waits until each camera of `which` fills its letterbox with pictures
    // of its size, and tells each that did not within kHangMs; how long each
    // took after `since` (its start, when `since` is empty: the start reply's
    // arrival) goes to the test's log.
    void expectFilled(const std::vector<int> &which, std::map<int, QElapsedTimer> since) {
        std::map<int, std::string> why;
        std::map<int, qint64> took;
        QElapsedTimer all;
        all.start();
        while (took.size() < which.size() && all.elapsed() < kHangMs) {
            const QImage shot = window.grab().toImage();
            for (int i : which) {
                if (took.count(i)) continue;
                const auto cam = camera(i);
                if (!since.count(i)) {
                    if (!cam || !cam->isLiveShow) continue;
                    since[i].start();  // the start reply has come
                }
                // The switching stream's size is the one it decodes at now.
                uint32_t w = 0, h = 0;
                if (i == kSwitching) cam->decodedPictureSize(w, h);
                else w = uint32_t(kCases[i].width), h = uint32_t(kCases[i].height);
                why[i] = probe(shot, i, int(w), int(h));
                if (why[i].empty()) took[i] = since[i].elapsed();
            }
            QTest::qWait(50);
        }
        for (int i : which) {
            ASSERT_TRUE(took.count(i)) << "camera " << i << ": " << why[i];
            RecordProperty("camera" + std::to_string(i) + "_fill_ms", std::to_string(took[i]));
        }
    }
};

TEST_F(LivePicturesE2e, EverySizeFillsItsLetterboxInItsWindowAndAlone) {
    std::vector<SimCameras::Media> media;
    for (const Case &c : kCases)
        media.push_back({wztest::fixture(c.file), c.announceW, c.announceH, 0});
    media.push_back({wztest::fixture("video/live_quads_switch.h264"), 0, 0, 0});
    ASSERT_NO_FATAL_FAILURE(openWith(media, int(media.size()), 4));
    GeneralSetsSingleClass::shareGeneralSetsSingleClass().setNeedStopLiveShowWhenDoubleClick(true);
    std::vector<int> all;
    for (int i = 0; i < int(media.size()); ++i) all.push_back(i);
    expectFilled(all, {});

    // The switching stream fills its letterbox at both sizes.
    for (uint32_t width : {1280u, 320u}) {
        ASSERT_TRUE(QTest::qWaitFor([&] { return camera(kSwitching)->u32VideoWidth == width; }, 15000));
        std::map<int, QElapsedTimer> now;
        now[kSwitching].start();
        expectFilled({kSwitching}, now);
    }

    // Alone in single-window mode after the double-click.
    for (int i = 0; i < int(media.size()); ++i) {
        SCOPED_TRACE("single window of camera " + std::to_string(i));
        ASSERT_TRUE(QTest::qWaitFor([&] { return camera(i)->isNowLiveShow && camera(i)->isLiveShow; }, 30000))
            << "live " << camera(i)->isLiveShow << " now " << camera(i)->isNowLiveShow << " drawing "
            << camera(i)->isInOnlinePlay << " commands " << commands(i);
        LiveShowSingleView *w = windowOf(i);
        ASSERT_TRUE(w);
        std::map<int, QElapsedTimer> now;
        now[i].start();
        page->liveTotal_V()->leftMouseDoubleClickBlock(w);
        ASSERT_EQ(page->liveTotal_V()->pictureNumMod(), 0);
        ASSERT_EQ(page->liveTotal_V()->douClickOneLiveSingleV(), w);
        expectFilled({i}, now);
        page->liveTotal_V()->leftMouseDoubleClickBlock(w);
        // Back in its cell of the 3 x 3 grid once the queued layout ran.
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return page->liveTotal_V()->pictureNumMod() == 4 && w->width() < page->liveTotal_V()->width() / 2; },
            5000));
    }
}

class LiveWindowsReturnE2e : public LivePageE2e {
protected:
    // Four cameras in windows 0 to 3 of layout 4 (nine windows), all drawing.
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(open(4, 4));
        GeneralSetsSingleClass::shareGeneralSetsSingleClass().setNeedStopLiveShowWhenDoubleClick(true);
        ASSERT_TRUE(QTest::qWaitFor([&] { return allDrawing(0); }, 90000)) << dump();
    }
    // Every camera has drawn `more` pictures since `marks` (or at all), and
    // its window shows its video.
    bool allDrawing(int more, const std::map<int, quint64> &marks = {}) {
        for (int i = 0; i < 4; ++i) {
            const auto c = camera(i);
            LiveShowSingleView *w = page->liveTotal_V()->windowWithNumber(i);
            if (!c || !w || w->camera() != c || w->liveShowImgV()->isHidden() || w->width() < 20) return false;
            const quint64 base = marks.count(i) ? marks.at(i) : 0;
            if (drawn(i) < base + quint64(std::max(more, 1))) return false;
        }
        return true;
    }
    bool anyMarkedStopped() {
        for (int i = 0; i < 4; ++i)
            if (!camera(i) || !camera(i)->isLiveShow) return true;
        return false;
    }
    std::map<int, quint64> marks() {
        std::map<int, quint64> m;
        for (int i = 0; i < 4; ++i) m[i] = drawn(i);
        return m;
    }
    // Within 3 s every window draws new pictures, and a second later it
    // still does (no late report of the stop undoes the restart).
    void expectAllChanging(const char *after) {
        SCOPED_TRACE(after);
        const auto start = marks();
        EXPECT_TRUE(QTest::qWaitFor([&] { return allDrawing(3, start); }, 3000 * wztest::kSlowBuild)) << dump();
        EXPECT_TRUE(wztest::spinQuietFor(std::chrono::seconds(1), [&] { return anyMarkedStopped(); })) << dump();
        const auto later = marks();
        EXPECT_TRUE(QTest::qWaitFor([&] { return allDrawing(3, later); }, 3000 * wztest::kSlowBuild)) << dump();
    }
    std::string dump() {
        std::string out;
        for (int i = 0; i < 4; ++i) {
            const auto c = camera(i);
            LiveShowSingleView *w = page->liveTotal_V()->windowWithNumber(i);
            out += "camera " + std::to_string(i) + ": state " + std::to_string(c ? c->getConnectState() : -99) +
                   " live " + std::to_string(c && c->isLiveShow) + " now " + std::to_string(c && c->isNowLiveShow) +
                   " draw " + std::to_string(c && c->isInOnlinePlay) + " close " +
                   std::to_string(c && c->isCloseOnlinePlay) + " drawn " + std::to_string(drawn(i)) + " window " +
                   (w && w->camera() == c ? "same" : "other") + " host " +
                   (w && !w->liveShowImgV()->isHidden() ? "shown" : "hidden") + " commands";
            for (uint32_t cmd : sims.camera(i).commandLog().commands()) out += " " + std::to_string(cmd);
            out += "\n";
        }
        return out;
    }
};

TEST_F(LiveWindowsReturnE2e, EveryWindowComesBackAfterSingleWindowModeALayoutChangeAndAPageRoundTrip) {
    LiveTotalView *grid = page->liveTotal_V();
    const auto enterAndLeave = [&](int n, bool afterTheStops) {
        LiveShowSingleView *w = grid->windowWithNumber(n);
        grid->leftMouseDoubleClickBlock(w);
        ASSERT_EQ(grid->pictureNumMod(), 0);
        if (afterTheStops) {
            ASSERT_TRUE(QTest::qWaitFor([&] { return !camera((n + 1) % 4)->isNowLiveShow; }, 15000 * wztest::kSlowBuild));
        }
        grid->leftMouseDoubleClickBlock(w);
        ASSERT_TRUE(QTest::qWaitFor([&] { return grid->pictureNumMod() == 4 && w->width() < grid->width() / 2; },
                                    5000 * wztest::kSlowBuild));
    };
    // In and out twice in a row, the second time while the restarted
    // streams' replies are still on their way (window 0's camera plays on
    // throughout; the others show nothing yet, and a window that shows
    // nothing does not go alone); then once more after the other cameras'
    // stop replies have come.
    ASSERT_NO_FATAL_FAILURE(enterAndLeave(0, false));
    ASSERT_NO_FATAL_FAILURE(enterAndLeave(0, false));
    expectAllChanging("single window left twice at once");
    ASSERT_NO_FATAL_FAILURE(enterAndLeave(2, true));
    expectAllChanging("single window left after the stops");

    // The four-window layout and back keep the four windows playing.
    page->layouts().choseWinNumMode(1);
    expectAllChanging("layout 1");
    page->layouts().choseWinNumMode(4);
    expectAllChanging("layout 4");

    // Another page and back.
    page->viewWillDisappear();
    page->pageView()->hide();
    ASSERT_TRUE(wztest::runPostedSteps());  // what leaving the page handed to the main thread
    page->pageView()->show();
    page->viewWillAppear();
    page->viewDidAppear();
    expectAllChanging("page round trip");
}

}  // namespace
