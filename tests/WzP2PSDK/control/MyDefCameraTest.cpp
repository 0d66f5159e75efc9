// The client camera: what its replies, states and play states leave in its
// flags and records, the stream actions they start, the recording-cut and
// alarm-message timers on an injected clock, and the bytes its requests put
// on the wire (against the small fake camera), chosen by capability.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QVariantMap>

#include <atomic>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "WzP2PSDK/control/MyDefCamera.h"
#include "WzP2PSDK/p2p/WzGetUid.h"
#include "WzP2PSDK/p2p/WzP2PApi.h"
#include "base/ByteStream.h"
#include "platform/foundation/RunLoopTimer.h"
#include "platform/foundation/UserDefaults.h"
#include "tests/WzP2PSDK/control/CameraWait.h"
#include "tests/WzP2PSDK/control/FakeCameraBackend.h"

namespace {

// Runs the main loop until `done` or a bounded wait ends.
bool spinUntil(const std::function<bool()> &done)
{
    // waitFor retries the lambda until it returns true or its bound runs out. Processing events on
    // each try lets work posted to the main loop, such as timer creation and return blocks, run
    // between checks.
    return waitFor([&] {
        QCoreApplication::processEvents();
        return done();
    });
}

// wl32 writes each value at offset 4 * i, so words({0, 1, 19}) gives 12 bytes with 19 in bytes 8
// to 11. Replies built this way are read back by the camera's parsers word by word.
std::vector<uint8_t> words(std::initializer_list<uint32_t> w)
{
    std::vector<uint8_t> out(w.size() * 4);
    size_t i = 0;
    for (uint32_t v : w)
        wz::wl32(out.data() + 4 * i++, v);
    return out;
}

// Counts the stream actions a camera starts.
struct ActionLog {
    // The tests wait for counts to rise, so the actions can run later and off the test thread;
    // calls is only read or written under this lock.
    std::mutex lock;
    std::map<std::string, int> calls;
    int count(const std::string &name)
    {
        std::lock_guard<std::mutex> g(lock);
        // operator[] inserts a zero entry for a name not seen yet, so an action that never ran
        // reads as 0.
        return calls[name];
    }
    MyDefCamera::StreamActions actions()
    {
        // The name is a string literal, so capturing the pointer by value stays valid for as long
        // as the callbacks live.
        auto note = [this](const char *name) {
            return [this, name](MyDefCamera &) {
                std::lock_guard<std::mutex> g(lock);
                ++calls[name];
            };
        };
        // Brace initialisation fills the members by position, so these five names must follow
        // StreamActions' member order or the counts land under the wrong names.
        return {note("stopLiveShow"), note("stopPlayback"), note("stopTalk"), note("stopListening"),
                note("stopRecording")};
    }
};

// A camera without a session: its delegate callbacks are called directly.
class ClientCamera : public ::testing::Test {
protected:
    void SetUp() override
    {
        cam = MyDefCamera::initWithUid("TSTP-000777-ABCDE", "admin", "pw");
        cam->setStreamActions(log.actions());
        // The lambda reads the fixture's clock field through this on every call, so a test moves
        // the camera's time just by assigning to clock.
        cam->setClock([this] { return clock; });
    }
    // The store is static on MyDefCamera and tests install lambdas that capture their locals, so
    // it is emptied after each test to keep those lambdas from outliving their frames.
    void TearDown() override { MyDefCamera::setStore({}); }

    void reply(uint32_t code, const std::vector<uint8_t> &payload, int status = 0)
    {
        // The camera is passed as its own sender, the way the session delegate would call it;
        // status 0 means a successful reply.
        cam->receiveIOCtrl(cam.get(), int(code), payload.data(), int(payload.size()), status);
    }
    // A refusal has no payload, length -1000 and status -1; every handler tested here treats that
    // as a failed reply.
    void refused(uint32_t code) { cam->receiveIOCtrl(cam.get(), int(code), nullptr, -1000, -1); }

    std::shared_ptr<MyDefCamera> cam;
    ActionLog log;
    QDateTime clock = QDateTime(QDate(2024, 3, 5), QTime(10, 0, 0));
};

// Builds the 16-byte START_LIVE reply: codec in byte 0, width in bytes 4 to 7, height in bytes 8
// to 11, the rest zero.
std::vector<uint8_t> liveReply(uint8_t codec, uint32_t width, uint32_t height)
{
    std::vector<uint8_t> r(16, 0);
    r[0] = codec;
    wz::wl32(r.data() + 4, width);
    wz::wl32(r.data() + 8, height);
    return r;
}

// For example, cutting the live reply to 10 bytes leaves only part of the height word at 8 to 11.
std::vector<uint8_t> shortened(std::vector<uint8_t> v, size_t n)
{
    v.resize(n);
    return v;
}

}  // namespace

