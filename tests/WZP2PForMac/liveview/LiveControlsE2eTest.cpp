// The live page's controls against simulated cameras over loopback, on the
// display: talk reaches the camera as the microphone's tone and listening
// plays the camera's tone; single-window mode stops the other streams and
// leaving it starts them again; the pan-tilt pad, lens and preset clicks
// arrive as the camera's own commands and move its head.
#include "tests/WZP2PForMac/liveview/LiveCamsim.h"

#include "WZP2PForMac/database/DataBase.h"
#include "WZP2PForMac/liveview/LiveControlBarView.h"
#include "WZP2PForMac/liveview/LiveShowSingleView.h"
#include "WZP2PForMac/liveview/LiveShowTempTwoBottomView.h"
#include "WZP2PForMac/liveview/LiveShowViewController.h"
#include "WZP2PForMac/liveview/LiveTotalView.h"
#include "WZP2PForMac/shell/GeneralSetsSingleClass.h"
#include "WZP2PForMac/shell/QMRButton.h"
#include "WZP2PForMac/shell/UserDefaultsKeys.h"
#include "WzP2PSDK/control/MyDefCamera.h"
#include "WzP2PSDK/control/WzCommandTable.h"
#include "WzP2PSDK/metalview/WzMTKView.h"
#include "WzP2PSDK/metalview/WzSubMTKView.h"
#include "tests/WzP2PSDK/audio/AudioTestUtil.h"
#include "tests/WzP2PSDK/audio/WaveOutput.h"
#include "tests/WzP2PSDK/control/AudioTestSupport.h"
#include "tests/support/QtWait.h"
#include "tools/camsim/SimTalk.h"

#include <QTableView>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <algorithm>

using namespace livetest;

namespace {

// Drives the live page end to end against three simulated cameras over loopback, shown in a real
// 1200x800 window. SetUp starts the simulators and seeds the store with their devices through the
// sqlite3 tool. It writes layout 1 and a logged-in user to a temporary defaults file, builds the
// page, runs its appearance hooks, then waits until every camera has drawn pictures. Tests press
// controls through the page's bar, grid and bottom panel. They then check the simulator side: the
// talk log's audio and tone, each camera's command log and its pan-tilt state.
[[maybe_unused]] testing::Environment *const waveOutput = testing::AddGlobalTestEnvironment(new audiotest::WaveOutput);

// Tone frequencies in Hz and a peak sample amplitude; the listening checks pass half of it, 4000,
// as the level each counted window of the camera's tone is measured against.
constexpr double kMicTone = 440, kCameraTone = 1000, kAmplitude = 8000;

// Counts how often command c occurs in a log, e.g. {5, 7, 5} with c = 5 gives 2; the int cast lets
// the result compare with int literals in the expectations.
int countOf(const std::vector<uint32_t> &commands, uint32_t c) { return int(std::count(commands.begin(), commands.end(), c)); }

// Fixture owning the temporary directory, simulators, store, defaults, host window and page;
// members are destroyed in reverse order of declaration, so dir, declared first, outlives
// everything that keeps files in it.
class LiveControlsE2e : public ::testing::Test {
protected:
    // Three cameras live in windows 0-2 of layout 1 (four windows).
    void SetUp() override {
        // Both tools are run as external programs here; GTEST_SKIP inside SetUp also skips the
        // test body, so a machine without them reports a skip rather than a failure.
        if (!wztest::haveTool("ffmpeg") || !wztest::haveTool("sqlite3")) GTEST_SKIP() << "ffmpeg or sqlite3 missing";
        // Three simulated cameras stream the fixture clip; start must return 0 or the test stops
        // here.
        ASSERT_EQ(sims.start(3, wztest::fixture("video/live_quads_640x360.h264"), 15), 0);
        const QString db = QString::fromStdString(dir.str()) + QStringLiteral("/quendal.sqlite");
        DataBase::openAtPath(db);  // makes the tables, then closes
        std::string out;
        // The device rows go in through the sqlite3 command line while the database is closed, so
        // the store opened on the next line loads all three cameras.
        ASSERT_EQ(wztest::run("sqlite3 '" + dir.str() + "/quendal.sqlite' \"" + sqlForDevices(3) + "\"", &out), 0);
        store = DataBase::openAtPath(db);
        ASSERT_TRUE(store);
        defaults = std::make_unique<wz::UserDefaults>(QString::fromStdString(dir.str()) + QStringLiteral("/ud.ini"));
        // Layout mode 1 is written both as the current and as the saved value; the single-window
        // test expects the grid to return to 1 when it leaves.
        defaults->setInteger(1, wz::keys::kTotal_Picture_Number_Mode);
        defaults->setInteger(1, wz::keys::kSaved_Local_Picture_Number_Mode);
        // A logged-in user, since the bar's talk and listen handlers open a login window instead
        // of acting when this is false.
        defaults->setBool(true, wz::keys::kUserHasLogined);
        LiveShowServices s;
        s.store = store.get();
        s.defaults = defaults.get();
        // A fixed size at the origin keeps each window's frame, and so each click point, the same
        // from run to run.
        window.resize(1200, 800);
        window.move(0, 0);
        // The services hold raw pointers to store and defaults, so both must outlive the page;
        // TearDown resets the page first for that reason.
        page = std::make_unique<LiveShowViewController>(std::move(s), &window);
        page->pageView()->setGeometry(QRect(QPoint(0, 0), window.size()));
        window.show();
        // The appearance hooks are called by hand in this order, as a shell would, and the wait
        // below depends on them.
        page->viewWillAppear();
        page->viewDidAppear();
        // 90 s allows for all three connections and their first decoded frames; a timeout aborts
        // the test with the message.
        ASSERT_TRUE(QTest::qWaitFor([&] { return allLive(); }, 90000)) << "the cameras show no pictures";
    }
    void TearDown() override {
        // The page is dropped before the talk logs are forgotten, so sessions it holds close while
        // the logs still exist.
        page.reset();
        for (size_t i = 0; i < sims.size(); ++i) camsim::ForgetTalkLog(sims.camera(int(i)));
    }

