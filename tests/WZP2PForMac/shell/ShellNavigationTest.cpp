// The main window's rules without pixels: page navigation and the login
// gate, the remote-playback hand-back, the full-screen and miniaturise
// handshake, the window sizes, and the application delegate's start-up and
// shutdown; then the real window on the display: splash, working size,
// minimum size and the clock.
#include "WZP2PForMac/database/DataBase.h"
#include "WZP2PForMac/database/QMRLockItemMutableSet.h"
#include "WZP2PForMac/shell/AppDelegate.h"
#include "WZP2PForMac/shell/GeneralSetsSingleClass.h"
#include "WZP2PForMac/shell/MainWindow.h"
#include "WZP2PForMac/shell/MainWindowState.h"
#include "WZP2PForMac/shell/MessageWindowHost.h"
#include "WZP2PForMac/shell/QMRButton.h"
#include "WZP2PForMac/shell/QMRTextField.h"
#include "WZP2PForMac/shell/UserLoginWindow.h"
#include "WZP2PForMac/shell/ViewControllerFlows.h"
#include "WZP2PForMac/shell/PageNavigation.h"
#include "WZP2PForMac/shell/TopBar.h"
#include "WZP2PForMac/shell/UserDefaultsKeys.h"
#include "WZP2PForMac/shell/ViewController.h"
#include "WZP2PForMac/shell/ViewControllerPages.h"
#include "WzP2PSDK/tools/WzNSLog.h"
#include "WzP2PSDK/tools/Wz_Log.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/UserDefaults.h"
#include "tests/support/QtWait.h"

#include <QAbstractButton>
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QSizeGrip>
#include <QTest>
#include <QWindow>

#include <gtest/gtest.h>

#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>

using namespace std::chrono_literals;

namespace {

// Each test builds its own TempDir, so every test reads and writes a separate defaults.ini and no
// setting carries from one test into the next.
QString iniIn(const wztest::TempDir &dir) { return QString::fromStdString(dir.str() + "/defaults.ini"); }

// Polls done every 5 ms and returns true as soon as it holds, or false once more than capMs has
// passed. Each poll goes through QTest::qWait, which processes events, so timers and queued work
// the condition waits for can run. A plain sleep would block the event loop.
bool waitUntil(const std::function<bool()> &done, int capMs = 10000) {
    QElapsedTimer t;
    t.start();
    while (!done()) {
        // The cap is checked only after a failed look, so a condition that already holds returns
        // true at once, even with a cap of zero.
        if (t.elapsed() > capMs) return false;
        QTest::qWait(5);
    }
    return true;
}

// A remote page whose cameras come back only when the test says so.
class SlowHandBackPage : public PlaceholderOnlinePlayBackPage {
public:
    // Counts each time navigation asks this page to give its cameras back. The tests decide when
    // the hand-back is over by filling or clearing searchedArr.
    void startAllDevicesLiveShow() override { ++handBacks; }
    int handBacks = 0;
};

// PageNavigation runs over placeholder pages, and its hooks record every outward effect: the
// target of each switch, the login windows opened, the actions run, the overlay text and the user
// name. Tests can then check navigation without a window.
class Navigation : public ::testing::Test {
protected:
    void SetUp() override {
        defaults = std::make_unique<wz::UserDefaults>(iniIn(dir));
        PageNavigation::Hooks hooks;
        // Only the target page is kept. Tests use the size of switches to see whether any switch
        // happened at all.
        hooks.switchPage = [this](ShellPage *, ShellPage *to) { switches.push_back(to); };
        hooks.prensentToWindowForUserLogin = [this] { ++logins; };
        hooks.addAllDeivcesCanBeSearched = [this] { actions.push_back(kNavOneKeyAdd); };
        hooks.prensentToWindowForUserLogout = [this] { actions.push_back(kNavLogout); };
        hooks.prensentToWindowForQuitApp = [this] { actions.push_back(kNavQuit); };
        // An empty overlay means no blocking overlay is shown. The hand-back tests wait on this
        // string becoming non-empty and then empty again.
        hooks.addBlockingOverlay = [this](const QString &text) { overlay = text; };
        hooks.deleteBlockingOverlay = [this] { overlay.clear(); };
        hooks.setUserNameText = [this](const QString &text) { userName = text; };
        nav = std::make_unique<PageNavigation>(
            ShellPages{&live, &local, &online, &setting, &logs}, *defaults, std::move(hooks));
        nav->setUpBottomTotalView();
        // The settle delay is a static of PageNavigation, so the shortened 50 ms value would reach
        // later tests. TearDown restores 1500 ms for that reason.
        PageNavigation::setHandBackSettleDelay(std::chrono::milliseconds(50));
    }
    void TearDown() override { PageNavigation::setHandBackSettleDelay(std::chrono::milliseconds(1500)); }

    // Only the flag in the defaults file changes. Navigation reads it on each click, so a test can
    // log in or out between clicks without telling navigation; the test below logs out by setting
    // it false.
    void logIn() { defaults->setBool(true, wz::keys::kUserHasLogined); }