TEST_F(ClientCamera, LiveStartReplyTakesSizesUpTo4999AndStopsOtherwise)
{
    struct Case {
        const char *name;
        std::vector<uint8_t> payload;
        int status;
        bool taken;
    } cases[] = {
        {"4999 x 4999, H.265", liveReply(5, 4999, 4999), 0, true},
        {"1 x 1, H.264", liveReply(4, 1, 1), 0, true},
        {"width 5000", liveReply(5, 5000, 720), 0, false},
        {"height 0", liveReply(5, 1280, 0), 0, false},
        {"refused", liveReply(5, 1280, 720), -1, false},
        {"too short for the height", shortened(liveReply(5, 1280, 720), 10), 0, false},
    };
    int stops = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a fresh stored twin with the same UID, and the store's lookup returns it,
        // so the sizes a reply accepts land on the twin, not on the camera that received the
        // reply.
        auto stored = MyDefCamera::initWithUid(cam->uid(), "admin", "pw");
        MyDefCamera::setStore({[&](const QString &uid) { return uid == cam->uid() ? stored : nullptr; }, {}});
        // isLiveShow starts opposite to the expected result, so each check proves the reply itself
        // set or cleared the flag.
        cam->isLiveShow = !c.taken;
        cam->isBeenToDouClickToLive = true;
        cam->isRecording = true;
        cam->isRecordToLiveShowRecording = true;
        // Width 5000 is above 4999, height 0 is below 1, status -1 is a refusal, and 10 bytes
        // cannot hold the height; each counts as a failed start.
        reply(WZ_P2P_START_LIVE, c.payload, c.status);
        EXPECT_EQ(cam->isLiveShow.load(), c.taken);
        EXPECT_EQ(cam->isNowLiveShow.load(), c.taken);
        EXPECT_FALSE(cam->isBeenToDouClickToLive);
        EXPECT_EQ(cam->isRecording.load(), c.taken);  // a failed start ends the live recording's flags
        if (c.taken) {
            EXPECT_EQ(stored->u32VideoWidth.load(), wz::rl32(c.payload.data() + 4));
            // Only codecs 5 and 4 are used here: 5 is kept as the text "5" and 4 as "4".
            EXPECT_EQ(stored->str_H264OrH265(), c.payload[0] == 5 ? "5" : "4");
        } else {
            // stops is a running total and stopLiveShow runs asynchronously, so waiting for the
            // total checks exactly one new stop per failed case.
            ++stops;
            EXPECT_EQ(stored->u32VideoWidth.load(), 0u);
            ASSERT_TRUE(waitFor([&] { return log.count("stopLiveShow") == stops; }));
        }
    }
}

TEST_F(ClientCamera, LiveStartOfACameraOutsideTheStoreSetsOnlyTheLiveFlags)
{
    // The lookup finds no stored camera: the live flags are still set, but the format has nowhere
    // to go, so this camera's width stays 0 and its codec text stays empty.
    MyDefCamera::setStore({[](const QString &) { return nullptr; }, {}});
    reply(WZ_P2P_START_LIVE, liveReply(5, 1280, 720));
    EXPECT_TRUE(cam->isLiveShow);
    EXPECT_TRUE(cam->isNowLiveShow);
    EXPECT_EQ(cam->u32VideoWidth.load(), 0u);
    EXPECT_EQ(cam->str_H264OrH265(), QString());

    // With no data store at all the camera keeps the format itself.
    MyDefCamera::setStore({});
    // With the store emptied, width, height and codec go onto the replying camera itself.
    reply(WZ_P2P_START_LIVE, liveReply(4, 1280, 720));
    EXPECT_EQ(cam->u32VideoWidth.load(), 1280u);
    EXPECT_EQ(cam->u32VideoHeight.load(), 720u);
    EXPECT_EQ(cam->str_H264OrH265(), "4");
}

TEST_F(ClientCamera, StopReplyWhileKeepingTheCameraClearsOnlyThatFlag)
{
    cam->isNeedToKeepCameraToReLiveShow = true;
    cam->manualCloseLiveShow = true;
    cam->isLiveShow = cam->isNowLiveShow = cam->isRecording = cam->isTalking = cam->isListening = true;
    // With the keep flag set, the stop reply clears only that flag and the two live flags.
    // Recording, talk and listening survive, unlike in the next test.
    reply(WZ_P2P_STOP_LIVE, {});
    EXPECT_FALSE(cam->isNeedToKeepCameraToReLiveShow);
    EXPECT_FALSE(cam->isLiveShow);
    EXPECT_FALSE(cam->isNowLiveShow);
    EXPECT_TRUE(cam->isRecording);
    EXPECT_TRUE(cam->isTalking);
    EXPECT_TRUE(cam->isListening);
}

TEST_F(ClientCamera, StopReplyEndsRecordingTalkAndListeningAndKeepsRecordingsOfTwoSecondsOrMore)
{
    // Collects the end-time text of each recording handed to the store's save lambda; returning
    // true reports the save as done.
    std::vector<QString> stored;
    MyDefCamera::setStore({{}, [&](const LocalVideoItem &item) {
                               stored.push_back(item.endTimeStr());
                               return true;
                           }});
    int rounds = 0;
    // The recording starts at 10:00:00 and the clock reads 10:00:01, then 10:00:02. Only the
    // 2-second recording is saved, with end text 100002; the 1-second one is dropped.
    for (int seconds : {1, 2}) {
        SCOPED_TRACE(seconds);
        ++rounds;
        cam->setClock([seconds] { return QDateTime(QDate(2024, 3, 5), QTime(10, 0, seconds)); });
        // A new open recording with an empty end text each round, because the stop reply closes it
        // and clears the field.
        cam->localVidIntem.set(LocalVideoItem::initWithUidStr(cam->uid(), "20240305", "100000", "", 0, "mp4", false));
        cam->isLiveShow = cam->isRecording = cam->isRecordToLiveShowRecording = true;
        cam->isTalking = cam->isListening = true;
        reply(WZ_P2P_STOP_LIVE, {});
        EXPECT_TRUE(cam->isLiveShow);  // not closed by the user
        EXPECT_FALSE(cam->isRecording);
        EXPECT_FALSE(cam->isRecordToLiveShowRecording);
        EXPECT_FALSE(cam->isTalking);
        EXPECT_FALSE(cam->isListening);
        // The recording field is cleared whether the recording was saved or dropped.
        EXPECT_FALSE(cam->localVidIntem());
        // rounds accumulates, so each round must add exactly one call to each of the three stop
        // actions.
        ASSERT_TRUE(waitFor([&] {
            return log.count("stopRecording") == rounds && log.count("stopTalk") == rounds &&
                   log.count("stopListening") == rounds;
        }));
    }
    EXPECT_EQ(stored, std::vector<QString>{"100002"});

    // A failed stop asks for the stop once more.
    refused(WZ_P2P_STOP_LIVE);
    // Neither round above started stopLiveShow, so this count of 1 comes from the refusal alone.
    ASSERT_TRUE(waitFor([&] { return log.count("stopLiveShow") == 1; }));
}