    // Finds a simulator's camera in the store's camera set by UID, returning null when none
    // matches.
    std::shared_ptr<MyDefCamera> camera(int i) {
        for (const auto &c : store->cameras_QmrSet().snapshot())
            if (c->uid() == simUid(i)) return c;
        return nullptr;
    }
    // Every camera's pictures are drawn in its window (its start reply alone
    // comes before its first picture).
    bool allLive() {
        // Three drawn frames per window, not just the flag, so a start reply alone never counts as
        // live.
        for (int i = 0; i < 3; ++i) {
            auto c = camera(i);
            if (!c || !c->isNowLiveShow || !c->mwzsubmtkview || c->mwzsubmtkview->mtkView()->drawnFrames() < 3)
                return false;
        }
        return true;
    }
    // Diagnostic text attached to a failed wait: per camera its connect state, both live flags,
    // whether grid window i still holds it, and every command it received.
    std::string dump() {
        std::string out;
        for (int i = 0; i < 3; ++i) {
            auto c = camera(i);
            out += "camera " + std::to_string(i) + ": state " + std::to_string(c->getConnectState()) + " live " +
                   std::to_string(c->isLiveShow) + " now " + std::to_string(c->isNowLiveShow) + " window " +
                   (window_(i)->camera() == c ? "same" : "other") + " commands";
            for (uint32_t cmd : sims.camera(i).commandLog().commands()) out += " " + std::to_string(cmd);
            out += "\n";
        }
        return out;
    }
    // The grid's window with number n, looked up by number rather than by child order.
    LiveShowSingleView *window_(int n) { return page->liveTotal_V()->windowWithNumber(n); }
    // A left mouse-up at the window's centre selects it; draining the posted steps makes the bar
    // follow the new selection before the test presses anything.
    void select(int n) {
        page->liveTotal_V()->mouseUp(window_(n)->frame().center(), 1);
        ASSERT_TRUE(wztest::runPostedSteps());
    }
    LiveControlBarView *bar() { return page->rightArea().liveContBarV(); }
    // The panel's button with a tag, in its content shown now.
    QAbstractButton *panelButton(int tag) {
        // Matches a tag stored either as the button's "tag" property or by a PadButton itself, and
        // only among visible buttons, so a button with the same tag in hidden content is passed
        // over.
        for (auto *b : page->tree().bottomV()->findChildren<QAbstractButton *>())
            if (b->isVisible() && (b->property("tag").toInt() == tag ||
                                   (qobject_cast<wz::ptz::PadButton *>(b) &&
                                    static_cast<wz::ptz::PadButton *>(b)->tag() == tag)))
                return b;
        return nullptr;
    }