    wztest::TempDir dir;
    std::unique_ptr<wz::UserDefaults> defaults;
    PlaceholderLiveShowPage live;
    PlaceholderLocalPlayBackPage local;
    SlowHandBackPage online;
    PlaceholderSettingPage setting;
    PlaceholderDevLogsPage logs;
    std::unique_ptr<PageNavigation> nav;
    // The pages switched to, in order. It stays empty while no click leads to a real page change.
    std::vector<ShellPage *> switches;
    // The tags of the action hooks that ran (one-key add, logout, quit), in the order they ran.
    std::vector<int> actions;
    int logins = 0;
    QString overlay, userName;
};

// The one-key add ("+") is remembered too, so that one click is enough; the
// logout is not (logging out right after logging in would undo it).
TEST_F(Navigation, WithNobodyLoggedInPagesAndTheAddAskForTheLoginAndAreRemembered) {
    // One row per button: the tag clicked, the selected tag afterwards, the login windows opened,
    // the page remembered for after the login, whether the add is remembered, and the first action
    // run.
    struct Case {
        int tag;
        int selectedAfter;
        int loginsOpened;
        ShellPage *remembered;
        bool addRemembered;
        int action;  // 0: none
    };
    // Trace of the local-play row with nobody logged in: the selection moves to local play, one
    // login window opens and local is remembered, yet the current page stays live. Quit needs no
    // login, and its action runs at once.
    const Case cases[] = {
        {kNavLiveShow, kNavLiveShow, 0, nullptr, false, 0},
        {kNavOneKeyAdd, kNavLiveShow, 1, nullptr, true, 0},
        {kNavLocalPlay, kNavLocalPlay, 1, &local, false, 0},
        {kNavOnlinePlay, kNavOnlinePlay, 1, &online, false, 0},
        {kNavSetting, kNavSetting, 1, &setting, false, 0},
        {kNavLogout, kNavLiveShow, 1, nullptr, false, 0},
        {kNavQuit, kNavLiveShow, 0, nullptr, false, kNavQuit},
    };
    // Each row first cancels a login, which clears any page or add remembered by the row before,
    // and resets the counters.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.tag);
        nav->userLoginCancelled();
        logins = 0;
        actions.clear();
        nav->clickTheButton(c.tag);
        EXPECT_EQ(nav->selectedTag(), c.selectedAfter);
        EXPECT_EQ(logins, c.loginsOpened);
        EXPECT_EQ(nav->ptesentToVC(), c.remembered);
        EXPECT_EQ(nav->oneKeyAddAfterLogin(), c.addRemembered);
        EXPECT_EQ(actions.empty() ? 0 : actions.front(), c.action);
        // No row changes the shown page, because every page other than live needs the login first.
        EXPECT_EQ(nav->currentVC(), &live);
    }
    EXPECT_TRUE(switches.empty());
}

// A login that succeeds opens the remembered page, then forgets it; the selection follows the
// page.
TEST_F(Navigation, LoginOpensTheRememberedPageAndCancelPutsPreviewBack) {
    nav->clickTheButton(kNavOnlinePlay);
    logIn();
    nav->userLoginSucceeded();
    EXPECT_EQ(nav->currentVC(), &online);
    EXPECT_EQ(nav->ptesentToVC(), nullptr);
    EXPECT_EQ(nav->selectedTag(), kNavOnlinePlay);

    // Logging out through the defaults alone makes the next click ask for the login again.
    defaults->setBool(false, wz::keys::kUserHasLogined);
    nav->clickTheButton(kNavSetting);
    // A cancel moves the selection back to live show but leaves online on screen, so the selected
    // tag and the current page can differ.
    nav->userLoginCancelled();
    EXPECT_EQ(nav->selectedTag(), kNavLiveShow);
    EXPECT_EQ(nav->ptesentToVC(), nullptr);
    EXPECT_EQ(nav->currentVC(), &online);

    // "+" runs its add once the login succeeds; a cancelled login forgets it.
    nav->clickTheButton(kNavOneKeyAdd);
    // After a cancel, a later login must not run the add from a "+" click the user gave up on.
    nav->userLoginCancelled();
    EXPECT_FALSE(nav->oneKeyAddAfterLogin());
    EXPECT_TRUE(actions.empty());
    nav->clickTheButton(kNavOneKeyAdd);
    logIn();
    nav->userLoginSucceeded();
    EXPECT_EQ(actions, std::vector<int>{kNavOneKeyAdd});
    EXPECT_FALSE(nav->oneKeyAddAfterLogin());
    // The add flag is cleared once it has run, so it runs at most once per "+" click.
    nav->userLoginSucceeded();  // a later login runs nothing more
    EXPECT_EQ(actions.size(), 1u);
}

// With the flag set, each page button switches at once and no login window opens.
TEST_F(Navigation, LoggedInButtonsShowTheirPagesOrRunTheirActions) {
    logIn();
    const std::pair<int, ShellPage *> pages[] = {
        {kNavLocalPlay, &local}, {kNavSetting, &setting}, {kNavLiveShow, &live}, {kNavOnlinePlay, &online}};
    // Online comes last, so the click after the loop hits the page already shown.
    for (auto [tag, page] : pages) {
        nav->clickTheButton(tag);
        EXPECT_EQ(nav->currentVC(), page) << tag;
        EXPECT_EQ(nav->selectedTag(), tag);
    }
    // The page already shown: nothing switches, the button stays on.
    const size_t before = switches.size();
    nav->clickTheButton(kNavOnlinePlay);
    EXPECT_EQ(switches.size(), before);
    EXPECT_EQ(nav->selectedTag(), kNavOnlinePlay);

    // The action buttons run their hooks but leave the selection on the page that is shown.
    for (int tag : {kNavOneKeyAdd, kNavLogout, kNavQuit}) nav->clickTheButton(tag);
    EXPECT_EQ(actions, (std::vector<int>{kNavOneKeyAdd, kNavLogout, kNavQuit}));
    EXPECT_EQ(logins, 0);
    EXPECT_EQ(nav->selectedTag(), kNavOnlinePlay);
}

TEST_F(Navigation, LeavingRemotePlaybackWithStoppedCamerasWaitsBehindTheOverlay) {
    logIn();
    nav->clickTheButton(kNavOnlinePlay);
    // A non-empty searchedArr makes the online page count as still holding cameras. Leaving it
    // then starts a hand-back instead of a switch.
    online.searchedArr = {QStringLiteral("VTRA-000001-ABCDE")};
    nav->clickTheButton(kNavSetting);
    // The selection moves at once; the page does not.
    EXPECT_EQ(nav->selectedTag(), kNavSetting);
    EXPECT_EQ(nav->currentVC(), &online);
    EXPECT_EQ(online.handBacks, 1);
    // The overlay appears through the event loop, not within the click, so the test waits for it.
    ASSERT_TRUE(waitUntil([&] { return !overlay.isEmpty(); }));
    EXPECT_EQ(overlay, QStringLiteral("正在停止回放，请稍候……"));
    // Right clicks on the online page are turned off while its cameras are being handed back.
    EXPECT_FALSE(online.canRightMouseDown);

    // The poll waits while the page still holds cameras: through 300 ms,
    // several of its looks, the page stays.
    EXPECT_TRUE(wztest::spinQuietFor(300ms, [&] { return nav->currentVC() != &online || !nav->isHandingBack(); }));

    // Emptying the list lets the next poll finish the hand-back. The switch to setting follows,
    // and the overlay is removed.
    online.searchedArr.clear();
    ASSERT_TRUE(waitUntil([&] { return nav->currentVC() == &setting; }));
    EXPECT_TRUE(overlay.isEmpty());
    EXPECT_FALSE(nav->isHandingBack());
}