TEST_F(ClientCamera, RepliesFillTheRecordsAndShortOnesLeaveNothingBehind)
{
    // The area number is in the second word and the sensitivity in the eighth, so this reply fills
    // area 3 with sensitivity 77.
    std::vector<uint8_t> area3 = words({0, 3, 1, 10, 20, 30, 40, 77});
    reply(WZ_P2P_GET_MD_PARAM, area3);
    ASSERT_TRUE(cam->gmMdParamArea3());
    EXPECT_EQ(cam->gmMdParamArea3()->u32Sensi, 77u);
    reply(WZ_P2P_GET_MD_PARAM, words({0, 7, 1, 0, 0, 0, 0, 5}));  // no such area
    // Five words are too short for an area record. This reply, the unknown area and the refusal
    // all leave area 1 unset and area 3 at 77.
    reply(WZ_P2P_GET_MD_PARAM, std::vector<uint8_t>(area3.begin(), area3.begin() + 20));
    refused(WZ_P2P_GET_MD_PARAM);
    EXPECT_FALSE(cam->gmMdParamArea1());
    EXPECT_EQ(cam->gmMdParamArea3()->u32Sensi, 77u);

    // Unlike the motion areas, this record is replaced on every reply, so the refusal below
    // empties it instead of keeping the old one.
    reply(WZ_P2P_GET_AUDIO_ALARM, words({0, 1, 60, 0}));
    ASSERT_TRUE(cam->audioAla_Param());
    refused(WZ_P2P_GET_AUDIO_ALARM);  // any status: a refusal parses as nothing
    EXPECT_FALSE(cam->audioAla_Param());

    reply(WZ_P2P_GET_HUMAN_RECOGNITION, words({1, 1, 0, 0}), -1);  // status checked
    EXPECT_FALSE(cam->HRParam());
    reply(WZ_P2P_GET_HUMAN_RECOGNITION, words({1, 1, 0, 0}));
    EXPECT_TRUE(cam->HRParam());

    // Keeps the record handed out before the reply. The reply installs a new record rather than
    // writing into this one, so the camera's copy reads 40 from the second word while this one
    // stays 0.
    const auto handedOut = cam->NewCHRParam();
    reply(WZ_P2P_GET_CAR_HUMAN_PARAM, words({1, 40, 50, 2, 3, 0}));
    EXPECT_EQ(cam->NewCHRParam()->Sensitivity, 40);
    EXPECT_EQ(handedOut->Sensitivity, 0);  // a page reading it on another thread sees no change under it

    // The resolution level is the third word; the two-word reply below lacks it, so the level
    // stays at 16.
    reply(WZ_P2P_GET_RESOLUTION, words({0, 1, 16}));
    EXPECT_EQ(cam->ResolutionLV.load(), 16);
    reply(WZ_P2P_GET_RESOLUTION, words({0, 1}));  // too short for the level
    EXPECT_EQ(cam->ResolutionLV.load(), 16);

    // A 32-byte bitmap with only bit 0 set. START_LIVE sits at that position, and it is not the
    // bit isLCDev reads.
    std::vector<uint8_t> bitmap(32, 0);
    bitmap[0] = 0x01;
    reply(WZ_P2P_GET_FUNCTION, bitmap);
    ASSERT_TRUE(cam->commandFunction());
    EXPECT_TRUE(cam->commandFunction()->getCmdFunction(WZ_P2P_START_LIVE));
    EXPECT_FALSE(cam->commandFunction()->isLCDev());
}

TEST_F(ClientCamera, FishEyeReplyMarksTheCameraAndItsUserDefault)
{
    auto &defaults = wz::UserDefaults::standardUserDefaults();
    const QString key = QStringLiteral("isFishDevice_TSTP-000777-ABCDE");
    std::vector<uint8_t> fish = words({1, 2, 3, 0, 0, 0});
    // Six words parse as fish-eye info. The camera marks itself, stores 1 under its UID key, and
    // still sets motion areas with the plain SET_MD_PARAM code.
    reply(WZ_P2P_GET_DEVICE_FISH_PARAM, fish);
    EXPECT_TRUE(cam->isFishDevice);
    EXPECT_TRUE(cam->isAfterConnectHasGetNewFishParam);
    EXPECT_TRUE(cam->fishDevInfo());
    EXPECT_EQ(defaults.integerForKey(key), 1);
    EXPECT_EQ(cam->mdParamSetCommand(), uint32_t(WZ_P2P_SET_MD_PARAM));

    // A refusal reverses both the flag and the stored value to 0.
    refused(WZ_P2P_GET_DEVICE_FISH_PARAM);
    EXPECT_FALSE(cam->isFishDevice);
    EXPECT_EQ(defaults.integerForKey(key), 0);

    // Starting a new connection forgets that fish info was fetched since the last one.
    cam->receiveSessionState(cam.get(), WZ_CONNECT_STATE_CONNECTING);
    EXPECT_FALSE(cam->isAfterConnectHasGetNewFishParam);
}