    wztest::TempDir dir;
    SimCameras sims;
    std::unique_ptr<DataBase> store;
    std::unique_ptr<wz::UserDefaults> defaults;
    QWidget window;
    std::unique_ptr<LiveShowViewController> page;
};

// Talk then listen on camera 0, with results taken from the simulator's talk log and the audio
// played out.
TEST_F(LiveControlsE2e, TalkReachesTheCameraAsTheMicrophonesToneAndListeningPlaysTheCamerasTone) {
    auto starts = std::make_shared<std::atomic<int>>(0);
    // Camera 0 captures from a 440 Hz tone source instead of a microphone; starts counts the times
    // the source is opened.
    camera(0)->setAudioCaptureSource(ToneMicrophone::factory(kMicTone, kAmplitude, starts));
    auto talk = camsim::TalkLogOf(sims.camera(0));
    select(0);
    bar()->clickWithButton(bar()->micPhoneBtn());
    // The talk stays on until the camera's talk log holds at least 8000 audio entries, enough to
    // measure the tone below.
    ASSERT_TRUE(QTest::qWaitFor([&] { return talk->audio().size() >= 8000; }, 30000));
    bar()->clickWithButton(bar()->micPhoneBtn());
    // The second click of the same button ends the talk; the wait is for the camera to log the
    // stop.
    ASSERT_TRUE(QTest::qWaitFor([&] { return talk->talkStops() >= 1; }, 15000));
    EXPECT_EQ(talk->talkStarts(), 1);
    // The tone measured on the camera side must be within 5 Hz of the microphone's 440.
    EXPECT_NEAR(talk->toneHz(), kMicTone, 5);
    EXPECT_FALSE(page->state().talkingCam);

    // Listening on the selected camera, whose simulator sends the 1000 Hz tone.
    bar()->clickWithButton(bar()->voiceBtn());
    EXPECT_EQ(page->state().listeningCam, camera(0));
    // The camera's tone heard for 0.8 s (40 windows of 20 ms), then no more listening.
    EXPECT_TRUE(QTest::qWaitFor([&] { return toneWindowsPlayingNow(kCameraTone, kAmplitude * 0.5) >= 40; }, 30000))
        << toneWindowsPlayingNow(kCameraTone, kAmplitude * 0.5) << " windows of the tone played";
    bar()->clickWithButton(bar()->voiceBtn());
    EXPECT_TRUE(QTest::qWaitFor([&] { return !page->state().listeningCam; }, 10000));
    page.reset();  // the players close the output
    // The count over all output played is taken after the page closed its players, so it must
    // include at least the 40 windows already seen live.
    EXPECT_GE(playedToneWindows(kCameraTone, kAmplitude * 0.5), 40);
}

TEST_F(LiveControlsE2e, SingleWindowModeStopsTheOtherStreamsAndLeavingStartsThemAgain) {
    // The general settings object is a shared singleton, so this choice holds for the rest of the
    // process; only with it on does single-window mode stop the other streams.
    GeneralSetsSingleClass::shareGeneralSetsSingleClass().setNeedStopLiveShowWhenDoubleClick(true);
    // Cleared so that only commands sent after the double-click are counted.
    for (int i = 0; i < 3; ++i) sims.camera(i).commandLog().clear();
    page->liveTotal_V()->leftMouseDoubleClickBlock(window_(0));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return countOf(sims.camera(1).commandLog().commands(), WZ_P2P_STOP_LIVE) == 1 &&
                   countOf(sims.camera(2).commandLog().commands(), WZ_P2P_STOP_LIVE) == 1;
        },
        15000));
    // The window that was double-clicked keeps its stream.
    EXPECT_EQ(countOf(sims.camera(0).commandLog().commands(), WZ_P2P_STOP_LIVE), 0);
    // Mode 0 is the single-window layout.
    EXPECT_EQ(page->liveTotal_V()->pictureNumMod(), 0);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !camera(1)->isNowLiveShow && !camera(2)->isNowLiveShow; }, 15000));
    EXPECT_TRUE(camera(0)->isNowLiveShow);

    // A second double-click on the same window leaves single-window mode.
    page->liveTotal_V()->leftMouseDoubleClickBlock(window_(0));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return countOf(sims.camera(1).commandLog().commands(), WZ_P2P_START_LIVE) >= 1 &&
                   countOf(sims.camera(2).commandLog().commands(), WZ_P2P_START_LIVE) >= 1;
        },
        15000)) << dump();
    // The grid returns to layout 1, the mode SetUp saved.
    EXPECT_EQ(page->liveTotal_V()->pictureNumMod(), 1);
    EXPECT_TRUE(QTest::qWaitFor([&] { return allLive(); }, 30000));
    // Each window gets back the camera it held before.
    EXPECT_EQ(window_(1)->camera(), camera(1));
    EXPECT_EQ(window_(2)->camera(), camera(2));
}