// With no cameras held, leaving the online page switches at once and never calls the hand-back.
TEST_F(Navigation, LeavingRemotePlaybackWithNothingStoppedSwitchesAtOnce) {
    logIn();
    nav->clickTheButton(kNavOnlinePlay);
    nav->clickTheButton(kNavLiveShow);
    EXPECT_EQ(nav->currentVC(), &live);
    EXPECT_EQ(online.handBacks, 0);
    EXPECT_TRUE(wztest::spinQuietFor(20ms, [&] { return !overlay.isEmpty(); })) << "a stop overlay was shown";
}

// The static timeout is restored before the ASSERT. A failed ASSERT returns from the test and
// would otherwise leave 200 ms set for the tests after it.
TEST_F(Navigation, AHandBackThatNeverEndsGivesUpAfterItsTimeOut) {
    logIn();
    PageNavigation::setHandBackTimeout(std::chrono::milliseconds(200));
    nav->clickTheButton(kNavOnlinePlay);
    online.searchedArr = {QStringLiteral("VTRA-000001-ABCDE")};
    nav->clickTheButton(kNavLocalPlay);
    const bool switched = waitUntil([&] { return nav->currentVC() == &local; });
    PageNavigation::setHandBackTimeout(std::chrono::seconds(15));
    ASSERT_TRUE(switched);
    EXPECT_TRUE(overlay.isEmpty());
    EXPECT_FALSE(nav->isHandingBack());
}

// This path is for quitting. It shows the live view straight away, even with cameras held, and
// starts no hand-back.
TEST_F(Navigation, QuittingGoesStraightToTheLiveViewWithoutTheHandBack) {
    logIn();
    nav->clickTheButton(kNavOnlinePlay);
    online.searchedArr = {QStringLiteral("VTRA-000001-ABCDE")};
    nav->switchStraightToLiveView();
    EXPECT_TRUE(nav->isLiveViewCurrent());
    EXPECT_EQ(online.handBacks, 0);
    EXPECT_FALSE(nav->isHandingBack());
}

// loginInSuccessBlock puts "用户：" before the name it is given. finalBlock reloads the live device
// tree only when the refresh flag is set, and clears that flag.
TEST_F(Navigation, PageCallbacksReachTheTopBarAndTheDeviceTree) {
    ASSERT_TRUE(live.loginInSuccessBlock);
    live.loginInSuccessBlock(QStringLiteral("alice"));
    EXPECT_EQ(userName, QStringLiteral("用户：alice"));

    ASSERT_TRUE(setting.finalBlock);
    setting.finalBlock();
    EXPECT_EQ(live.treeReloads, 0);
    setting.setIsNeedLiveShowRefrenshData(true);
    setting.finalBlock();
    EXPECT_EQ(live.treeReloads, 1);
    EXPECT_FALSE(setting.isNeedLiveShowRefrenshData());
}

// The full-screen handshake with the window's operations recorded.
class FullScreen : public ::testing::Test {
protected:
    FullScreen() {
        MainWindowState::Hooks hooks;
        // The hook answers a toggle as the window would, with the matching windowWill call. That
        // makes each toggle change the state within the call, unless the state itself delays the
        // toggle.
        hooks.toggleFullScreen = [this] {
            ++toggles;
            // The window answers a toggle with its state change.
            if (state->isFullScreen()) state->windowWillExitFullScreen();
            else state->windowWillEnterFullScreen();
        };
        hooks.miniaturize = [this] { ++miniaturizes; };
        hooks.showChrome = [this](bool show) { chromeShown = show; };
        hooks.setIsInMiniaturizeState = [this](bool v) { miniaturized = v; };
        // No logs page is given. The page getter returns current, so a test chooses the shown page
        // by assigning to it.
        state = std::make_unique<MainWindowState>(ShellPages{&live, &local, &online, &setting, nullptr},
                                                  [this] { return current; }, std::move(hooks));
    }

    PlaceholderLiveShowPage live;
    PlaceholderLocalPlayBackPage local;
    PlaceholderOnlinePlayBackPage online;
    PlaceholderSettingPage setting;
    ShellPage *current = &live;
    std::unique_ptr<MainWindowState> state;
    int toggles = 0, miniaturizes = 0;
    bool chromeShown = true, miniaturized = false;
};

// The live page asks for full screen from its item, with its dealing flag set. One toggle follows,
// the dealing flag is cleared, and both the window chrome and the page's side parts are hidden.
TEST_F(FullScreen, LiveViewRequestHidesTheChromeAndTheWindowAnswers) {
    live.setIsFullScreenItemState(true);
    live.setIsDealingFullScreenBlock(true);
    state->liveShowRequestedFullScreen();
    EXPECT_EQ(toggles, 1);
    EXPECT_TRUE(state->isFullScreen());
    EXPECT_FALSE(state->isFullScreenFromButton());
    EXPECT_TRUE(live.isFullScreenFromItem);
    EXPECT_FALSE(live.isDealingFullScreenBlock());
    EXPECT_FALSE(chromeShown);
    EXPECT_FALSE(live.sidePartsShown);

    // Leaving on the page's request.
    live.setIsFullScreenItemState(false);
    // The same request with the item state off leaves full screen again and shows the chrome and
    // side parts.
    state->liveShowRequestedFullScreen();
    EXPECT_EQ(toggles, 2);
    EXPECT_FALSE(state->isFullScreen());
    EXPECT_TRUE(chromeShown);
    EXPECT_TRUE(live.sidePartsShown);
    EXPECT_FALSE(live.isFullScreenFromItem);
}