TEST_F(ClientCamera, SessionAndPlayStatesDriveTheLiveFlags)
{
    // Login resets alert state 102 to 0 but leaves another value, such as 7, as it is.
    cam->isAlertState = 102;
    cam->receiveSessionState(cam.get(), WZ_CONNECT_STATE_LOGGED_IN);
    EXPECT_EQ(cam->isAlertState.load(), 0);
    cam->isAlertState = 7;
    cam->receiveSessionState(cam.get(), WZ_CONNECT_STATE_LOGGED_IN);
    EXPECT_EQ(cam->isAlertState.load(), 7);

    // Losing the session starts both a live stop and a playback stop. The wrong-password state
    // right after starts neither, which the final count of 1 confirms.
    cam->receiveSessionState(cam.get(), WZ_CONNECT_STATE_SESSION_LOST);
    ASSERT_TRUE(waitFor([&] { return log.count("stopLiveShow") == 1 && log.count("stopPlayback") == 1; }));
    cam->receiveSessionState(cam.get(), WZ_CONNECT_STATE_WRONG_PASSWORD);

    struct Case {
        int state;
        bool playingBack;
        bool live;  // expected isLiveShow and isNowLiveShow, from NO
        bool clearsDoubleClick;
    } cases[] = {
        {WZ_PLAY_STATE_PLAYING, false, true, true},
        {WZ_PLAY_STATE_PLAYING, true, false, true},
        {WZ_PLAY_STATE_RECORD_DONE, false, false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.state);
        cam->isLiveShow = cam->isNowLiveShow = false;
        cam->isOnLinePlayingBack = c.playingBack;
        cam->isBeenToDouClickToLive = true;
        // PLAYING sets both live flags and clears the double-click flag, but not the live flags
        // while online playback runs. RECORD_DONE touches none of them.
        cam->receivePlayState(cam.get(), c.state, 0, 0);
        EXPECT_EQ(cam->isLiveShow.load(), c.live);
        EXPECT_EQ(cam->isNowLiveShow.load(), c.live);
        EXPECT_EQ(cam->isBeenToDouClickToLive.load(), !c.clearsDoubleClick);
    }
    cam->isOnLinePlayingBack = false;
    cam->isLiveShow = true;
    // A decoder error during live show ends it without another stopLiveShow call.
    cam->receivePlayState(cam.get(), WZ_PLAY_STATE_DECODER_ERROR, 0, 0);
    EXPECT_FALSE(cam->isLiveShow);
    EXPECT_EQ(log.count("stopLiveShow"), 1);  // the wrong-password state stopped nothing
}

// Each block sees the camera as it was before the camera handled that reply
// or state; a page's own delegate comes after the camera's handling.
TEST_F(ClientCamera, BlocksAdmitSeveralPagesAndRunBeforeTheCamerasOwnHandling)
{
    std::vector<std::string> calls;
    // Returns an id for later removal. The block runs before the camera parses the reply, so it
    // logs level 0; the code is logged in decimal.
    const int kept = cam->addCamerarecIOCtrlBlock([&](MyDefCamera *c, int code, const uint8_t *, int, int) {
        calls.push_back("kept " + std::to_string(code) + " " + std::to_string(c->ResolutionLV.load()));
    });
    cam->setCamerarecIOCtrlBlock([&](MyDefCamera *, int, const uint8_t *, int, int) { calls.push_back("first"); });
    // The setter keeps only the last block, so "first" never appears in the log.
    cam->setCamerarecIOCtrlBlock([&](MyDefCamera *, int, const uint8_t *, int, int) { calls.push_back("second"); });
    cam->setCamerarecSessionStateBlock([&](MyDefCamera *c, int state) {
        calls.push_back("state " + std::to_string(state) + (c->isAfterConnectHasGetNewFishParam ? " fish" : ""));
    });
    cam->setCamerarecPlayStateBlock([&](MyDefCamera *c, int state, int, int) {
        calls.push_back("play " + std::to_string(state) + (c->isNowLiveShow ? " live" : ""));
    });
    // Page observers run after the camera's own handling, so this one logs the new level, 19.
    const int page = cam->observeReplies([&](int code, const uint8_t *, int, int) {
        calls.push_back("page " + std::to_string(code) + " " + std::to_string(cam->ResolutionLV.load()));
    });

    cam->isAfterConnectHasGetNewFishParam = true;
    const std::vector<uint8_t> level = words({0, 1, 19});
    // The callback entry points run the blocks, then the camera's handling, then the observers, as
    // the log order shows.
    cam->callbackIOCtrl(WZ_P2P_GET_RESOLUTION, level.data(), int(level.size()), 0);
    cam->callbackSessionState(WZ_CONNECT_STATE_CONNECTING);
    cam->callbackPlayState(WZ_PLAY_STATE_PLAYING, 640, 480);
    // The state block still sees the fish flag, which the camera clears afterwards. The play block
    // runs before isNowLiveShow is set, so it logs no "live".
    EXPECT_EQ(calls, (std::vector<std::string>{"kept 16668 0", "second", "page 16668 19", "state 1 fish", "play 0"}));
    EXPECT_EQ(cam->ResolutionLV.load(), 19);
    EXPECT_FALSE(cam->isAfterConnectHasGetNewFishParam);
    EXPECT_TRUE(cam->isNowLiveShow);

    // Removing one page's block leaves the others; an empty block clears the setter's.
    calls.clear();
    cam->removeCamerarecBlock(kept);
    cam->removeObserver(page);
    // After removing the kept block and the observer and clearing the state block, only the
    // setter's IO block is left, so one reply logs just "second".
    cam->setCamerarecSessionStateBlock(nullptr);
    cam->callbackIOCtrl(WZ_P2P_GET_RESOLUTION, level.data(), int(level.size()), 0);
    cam->callbackSessionState(WZ_CONNECT_STATE_CONNECTING);
    EXPECT_EQ(calls, std::vector<std::string>{"second"});
}

TEST_F(ClientCamera, FactoryPasswordIsReportedOnlyWhileLoggedInWhenAsked)
{
    // This password counts as the factory one. Asked with false, the check ignores the connect
    // state; asked with true, it also needs the logged-in state.
    auto factory = MyDefCamera::initWithUid("TSTP-000778-ABCDE", "admin", "mirel");
    EXPECT_TRUE(factory->getIfNowUserIsAdminNeedStateLogin(false));
    factory->setConnectState(WZ_CONNECT_STATE_CONNECTING);
    EXPECT_FALSE(factory->getIfNowUserIsAdminNeedStateLogin(true));
    factory->setConnectState(WZ_CONNECT_STATE_LOGGED_IN);
    EXPECT_TRUE(factory->getIfNowUserIsAdminNeedStateLogin(true));
    // The fixture camera's password does not count, whatever is asked.
    EXPECT_FALSE(cam->getIfNowUserIsAdminNeedStateLogin(false));
}

