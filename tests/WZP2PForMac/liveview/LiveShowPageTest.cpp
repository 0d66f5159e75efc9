// The live page's life and its all-window start, against cameras that never
// connect (their states and replies are played to them) and a temporary
// store: what the page asks of the cameras, what it writes, what it shows.
#include "tests/WZP2PForMac/liveview/LivePageTestSupport.h"

#include "WZP2PForMac/liveview/LiveFrameHandoff.h"
#include "WZP2PForMac/shell/GeneralSetsSingleClass.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace livetest;
using namespace std::chrono_literals;

namespace {

const QString A = QStringLiteral("WZSIM-100001-AAAAA");
const QString B = QStringLiteral("WZSIM-100002-BBBBB");
const QString C = QStringLiteral("WZSIM-100003-CCCCC");

GeneralSetsSingleClass &general() { return GeneralSetsSingleClass::shareGeneralSetsSingleClass(); }

// With both keys removed, entering the page has to write the first-launch values itself: a total
// picture mode of 4, the status bar shown and the metal support flag set. Mode 4 must also give a
// grid of 9 windows.
TEST(LiveShowPage, LoadingWritesTheFirstLaunchDefaultsAndConnectsTheStoredCameras) {
    PageHarness h;
    h.addDevice({A, QStringLiteral("门口")});
    // The trailing false keeps B out of the need-connect set, so entering connects A only. B still
    // gets a camera object, as the checks below show.
    h.addDevice({B, QStringLiteral("后院"), QStringLiteral("s3cret"), 1, false});
    h.defaults().removeObjectForKey(wz::keys::kTotal_Picture_Number_Mode);
    h.defaults().removeObjectForKey(wz::keys::kShowStatusBar);
    h.enter();
    // The same 4 must reach the shared singleton's totalPicNumStyle as well as the defaults file.
    EXPECT_EQ(h.defaults().integerForKey(wz::keys::kTotal_Picture_Number_Mode), 4);
    EXPECT_TRUE(h.defaults().boolForKey(wz::keys::kShowStatusBar));
    EXPECT_TRUE(h.defaults().boolForKey(wz::keys::kIsSupportMetal));
    EXPECT_EQ(general().totalPicNumStyle(), 4);
    // Only the need-connect device connects; both have camera objects.
    EXPECT_TRUE(h.log->has("connect " + A.toStdString()));
    EXPECT_FALSE(h.log->has("connect " + B.toStdString()));
    EXPECT_TRUE(h.camera(B));
    ASSERT_TRUE(h.grid());
    EXPECT_EQ(h.grid()->allLiveShowV_Arr().size(), 9);
    EXPECT_EQ(h.grid()->pictureNumMod(), 4);
}

TEST(LiveShowPage, AutoConnectAtLaunchConnectsEveryCameraOnce) {
    PageHarness h;
    h.addDevice({A, QStringLiteral("a")});
    h.addDevice({B, QStringLiteral("b"), QStringLiteral("s3cret"), 1, false});
    // With the launch auto-connect flag on, B connects too even though it was stored as not
    // needing a connection, and its camera is marked isAutoConnect.
    h.defaults().setBool(true, wz::keys::kIsNeed_AutoConnectAllDevices_WhenLuanch);
    h.enter();
    EXPECT_TRUE(h.log->has("connect " + B.toStdString()));
    EXPECT_TRUE(h.camera(B)->isAutoConnect);
    EXPECT_EQ(h.store().cameras_QmrSet().count(), 2);
    // A later connect of all cameras (after a one-key add) keeps to the need-connect set.
    h.log->take();
    h.page->connectAllCameras();
    EXPECT_EQ(h.log->count("connect "), 2);
}

TEST(LiveShowPage, SavingTheLayoutNumbers) {
    PageHarness h;
    h.enter();
    struct Case {
        int grid, chosen;
        bool lowered;
        int total, savedGrid, savedLocal;
    } cases[] = {{0, 0, false, 4, 0, 0}, {5, 6, true, 4, 5, 4}, {7, 9, false, 7, 7, 0}, {3, 3, false, 7, 3, 3}};
    for (const auto &c : cases) {
        h.grid()->setPictureNumMod(c.grid);
        h.page->state().picturesMod = c.chosen;
        general().setHasSettedTotalPicNumStyle(c.lowered);
        h.defaults().setInteger(c.total, wz::keys::kTotal_Picture_Number_Mode);
        h.page->saveTheLiveShowPictureNumMode();
        EXPECT_EQ(h.defaults().integerForKey(wz::keys::kSaved_Picture_Number_Mode), c.savedGrid) << c.grid;
        EXPECT_EQ(h.defaults().integerForKey(wz::keys::kSaved_Local_Picture_Number_Mode), c.savedLocal) << c.chosen;
    }
    // The singleton outlives the harness, so the flag set in the loop is put back to keep later
    // tests from starting with it on.
    general().setHasSettedTotalPicNumStyle(false);
}

// The whole road of a saved window on the first entry: login, start, start
// reply, first picture, pictures drawn.
TEST(LiveShowPage, ASavedWindowStartsWhenItsCameraLogsIn) {
    PageHarness h;
    h.addDevice({A, QStringLiteral("门口")});
    h.addDevice({B, QStringLiteral("后院"), QStringLiteral("s3cret"), 0});
    h.assign(A, 0);
    // Window 4 lies inside the default layout of 9, so B's saved row starts along with A's once
    // both log in.
    h.assign(B, 4);
    h.enter();
    // The log is cleared so the start and frames-on checks below see only what the two logins
    // trigger, not the entry itself.
    h.log->take();
    auto a = h.camera(A), b = h.camera(B);
    a->setConnectState(WZ_CONNECT_STATE_LOGGED_IN);
    b->setConnectState(WZ_CONNECT_STATE_LOGGED_IN);
    h.settle();
    // A was stored with the default quality and starts stream 1. B was stored with quality 0 and
    // starts stream 0.
    EXPECT_TRUE(h.log->has("start " + A.toStdString() + " 1"));  // fluency: the sub stream
    EXPECT_TRUE(h.log->has("start " + B.toStdString() + " 0"));
    EXPECT_EQ(h.window(0)->camera(), a);
    EXPECT_EQ(h.window(4)->camera(), b);
    EXPECT_TRUE(h.window(0)->isNeedLiveShow);
    EXPECT_TRUE(h.log->has("frames-on " + A.toStdString()));
    EXPECT_TRUE(a->mwzsubmtkview);
    EXPECT_TRUE(a->isInChannelLiveShow);

    // The start reply's 640x360 is stored as the camera's video width. Drawing does not begin yet
    // because isInOnlinePlay waits for the playing state.
    reply(a, WZ_P2P_START_LIVE, startReply(640, 360));
    h.settle();
    EXPECT_EQ(a->u32VideoWidth.load(), 640u);
    EXPECT_EQ(h.window(0)->devUIDLabel()->text(), QStringLiteral("门口"));
    EXPECT_TRUE(a->isLiveShow);
    EXPECT_FALSE(a->isInOnlinePlay);  // drawing waits for the first picture

    // Only the playing state turns on isInOnlinePlay and isNowLiveShow, and it adds A to the
    // store's set of live cameras, so that set holds exactly 1.
    a->callbackPlayState(WZ_PLAY_STATE_PLAYING, 640, 360);
    h.settle();
    EXPECT_TRUE(a->isInOnlinePlay);
    EXPECT_TRUE(a->isNowLiveShow);
    EXPECT_EQ(h.store().LiveShowCameras_QmrSet().count(), 1);

    CVPixelBufferRef picture;
    // A 64x36 biplanar video-range buffer stands in for one decoded picture. It is handed over
    // three times below.
    ASSERT_EQ(CVPixelBufferCreate({kCVPixelFormatType_420YpCbCr8BiPlanarVideoRange, 64, 36, 0}, &picture), 0);
    h.page->links().handoff()->CallBackVideo(a, picture, 64, 36);
    h.settle();
    EXPECT_EQ(h.drawn[A], 1);
    EXPECT_FALSE(h.window(0)->liveShowImgV()->isHidden());
    // A picture of a camera the page closed is not drawn, and its bridge goes.
    a->isCloseOnlinePlay = true;
    h.page->links().handoff()->CallBackVideo(a, picture, 64, 36);
    h.settle();
    EXPECT_EQ(h.drawn[A], 1);
    EXPECT_TRUE(h.log->has("frames-off " + A.toStdString()));
    h.page->links().handoff()->CallBackVideo(a, picture, 64, 36);
    h.settle();
    EXPECT_EQ(h.drawn[A], 1);
}

TEST(LiveShowPage, ACameraOnTheFactoryPasswordShowsTheNoticeInsteadOfVideo) {
    PageHarness h;
    // The third field gives A the password this test treats as the factory one. After login the
    // page must show the notice label and never send a start.
    h.addDevice({A, QStringLiteral("门口"), QStringLiteral("mirel")});
    h.assign(A, 0);
    h.enter();
    h.log->take();
    h.camera(A)->setConnectState(WZ_CONNECT_STATE_LOGGED_IN);
    h.settle();
    EXPECT_EQ(h.log->count("start "), 0);
    EXPECT_EQ(h.window(0)->midShowLabel()->text(), QStringLiteral("为了隐私安全，请修改摄像机密码"));
}

TEST(LiveShowPage, WithoutVideoSupportNothingStarts) {
    PageHarness h;
    // With video support off, a login must start nothing. The longer settle of 1000 ms leaves room
    // for a late start to show up, and the camera must still count as online.
    h.supportsVideo = false;
    h.addDevice({A, QStringLiteral("门口")});
    h.assign(A, 0);
    h.enter();
    h.camera(A)->setConnectState(WZ_CONNECT_STATE_LOGGED_IN);
    h.settle(1000);
    EXPECT_EQ(h.log->count("start "), 0);
    EXPECT_TRUE(h.camera(A)->isOnLine);
    EXPECT_FALSE(h.defaults().boolForKey(wz::keys::kIsSupportMetal));
}

// The all-window scan after a later entry, case by case.
class LiveScan : public ::testing::Test {
protected:
    // Three cameras are stored but none has a window row before entry. Each test assigns rows
    // afterwards, so only the scan can act on them.
    void SetUp() override {
        h.addDevice({A, QStringLiteral("a")});
        h.addDevice({B, QStringLiteral("b")});
        h.addDevice({C, QStringLiteral("c")});
        h.enter();
    }
    // Sets the grid's layout and reloads assignments so rows added after entry are read. It then
    // clears the log and runs the delayed all-window start, and the 400 ms settle lets that
    // delayed start run before the checks.
    void scan(int style, int layout) {
        h.grid()->setPictureNumMod(layout);
        h.page->oneWindow().reloadAssignments();
        h.log->take();
        h.page->startPlayWithLittleDelayZeroPointZeroFiveSecWithPictureNumStyle(style);
        h.settle(400);
    }
    PageHarness h;
};

TEST_F(LiveScan, OnlyRowsInsideTheLayoutStart) {
    // Logged in before the rows exist: the login itself starts nothing.
    for (const QString &u : {A, B}) {
        auto c = h.camera(u);
        c->setConnectState(WZ_CONNECT_STATE_LOGGED_IN);
    }
    h.settle();
    h.assign(A, 0);
    h.assign(B, 5);
    scan(1, 1);  // 4 windows: position 5 lies outside
    EXPECT_EQ(h.log->count("start " + A.toStdString()), 1);
    EXPECT_EQ(h.log->count("start " + B.toStdString()), 0);
    EXPECT_EQ(h.window(0)->camera(), h.camera(A));
}

TEST_F(LiveScan, AWindowShowingAnotherCameraIsSkipped) {
    h.camera(A)->setConnectState(WZ_CONNECT_STATE_LOGGED_IN);
    h.settle();
    // Window 0 already shows C, so A's row at position 0 is skipped. No other window gets a camera
    // either.
    h.window(0)->setCamera(h.camera(C));
    h.assign(A, 0);
    scan(4, 4);
    EXPECT_EQ(h.log->count("start " + A.toStdString()), 0);
    EXPECT_EQ(h.window(0)->camera(), h.camera(C));
    for (int n = 1; n < 9; ++n) EXPECT_FALSE(h.window(n)->camera()) << n;
}

TEST_F(LiveScan, ALiveCameraIsSetUpAgainButNotRestarted) {
    auto a = h.camera(A);
    a->setConnectState(WZ_CONNECT_STATE_LOGGED_IN);
    h.settle();
    // With both live flags already set, the scan binds A to window 2 and turns frames on again,
    // but sends no new start.
    a->isLiveShow = true;
    a->isNowLiveShow = true;
    h.assign(A, 2);
    scan(4, 4);
    EXPECT_EQ(h.log->count("start "), 0);
    EXPECT_EQ(h.window(2)->camera(), a);
    EXPECT_TRUE(h.log->has("frames-on " + A.toStdString()));
}

TEST_F(LiveScan, OneWindowLayoutStartsThePositionZeroRowOrTheCameraShownAlone) {
    for (const QString &u : {A, B}) h.camera(u)->setConnectState(WZ_CONNECT_STATE_LOGGED_IN);
    h.settle();
    h.assign(A, 3);
    h.assign(B, 0);
    // In layout 0 only the position-0 row counts: B at 0 starts and A at 3 does not.
    scan(0, 0);
    EXPECT_EQ(h.log->count("start " + B.toStdString()), 1);
    EXPECT_EQ(h.log->count("start " + A.toStdString()), 0);
    EXPECT_EQ(h.window(0)->camera(), h.camera(B));

    h.window(0)->setCamera(nullptr);
    // A camera set as the one shown alone takes window 0 in layout 0. The state member is reset at
    // the end because the page keeps it.
    h.page->state().singleLiveShowViewCam = h.camera(A);
    scan(0, 0);
    // Each row's window is window 0 now; the camera ignores a start while started.
    EXPECT_GE(h.log->count("start " + A.toStdString()), 1);
    EXPECT_EQ(h.log->count("start " + B.toStdString()), 0);
    EXPECT_EQ(h.window(0)->camera(), h.camera(A));
    h.page->state().singleLiveShowViewCam.reset();
}

TEST_F(LiveScan, AFishEyeCameraIsStoredAndStartedInHighDefinition) {
    auto a = h.camera(A);
    a->setConnectState(WZ_CONNECT_STATE_LOGGED_IN);
    h.settle();
    // A fish-eye value of 1 under A's key makes the scan store quality 0 in both device tables and
    // start A on stream 0. Before the scan, window 0 is cleared so it can bind A again.
    h.defaults().setInteger(1, MyDefCamera::fishDeviceKey(A));
    h.assign(A, 0);
    a->isHighDefinition = false;
    h.window(0)->setCamera(nullptr);
    scan(4, 4);
    EXPECT_EQ(h.log->count("start " + A.toStdString() + " 0"), 1);
    for (const char *table : {"tab_Devices", "tab_DevicesNeedConnect"}) {
        std::string out;
        ASSERT_EQ(wztest::run("sqlite3 '" + h.dbPath() + "' \"SELECT video_quality FROM " + table +
                                  " WHERE dev_uid='" + A.toStdString() + "'\"",
                              &out),
                  0);
        // The sqlite3 command line prints the single value followed by a newline, so "0\n" means
        // quality 0.
        EXPECT_EQ(out, "0\n") << table;
    }
}

TEST_F(LiveScan, DecodingSwitchesForEveryLoggedInCameraButTheOneNamed) {
    for (const QString &u : {A, B}) h.camera(u)->setConnectState(WZ_CONNECT_STATE_LOGGED_IN);
    h.settle();
    h.log->take();
    h.page->stopOrStartGetDataDecodeForCamerasIsDecode(true, h.camera(A));
    const auto calls = h.log->take();
    // Exactly one call is expected: B gets decode 1. A is excluded because it is named, and C gets
    // nothing because it never logged in.
    EXPECT_EQ(calls, std::vector<std::string>{"decode " + B.toStdString() + " 1"});
}

TEST_F(LiveScan, LeavingThePageEndsTalkAndListenOfWindowCameras) {
    auto a = h.camera(A), b = h.camera(B), c = h.camera(C);
    h.assign(A, 0);
    h.assign(B, 1);
    h.page->oneWindow().reloadAssignments();
    a->isTalking = true;
    a->isListening = true;
    // Because A is recording, its sound is only paused and isListening stays true. B has no
    // recording, so its listening is turned off.
    a->isRecording = true;  // its sound only pauses
    b->isListening = true;
    c->isTalking = true;    // no window: left alone
    h.page->state().talkingCam = a;
    h.page->state().listeningCam = b;
    h.log->take();
    // Leaving must clear the page's talking and listening cameras and mark that the page is no
    // longer in the live view.
    h.page->viewWillDisappear();
    EXPECT_TRUE(h.log->has("talk-off " + A.toStdString()));
    EXPECT_TRUE(h.log->has("audio-pause " + A.toStdString()));
    EXPECT_TRUE(a->isPauseAudioWhenLeaveLiveShowIsRecording);
    EXPECT_TRUE(a->isListening);
    EXPECT_TRUE(h.log->has("listen-off " + B.toStdString()));
    EXPECT_FALSE(b->isListening);
    EXPECT_FALSE(h.log->has("talk-off " + C.toStdString()));
    EXPECT_FALSE(h.page->state().talkingCam);
    EXPECT_FALSE(h.page->state().listeningCam);
    EXPECT_FALSE(h.page->state().isInLiewShowVC);
    // Coming back: the same grid, the saved windows started again.
    h.page->viewWillAppear();
    h.settle(400);
    EXPECT_TRUE(h.page->state().isInLiewShowVC);
    EXPECT_EQ(h.grid()->parentWidget(), h.page->rightArea().rightV());
}

// A bridge that hands pictures over at 200 a second while each draw takes
// 50 ms: at most one draw per camera waits, the rest are dropped.
TEST(LiveFrameHandoff, AtMostOnePendingDrawPerCameraUnderLoad) {
    PageHarness h;
    h.addDevice({A, QStringLiteral("a")});
    h.addDevice({B, QStringLiteral("b")});
    h.enter();
    // Each draw sleeps 50 ms while every bridge posts every 5 ms, about 200 a second. This lets
    // pictures pile up unless the hand-off drops the extra ones.
    h.draw = [](MyDefCamera &) { std::this_thread::sleep_for(50ms); };
    auto handoff = h.page->links().handoff();
    std::vector<std::shared_ptr<MyDefCamera>> cams{h.camera(A), h.camera(B)};
    for (auto &c : cams) c->isInOnlinePlay = true;
    std::atomic<bool> run{true};
    std::vector<std::thread> bridges;
    for (auto &c : cams) {
        bridges.emplace_back([&, c] {
            CVPixelBufferPoolRef pool;
            // A pool of 4 buffers means some create calls fail while draws hold buffers. Those
            // pictures are simply not handed over.
            CVPixelBufferPoolCreate({kCVPixelFormatType_420YpCbCr8BiPlanarVideoRange, 64, 36, 0}, 4, &pool);
            while (run) {
                CVPixelBufferRef b;
                if (CVPixelBufferPoolCreatePixelBuffer(pool, &b) == 0) handoff->CallBackVideo(c, b, 64, 36);
                std::this_thread::sleep_for(5ms);
            }
        });
    }
    const auto end = std::chrono::steady_clock::now() + 2s;
    while (std::chrono::steady_clock::now() < end) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    run = false;
    for (auto &t : bridges) t.join();
    // One last pump drains draws still queued after the bridges stop. Only then can posted equal
    // drawn.
    QCoreApplication::processEvents();
    EXPECT_LE(handoff->maxPendingPerCamera(), 1);
    EXPECT_GT(h.drawn[A], 2);
    EXPECT_GT(h.drawn[B], 2);
    EXPECT_EQ(handoff->posted(), handoff->drawn());
    // After the drawing is done, neither camera should still hold an mDisplay.
    for (auto &c : cams) EXPECT_FALSE(c->mDisplay);
}

}  // namespace