// A full screen begun by the zoom button keeps the chrome. The page's later leave request is
// ignored: the toggle count stays 1 and full screen holds.
TEST_F(FullScreen, ZoomButtonFullScreenKeepsTheChromeAndSurvivesThePagesLeaveRequest) {
    state->clickCustomZoomBtn();
    EXPECT_TRUE(state->isFullScreenFromButton());
    EXPECT_TRUE(chromeShown);
    live.setIsFullScreenItemState(false);
    state->liveShowRequestedFullScreen();
    EXPECT_EQ(toggles, 1);
    EXPECT_TRUE(state->isFullScreen());
}

TEST_F(FullScreen, OtherPagesKeepTheirChrome) {
    // The casts give both pointers one type, which the braced list needs to deduce its element
    // type.
    for (ShellPage *page : {static_cast<ShellPage *>(&setting), static_cast<ShellPage *>(&online)}) {
        current = page;
        state->showOrHideLiveShowViewFullScreenIsShow(false);
        EXPECT_TRUE(chromeShown);
    }
}

// On the local page the toggle comes after the page's own step, not within the call, so the test
// waits for it.
TEST_F(FullScreen, LocalPageRequestTogglesAfterItsStep) {
    current = &local;
    local.setIsFullScreenItemState(true);
    local.setIsDealingFullScreenBlock(true);
    state->localPlayRequestedFullScreen();
    ASSERT_TRUE(waitUntil([&] { return toggles == 1; }));
    EXPECT_FALSE(chromeShown);
    EXPECT_FALSE(local.sidePartsShown);
    EXPECT_FALSE(local.isDealingFullScreenBlock());
    EXPECT_TRUE(local.isFullScreenItemState());
}

// Miniaturising from full screen first leaves full screen within the call and remembers to return;
// the miniaturise itself only comes later.
TEST_F(FullScreen, MiniaturisingFromFullScreenLeavesFirstAndComesBack) {
    current = &local;
    state->clickCustomZoomBtn();
    ASSERT_TRUE(state->isFullScreen());
    state->clickCustomMiniaturizeBtn();
    EXPECT_FALSE(state->isFullScreen());
    EXPECT_TRUE(state->needBecomeFullScreenWhenLeaveMiniaturize());
    EXPECT_EQ(miniaturizes, 0);
    ASSERT_TRUE(waitUntil([&] { return miniaturizes == 1; }));

    // Miniaturising pauses the local page, and deminiaturising resumes it, then enters full screen
    // again and clears the reminder.
    state->windowWillMiniaturize();
    EXPECT_TRUE(miniaturized);
    EXPECT_TRUE(local.paused);
    state->windowDidDeminiaturize();
    EXPECT_FALSE(miniaturized);
    EXPECT_FALSE(local.paused);
    EXPECT_TRUE(state->isFullScreen());
    EXPECT_FALSE(state->needBecomeFullScreenWhenLeaveMiniaturize());

    // Not in full screen: at once.
    state->clickCustomZoomBtn();
    // After the deminiaturise the window is in full screen again, so the zoom click takes it out.
    // The miniaturise then runs at once, making the count 2.
    state->clickCustomMiniaturizeBtn();
    EXPECT_EQ(miniaturizes, 2);
}

// Escape leaves full screen the way the page's own item does, on both
// pages that have one; a full screen of the window alone is left by the
// window; outside full screen it does nothing.
TEST_F(FullScreen, EscapeLeavesFullScreenAsThePagesItemDoes) {
    // The item clicks are wired to the state's request methods, in the way each page's item
    // reaches the window.
    live.setClickTheItemFullScreen([this] { state->liveShowRequestedFullScreen(); });
    local.setClickTheItemFullScreen([this] { state->localPlayRequestedFullScreen(); });
    // Outside full screen, Escape toggles nothing.
    state->escapeFullScreen();
    EXPECT_EQ(toggles, 0);

    // The live item enters full screen within the click; the local one only after its step, hence
    // the waits below.
    live.clickFullScreenItem();
    ASSERT_TRUE(state->isFullScreen());
    ASSERT_FALSE(live.sidePartsShown);
    state->escapeFullScreen();
    EXPECT_FALSE(state->isFullScreen());
    EXPECT_FALSE(live.isFullScreenItemState());
    EXPECT_TRUE(live.sidePartsShown);
    EXPECT_TRUE(chromeShown);

    current = &local;
    local.clickFullScreenItem();
    ASSERT_TRUE(waitUntil([&] { return state->isFullScreen(); }));
    state->escapeFullScreen();
    ASSERT_TRUE(waitUntil([&] { return !state->isFullScreen(); }));
    EXPECT_FALSE(local.isFullScreenItemState());
    EXPECT_TRUE(local.sidePartsShown);
    EXPECT_TRUE(chromeShown);

    // On the setting page there is no item, so Escape leaves a zoom-button full screen through the
    // window.
    current = &setting;
    state->clickCustomZoomBtn();
    ASSERT_TRUE(state->isFullScreen());
    state->escapeFullScreen();
    EXPECT_FALSE(state->isFullScreen());
}

TEST(MainWindowFrames, SizesFromTheVisibleFrame) {
    const QSizeF visible(1920, 1080);
    // Worked numbers for 1920 by 1080: the working frame is 1824 by 1026, centred at
    // ((1920−1824)/2, (1080−1026)/2) = (48, 27). The splash is 640 by 384, centred at (640, 348).
    // The largest working size is the visible size plus 100 on each side.
    EXPECT_EQ(wz::mainwindow::workingFrame(visible), QRectF(48, 27, 1824, 1026));
    EXPECT_EQ(wz::mainwindow::splashFrame(visible), QRectF(640, 348, 640, 384));
    EXPECT_EQ(wz::mainwindow::maximumWorkingSize(visible), QSizeF(2020, 1180));
    EXPECT_NEAR(wz::topbar::navigationButtonFrame(6).x(), 635.0, 1e-4);
    EXPECT_EQ(wz::topbar::normalImageName(5), QStringLiteral("oneline_7"));
    EXPECT_EQ(wz::topbar::selectedImageName(5), QStringLiteral("oneline_down_7"));
    EXPECT_EQ(wz::topbar::selectedImageName(4), QStringLiteral("oneline_select_5"));
}