TEST_F(ClientCamera, MainStreamSizeFollowsTheResolutionLevel)
{
    struct Case {
        int level;
        double width, height;
    } cases[] = {{0, 640, 480}, {2, 160, 112}, {13, 1920, 1080}, {22, 3840, 2160},
                 {5, 3840, 2160}, {9, 3840, 2160}, {12, 3840, 2160}, {23, 3840, 2160}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.level);
        // Each level maps to fixed main-stream sizes. Levels 5, 9, 12 and 23, like 22, all give
        // 3840 x 2160.
        cam->ResolutionLV = c.level;
        cam->getWidthAndHeight();
        EXPECT_EQ(cam->mainSteamWidth.load(), c.width);
        EXPECT_EQ(cam->mainSteamHeight.load(), c.height);
    }
}

TEST_F(ClientCamera, RecordingCutComesAt300SecondsOrAtTheDaysEnd)
{
    struct Case {
        const char *name;
        QTime start;
        int beforeCut;  // seconds after the start of the last tick that must not cut
    } cases[] = {{"at 300 s", QTime(10, 0, 0), 299}, {"at midnight", QTime(23, 59, 30), 29}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        int cuts = 0;
        cam->finishRecordCauseTimeOutBlock = [&](MyDefCamera *camera) {
            EXPECT_EQ(camera, cam.get());
            ++cuts;
        };
        const QDateTime start(QDate(2024, 3, 5), c.start);
        cam->startRecDate = start;
        // The day ends at the next midnight. The cut comes at start plus 300 s or at that
        // midnight, whichever is first; from 23:59:30 that is 30 s.
        cam->todayLastDate = QDateTime(QDate(2024, 3, 6), QTime(0, 0, 0));
        cam->setTimeRecTimer();
        // The timer is created through the main loop, so the test spins until it exists.
        ASSERT_TRUE(spinUntil([&] { return cam->timeRecTimer() != nullptr; }));
        auto timer = cam->timeRecTimer();
        EXPECT_EQ(timer->interval(), std::chrono::milliseconds(1000));
        EXPECT_TRUE(timer->repeats());

        // Fires by hand at the last second that must not cut: 299 s, or 29 s. One second more cuts
        // once, invalidates and drops the timer, and clears startRecDate.
        clock = start.addSecs(c.beforeCut);
        timer->fire();
        EXPECT_EQ(cuts, 0);
        EXPECT_TRUE(timer->isValid());
        clock = start.addSecs(c.beforeCut + 1);
        timer->fire();
        EXPECT_EQ(cuts, 1);
        EXPECT_FALSE(timer->isValid());
        EXPECT_FALSE(cam->timeRecTimer());
        EXPECT_FALSE(cam->startRecDate.isValid());
    }
}

TEST_F(ClientCamera, AlarmMessageTimerFiresOnceAfterTenSeconds)
{
    int ends = 0;
    cam->dealFinishAlarmMsgBlock = [&](MyDefCamera *) { ++ends; };
    cam->setIsDeviceAlarmMessageState(true);
    cam->setJudgeTimer();
    cam->setJudgeTimer();  // set again at once: still one timer
    // Both starts are queued to the main loop; the spin waits until a timer shows up.
    ASSERT_TRUE(spinUntil([&] { return cam->alarmMsg_Timer() != nullptr; }));
    auto timer = cam->alarmMsg_Timer();
    EXPECT_EQ(timer->interval(), std::chrono::milliseconds(10000));
    // One fire runs the block and ends the alarm-message state. The timer then invalidates itself,
    // so a second fire does nothing.
    timer->fire();
    EXPECT_EQ(ends, 1);
    EXPECT_FALSE(cam->isDeviceAlarmMessageState);
    EXPECT_FALSE(timer->isValid());
    EXPECT_FALSE(cam->alarmMsg_Timer());
    timer->fire();
    EXPECT_EQ(ends, 1);
    // The first of the two starts made no timer of its own.
    for (int i = 0; i < 5; ++i)
        spinUntil([] { return true; });
    // Extra rounds of the loop give any queued start a chance to make a second timer; none
    // appears.
    EXPECT_FALSE(cam->alarmMsg_Timer());
}

TEST_F(ClientCamera, ReturnBlocksRunOnTheMainQueue)
{
    std::vector<std::tuple<bool, int, QVariant>> calls;
    cam->returnCommandBlock = [&](bool ok, int command, const QVariant &object, const QVariant &) {
        calls.emplace_back(ok, command, object);
    };
    // dic(3) wraps the value in a map that object() reads back as 3. An invalid value reports ok
    // false, and a set with result -1 also reports false with no object.
    cam->returnGetBlockWithCommand(0x5101, MyDefCamera::dic(3), {});
    cam->returnGetBlockWithCommand(0x5102, QVariant(), {});
    cam->returnSetBlockWithCommand(0x5106, -1, 5, {});
    // Nothing runs during the calls themselves; the blocks are queued and run only once events are
    // processed.
    EXPECT_TRUE(calls.empty());
    ASSERT_TRUE(spinUntil([&] { return calls.size() == 3; }));
    EXPECT_EQ(std::get<0>(calls[0]), true);
    EXPECT_EQ(MyDefCamera::object(std::get<2>(calls[0]).toMap()), 3);
    EXPECT_EQ(std::get<0>(calls[1]), false);
    EXPECT_EQ(std::get<0>(calls[2]), false);
    EXPECT_FALSE(std::get<2>(calls[2]).isValid());
    EXPECT_TRUE(MyDefCamera::dic(QVariant()).isEmpty());
}

// ---------------------------------------------------------------- requests on the wire

namespace {

// A code sent after each action, so the fake's log can be cut where the action's own commands end.
constexpr uint32_t kMarker = 0x7777;

class ClientCameraRequests : public ::testing::Test {
protected:
    void SetUp() override
    {
        listPlainLoginPrefix();
        fake = std::make_shared<FakeCameraBackend>();
        // The fake becomes the backend before the camera is created, so connect and every later
        // request reach it.
        useFakeBackend(fake);
        cam = MyDefCamera::initWithUid(kUid, "admin", "pw");
        cam->setReconnectTimes(1);
        cam->connect();
        ASSERT_TRUE(waitFor([&] { return cam->getConnectState() == WZ_CONNECT_STATE_LOGGED_IN; }));
        // The login's own commands (and the NTP query it starts) are behind us.
        ASSERT_TRUE(waitFor([&] { return count(WZ_P2P_GET_NTP_INFO) == 1; }));
    }
    void TearDown() override
    {
        cam.reset();
        useFakeBackend(nullptr);
        wz::UserDefaults::standardUserDefaults().removeObjectForKey(MyDefCamera::fishDeviceKey(kUid));
    }
    int count(uint32_t code)
    {
        auto c = fake->codes();
        return int(std::count(c.begin(), c.end(), code));
    }

