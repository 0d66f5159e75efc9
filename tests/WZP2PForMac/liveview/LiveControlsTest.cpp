// The live page's controls against cameras that never connect (their states
// and replies are played to them): the control bar's handlers, the layout
// chooser and single-window mode, the window menu and the full-screen
// handshake, the pan-tilt panel and control window and the commands they send.
#include "tests/WZP2PForMac/liveview/LivePageTestSupport.h"

#include "WZP2PForMac/liveview/ControlPanelWindowController.h"
#include "WZP2PForMac/liveview/LiveControlBarView.h"
#include "WZP2PForMac/liveview/LiveShowTempTwoBottomView.h"
#include "WZP2PForMac/shell/AddProgressView.h"
#include "WZP2PForMac/shell/AppDelegate.h"
#include "WZP2PForMac/shell/GeneralSetsSingleClass.h"
#include "WZP2PForMac/shell/QMRButton.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QScrollBar>

using namespace livetest;
using namespace std::chrono_literals;

namespace {

// Exercises the live page's controls in-process against cameras whose connect states and command
// replies the tests feed by hand. PageHarness h builds the page from the seeded devices. It
// records each outgoing action as a text line in h.log, e.g. "talk-on <uid>" or "move <uid> 3 1",
// page notices in h.notices and login-window openings in h.loginWindows. settle() runs pending
// work, optionally for a number of milliseconds. Table-driven tests construct a FreshPage per row
// and call its SetUp, so each row starts from the fixture's state.
const QString A = QStringLiteral("WZSIM-100001-AAAAA");
const QString B = QStringLiteral("WZSIM-100002-BBBBB");
const QString C = QStringLiteral("WZSIM-100003-CCCCC");
const QString D = QStringLiteral("WZSIM-100004-DDDDD");  // on the factory password, in window 3

// Converts to std::string for log lines and gtest messages.
std::string s(const QString &q) { return q.toStdString(); }

// The shared general settings; they persist between tests, so SetUp resets the double-click
// setting each time.
GeneralSetsSingleClass &general() { return GeneralSetsSingleClass::shareGeneralSetsSingleClass(); }

// Three cameras live in windows 0, 1 and 2 of layout 4 (nine windows).
class LiveControls : public ::testing::Test {
public:
    void SetUp() override {
        // Off by default here; tests that need single-window mode to stop the other streams turn
        // it on.
        general().setNeedStopLiveShowWhenDoubleClick(false);
        // Layout 4, which the fixture's comment gives as nine windows; windows 4 to 8 stay empty,
        // and tests use window 5 as an empty one.
        h.defaults().setInteger(4, wz::keys::kTotal_Picture_Number_Mode);
        h.addDevice({A, QStringLiteral("a")});
        h.addDevice({B, QStringLiteral("b")});
        h.addDevice({C, QStringLiteral("c")});
        h.addDevice({D, QStringLiteral("d"), QStringLiteral("mirel")});
        h.assign(A, 0);
        h.assign(B, 1);
        h.assign(C, 2);
        h.assign(D, 3);
        h.enter();
        // A, B and C are brought to showing pictures; D only logs in, so it never receives a start
        // reply.
        for (const QString &u : {A, B, C}) goLive(u);
        h.camera(D)->setConnectState(WZ_CONNECT_STATE_LOGGED_IN);
        h.settle();
        // Setup's log lines are discarded so each test sees only its own actions.
        h.log->take();
        // Window 0, A's, is selected, so bar presses act on A unless a test selects another
        // window.
        select(0);
    }
    void goLive(const QString &u) {
        // Takes a camera to showing pictures in three settled steps: logged-in state, a 640x360
        // start reply, then the playing callback; the assertion checks the result after the last
        // step.
        auto c = h.camera(u);
        c->setConnectState(WZ_CONNECT_STATE_LOGGED_IN);
        h.settle();
        reply(c, WZ_P2P_START_LIVE, startReply(640, 360));
        h.settle();
        c->callbackPlayState(WZ_PLAY_STATE_PLAYING, 640, 360);
        h.settle();
        ASSERT_TRUE(c->isNowLiveShow) << s(u);
    }
    void select(int n) {
        // A left mouse-up at the window's centre selects it, and settling lets the bar take on
        // that window's camera.
        h.grid()->mouseUp(h.window(n)->frame().center(), 1);
        h.settle();
    }
    LiveControlBarView *bar() { return h.page->rightArea().liveContBarV(); }
    // A bar press as the bar makes it: the button flips, then reports.
    void press(LiveBarButton *b) {
        bar()->clickWithButton(b);
        h.settle();
    }
    QString noticeText() {
        // Text of the progress view's notice label, or an empty string when there is none or it is
        // not a QLabel; the refusal table's empty notice means the latter.
        auto *l = qobject_cast<QLabel *>(AddProgressView::noticeText());
        return l ? l->text() : QString();
    }
    PageHarness h;
};

// A fresh page for each row of a table.
struct FreshPage : LiveControls {
    // An empty TestBody makes the fixture concrete, so a table row can construct one and run SetUp
    // itself.
    void TestBody() override {}
};

// ------------------------------------------------------------------ the bar

TEST_F(LiveControls, TalkAndListenGoToOneCameraEachAndRefusalsSetTheButtonBack) {
    auto a = h.camera(A), b = h.camera(B);
    // Talk on A, the selected camera: the log line, the camera flag, the page's talking camera,
    // the bar button and window 0's icon all follow.
    press(bar()->micPhoneBtn());
    EXPECT_TRUE(h.log->has("talk-on " + s(A)));
    EXPECT_TRUE(a->isTalking);
    EXPECT_EQ(h.page->state().talkingCam, a);
    EXPECT_TRUE(bar()->micPhoneBtn()->selectedState());
    EXPECT_EQ(h.window(0)->micPhoneImgV()->imageName(), QStringLiteral("talk_Sel"));

    // B's talk is refused with A's UID; A keeps talking.
    select(1);
    EXPECT_FALSE(bar()->micPhoneBtn()->selectedState());  // the bar follows B
    press(bar()->micPhoneBtn());
    EXPECT_FALSE(h.log->has("talk-on " + s(B)));
    EXPECT_FALSE(bar()->micPhoneBtn()->selectedState());
    // Exactly one notice, naming A, the camera already talking.
    ASSERT_EQ(h.notices.size(), 1u);
    EXPECT_EQ(h.notices.back(), QStringLiteral("\"%1\"已打开对讲！请先关闭对讲再开启！").arg(A));
    EXPECT_TRUE(a->isTalking);

    // Listen on A, then A's listen ends elsewhere: B takes it over.
    select(0);
    press(bar()->voiceBtn());
    EXPECT_TRUE(h.log->has("listen-on " + s(A)));
    EXPECT_EQ(h.window(0)->monitorImgV()->imageName(), QStringLiteral("voiceClose_sel"));
    select(1);
    press(bar()->voiceBtn());
    EXPECT_EQ(h.notices.back(), QStringLiteral("\"%1\"已打开监听！请先关闭监听再开启！").arg(A));
    EXPECT_FALSE(bar()->voiceBtn()->selectedState());
    // Clearing A's flag stands in for its listen ending outside the page; B's next press is then
    // accepted.
    a->isListening = false;
    press(bar()->voiceBtn());
    EXPECT_TRUE(h.log->has("listen-on " + s(B)));
    EXPECT_EQ(h.page->state().listeningCam, b);

    // Off: only that camera, and the entry that names it.
    press(bar()->voiceBtn());
    EXPECT_TRUE(h.log->has("listen-off " + s(B)));
    EXPECT_FALSE(h.page->state().listeningCam);
    select(0);
    // Back on window 0, the talk button now ends A's talk.
    press(bar()->micPhoneBtn());
    EXPECT_TRUE(h.log->has("talk-off " + s(A)));
    EXPECT_FALSE(a->isTalking);
    EXPECT_FALSE(h.page->state().talkingCam);
    EXPECT_EQ(h.window(0)->micPhoneImgV()->imageName(), QStringLiteral("talk_nor"));
}

TEST_F(LiveControls, BarRefusals) {
    struct Case {
        const char *what;
        // Selects which bar button the row presses.
        int index;  // 1 talk, 2 listen, 3 record, 4 snapshot
        std::function<void(LiveControls &)> arrange;
        // Login windows the press is expected to open, counted as a difference from before the
        // press.
        int loginWindows;
        bool buttonOn;
        // Expected notice label text; empty means no label is shown.
        QString notice;
    };
    const QString notLive = QStringLiteral("设备未连接！");
    // Three kinds of refusal: logged out opens one login window and nothing else; window 5, which
    // is empty, or window 3, D's, does nothing visible; A without pictures shows the not-connected
    // notice.
    const std::vector<Case> cases = {
        {"talk, logged out", 1, [](LiveControls &t) { t.h.defaults().setBool(false, wz::keys::kUserHasLogined); }, 1, false, {}},
        {"listen, logged out", 2, [](LiveControls &t) { t.h.defaults().setBool(false, wz::keys::kUserHasLogined); }, 1, false, {}},
        {"talk, empty window", 1, [](LiveControls &t) { t.select(5); }, 0, false, {}},
        {"record, empty window", 3, [](LiveControls &t) { t.select(5); }, 0, false, {}},
        {"talk, factory password", 1, [](LiveControls &t) { t.select(3); }, 0, false, {}},
        {"listen, factory password", 2, [](LiveControls &t) { t.select(3); }, 0, false, {}},
        {"talk, no pictures", 1, [](LiveControls &t) { t.h.camera(A)->isNowLiveShow = false; }, 0, false, notLive},
        {"listen, no pictures", 2, [](LiveControls &t) { t.h.camera(A)->isNowLiveShow = false; }, 0, false, notLive},
        {"record, no pictures", 3, [](LiveControls &t) { t.h.camera(A)->isNowLiveShow = false; }, 0, false, notLive},
        {"snapshot, no pictures", 4, [](LiveControls &t) { t.h.camera(A)->isNowLiveShow = false; }, 0, false, notLive},
        {"snapshot, logged out", 4, [](LiveControls &t) { t.h.defaults().setBool(false, wz::keys::kUserHasLogined); }, 1, false, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        FreshPage t;
        t.SetUp();
        // A fatal assertion in the row's SetUp only returns from SetUp, so the loop must check for
        // it and stop.
        if (::testing::Test::HasFatalFailure()) return;
        c.arrange(t);
        // Called before the press and after the checks, so the notice read below can only come
        // from this press.
        AddProgressView::deleteProgressViewIsCanTouch(t.h.page->rootView(), true);
        // Baseline for the login-window difference.
        const int logins = t.h.loginWindows;
        LiveBarButton *b = c.index == 1 ? t.bar()->micPhoneBtn()
                           : c.index == 2 ? t.bar()->voiceBtn()
                           : c.index == 3 ? t.bar()->recordBtn()
                                          : t.bar()->photoBtn();
        t.press(b);
        EXPECT_EQ(t.h.loginWindows - logins, c.loginWindows);
        // The snapshot button's selected state is not compared.
        if (c.index != 4) {
            EXPECT_EQ(b->selectedState(), c.buttonOn);
        }
        EXPECT_EQ(t.noticeText(), c.notice);
        // Whatever the row, neither talk nor listen is ever switched on and no page notice is
        // raised.
        EXPECT_EQ(t.h.log->count("talk-on"), 0);
        EXPECT_EQ(t.h.log->count("listen-on"), 0);
        EXPECT_TRUE(t.h.notices.empty());
        AddProgressView::deleteProgressViewIsCanTouch(t.h.page->rootView(), true);
    }
}

TEST_F(LiveControls, VolumeIsTheApplicationsGainAndNeedsALogin) {
    // The slider's 0.25 is both stored in the defaults and applied as the application volume.
    h.page->rightArea().sendSliderValue(0.25f);
    EXPECT_FLOAT_EQ(h.defaults().floatForKey(wz::keys::kLiveShowVoiceNumber), 0.25f);
    EXPECT_FLOAT_EQ(GetAndSetSystemVoice::getSystemVolume(), 0.25f);
    h.defaults().setBool(false, wz::keys::kUserHasLogined);
    // Logged out, the 0.75 opens a login window and leaves both the stored value and the volume at
    // 0.25.
    h.page->rightArea().sendSliderValue(0.75f);
    EXPECT_EQ(h.loginWindows, 1);
    EXPECT_FLOAT_EQ(h.defaults().floatForKey(wz::keys::kLiveShowVoiceNumber), 0.25f);
    EXPECT_FLOAT_EQ(GetAndSetSystemVoice::getSystemVolume(), 0.25f);
}

TEST_F(LiveControls, TheChooserOffersTheStylesLayoutsAndClosesWithItsButton) {
    // The counts these checks pin are style + 1 with a floor of 2: 4 gives 5, 7 gives 8, 0 and 1
    // both give 2.
    EXPECT_EQ(LiveRightArea::chooserCount(4), 5);
    EXPECT_EQ(LiveRightArea::chooserCount(7), 8);
    EXPECT_EQ(LiveRightArea::chooserCount(0), 2);
    EXPECT_EQ(LiveRightArea::chooserCount(1), 2);
    h.defaults().setBool(false, wz::keys::kUserHasLogined);  // the chooser needs no login
    select(5);                                               // nor a camera
    // Style 4, so the chooser below shows five layout buttons.
    general().setTotalPicNumStyle(4);
    press(bar()->chooseVideoNumBtn());
    ChoseWindowNumModeView *chooser = h.page->rightArea().choseWinModeV();
    ASSERT_TRUE(chooser);
    EXPECT_EQ(chooser->layoutButtons().size(), 5);
    EXPECT_EQ(chooser->geometry().size(), QSize(150, 70));
    // The second layout button chooses layout 1; settling 100 ms lets the grid relayout.
    chooser->layoutButtons().at(1)->click();
    h.settle(100);
    EXPECT_EQ(h.grid()->pictureNumMod(), 1);
    EXPECT_TRUE(h.page->rightArea().choseWinModeV());  // stays open
    // The same bar button closes the chooser; no login was asked for at any point.
    press(bar()->chooseVideoNumBtn());
    EXPECT_FALSE(h.page->rightArea().choseWinModeV());
    EXPECT_EQ(h.loginWindows, 0);
}

// ------------------------------------------------------------------ layouts

TEST_F(LiveControls, SingleWindowModeStopsTheOthersAndLeavingRestartsThem) {
    // Stopping the other streams on entry needs this setting on.
    general().setNeedStopLiveShowWhenDoubleClick(true);
    auto a = h.camera(A), b = h.camera(B), c = h.camera(C);
    // B records, talks and listens: all stopped and marked to resume.
    b->isRecording = true;
    b->isTalking = true;
    b->isListening = true;
    h.page->state().talkingCam = b;
    h.page->state().listeningCam = b;
    // Double-clicking window 0 puts A alone on the page.
    h.grid()->leftMouseDoubleClickBlock(h.window(0));
    h.settle();
    EXPECT_TRUE(h.log->has("stop " + s(B)));
    EXPECT_TRUE(h.log->has("stop " + s(C)));
    // B's decoding is switched off as well, shown by the trailing 0.
    EXPECT_TRUE(h.log->has("decode " + s(B) + " 0"));
    EXPECT_FALSE(h.log->has("stop " + s(A)));
    EXPECT_TRUE(h.log->has("record-off " + s(B)));
    EXPECT_TRUE(h.log->has("talk-off " + s(B)));
    EXPECT_TRUE(h.log->has("listen-off " + s(B)));
    // The three flags mark what B resumes when its window is shown again.
    EXPECT_TRUE(b->isNeedToKeepCameraToRecordVideo);
    EXPECT_TRUE(b->needForCameraNextTimeToTalking);
    EXPECT_TRUE(b->needForCameraNextTimeToListening);
    EXPECT_FALSE(b->isLiveShow || c->isLiveShow);
    EXPECT_TRUE(b->isCloseOnlinePlay);
    EXPECT_FALSE(h.page->state().talkingCam || h.page->state().listeningCam);
    EXPECT_EQ(h.window(1)->recordImgV()->imageName(), QStringLiteral("videoRec_nor"));
    EXPECT_EQ(h.grid()->pictureNumMod(), 0);
    EXPECT_EQ(h.grid()->douClickOneLiveSingleV(), h.window(0));
    EXPECT_EQ(h.page->state().douClickLiveShowSingleV, h.window(0));
    EXPECT_EQ(h.page->state().singleLiveShowViewCam, a);
    // The page state keeps 4 as the layout to return to, while the grid shows mode 0.
    EXPECT_EQ(h.page->state().picturesMod, 4);
    EXPECT_TRUE(a->hasHiddenLiveShowImgV);
    // The follow-up runs kFollowUpMs later, so this flag is only checked after that wait.
    h.settle(LiveLayouts::kFollowUpMs);
    EXPECT_TRUE(a->nowSingleShowViewNeedLiveShow);
    // The cameras answer the stops.
    reply(b, WZ_P2P_STOP_LIVE, QByteArray(4, '\0'));
    reply(c, WZ_P2P_STOP_LIVE, QByteArray(4, '\0'));
    h.settle();
    EXPECT_FALSE(b->isNowLiveShow || c->isNowLiveShow);

    // Leaving: the chosen layout again, and its windows start after 0.05 s.
    h.log->take();
    h.grid()->leftMouseDoubleClickBlock(h.window(0));
    // 400 ms covers the 0.05 s delay before the windows' starts go out.
    h.settle(400);
    EXPECT_EQ(h.grid()->pictureNumMod(), 4);
    EXPECT_FALSE(h.grid()->douClickOneLiveSingleV());
    EXPECT_FALSE(h.page->state().singleLiveShowViewCam);
    // The trailing 1 in the start and decode lines is the opposite of the 0 logged on entry.
    EXPECT_TRUE(h.log->has("start " + s(B) + " 1"));
    EXPECT_TRUE(h.log->has("start " + s(C) + " 1"));
    EXPECT_TRUE(h.log->has("decode " + s(B) + " 1"));
}

TEST_F(LiveControls, DoubleClicksThatDoNothing) {
    struct Case {
        const char *what;
        int window;
        std::function<void(LiveControls &)> arrange;
    };
    // Each row leaves the page unable to enter single-window mode: an empty window, A without
    // pictures or not logged in, layout 0 already chosen, or no video support.
    const std::vector<Case> cases = {
        {"empty window", 5, [](LiveControls &) {}},
        {"no pictures yet", 0, [](LiveControls &t) { t.h.camera(A)->isNowLiveShow = false; }},
        {"connecting", 0, [](LiveControls &t) { t.h.camera(A)->setConnectState(1); }},
        {"layout 0 chosen", 0, [](LiveControls &t) { t.h.page->state().picturesMod = 0; }},
        {"no video support", 0, [](LiveControls &t) { t.h.page->state().isSupportMetal = false; }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        FreshPage t;
        t.SetUp();
        // SetUp's fatal assertions only leave SetUp, so the loop checks and stops here.
        if (::testing::Test::HasFatalFailure()) return;
        c.arrange(t);
        t.h.log->take();
        // The mode before the double-click, which must not change.
        const int mode = t.h.grid()->pictureNumMod();
        t.h.grid()->leftMouseDoubleClickBlock(t.h.window(c.window));
        t.h.settle(400);
        EXPECT_EQ(t.h.grid()->pictureNumMod(), mode);
        EXPECT_FALSE(t.h.grid()->douClickOneLiveSingleV());
        EXPECT_EQ(t.h.log->count("stop"), 0);
    }
}

TEST_F(LiveControls, LayoutHandler) {
    LiveLayouts &layouts = h.page->layouts();
    // The layout shown again: nothing.
    layouts.choseWinNumMode(4);
    h.settle(400);
    // Choosing the layout already shown does no work and logs nothing.
    EXPECT_TRUE(h.log->take().empty());
    // Another layout: laid out and restarted; 8 or more means the chosen one.
    layouts.choseWinNumMode(5);
    h.settle(400);
    EXPECT_EQ(h.grid()->pictureNumMod(), 5);
    EXPECT_EQ(h.page->state().picturesMod, 5);
    layouts.choseWinNumMode(9);
    h.settle(400);
    // 9 is at least 8, so the grid keeps 5, the layout last chosen.
    EXPECT_EQ(h.grid()->pictureNumMod(), 5);
    // Layout 0 while window 0's camera shows no pictures: laid out, no restart.
    h.camera(A)->isNowLiveShow = false;
    h.log->take();
    layouts.choseWinNumMode(0);
    h.settle(400);
    EXPECT_EQ(h.grid()->pictureNumMod(), 0);
    EXPECT_EQ(h.page->state().picturesMod, 0);
    EXPECT_EQ(h.log->count("start"), 0);
    // From single-window mode to another layout.
    h.camera(A)->isNowLiveShow = true;
    layouts.choseWinNumMode(1);
    h.settle(400);
    // With the stop setting left off by SetUp, the double-click still enters single-window mode on
    // window 1.
    h.grid()->leftMouseDoubleClickBlock(h.window(1));
    h.settle();
    ASSERT_EQ(h.grid()->douClickOneLiveSingleV(), h.window(1));
    // Choosing a layout from single-window mode leaves it and clears the single camera.
    layouts.choseWinNumMode(4);
    h.settle(400);
    EXPECT_EQ(h.grid()->pictureNumMod(), 4);
    EXPECT_FALSE(h.grid()->douClickOneLiveSingleV());
    EXPECT_FALSE(h.page->state().singleLiveShowViewCam);
    EXPECT_EQ(h.page->state().picturesMod, 4);
}

TEST_F(LiveControls, LayoutZeroInSingleWindowModePutsWindowZeroAlone) {
    general().setNeedStopLiveShowWhenDoubleClick(true);
    // Entering single-window mode on window 1 makes B the single camera.
    h.grid()->leftMouseDoubleClickBlock(h.window(1));
    h.settle();
    ASSERT_EQ(h.page->state().singleLiveShowViewCam, h.camera(B));
    h.log->take();
    // Layout 0 while in single-window mode moves it to window 0: B is stopped and A started.
    h.page->layouts().choseWinNumMode(0);
    h.settle();
    EXPECT_EQ(h.page->state().singleLiveShowViewCam, h.camera(A));
    EXPECT_EQ(h.page->state().douClickLiveShowSingleV, h.window(0));
    EXPECT_EQ(h.grid()->douClickOneLiveSingleV(), h.window(0));
    EXPECT_TRUE(h.log->has("stop " + s(B)));
    EXPECT_TRUE(h.log->has("start " + s(A) + " 1"));
}

// ------------------------------------------------------------------ the window menu

TEST_F(LiveControls, WindowMenuItems) {
    struct Case {
        const char *what;
        // Per row: window 0 wants pictures, page is full screen, A shows pictures, A is switching
        // quality, the status bar is shown.
        bool live, fullScreen, pictures, quality, statusBar;
        // A's alert state; the two non-zero values in the table disable snapshot and record even
        // while pictures show.
        int alert;
        std::vector<std::string> items;  // title, "-" disabled, "*" checked
    };
    // Rows differ in one input each; the control-panel item appears only in full screen, and a
    // window that is not live offers only full screen and the status bar.
    const std::vector<Case> cases = {
        {"live", true, false, true, false, false, 0, {"全屏", "自动调整", "抓拍", "录像", "停止显示", "显示状态栏"}},
        {"live, full screen", true, true, true, false, true, 0,
         {"全屏*", "自动调整", "抓拍", "录像", "停止显示", "显示控制面板", "显示状态栏*"}},
        {"no pictures", true, false, false, false, false, 0, {"全屏", "自动调整", "抓拍-", "录像-", "停止显示", "显示状态栏"}},
        {"reboot pending", true, false, true, false, false, 101, {"全屏", "自动调整", "抓拍-", "录像-", "停止显示", "显示状态栏"}},
        {"reset pending", true, false, true, false, false, 102, {"全屏", "自动调整", "抓拍-", "录像-", "停止显示", "显示状态栏"}},
        {"quality switch, full screen", true, true, true, true, false, 0,
         {"全屏*", "自动调整", "抓拍", "录像", "停止显示-", "显示控制面板", "显示状态栏"}},
        {"quality switch", true, false, true, true, false, 0, {"全屏", "自动调整", "抓拍", "录像", "停止显示", "显示状态栏"}},
        {"not live", false, false, false, false, false, 0, {"全屏", "显示状态栏"}},
        {"not live, full screen", false, true, false, false, true, 0, {"全屏*", "显示控制面板", "显示状态栏*"}},
    };
    auto a = h.camera(A);
    // Auto size off, so the auto-size item is never checked in any row.
    a->isAutoSizeModel = false;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Every row rewrites all six inputs, so no state carries from the row before.
        h.window(0)->isNeedLiveShow = c.live;
        h.page->state().isFullScreenItemState = c.fullScreen;
        a->isNowLiveShow = c.pictures;
        a->isChangeQuality = c.quality;
        a->isAlertState = c.alert;
        h.defaults().setBool(c.statusBar, wz::keys::kShowStatusBar);
        // The menu is owned here and deleted at the end of each row.
        std::unique_ptr<QMenu> menu(h.page->fullScreen().creatWindowMenu(h.window(0)));
        EXPECT_EQ(menu->title(), QStringLiteral("编辑直播视图"));
        std::vector<std::string> got;
        for (QAction *act : menu->actions())
            got.push_back(s(act->text()) + (act->isEnabled() ? "" : "-") + (act->isChecked() ? "*" : ""));
        EXPECT_EQ(got, c.items);
    }
}

TEST_F(LiveControls, RightClicksWithoutAMenu) {
    // Outside the launch splash and logged out, a right click opens the login window and no menu.
    h.page->state().isNotInAppLaunchState = true;
    h.defaults().setBool(false, wz::keys::kUserHasLogined);
    h.grid()->rightMouseDown(h.window(0)->frame().center());
    h.settle();
    EXPECT_EQ(h.loginWindows, 1);
    EXPECT_FALSE(h.page->fullScreen().shownMenu());
    h.page->state().isNotInAppLaunchState = false;  // the launch splash: not even the login
    h.grid()->rightMouseDown(h.window(0)->frame().center());
    EXPECT_EQ(h.loginWindows, 1);
    h.defaults().setBool(true, wz::keys::kUserHasLogined);
    // While the one-key-add notice shows, no menu opens.
    h.page->state().isShowingNoticeOfOnekeyAdd = true;
    h.grid()->rightMouseDown(h.window(0)->frame().center());
    EXPECT_FALSE(h.page->fullScreen().shownMenu());
    h.page->state().isShowingNoticeOfOnekeyAdd = false;
    // Any camera waiting to disconnect, here B, blocks the menu even on A's window.
    h.page->state().needDisconnectDevices_Arr_QmrSet.addObjectForItemArrayObject(h.camera(B));
    h.grid()->rightMouseDown(h.window(0)->frame().center());
    EXPECT_FALSE(h.page->fullScreen().shownMenu());
    h.page->state().needDisconnectDevices_Arr_QmrSet.removeObjectForItemArrayObject(h.camera(B));
    // With nothing blocking, the right click selects window 1 and opens its menu.
    h.grid()->rightMouseDown(h.window(1)->frame().center());
    ASSERT_TRUE(h.page->fullScreen().shownMenu());
    EXPECT_EQ(h.grid()->selectLiveShowV(), h.window(1));
    h.page->fullScreen().shownMenu()->close();
}

TEST_F(LiveControls, MenuActions) {
    auto a = h.camera(A);
    // "显示状态栏": never written reads NO; each choice flips every window.
    h.defaults().removeObjectForKey(wz::keys::kShowStatusBar);
    // The unwritten key reads as false, so the first call stores true and shows the status bar on
    // every window, D's included.
    h.page->showStatusBarForLiveShowView();
    EXPECT_TRUE(h.defaults().boolForKey(wz::keys::kShowStatusBar));
    EXPECT_TRUE(h.window(3)->statusBarShown());
    h.page->showStatusBarForLiveShowView();
    EXPECT_FALSE(h.defaults().boolForKey(wz::keys::kShowStatusBar));
    EXPECT_FALSE(h.window(3)->statusBarShown());

    // "自动调整" follows the camera's fit and stores it in both tables.
    a->isAutoSizeModel = true;
    // Flips A's fit from on to off and writes it to both device tables, read back below with the
    // sqlite3 tool.
    h.page->autoSizeForLiveShowView();
    h.settle();
    EXPECT_FALSE(a->isAutoSizeModel);
    for (const char *table : {"tab_Devices", "tab_DevicesNeedConnect"}) {
        std::string out;
        ASSERT_EQ(wztest::run("sqlite3 '" + h.dbPath() + "' \"SELECT isAutoSize FROM " + table + " WHERE dev_uid='" +
                                  s(A) + "';\"",
                              &out),
                  0);
        // sqlite3 prints the stored value followed by a newline.
        EXPECT_EQ(out, "0\n") << table;
    }
    // A second call flips the fit back on.
    h.page->autoSizeForLiveShowView();
    EXPECT_TRUE(a->isAutoSizeModel);

    // "停止显示": the window empties, its assignment goes, the camera stays connected.
    h.page->stopAndRemoveForLiveShowView();
    h.settle();
    EXPECT_TRUE(h.log->has("stop " + s(A)));
    EXPECT_FALSE(h.log->has("disconnect " + s(A)));
    EXPECT_FALSE(h.window(0)->camera());
    EXPECT_FALSE(h.window(0)->isNeedLiveShow);
    // A's row is gone from the stored window assignments.
    EXPECT_FALSE(h.store().isExistObjectInLiveShowViewForDevicesList_TableForTheCondition({{"dev_uid", A}}));
    // Without a camera both do nothing.
    h.log->take();
    // Window 0 has no camera now, so neither action logs anything.
    h.page->stopAndRemoveForLiveShowView();
    h.page->autoSizeForLiveShowView();
    EXPECT_TRUE(h.log->take().empty());
}

// The shell's side of the handshake as it stands in the main window state.
TEST_F(LiveControls, FullScreenHidesTheSidePartsAndLeavingReopensTheLeftPanel) {
    int requests = 0;
    // Stands in for the shell: counts requests and answers each by showing or hiding the page's
    // parts for the opposite of the current full-screen state.
    h.page->clickTheItemFullScreen = [&] {
        ++requests;
        h.page->showOrHideViewsOfLiveShowForFullScreenIsShow(!h.page->state().isFullScreenItemState);
    };
    // The thin button at the left panel's edge: 6 px wide and checked while the panel is open to x
    // = 200.
    QMRButton *thin = h.page->fullScreen().closeShowLeftV_Btn();
    ASSERT_TRUE(thin);
    EXPECT_TRUE(thin->isChecked());
    EXPECT_EQ(thin->width(), 6);
    EXPECT_EQ(h.page->tree().leftAreaRight(), 200);
    // The thin button closes the left panel.
    thin->click();
    h.settle();
    EXPECT_EQ(h.page->tree().leftAreaRight(), 0);
    EXPECT_FALSE(thin->isChecked());
    EXPECT_TRUE(h.page->fullScreen().closeShowLeftVFlag());
    // Full screen: the grid fills the page, the chooser closes.
    bar()->clickWithButton(bar()->chooseVideoNumBtn());
    // The first call enters full screen through the stub; the grid then fills the whole root view.
    h.page->clickFullScreenForLiveShowView();
    h.settle();
    EXPECT_EQ(requests, 1);
    EXPECT_TRUE(h.page->state().isDealingFullScreenBlock);
    EXPECT_FALSE(h.page->rightArea().choseWinModeV());
    EXPECT_FALSE(bar()->chooseVideoNumBtn()->selectedState());
    EXPECT_FALSE(h.page->rightArea().barShown());
    EXPECT_EQ(h.grid()->geometry(), h.page->rootView()->rect());
    // Leaving reopens the left panel.
    h.page->clickFullScreenForLiveShowView();
    h.settle();
    EXPECT_EQ(requests, 2);
    EXPECT_EQ(h.page->tree().leftAreaRight(), 200);
    EXPECT_TRUE(thin->isChecked());
    EXPECT_FALSE(h.page->fullScreen().closeShowLeftVFlag());
    EXPECT_TRUE(h.page->rightArea().barShown());
    EXPECT_LT(h.grid()->height(), h.page->rootView()->height());
}

// ------------------------------------------------------------------ pan-tilt

TEST_F(LiveControls, PadLensAndPresetCommandsGoToTheSelectedCamera) {
    LivePanTilt &ptz = h.page->panTilt();
    const std::string a = s(A);
    struct Pad {
        int n;
        std::vector<std::string> moves;
    };
    // Pad n to move lines: corners send two moves, e.g. 0 gives 1 1 then 4 1; edges send one; 4
    // sends 20 0; 9 sends nothing.
    const std::vector<Pad> pads = {
        {0, {"1 1", "4 1"}}, {1, {"4 1"}}, {2, {"2 1", "4 1"}}, {3, {"1 1"}}, {4, {"20 0"}},
        {5, {"2 1"}},        {6, {"1 1", "3 1"}}, {7, {"3 1"}}, {8, {"2 1", "3 1"}}, {9, {}},
    };
    for (const Pad &p : pads) {
        SCOPED_TRACE(p.n);
        // A checked sender must come back unchecked after each press.
        QPushButton sender;
        sender.setCheckable(true);
        sender.setChecked(true);
        ptz.directionNineButton(p.n, &sender);
        std::vector<std::string> want;
        for (const auto &m : p.moves) want.push_back("move " + a + " " + m);
        EXPECT_EQ(h.log->take(), want);
        EXPECT_FALSE(sender.isChecked());
    }
    // Lens button n sends command lens[n] with 0, e.g. button 2 sends 9 0, then a stop of 0 0
    // after kLensStopMs.
    const int lens[6] = {11, 12, 9, 10, 13, 14};
    for (int n = 0; n < 6; ++n) {
        SCOPED_TRACE(n);
        ptz.functionButton(n);
        EXPECT_EQ(h.log->take(), std::vector<std::string>{"move " + a + " " + std::to_string(lens[n]) + " 0"});
        h.settle(LivePanTilt::kLensStopMs);
        EXPECT_EQ(h.log->take(), std::vector<std::string>{"move " + a + " 0 0"});
    }
    // The stop goes to the camera the move started on.
    ptz.functionButton(2);
    select(1);
    h.settle(LivePanTilt::kLensStopMs);
    EXPECT_EQ(h.log->take(), (std::vector<std::string>{"move " + a + " 9 0", "move " + a + " 0 0"}));
    select(0);
    // Presets: row 003 is preset 2; no row chosen sends nothing.
    ptz.callsOfPrePostion(0, 3);
    ptz.callsOfPrePostion(1, 3);
    ptz.callsOfPrePostion(2, 3);
    ptz.callsOfPrePostion(3, 3);
    ptz.callsOfPrePostion(0, 0);
    ptz.callsOfPrePostion(1, 256);
    EXPECT_EQ(h.log->take(), (std::vector<std::string>{"preset " + a + " 2 23", "preset " + a + " 2 24",
                                                       "preset " + a + " 2 25", "preset " + a + " 255 24"}));
    // Each one sent says so, with the row it named.
    const std::pair<int, const char *> told[] = {{0, "已调用预置点003"}, {1, "已设置预置点003"}, {2, "已删除预置点003"}};
    for (const auto &[action, text] : told) {
        ptz.callsOfPrePostion(action, 3);
        auto *label = qobject_cast<QLabel *>(AddProgressView::noticeText());
        ASSERT_TRUE(label);
        EXPECT_EQ(label->text(), QString(text));
    }
}

TEST_F(LiveControls, PanTiltGuards) {
    LivePanTilt &ptz = h.page->panTilt();
    using S = LivePanTilt::Source;
    // The factory password: the panel refuses, the window sends.
    select(3);
    ASSERT_EQ(h.window(3)->camera(), h.camera(D));
    // From the panel, D's window refuses the move, lens and preset calls alike.
    ptz.directionNineButton(7, nullptr, S::Panel);
    ptz.functionButton(0, S::Panel);
    ptz.callsOfPrePostion(0, 1, S::Panel);
    EXPECT_TRUE(h.log->take().empty());
    // From the window itself the same pad 7 is sent to D as 3 1.
    ptz.directionNineButton(7, nullptr, S::Window);
    EXPECT_EQ(h.log->take(), std::vector<std::string>{"move " + s(D) + " 3 1"});
    // An empty window: nothing.
    select(5);
    ptz.directionNineButton(7, nullptr, S::Window);
    EXPECT_TRUE(h.log->take().empty());
    // No login: the login window, nothing sent, the pad button back off.
    select(1);
    h.defaults().setBool(false, wz::keys::kUserHasLogined);
    QPushButton sender;
    sender.setCheckable(true);
    sender.setChecked(true);
    // Logged out, each of the three calls opens a login window, so the count reaches 3; nothing is
    // sent and the pad sender is unchecked.
    ptz.directionNineButton(1, &sender, S::Window);
    ptz.functionButton(1, S::Window);
    ptz.callsOfPrePostion(0, 1, S::Panel);
    EXPECT_EQ(h.loginWindows, 3);
    EXPECT_FALSE(sender.isChecked());
    EXPECT_TRUE(h.log->take().empty());
}

TEST_F(LiveControls, ThePanelFoldsAndUnfoldsToItsTabs) {
    LiveShowTempTwoBottomView *p = h.page->tree().bottomV();
    ASSERT_TRUE(p);
    std::vector<bool> reports;
    // Wraps the panel's edit-state callback to record each report while still calling the
    // original, so the relayout checked below keeps working.
    p->editStateBlock = [&, relayout = p->editStateBlock](bool e) {
        reports.push_back(e);
        relayout(e);
    };
    QPushButton *pad = p->cloudDeckBtn(), *presets = p->prePositionBtn();
    const double W = p->width();
    struct State {
        double height;
        QRectF padTab, presetTab;
        bool padRaised, presetRaised, padShown, listShown;
    };
    // Folded: height 40 with two 20-high tabs, presets at y 0 and pad at y 20; with the pad open
    // the height is 167.5 and the pad tab sits at 167.5 − 20 = 147.5.
    const State folded{40, {0, 20, W, 20}, {0, 0, W, 20}, false, false, false, false};
    const State padOpen{167.5, {0, 147.5, W, 20}, {0, 0, W, 20}, true, false, true, false};
    // With the list open the preset tab moves down to 127.5, directly above the pad tab.
    const State listOpen{167.5, {0, 147.5, W, 20}, {0, 127.5, W, 20}, true, true, false, true};
    const auto expectState = [&](const State &st) {
        EXPECT_EQ(p->panelHeight(), st.height);
        // The panel counts as editing whenever it is taller than the folded 40.
        EXPECT_EQ(p->isEditingState(), st.height > 40);
        EXPECT_EQ(p->frameOf(pad), st.padTab);
        EXPECT_EQ(p->frameOf(presets), st.presetTab);
        EXPECT_EQ(LiveShowTempTwoBottomView::isRaised(pad), st.padRaised);
        EXPECT_EQ(LiveShowTempTwoBottomView::isRaised(presets), st.presetRaised);
        EXPECT_EQ(p->editCloudDeckV()->isVisible(), st.padShown);
        EXPECT_EQ(p->editPrePositionV()->isVisible(), st.listShown);
        // The tree above follows the panel's top edge.
        EXPECT_EQ(h.page->tree().leftV()->geometry().bottom() + 1, p->geometry().top());
    };
    expectState(folded);
    struct Step {
        QPushButton *click;
        const State *to;
    };
    // Clicking the open tab folds the panel; clicking the other tab switches content without
    // folding.
    const std::vector<Step> steps = {{pad, &padOpen},       {pad, &folded},    {presets, &listOpen}, {pad, &padOpen},
                                     {presets, &listOpen}, {presets, &folded}, {pad, &padOpen},      {presets, &listOpen},
                                     {pad, &padOpen}};
    for (size_t i = 0; i < steps.size(); ++i) {
        SCOPED_TRACE(i);
        steps[i].click->click();
        h.settle();
        expectState(*steps[i].to);
        // A tab never stays checked after its click.
        EXPECT_FALSE(steps[i].click->isChecked());
    }
    // One report per click, false only for the two clicks that fold.
    EXPECT_EQ(reports, (std::vector<bool>{true, false, true, true, true, false, true, true, true}));
    // The pad: nine and six buttons with the panel's sizes.
    const auto buttons = p->editCloudDeckV()->findChildren<wz::ptz::PadButton *>();
    EXPECT_EQ(buttons.size(), 15);
}

TEST_F(LiveControls, ThePresetListHas256RowsAndComesBackWhereItWas) {
    LiveShowTempTwoBottomView *p = h.page->tree().bottomV();
    p->prePositionBtn()->click();
    h.settle();
    QTableView *t = p->prePositionTabV();
    ASSERT_TRUE(t);
    const QPointer<QTableView> first(t);
    QAbstractItemModel *m = t->model();
    // 256 rows numbered from 001 with three-digit zero padding.
    EXPECT_EQ(m->rowCount(), 256);
    EXPECT_EQ(m->index(0, 0).data().toString(), QStringLiteral("001"));
    EXPECT_EQ(m->index(0, 1).data().toString(), QStringLiteral("预置点001"));
    EXPECT_EQ(m->index(255, 0).data().toString(), QStringLiteral("256"));
    EXPECT_EQ(m->index(255, 1).data().toString(), QStringLiteral("预置点256"));
    EXPECT_EQ(m->index(7, 0).data(Qt::ToolTipRole).toString(), QStringLiteral("预置点008"));
    EXPECT_EQ(m->headerData(0, Qt::Horizontal).toString(), QStringLiteral("序号"));
    EXPECT_EQ(m->headerData(1, Qt::Horizontal).toString(), QStringLiteral("预置点名称"));
    EXPECT_EQ(t->rowHeight(0), 20);
    // Whole rows in sight, none cut at the list's foot above its buttons.
    EXPECT_EQ(t->viewport()->height() % 20, 0) << t->viewport()->height();
    EXPECT_GE(t->viewport()->height(), 4 * 20);
    // No row chosen: the buttons report 0; a chosen row reports row + 1.
    std::vector<std::pair<int, int>> calls;
    // The preset buttons report through this callback as (action, row).
    p->CallsOfPrePostionBlock = [&](int a, int row) { calls.emplace_back(a, row); };
    const auto buttons = p->editPrePositionV()->findChildren<QMRButton *>();
    ASSERT_EQ(buttons.size(), 3);
    // The second button pressed with no row chosen reports row 0, then row index 2 once clicked
    // reports 3.
    buttons[1]->click();
    QTest::mouseClick(t->viewport(), Qt::LeftButton, {}, t->visualRect(m->index(2, 1)).center());
    buttons[1]->click();
    EXPECT_EQ(calls, (std::vector<std::pair<int, int>>{{1, 0}, {1, 3}}));
    // Scrolled, folded, reopened: the same offset; the chosen row kept.
    t->verticalScrollBar()->setValue(300);
    p->prePositionBtn()->click();  // folds, storing the offset
    h.settle();
    p->prePositionBtn()->click();
    h.settle();
    ASSERT_TRUE(p->prePositionTabV());
    // A table of its own (the old one may be gone, and its address reused).
    ASSERT_TRUE(first.isNull() || first.data() != p->prePositionTabV());
    // QTRY_COMPARE polls, since the offset may be applied only after the new table has laid out.
    QTRY_COMPARE(p->prePositionTabV()->verticalScrollBar()->value(), 300);
    EXPECT_EQ(p->selectRowNum(), 3);
}

TEST_F(LiveControls, TheControlWindowIsOneAtATimeAndItsClicksReachTheCamera) {
    // The control window is offered in full screen, so that state is set first.
    h.page->state().isFullScreenItemState = true;
    h.page->showControlPanelForLiveShowView();
    ControlPanelWindowController *w = h.page->panTilt().controlPanelWindowC();
    ASSERT_TRUE(w);
    // A second request returns the same window rather than opening another.
    h.page->showControlPanelForLiveShowView();
    EXPECT_EQ(h.page->panTilt().controlPanelWindowC(), w);
    EXPECT_EQ(w->windowTitle(), QStringLiteral("控制面板"));
    EXPECT_EQ(w->tab(2)->text(), QString());
    // The pad and lens buttons follow the window's width.
    const auto pads = w->totalView()->findChildren<wz::ptz::PadButton *>();
    ASSERT_EQ(pads.size(), 15);
    // Pad buttons are sized from the window's width by windowSide; a 190 px side gives about 26.
    EXPECT_NEAR(pads[0]->width(), wz::ptz::windowSide(w->width()), 1);
    EXPECT_NEAR(wz::ptz::windowSide(190), 26, 0.01);
    // A camera on the factory password still gets the window's commands.
    select(3);
    // Pad 7 from the window sends 3 1 to D despite its factory password.
    for (auto *b : pads)
        if (b->tag() == wz::ptz::kDirectionBase + 7) b->click();
    EXPECT_EQ(h.log->take(), std::vector<std::string>{"move " + s(D) + " 3 1"});
    // The list: at the top when nothing was remembered.
    w->tab(1)->click();
    ASSERT_TRUE(w->prePositionTabV());
    EXPECT_EQ(w->prePositionTabV()->verticalScrollBar()->value(), 0);
    w->tab(2)->click();  // the third tab changes nothing on screen
    EXPECT_TRUE(w->prePositionTabV());
    // Closed by its button: the next choice opens a new one.
    w->closeBtn()->click();
    h.settle();
    EXPECT_FALSE(h.page->panTilt().controlPanelWindowC());
    h.page->showControlPanelForLiveShowView();
    ASSERT_TRUE(h.page->panTilt().controlPanelWindowC());
    // Leaving full screen closes it.
    h.page->clickFullScreenForLiveShowView();
    h.settle();
    EXPECT_FALSE(h.page->panTilt().controlPanelWindowC());
}

}  // namespace