// The delegate, with the SDK start and the cameras replaced.
struct FakeCamera {
    // The test's own comment calls state 4 logged in and state 1 connecting. The delegate's
    // shutdown tells them apart by this value.
    int state = 0;
    bool manualClose = false;
    int disconnects = 0;
    int getConnectState() const { return state; }
    // Both members count or record calls, so the test can see which cameras the shutdown closed.
    void setManualCloseLiveShow(bool v) { manualClose = v; }
    void disconnect_session() { ++disconnects; }
};

TEST(AppDelegateTest, VolumeRulesOfTheApplicationsOutput) {
    // Starts from 0.5, which the first row's expected volume relies on.
    GetAndSetSystemVoice::setSystemVolumeValue(0.5f);
    struct Case {
        float set;
        float volumeAfter;
        bool mutedAfter;
    };
    // Trace: 0.0009 is below 0.001, so it mutes and keeps 0.5. 0.001 is taken and unmutes. −0.1
    // and 1.5 are out of range and leave 0.001 as it was. 1.0 is taken.
    const Case cases[] = {
        {0.0009f, 0.5f, true}, {0.001f, 0.001f, false}, {-0.1f, 0.001f, false}, {1.5f, 0.001f, false}, {1.0f, 1.0f, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.set);
        GetAndSetSystemVoice::setSystemVolumeValue(c.set);
        EXPECT_FLOAT_EQ(GetAndSetSystemVoice::getSystemVolume(), c.volumeAfter);
        EXPECT_EQ(GetAndSetSystemVoice::isMuted(), c.mutedAfter);
    }
}

TEST(AppDelegateTest, LaunchAndShutdownSteps) {
    wztest::TempDir dir;
    wz::UserDefaults defaults(iniIn(dir));
    // The volume when launching finishes is what the delegate stores and later puts back.
    GetAndSetSystemVoice::setSystemVolumeValue(0.75f);
    AppDelegate delegate(defaults);
    int sdkStarts = 0;
    delegate.setSdkStarter([&](AppDelegate &) { ++sdkStarts; });
    delegate.applicationDidFinishLaunching();
    EXPECT_EQ(sdkStarts, 1);
    // Launching stores the volume found at start, 0.75, in the defaults.
    EXPECT_FLOAT_EQ(defaults.floatForKey(wz::keys::kSystemVoiceNumber), 0.75f);

    // One camera logged in, one connecting, in the data store's kind of set.
    using Set = QMRLockItemMutableSet<std::shared_ptr<FakeCamera>>;
    Set set;
    auto loggedIn = std::make_shared<FakeCamera>(FakeCamera{4});
    auto connecting = std::make_shared<FakeCamera>(FakeCamera{1});
    set.addObjectForItemArrayObject(loggedIn);
    set.addObjectForItemArrayObject(connecting);
    // The delegate receives the cameras through the shutdown list wrapped around the data store's
    // kind of set.
    delegate.setCamerasToConnect(std::make_shared<CameraSetShutdownList<Set, FakeCamera>>(set));
    std::chrono::milliseconds joinedWith{0};
    // Records the time limit the delegate passes for joining its worker, so the test can compare
    // it with workerJoinTimeout.
    delegate.setWorkerJoinHook([&](std::chrono::milliseconds t) {
        joinedWith = t;
        return true;
    });

    defaults.setBool(true, wz::keys::kUserHasLogined);
    GetAndSetSystemVoice::setSystemVolumeValue(0.2f);
    // Termination puts back the volume from launch and clears the login flag. It closes only the
    // logged-in camera, marking it as closed by hand first; the connecting one is left alone.
    delegate.applicationWillTerminate();
    EXPECT_FLOAT_EQ(GetAndSetSystemVoice::getSystemVolume(), 0.75f);
    EXPECT_FALSE(defaults.boolForKey(wz::keys::kUserHasLogined));
    EXPECT_TRUE(loggedIn->manualClose);
    EXPECT_EQ(loggedIn->disconnects, 1);
    EXPECT_FALSE(connecting->manualClose);
    EXPECT_EQ(connecting->disconnects, 0);
    EXPECT_EQ(joinedWith, AppDelegate::workerJoinTimeout());
    // What the next start reads back from the file.
    EXPECT_FALSE(wz::UserDefaults(iniIn(dir)).boolForKey(wz::keys::kUserHasLogined));
}

// The home folder's line at start, in each build's log form: the path and
// both values on one line, none on a line of its own.
TEST(AppDelegateTest, TheHomeFolderLineHoldsThePathAndItsValues) {
    wztest::TempDir dir;
    wz::UserDefaults defaults(iniIn(dir));
    AppDelegate delegate(defaults);
    delegate.setSdkStarter([](AppDelegate &) {});
    // The newer build: the object logger's line, printed while its flags let it.
    WzSetDebugFlagLAndCAndLevel(1, 1, 0);
    testing::internal::CaptureStderr();
    delegate.applicationDidFinishLaunching();
    const std::string newer = testing::internal::GetCapturedStderr();
    WzSetDebugFlagLAndCAndLevel(0, 0, 1);
    // The OpenGL build: a plain line.
    Wz_SetLoggersAbsent(true);
    testing::internal::CaptureStderr();
    delegate.applicationDidFinishLaunching();
    const std::string older = testing::internal::GetCapturedStderr();
    Wz_SetLoggersAbsent(false);

    const std::string path = "沙盒路径：" + QDir::homePath().toStdString();
    // Returns the whole line that holds the path, or an empty string when the path is missing, so
    // the checks below then fail. When no newline comes before the path, begin is npos; begin + 1
    // wraps to 0, and the length arithmetic wraps back to the right count. A missing end newline
    // lets substr run to the end.
    const auto lineWith = [&path](const std::string &log) {
        const size_t at = log.find(path);
        if (at == std::string::npos) return std::string();
        const size_t begin = log.rfind('\n', at);
        return log.substr(begin == std::string::npos ? 0 : begin + 1, log.find('\n', at) - begin - 1);
    };
    const std::string newerLine = lineWith(newer), olderLine = lineWith(older);
    EXPECT_NE(newerLine.find(" AppDelegate.cpp  applicationDidFinishLaunching   "), std::string::npos) << newer;
    EXPECT_TRUE(newerLine.ends_with("    " + path + "       0   0")) << newer;
    EXPECT_TRUE(olderLine.starts_with("[函数名:applicationDidFinishLaunching][行号:")) << older;
    EXPECT_TRUE(olderLine.ends_with("]" + path + " 0 0")) << older;
    // No line starts with the two values alone, which would mean they had been split from the
    // path's line.
    for (const std::string *log : {&newer, &older})
        EXPECT_EQ(log->find("\n       0   0"), std::string::npos) << *log;
    EXPECT_EQ(older.find("\n 0 0"), std::string::npos) << older;
}