    // What `action` put on the wire: the commands up to a marker sent after it.
    std::vector<FakeCameraBackend::Received> sent(const std::function<void()> &action)
    {
        // The marker follows the action on the same session, and the fake logs in arrival order.
        // Everything from the earlier size up to the last entry, the marker, is what the action
        // sent, provided it arrived before the marker.
        const size_t before = fake->received().size();
        action();
        const int markers = count(kMarker);
        cam->sendIOCtrl(int(kMarker), nullptr, 0);
        EXPECT_TRUE(waitFor([&] { return count(kMarker) > markers; }));
        auto all = fake->received();
        std::vector<FakeCameraBackend::Received> out(all.begin() + long(before), all.end() - 1);
        return out;
    }

    // Sets the camera's capability bitmap as a 0xF005 reply does.
    void capabilities(const std::vector<uint32_t> &codes)
    {
        // Each code's position k in the command table sets bit k % 8 of byte k / 8; position 10,
        // for example, sets 0x04 in byte 1.
        std::vector<uint8_t> bitmap(256, 0);
        for (uint32_t code : codes) {
            const int k = WzCommandTablePosition(WzCommandTable(), code);
            ASSERT_GE(k, 0);
            bitmap[size_t(k / 8)] |= uint8_t(1u << (k % 8));
        }
        auto before = cam->commandFunction();
        // The fake pushes the reply on the camera's latest session handle. A new commandFunction
        // pointer shows the camera has parsed it, which is what the wait checks.
        fake->push(fake->lastHandle(), 0, WZ_P2P_GET_FUNCTION, bitmap);
        ASSERT_TRUE(waitFor([&] { return cam->commandFunction() != before; }));
    }

    static constexpr const char *kUid = "TSTP-000555-ABCDE";
    std::shared_ptr<FakeCameraBackend> fake;
    std::shared_ptr<MyDefCamera> cam;
};

// Two hex digits and a space per byte, trailing space included, matching the wire strings in the
// cases below.
std::string hexOf(const std::vector<uint8_t> &b) { return MyDefCamera::_getHexString(b.data(), int(b.size())); }

std::string zeros(size_t n) { return hexOf(std::vector<uint8_t>(n, 0)); }

std::shared_ptr<MdParam> area(uint32_t n, uint32_t enable, uint32_t sensi)
{
    auto a = std::make_shared<MdParam>();
    a->u32Area = n;
    a->u32Enable = enable;
    a->u32Sensi = sensi;
    return a;
}

}  // namespace

TEST_F(ClientCameraRequests, EachRequestSendsItsBytes)
{
    struct Case {
        const char *name;
        std::function<void()> action;
        std::vector<std::pair<uint32_t, std::string>> wire;  // code and payload hex
    } cases[] = {
        {"move, speed 50", [&] { cam->moveDirection(0, 0); },
         {{0x8101, "00 00 00 00 00 00 00 00 00 00 00 00 32 00 32 00 "}}},
        {"move left on a Goke chip, speed 25",
         [&] {
             // On a Goke chip the speed falls from 50 to 25, 0x32 to 0x19, in the last two 16-bit
             // fields. isGoke is restored at once so later moves use 50.
             cam->isGoke = true;
             cam->moveDirection(1, 1);
             cam->isGoke = false;
         },
         {{0x8101, "00 00 00 00 01 00 00 00 01 00 00 00 19 00 19 00 "}}},
        {"move with run mode -1", [&] { cam->moveDirection(3, -1); }, {}},
        {"move with direction -1", [&] { cam->moveDirection(-1, 0); }, {}},
        {"preset", [&] { cam->presetWithNumber(255, 24); },
         {{0x8103, "00 00 00 00 18 00 00 00 FF 00 00 00 "}}},
        {"resolution", [&] { cam->requestDeviceResolution(); },
         {{0x411C, "00 00 00 00 01 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 "}}},
        // Before the queries below: the camera echoes them, and the records
        // their replies fill may come in at any time after.
        {"audio alarm set before any reply", [&] { cam->setupAudoAlarmWithSensi(30, true); }, {}},
        {"external alarm set before any reply", [&] { cam->setupExternalAlarmParamWithSwitchOn(true, true); }, {}},
        {"human recognition set before any reply", [&] { cam->setHumanRecongnition(); }, {}},
        {"audible alarm query", [&] { cam->requestAudibleAlarm(); }, {{0x5105, zeros(16)}}},
        {"external alarm query", [&] { cam->requestExternalAlarmParam(); }, {{0x5103, zeros(12)}}},
        {"human recognition query", [&] { cam->requestHumanRecongnition(); }, {{0x419B, ""}}},
        {"linkage set without a record", [&] { cam->setUpAllInfosOfAlarmLinkageWithSelfAlarmLinkParam(nullptr); }, {}},
        {"external alarm set",
         [&] {
             // Once the record exists the 12-byte set goes out; without it, as in the earlier
             // case, nothing is sent.
             cam->ext_Ala_Param.set(std::make_shared<ExternalAlarmParam>());
             cam->setupExternalAlarmParamWithSwitchOn(true, false);
         },
         {{0x5104, "00 00 00 00 01 00 00 00 00 00 00 00 "}}},
        {"car and human, all three sets",
         [&] {
             // Edits the camera's record in place. The three sets carry HSRenable; then DrawRect,
             // Sensitivity, IntelligentClassificationType and res2; then Link. SensitivityDefault
             // and successNum are not sent, and successNum is reset to 0.
             auto p = cam->NewCHRParam();
             p->HSRenable = 1;
             p->DrawRect = 2;
             p->Sensitivity = 3;
             p->SensitivityDefault = 9;
             p->IntelligentClassificationType = 4;
             p->res2 = 5;
             p->Link = 6;
             p->successNum = 7;
             cam->setAllCarHumanInfos();
             EXPECT_EQ(cam->NewCHRParam()->successNum, 0u);
         },
         {{0x41BC, "01 00 00 00 00 00 00 00 "},
          {0x41BE, "02 00 00 00 03 00 00 00 04 00 00 00 05 00 00 00 "},
          {0x41C0, "06 00 00 00 00 00 00 00 "}}},
        {"car and human queries", [&] { cam->requestHumanRecongnitionIsCanCarNew(); },
         {{0x41BB, ""}, {0x41BD, ""}, {0x41BF, ""}}},
        {"motion areas, in order",
         [&] {
             // The area set beforehand is gone after the request, which then queries areas 1 to 4
             // in that order.
             cam->gmMdParamArea2.set(area(2, 1, 50));
             cam->requestMdParamAreas();
             EXPECT_FALSE(cam->gmMdParamArea2());
         },
         {{0x5101, hexOf(words({0, 1, 0, 0, 0, 0, 0, 0}))},
          {0x5101, hexOf(words({0, 2, 0, 0, 0, 0, 0, 0}))},
          {0x5101, hexOf(words({0, 3, 0, 0, 0, 0, 0, 0}))},
          {0x5101, hexOf(words({0, 4, 0, 0, 0, 0, 0, 0}))}}},
    };
    // Cases run in order on one session. An empty wire means the action sent nothing.
    // presetWithNumber(255, 24) puts 24 (0x18) in the second word and 255 (0xFF) in the third.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::pair<uint32_t, std::string>> wire;
        for (const auto &r : sent(c.action))
            wire.emplace_back(r.code, hexOf(r.payload));
        EXPECT_EQ(wire, c.wire);
    }
}