TEST_F(LiveControlsE2e, PadLensAndPresetClicksMoveTheCamerasHead) {
    // Camera 1's simulated state, read from each wait below.
    camsim::CameraState &state = sims.camera(1).state();
    // Camera 1 is selected so the panel's commands go to it and not to camera 0, which is checked
    // at the end.
    select(1);
    LiveShowTempTwoBottomView *panel = page->tree().bottomV();
    panel->cloudDeckBtn()->click();
    // Pad 6, which sends two moves: 1 1 then 3 1, matching the unit test's pad table.
    QAbstractButton *upLeft = panelButton(wz::ptz::kDirectionBase + 6);
    ASSERT_TRUE(upLeft);
    upLeft->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return state.panTilt().moves().size() >= 2; }, 15000));
    std::vector<camsim::PtzMove> moves = state.panTilt().moves();
    const uint16_t speed = moves[0].speed;
    // Whatever the speed, it is one of two values and the same on both axes of every move.
    EXPECT_TRUE(speed == 25 || speed == 50) << speed;
    EXPECT_EQ(moves[0], (camsim::PtzMove{1, 1, speed, speed}));
    EXPECT_EQ(moves[1], (camsim::PtzMove{3, 1, speed, speed}));
    const camsim::PtzPosition moved = state.panTilt().position();
    // The up-left moves leave the head at {-speed, +speed}, e.g. speed 25 gives {-25, 25}.
    EXPECT_EQ(moved, (camsim::PtzPosition{-int(speed), int(speed)}));

    // A lens press, then its stop 0.15 s later.
    panelButton(wz::ptz::kFunctionBase + 2)->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return state.panTilt().moves().size() >= 4; }, 15000));
    moves = state.panTilt().moves();
    // Lens button 2 sends command 9 with 0, and its timed stop sends 0 0.
    EXPECT_EQ(moves[2], (camsim::PtzMove{9, 0, speed, speed}));
    EXPECT_EQ(moves[3], (camsim::PtzMove{0, 0, speed, speed}));

    // Set preset 2 here (the row showing 003), move away, call it back.
    panel->prePositionBtn()->click();
    QTableView *list = panel->prePositionTabV();
    ASSERT_TRUE(list);
    // Clicks row index 2, the row showing 003, which the panel reports as row 3, i.e. preset 2.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(list->model()->index(2, 1)).center());
    // The preset panel's second button sets the preset, arriving as code 24 with preset 2.
    panelButton(wz::ptz::kPresetBase + 1)->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return state.panTilt().presets().size() >= 1; }, 15000));
    EXPECT_EQ(state.panTilt().presets()[0], (camsim::PtzPreset{24, 2}));
    panel->cloudDeckBtn()->click();  // back to the pad
    // Pad 5 moves the head away from the saved position.
    panelButton(wz::ptz::kDirectionBase + 5)->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return state.panTilt().position() != moved; }, 15000));
    panel->prePositionBtn()->click();
    // The first preset button calls the preset back, arriving as code 23, and the head returns to
    // the saved position.
    panelButton(wz::ptz::kPresetBase + 0)->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return state.panTilt().presets().size() >= 2; }, 15000));
    EXPECT_EQ(state.panTilt().presets()[1], (camsim::PtzPreset{23, 2}));
    EXPECT_TRUE(QTest::qWaitFor([&] { return state.panTilt().position() == moved; }, 15000));
    // The other cameras heard nothing of it.
    EXPECT_TRUE(sims.camera(0).state().panTilt().moves().empty());
}

}  // namespace