// The logged-in cameras close together at termination: each close here
// waits until every close has begun, which closing them one after another
// never reaches.
TEST(AppDelegateTest, LoggedInCamerasCloseTogether) {
    wztest::TempDir dir;
    wz::UserDefaults defaults(iniIn(dir));
    AppDelegate delegate(defaults);
    delegate.setSdkStarter([](AppDelegate &) {});
    // Shared by all cameras: a count of closes begun, under one mutex, with a condition that wakes
    // waiters on each new close.
    struct Closing {
        std::mutex lock;
        std::condition_variable begun;
        int count = 0;
    };
    struct SlowCamera {
        std::shared_ptr<Closing> closing;
        int total = 0;
        bool sawAll = false;
        int getConnectState() const { return AppDelegate::kConnectStateLoggedIn; }
        void setManualCloseLiveShow(bool) {}
        // Each close waits up to 20 s for all closes to have begun. wait_for with a predicate
        // returns that predicate's value at the end, so sawAll is false if the closes ran one
        // after another.
        void disconnect_session() {
            std::unique_lock<std::mutex> lk(closing->lock);
            ++closing->count;
            closing->begun.notify_all();
            sawAll = closing->begun.wait_for(lk, std::chrono::seconds(20), [this] { return closing->count == total; });
        }
    };
    using Set = QMRLockItemMutableSet<std::shared_ptr<SlowCamera>>;
    Set set;
    const auto closing = std::make_shared<Closing>();
    // Twelve cameras, each told the total it must see before its close returns.
    constexpr int kCameras = 12;
    for (int i = 0; i < kCameras; ++i) set.addObjectForItemArrayObject(std::make_shared<SlowCamera>(SlowCamera{closing, kCameras}));
    delegate.setCamerasToConnect(std::make_shared<CameraSetShutdownList<Set, SlowCamera>>(set));
    delegate.applicationWillTerminate();
    EXPECT_EQ(closing->count, kCameras);
    // Every camera saw all twelve closes begun, which only closes running at the same time can
    // reach.
    for (const auto &c : set.snapshot()) EXPECT_TRUE(c->sawAll);
}

TEST(AppDelegateTest, ActivityNotificationsReachTheMainWindowsState) {
    wztest::TempDir dir;
    wz::UserDefaults defaults(iniIn(dir));
    AppDelegate delegate(defaults);
    ViewController vc(defaults);
    // While the view has appeared, resigning active marks the app as out of the foreground.
    vc.viewWillAppear();
    int occlusions = 0;
    // The observer's lambda captures a local by reference, so it is removed before the test ends.
    const auto token = wz::NotificationCenter::defaultCenter().addObserver(
        QStringLiteral("DidChangeOcclusionState"), [&](const wz::Notification &) { ++occlusions; });
    // The settings object is shared across tests, so its foreground flag can carry over from an
    // earlier test.
    auto &general = GeneralSetsSingleClass::shareGeneralSetsSingleClass();
    delegate.applicationWillResignActive();
    EXPECT_FALSE(general.isInTheFrontGround());
    delegate.applicationWillBecomeActive();
    EXPECT_TRUE(general.isInTheFrontGround());
    delegate.applicationDidChangeOcclusionState();
    EXPECT_EQ(occlusions, 1);
    wz::NotificationCenter::defaultCenter().removeObserver(token);

    // Once the view has disappeared, resigning active leaves the foreground flag as it was.
    vc.viewWillDisappear();
    delegate.applicationWillResignActive();
    EXPECT_TRUE(general.isInTheFrontGround());
}