TEST_F(ClientCameraRequests, ClockSyncSendsOneReadingOfTheLocalClock)
{
    // A one-second margin on each side covers the clock reading taken between the two bounds and a
    // time text with no sub-second part.
    const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
    auto wire = sent([&] { cam->syncWithPhoneTime(); });
    const QDateTime after = QDateTime::currentDateTime().addSecs(1);
    ASSERT_EQ(wire.size(), 1u);
    EXPECT_EQ(wire[0].code, uint32_t(WZ_P2P_SET_TIME_PARAM));
    // The payload is parsed back as a TimeParam; its model must match the camera's stored one, so
    // only the time differs.
    auto sentTime = TimeParam::initWithData(wire[0].payload.data(), int(wire[0].payload.size()));
    ASSERT_TRUE(sentTime);
    EXPECT_EQ(sentTime->model(), cam->timeParam()->model());
    const QDateTime t = QDateTime::fromString(sentTime->time(), QStringLiteral("yyyy-MM-dd  HH:mm:ss"));
    EXPECT_TRUE(t >= before && t <= after) << sentTime->time().toStdString();
}

TEST_F(ClientCameraRequests, MotionDetectionSendsTheAreasItChanges)
{
    struct Case {
        const char *name;
        std::function<void()> action;
        std::vector<std::vector<uint32_t>> areas;  // area, enable, sensitivity of each set sent
    } cases[] = {
        {"switch on keeping the sensitivity", [&] { cam->turnOnMotionDetection(101); }, {{1, 1, 40}}},
        {"switch on at 70", [&] { cam->turnOnMotionDetection(70); }, {{1, 1, 70}}},
        {"switch off at 20", [&] { cam->turnOffMotionDetection(20); }, {{1, 0, 20}, {2, 0, 60}, {4, 0, 80}}},
        {"sensitivity 101, switch on", [&] { cam->setupMotionSensi(101, true); }, {{1, 0, 40}}},
        {"sensitivity 101, switch off", [&] { cam->setupMotionSensi(101, false); },
         {{1, 0, 40}, {2, 0, 60}, {4, 0, 80}}},
        {"sensitivity 30, switch off", [&] { cam->setupMotionSensi(30, false); }, {{1, 0, 30}}},
        {"area 4 by number", [&] { cam->setMdParamAreasWithNum(4); }, {{4, 1, 80}}},
        {"area 3 is missing", [&] { cam->setMdParamAreasWithNum(3); }, {}},
        {"area 5 does not exist", [&] { cam->setMdParamAreasWithNum(5); }, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Area 1 is off at 40, area 2 on at 60, area 3 missing, area 4 on at 80. Switching on with
        // 101 keeps 40, while 70 sets 70. Switching off sets area 1's value and turns off each
        // other present area, skipping 3.
        cam->gmMdParamArea1.set(area(1, 0, 40));
        cam->gmMdParamArea2.set(area(2, 1, 60));
        cam->gmMdParamArea3.set(nullptr);
        cam->gmMdParamArea4.set(area(4, 1, 80));
        std::vector<std::vector<uint32_t>> got;
        for (const auto &r : sent(c.action)) {
            EXPECT_EQ(r.code, uint32_t(WZ_P2P_SET_MD_PARAM));  // no capability bitmap bit yet
            auto a = MdParam::initWithData(r.payload.data(), int(r.payload.size()));
            ASSERT_TRUE(a);
            got.push_back({a->u32Area, a->u32Enable, a->u32Sensi});
        }
        EXPECT_EQ(got, c.areas);
    }
    cam->gmMdParamArea1.set(nullptr);
    // Without area 1, switching on sends nothing at all.
    EXPECT_TRUE(sent([&] { cam->turnOnMotionDetection(50); }).empty());
}

TEST_F(ClientCameraRequests, NewerOrOlderCommandsByCapability)
{
    struct Case {
        std::vector<uint32_t> bits;
        bool fishDefault;
        uint32_t wifiParam, wifiList, mdSet;
        bool alarmSound;
    } cases[] = {
        {{}, false, 0x4103, 0x4105, 0x5102, false},
        {{0x417A}, false, 0x4103, 0x4105, 0x5102, false},
        {{0x417A, 0x417D}, false, 0x417A, 0x4105, 0x5102, false},
        {{0x417C}, false, 0x4103, 0x4105, 0x5102, false},
        {{0x417C, 0x417D}, false, 0x4103, 0x417C, 0x5102, false},
        {{0x417A, 0x417C, 0x417D, 0x4182, 0x4185}, false, 0x417A, 0x417C, 0x4182, true},
        {{0x4182}, true, 0x4103, 0x4105, 0x5102, false},
        {{0x4185}, false, 0x4103, 0x4105, 0x5102, true},
    };
    auto &defaults = wz::UserDefaults::standardUserDefaults();
    cam->gmMdParamArea1.set(area(1, 1, 50));
    // Traced from the table: 0x417A and 0x417C are used only together with 0x417D, and so is
    // 0x4182, even with the fish-eye default. 0x4185 alone adds its query and supportAlarmSound,
    // and 0x5107 is always sent.
    for (const Case &c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.bits) + (c.fishDefault ? " fish-eye" : ""));
        capabilities(c.bits);
        defaults.setInteger(c.fishDefault ? 1 : 0, MyDefCamera::fishDeviceKey(kUid));
        // Fresh records each case, so the checks below show which requests forget them.
        cam->cur_Wifi_param.set(std::make_shared<WifiParam>());
        auto list = std::make_shared<WifiList>();
        cam->myWifi_list.set(list);
        std::vector<uint32_t> codes;
        for (const auto &r : sent([&] {
                 cam->requestCurrentWifiParam();
                 cam->requestWifiList();
                 cam->setMdParamAreasWithNum(1);
                 cam->requestAllInfosOfAlarmLinkage();
             }))
            codes.push_back(r.code);
        std::vector<uint32_t> want = {c.wifiParam, c.wifiList, c.mdSet, 0x5107};
        if (c.alarmSound)
            want.push_back(0x4185);
        EXPECT_EQ(codes, want);
        EXPECT_EQ(cam->supportAlarmSound.load(), c.alarmSound);
        EXPECT_FALSE(cam->cur_Wifi_param());
        // Only the long scan forgets the lists it is about to refill.
        EXPECT_EQ(cam->myWifi_list() == nullptr, c.wifiList == 0x417C);
    }
}