// The real window on the display.
TEST(MainWindowTest, SplashThenWorkingSizeWithAMinimum) {
    wztest::TempDir dir;
    wz::UserDefaults defaults(iniIn(dir));
    defaults.setBool(true, wz::keys::kUserHasLogined);
    // The splash duration is static. It is set back to 5000 ms after the splash ends.
    MainWindow::setLaunchSplashDuration(std::chrono::milliseconds(300));
    MainWindow window(defaults);
    // Constructing the window clears a login left in the defaults, so each run starts logged out.
    EXPECT_FALSE(defaults.boolForKey(wz::keys::kUserHasLogined));
    window.show();
    const QSizeF visible = window.visibleSize();
    const QSizeF splash = wz::mainwindow::splashSize(visible);
    // Shown first at the splash size, with each side rounded to whole pixels.
    EXPECT_EQ(window.size(), QSize(qRound(splash.width()), qRound(splash.height())));
    ViewController *vc = window.viewController();
    EXPECT_TRUE(vc->isShowingLaunchImg());
    EXPECT_EQ(vc->details_Label()->text(), QStringLiteral("数据正在加载，请稍后…"));

    // The first tick has already replaced "time".
    static const QRegularExpression clock(QStringLiteral("^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d$"));
    EXPECT_TRUE(clock.match(vc->topV()->time_TextV()->text()).hasMatch()) << vc->topV()->time_TextV()->text().toStdString();

    ASSERT_TRUE(waitUntil([&] { return window.splashEnded(); }));
    MainWindow::setLaunchSplashDuration(std::chrono::milliseconds(5000));
    EXPECT_FALSE(vc->isShowingLaunchImg());
    const auto *live = static_cast<PlaceholderLiveShowPage *>(vc->pages().liveShowVC);
    // Once the splash has ended, the live page is told the app is no longer launching.
    EXPECT_TRUE(live->isNotInAppLaunchState);
    // The display reports each resize back, possibly after the splash has
    // ended: the window settles at the working size.
    const QSizeF working = wz::mainwindow::workingSize(visible);
    // qMax lifts each side to the window's minimum of 1200 by 800, which the resize below also
    // shows.
    const QSize workingPixels(qMax(1200, qRound(working.width())), qMax(800, qRound(working.height())));
    // The wait's result is ignored, so the EXPECT after it reports the size the window reached.
    waitUntil([&] { return window.size() == workingPixels; });
    EXPECT_EQ(window.size(), workingPixels);

    // A resize below the minimum is held at 1200 by 800 at least.
    window.resize(1000, 600);
    EXPECT_GE(window.width(), 1200);
    EXPECT_GE(window.height(), 800);

    // Page buttons and the top bar stay in step.
    vc->topV()->button(kNavSetting)->click();
    EXPECT_TRUE(vc->topV()->button(kNavSetting)->isChecked());
    EXPECT_FALSE(vc->topV()->button(kNavLiveShow)->isChecked());
    vc->navigation().userLoginCancelled();
    EXPECT_TRUE(vc->topV()->button(kNavLiveShow)->isChecked());
    EXPECT_FALSE(vc->topV()->button(kNavSetting)->isChecked());
    // The one-key add button runs an action and never stays checked.
    vc->topV()->button(kNavOneKeyAdd)->click();
    EXPECT_FALSE(vc->topV()->button(kNavOneKeyAdd)->isChecked());

    // The own close button asks first; the window stays.
    int quitAsked = 0;
    // The presenter is replaced so the close button only asks and the app does not really quit.
    vc->quitAppPresenter = [&] { ++quitAsked; };
    vc->customCloseBtn()->click();
    EXPECT_EQ(quitAsked, 1);
    EXPECT_TRUE(window.isVisible());
}

// The login window the gate opens, driven without a nested loop.
class ShowOnlyModalSession : public ModalSession {
public:
    // Showing the dialog without a nested event loop returns at once, so the test keeps control
    // and can click inside the login window.
    void runModalForWindow(QDialog *window) override { window->show(); }
    void stopModal() override {}
};

TEST(MainWindowTest, TheLoginGateOpensTheLoginWindowAndItsOutcomeDecidesThePage) {
    wztest::TempDir dir;
    wz::UserDefaults defaults(iniIn(dir));
    std::unique_ptr<DataBase> store = DataBase::openAtPath(QString::fromStdString(dir.str() + "/quendal.sqlite"));
    ASSERT_NE(store, nullptr);
    ShowOnlyModalSession session;
    // The shared modal session is static. It is set back to null after the window's scope ends, so
    // the window is gone before the session is.
    ModalSession::setShared(&session);
    MainWindow::setLaunchSplashDuration(std::chrono::milliseconds(0));
    {
        MainWindow window(defaults);
        ViewController *vc = window.viewController();
        ViewControllerFlows flows(*vc, store.get(), defaults);
        window.show();
        ASSERT_TRUE(waitUntil([&] { return window.splashEnded(); }));

        // The top bar's text while nobody is logged in, to compare with after a cancel.
        const QString nobody = vc->topV()->userName_TextV()->text();
        vc->topV()->button(kNavSetting)->click();
        ASSERT_NE(flows.login().userLoginWindowC(), nullptr);
        flows.login().userLoginWindowC()->cancelBtn()->click();
        EXPECT_EQ(vc->navigation().selectedTag(), kNavLiveShow);
        EXPECT_EQ(vc->navigation().ptesentToVC(), nullptr);
        EXPECT_EQ(vc->navigation().currentVC(), vc->pages().liveShowVC);

        // Escape cancels as well: "预览" is on again and nothing is remembered.
        vc->topV()->button(kNavLocalPlay)->click();
        ASSERT_NE(flows.login().userLoginWindowC(), nullptr);
        EXPECT_EQ(vc->navigation().selectedTag(), kNavLocalPlay);
        QTest::keyClick(flows.login().userLoginWindowC(), Qt::Key_Escape);
        // Escape closes the login window, and the flows then hold no login window.
        EXPECT_EQ(flows.login().userLoginWindowC(), nullptr);
        EXPECT_EQ(vc->navigation().selectedTag(), kNavLiveShow);
        EXPECT_TRUE(vc->topV()->button(kNavLiveShow)->isChecked());
        EXPECT_FALSE(vc->topV()->button(kNavLocalPlay)->isChecked());
        EXPECT_EQ(vc->navigation().ptesentToVC(), nullptr);
        EXPECT_EQ(vc->topV()->userName_TextV()->text(), nobody);

        // No account yet: the first login gives "admin" its password; the top
        // bar names the user at once and the page asked for opens.
        vc->topV()->button(kNavSetting)->click();
        UserLoginWindowController *w = flows.login().userLoginWindowC();
        ASSERT_NE(w, nullptr);
        // An empty store has no account, so the login window shows its first-login form. That form
        // asks for the password twice.
        ASSERT_TRUE(w->isFirstLoginForm());
        w->passwordTF()->setText(QStringLiteral("New1pass"));
        w->surePwdTF()->setText(QStringLiteral("New1pass"));
        w->sureBtn()->click();
        // A successful first login sets the flag and names the user at once, and the setting page
        // asked for becomes the visible page.
        EXPECT_TRUE(defaults.boolForKey(wz::keys::kUserHasLogined));
        EXPECT_EQ(vc->topV()->userName_TextV()->text(), QStringLiteral("用户：admin"));
        EXPECT_EQ(vc->navigation().currentVC(), vc->pages().settingVC);
        EXPECT_TRUE(vc->pages().settingVC->pageView()->isVisible());
        EXPECT_FALSE(vc->pages().liveShowVC->pageView()->isVisible());
    }
    MainWindow::setLaunchSplashDuration(std::chrono::milliseconds(5000));
    ModalSession::setShared(nullptr);
}

// The real window past its splash, on the display.
class ShownMainWindow : public ::testing::Test {
protected:
    void SetUp() override {
        // A zero splash lets the shown window pass its splash quickly. TearDown destroys the
        // window before putting 5000 ms back.
        MainWindow::setLaunchSplashDuration(std::chrono::milliseconds(0));
        window = std::make_unique<MainWindow>(defaults);
        window->show();
        ASSERT_TRUE(waitUntil([&] { return window->splashEnded(); }));
    }
    void TearDown() override {
        window.reset();
        MainWindow::setLaunchSplashDuration(std::chrono::milliseconds(5000));
    }

    wztest::TempDir dir;
    // Members are built in order of declaration, so dir must come before defaults, which reads its
    // path.
    wz::UserDefaults defaults{iniIn(dir)};
    std::unique_ptr<MainWindow> window;
};

// The frameless window moves while the button is held after a press on its
// title or top bar, and only then: a press on an empty spot of a page or on
// a disabled control, then a move, leaves it where it is, and so does a
// move after the release.
TEST_F(ShownMainWindow, TheWindowMovesOnlyByADragOfItsBars) {
    MainWindow &window = *this->window;
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    ViewController *vc = window.viewController();
    // Owned by the page area as its Qt parent, so the window's destruction removes it.
    auto *disabled = new QPushButton(QStringLiteral("off"), vc->pageArea());
    disabled->setGeometry(40, 40, 80, 30);
    disabled->setEnabled(false);
    disabled->show();
    QWindow *w = window.windowHandle();

    struct Press {
        const char *where;
        QPoint at;  // in the window
        bool moves;
    };
    // The centre of the page area, mapped into window coordinates, which the mouse events use.
    const QPoint inPage = vc->pageArea()->mapTo(&window, QPoint(vc->pageArea()->width() / 2, vc->pageArea()->height() / 2));
    const Press presses[] = {
        {"an empty spot of the page", inPage, false},
        {"a disabled control", disabled->mapTo(&window, QPoint(10, 10)), false},
        {"the title bar", QPoint(300, 10), true},
        {"an empty spot of the top bar", QPoint(window.width() / 2, int(ViewController::kTitleBarHeight) + 6), true},
    };
    for (const Press &p : presses) {
        SCOPED_TRACE(p.where);
        const QPoint start = window.pos();
        QTest::mousePress(w, Qt::LeftButton, {}, p.at);
        QTest::mouseMove(w, p.at + QPoint(40, 25));
        // A drag moves the window by the same 40, 25 the pointer moved; a press elsewhere leaves
        // it at start.
        const QPoint expected = p.moves ? start + QPoint(40, 25) : start;
        EXPECT_TRUE(waitUntil([&] { return window.pos() == expected; }, 2000)) << "at " << window.pos().x() << ","
                                                                                 << window.pos().y();
        QTest::mouseRelease(w, Qt::LeftButton, {}, p.at);
        // after the release the pointer moves alone
        QTest::mouseMove(w, p.at + QPoint(15, 15));
        // For 50 ms after the release, the window must not leave the place the drag gave it.
        EXPECT_TRUE(wztest::spinQuietFor(50ms, [&] { return window.pos() != expected; })) << "moved after the release";
        // Moved back so the next press starts from a known place.
        window.move(start);
        ASSERT_TRUE(waitUntil([&] { return window.pos() == start; }, 2000));
    }
}

// Escape on the real window: out of a full screen the zoom button began.
TEST_F(ShownMainWindow, EscapeLeavesTheWindowsFullScreen) {
    MainWindow &window = *this->window;
    // keys go to the active window
    ASSERT_TRUE(wztest::activate(&window));
    // Outside full screen, Escape changes nothing.
    QTest::keyClick(window.windowHandle(), Qt::Key_Escape);
    EXPECT_FALSE(window.isFullScreen());
    window.viewController()->customZoomBtn()->click();
    ASSERT_TRUE(waitUntil([&] { return window.isFullScreen(); }));
    QTest::keyClick(window.windowHandle(), Qt::Key_Escape);
    EXPECT_TRUE(waitUntil([&] { return !window.isFullScreen(); }));
    // The shared window state follows the real window out of full screen as well.
    EXPECT_FALSE(window.viewController()->mainWindowState().isFullScreen());
}

// Quitting shows the splash at its own size and proportions, from full
// screen too: the window shrinks to it rather than stretching it.
TEST_F(ShownMainWindow, TheClosingSplashKeepsItsOwnSize) {
    MainWindow &window = *this->window;
    ViewController *vc = window.viewController();
    vc->customZoomBtn()->click();
    ASSERT_TRUE(waitUntil([&] { return window.isFullScreen(); }));
    // Passing false asks for the splash shown at quitting, not at start, as its label text shows.
    vc->showLaunchImgVIfIsStart(false);
    const QSizeF splash = wz::mainwindow::splashSize(window.visibleSize());
    const QSize expected(qRound(splash.width()), qRound(splash.height()));
    // The window first leaves full screen, then shrinks to the splash size, so the splash keeps
    // its proportions.
    EXPECT_TRUE(waitUntil([&] { return !window.isFullScreen() && window.size() == expected; }));
    EXPECT_EQ(vc->launchView()->size(), expected);
    EXPECT_EQ(vc->details_Label()->text(), QStringLiteral("正在退出，请稍后…"));
    // The size grip stays in the window but is hidden, so the splash cannot be resized.
    auto *grip = window.findChild<QSizeGrip *>();
    ASSERT_TRUE(grip);
    EXPECT_FALSE(grip->isVisible()) << "the splash cannot be resized";
}

}  // namespace