TEST_F(ClientCameraRequests, PasswordChangeTakesTheFormTheCameraMarks)
{
    // Neither code marked: the short form, naming the current login too.
    std::vector<FakeCameraBackend::Received> wire;
    uint32_t code = 0;
    // Returns the code it sent. Here that is the 264-byte short form, whose bytes from 196 are
    // checked as a C string.
    wire = sent([&] { code = cam->requestChangePassword("admin", "Abcdef12"); });
    EXPECT_EQ(code, WZ_P2P_SET_USER_PARAM);
    ASSERT_EQ(wire.size(), 1u);
    EXPECT_EQ(wire[0].code, WZ_P2P_SET_USER_PARAM);
    ASSERT_EQ(wire[0].payload.size(), 264u);
    EXPECT_EQ(std::string(reinterpret_cast<const char *>(wire[0].payload.data() + 196)), "cHc=");  // "pw"

    // 0x4166 alone is not enough; with 0x417D the long form goes.
    ASSERT_NO_FATAL_FAILURE(capabilities({WZ_P2P_SET_USER_PARAM_EXT}));
    wire = sent([&] { cam->requestChangePassword("admin", "Abcdef12"); });
    ASSERT_EQ(wire.size(), 1u);
    EXPECT_EQ(wire[0].code, WZ_P2P_SET_USER_PARAM);
    ASSERT_NO_FATAL_FAILURE(capabilities({WZ_P2P_SET_USER_PARAM_EXT, WZ_P2P_FUNC_EXT256}));
    // With both bits set, the long form goes out under the extended code, 688 bytes.
    wire = sent([&] { cam->requestChangePassword("admin", "Abcdef12"); });
    ASSERT_EQ(wire.size(), 1u);
    EXPECT_EQ(wire[0].code, WZ_P2P_SET_USER_PARAM_EXT);
    EXPECT_EQ(wire[0].payload.size(), 688u);

    // A password too long for its field sends nothing, and the form can tell beforehand.
    EXPECT_TRUE(cam->changePasswordFits("admin", QString(258, 'p')));
    EXPECT_FALSE(cam->changePasswordFits("admin", QString(259, 'p')));
    wire = sent([&] { code = cam->requestChangePassword("admin", QString(259, 'p')); });
    EXPECT_EQ(code, 0u);
    EXPECT_TRUE(wire.empty());
}

TEST(ClientCameraPassword, AConfirmedChangeEndsTheFactoryPasswordLock)
{
    auto cam = MyDefCamera::initWithUid("TSTP-000778-ABCDE", "admin", "mirel");
    // setConnectState alone marks the camera logged in; no session is needed for the check.
    cam->setConnectState(WZ_CONNECT_STATE_LOGGED_IN);
    EXPECT_TRUE(cam->getIfNowUserIsAdminNeedStateLogin(true));
    // Changing away from the factory password ends the lock, even while logged in.
    cam->setPassword("Abcdef12");
    EXPECT_EQ(cam->password(), "Abcdef12");
    EXPECT_FALSE(cam->getIfNowUserIsAdminNeedStateLogin(true));
    cam->setConnectState(WZ_CONNECT_STATE_OFFLINE);
}

TEST_F(ClientCameraRequests, TheNextLoginUsesTheChangedPassword)
{
    cam->disconnect();
    // The fake expects the new password before the reconnect, and the camera holds the same one,
    // so the login succeeds with it.
    fake->password = "Abcdef12";
    cam->setPassword("Abcdef12");
    cam->connect();
    EXPECT_TRUE(waitFor([&] { return cam->getConnectState() == WZ_CONNECT_STATE_LOGGED_IN; }));
}
