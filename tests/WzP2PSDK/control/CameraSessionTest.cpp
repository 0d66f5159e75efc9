// The camera session against a small fake camera behind the P2P API: connect
// states, the three login forms, the identity check, refusals, reconnects,
// delegate fan-out and concurrent senders.
#include <gtest/gtest.h>

#include <QVariantMap>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "WzP2PSDK/control/WzCamera.h"
#include "WzP2PSDK/control/WzConnectGate.h"
#include "WzP2PSDK/metalview/WzPlayChange.h"
#include "WzP2PSDK/tools/WzNSLog.h"
#include "WzP2PSDK/p2p/DirectoryDeployment.h"
#include "WzP2PSDK/p2p/WzGetUid.h"
#include "WzP2PSDK/p2p/WzP2PApi.h"
#include "WzP2PSDK/AES_Code/Base64.h"
#include "base/ByteStream.h"
#include "platform/foundation/UserDefaults.h"
#include "tests/WzP2PSDK/control/FakeCameraBackend.h"
#include "tests/WzP2PSDK/control/CameraWait.h"

namespace {

struct Reply {
    int type, size, status;
    std::vector<uint8_t> data;
};

// Records what reaches it, in order, into a log it may share with others.
class Recorder : public CameraIOSessionProtocol {
public:
    explicit Recorder(std::string name = "", std::shared_ptr<std::vector<std::string>> log = nullptr)
        : name_(std::move(name)), log_(std::move(log))
    {
    }
    void receiveSessionState(WzCamera *, int status) override
    {
        std::lock_guard<std::mutex> lk(lock);
        states.push_back(status);
        if (log_)
            log_->push_back(name_ + ":state" + std::to_string(status));
        if (onState)
            onState(status);
    }
    void receiveIOCtrl(WzCamera *, int type, const uint8_t *data, int size, int status) override
    {
        std::lock_guard<std::mutex> lk(lock);
        replies.push_back({type, size, status, size > 0 ? std::vector<uint8_t>(data, data + size)
                                                        : std::vector<uint8_t>()});
        if (log_)
            log_->push_back(name_ + ":reply" + std::to_string(type));
    }
    std::vector<int> statesNow()
    {
        std::lock_guard<std::mutex> lk(lock);
        return states;
    }
    bool sawState(int s)
    {
        auto v = statesNow();
        return std::find(v.begin(), v.end(), s) != v.end();
    }
    std::vector<Reply> repliesTo(int type)
    {
        std::lock_guard<std::mutex> lk(lock);
        std::vector<Reply> out;
        for (const Reply &r : replies)
            if (r.type == type)
                out.push_back(r);
        return out;
    }

    std::mutex lock;
    std::vector<int> states;
    std::vector<Reply> replies;
    std::function<void(int)> onState;

private:
    std::string name_;
    std::shared_ptr<std::vector<std::string>> log_;
};

const std::vector<uint32_t> kFirstQueries = {WZ_P2P_GET_DEVICE_FISH_PARAM, WZ_P2P_GET_FUNCTION,
                                             WZ_P2P_GET_DEVICE_INFO_EXT, WZ_P2P_GET_VIDEO_PARAM_EXT,
                                             WZ_P2P_GET_UUID_CRCKEY};

class CameraSession : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Our own directory: a plain-login prefix, an encrypted one, and an
        // encrypted one whose prefix the plain-login fall-back lists.
        QVariantMap dic;
        WzGetUid::doWrite2Def("TSTP", "server-plain", "127.0.0.1", 1, "127.0.0.1", 0, dic);
        WzGetUid::doWrite2Def("TSTE", "server-enc", "127.0.0.1", 1, "127.0.0.1", 1, dic);
        const std::string listed = DirectoryDeployment_Get().firstTable[1].prefixes[0];
        WzGetUid::doWrite2Def(QString::fromStdString(listed), "server-listed", "127.0.0.1", 1, "127.0.0.1", 1, dic);
        wz::UserDefaults::standardUserDefaults().setObject(dic, WzGetUid::kUserKey);
        listedUid = listed + "-000321-ABCDE";

        fake = std::make_shared<FakeCameraBackend>();
        useFakeBackend(fake);
    }
    void TearDown() override
    {
        cameras.clear();  // joins every worker before the back-end goes
        useFakeBackend(nullptr);
    }

    std::shared_ptr<WzCamera> camera(const std::string &uid, const std::string &user = "admin",
                                     const std::string &pass = "pw")
    {
        auto c = WzCamera::initWithUid(QString::fromStdString(uid), QString::fromStdString(user),
                                       QString::fromStdString(pass));
        c->setReconnectTimes(1);
        cameras.push_back(c);
        return c;
    }
    std::shared_ptr<Recorder> watch(const std::shared_ptr<WzCamera> &c)
    {
        auto r = std::make_shared<Recorder>();
        c->registerIOSessionDelegate(r);
        delegates.push_back(r);
        return r;
    }
    // The camera's commands after its last login.
    std::vector<uint32_t> afterLogin()
    {
        auto codes = fake->codes();
        auto it = std::find(codes.rbegin(), codes.rend(), uint32_t(WZ_P2P_LOGIN));
        return std::vector<uint32_t>(it.base(), codes.end());
    }

    std::shared_ptr<FakeCameraBackend> fake;
    std::vector<std::shared_ptr<Recorder>> delegates;
    std::vector<std::shared_ptr<WzCamera>> cameras;
    std::string listedUid;
};

// Echo round trip through whatever cipher the session settled on.
void expectEcho(WzCamera &cam, Recorder &rec)
{
    std::vector<uint8_t> payload(700);
    for (size_t i = 0; i < payload.size(); ++i)
        payload[i] = uint8_t(i * 7 + 3);
    cam.sendIOCtrl(0x7777, payload.data(), int(payload.size()));
    ASSERT_TRUE(waitFor([&] { return !rec.repliesTo(0x7777).empty(); }));
    const Reply r = rec.repliesTo(0x7777).front();
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.data, payload);
}

}  // namespace

TEST_F(CameraSession, EachLoginFormReachesLoggedInAfterTheFirstQueries)
{
    struct Case {
        const char *uid;
        FakeCameraBackend::Login speaks;
        int logins;  // login commands the camera saw
        int marker;  // the session's encryption marker once logged in
    } cases[] = {
        {"TSTP-000123-ABCDE", FakeCameraBackend::Login::Plain, 1, 0},
        {"TSTE-000123-ABCDE", FakeCameraBackend::Login::Newer, 1, P2P_EXT_FLAG_VALID},
        // The older camera does not know the newer form: the session falls
        // back to the older one at once, without a password error.
        {"TSTE-000124-ABCDE", FakeCameraBackend::Login::Older, 2, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.uid);
        SetUp();
        fake->speaks = c.speaks;
        auto cam = camera(c.uid);
        auto rec = watch(cam);
        cam->connect();
        ASSERT_TRUE(waitFor([&] { return rec->sawState(WZ_CONNECT_STATE_LOGGED_IN); }));
        // The last query's reply reaches the delegates after the state
        // change it causes.
        ASSERT_TRUE(waitFor([&] { return !rec->repliesTo(int(WZ_P2P_GET_UUID_CRCKEY)).empty(); }));
        EXPECT_EQ(rec->statesNow(), (std::vector<int>{WZ_CONNECT_STATE_CONNECTING, WZ_CONNECT_STATE_LOGGED_IN}));
        auto codes = fake->codes();
        EXPECT_EQ(std::count(codes.begin(), codes.end(), uint32_t(WZ_P2P_LOGIN)), c.logins);
        EXPECT_EQ(afterLogin(), kFirstQueries);
        EXPECT_EQ(cam->getEncryptionFlag(), c.marker);

        // What the first replies left behind, and who saw them.
        EXPECT_EQ(cam->getmold(), 2);
        EXPECT_TRUE(cam->getCommandFunction(WzCommandTable()[0]));
        EXPECT_FALSE(cam->getCommandFunction(WzCommandTable()[1]));
        EXPECT_TRUE(cam->getCommandFunction(WzCommandTable()[2]));
        ASSERT_TRUE(cam->deviceInfo());
        EXPECT_EQ(cam->getChipVersion(), 1);
        EXPECT_EQ(cam->getDevtype35m(), 3);
        EXPECT_EQ(cam->getCmdSetVideoParam(), int(WZ_P2P_SET_VIDEO_PARAM_EXT));
        EXPECT_TRUE(rec->repliesTo(WZ_P2P_LOGIN).empty());
        EXPECT_TRUE(rec->repliesTo(WZ_P2P_GET_VIDEO_PARAM_EXT).empty());
        for (uint32_t seen : {WZ_P2P_GET_DEVICE_FISH_PARAM, WZ_P2P_GET_FUNCTION, WZ_P2P_GET_DEVICE_INFO_EXT,
                              WZ_P2P_GET_UUID_CRCKEY})
            EXPECT_EQ(rec->repliesTo(int(seen)).size(), 1u) << std::hex << seen;
        expectEcho(*cam, *rec);
        TearDown();
        delegates.clear();
    }
}

TEST_F(CameraSession, PlainLoginPayloads)
{
    struct Case {
        std::string user, pass;
        std::vector<uint8_t> payload;
    } cases[] = {
        {"a", "b", {0, 0, 0, 0, 'Y', 'T', 'p', 'i'}},  // "a:b"
        {"", "pw", {0, 0, 0, 0}},                      // no user name: the empty text
        {std::string(256, 'u'), "pw", {}},             // too long: no payload at all
    };
    for (const Case &c : cases) {
        SetUp();
        fake->user = "someone-else";  // refused: only the payload matters here
        auto cam = camera("TSTP-000123-ABCDE", c.user, c.pass);
        cam->connect();
        ASSERT_TRUE(waitFor([&] { return !fake->received().empty(); }));
        EXPECT_EQ(fake->received().front().payload, c.payload) << c.user;
        TearDown();
    }
}

TEST_F(CameraSession, WrongPasswordGetsOneReconnectThenState3)
{
    fake->speaks = FakeCameraBackend::Login::Newer;
    auto cam = camera("TSTE-000123-ABCDE", "admin", "wrong");
    auto rec = watch(cam);
    cam->connect();
    ASSERT_TRUE(waitFor([&] { return rec->sawState(WZ_CONNECT_STATE_WRONG_PASSWORD); }));
    EXPECT_EQ(rec->statesNow(), (std::vector<int>{WZ_CONNECT_STATE_CONNECTING, WZ_CONNECT_STATE_CONNECTING,
                                                  WZ_CONNECT_STATE_WRONG_PASSWORD}));
    EXPECT_EQ(fake->opens(), 2);
    // The loop is disarmed: no further attempt, every session closed.
    ASSERT_TRUE(waitFor([&] { return !cam->getThreadState(); }));
    EXPECT_EQ(fake->opens(), 2);
    EXPECT_EQ(cam->sessionHandleValue(), -1);
    EXPECT_FALSE(fake->isOpen(fake->lastHandle()));
}

TEST_F(CameraSession, RefusedEncryptedLoginOfAListedPrefixFallsBackToPlain)
{
    fake->speaks = FakeCameraBackend::Login::Plain;
    auto cam = camera(listedUid);
    auto rec = watch(cam);
    cam->connect();
    ASSERT_TRUE(waitFor([&] { return rec->sawState(WZ_CONNECT_STATE_LOGGED_IN); }));
    EXPECT_EQ(cam->loginKind(), 0);
    const auto logins = fake->received();
    ASSERT_EQ(logins.size(), 3u + kFirstQueries.size());
    EXPECT_EQ(logins[0].payload.size(), 688u);  // newer
    EXPECT_EQ(logins[1].payload.size(), 688u);  // older
    EXPECT_LT(logins[2].payload.size(), 688u);  // plain
    EXPECT_FALSE(rec->sawState(WZ_CONNECT_STATE_WRONG_PASSWORD));
}

TEST_F(CameraSession, AnotherUidNeverReachesLoggedIn)
{
    fake->shownUid = "TSTP-999999-ZZZZZ";
    auto cam = camera("TSTP-000123-ABCDE");
    auto rec = watch(cam);
    cam->connect();
    // Dropped after the check, then tried again on a new session.
    ASSERT_TRUE(waitFor([&] { return fake->opens() >= 3; }));
    cam->disconnect();
    const auto states = rec->statesNow();
    EXPECT_FALSE(rec->sawState(WZ_CONNECT_STATE_LOGGED_IN));
    ASSERT_GE(states.size(), 3u);
    EXPECT_EQ(std::vector<int>(states.begin(), states.begin() + 3),
              (std::vector<int>{WZ_CONNECT_STATE_CONNECTING, WZ_CONNECT_STATE_OFFLINE, WZ_CONNECT_STATE_CONNECTING}));
}

// Only a UID that names another device is refused: a camera that does not
// know the query (a failure, a refusal, nothing) or answers a text too short
// to be a UID logs in on its first session.
TEST_F(CameraSession, AnAnswerThatNamesNoDeviceLogsIn)
{
    struct Case {
        const char *name;
        void (*setUp)(FakeCameraBackend &);
    } cases[] = {
        {"failed", [](FakeCameraBackend &f) { f.refused = {WZ_P2P_GET_UUID_CRCKEY}; }},
        {"refused", [](FakeCameraBackend &f) { f.refusedHard = {WZ_P2P_GET_UUID_CRCKEY}; }},
        {"empty", [](FakeCameraBackend &f) { f.replies[WZ_P2P_GET_UUID_CRCKEY] = {}; }},
        {"short", [](FakeCameraBackend &f) { f.shownUid = "TSTP-00012"; }},
        {"same, other case", [](FakeCameraBackend &f) { f.shownUid = "tstp-000123-abcde"; }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        c.setUp(*fake);
        auto cam = camera("TSTP-000123-ABCDE");
        auto rec = watch(cam);
        cam->connect();
        ASSERT_TRUE(waitFor([&] { return rec->sawState(WZ_CONNECT_STATE_LOGGED_IN); }));
        EXPECT_EQ(rec->statesNow(), (std::vector<int>{WZ_CONNECT_STATE_CONNECTING, WZ_CONNECT_STATE_LOGGED_IN}));
        EXPECT_EQ(fake->opens(), 1);
        TearDown();
        delegates.clear();
    }
}

TEST_F(CameraSession, CheckValueMismatchStartsANewSession)
{
    fake->speaks = FakeCameraBackend::Login::Newer;
    fake->badCheckOnce = {WZ_P2P_GET_FUNCTION};
    auto cam = camera("TSTE-000123-ABCDE");
    auto rec = watch(cam);
    cam->connect();
    ASSERT_TRUE(waitFor([&] { return rec->sawState(WZ_CONNECT_STATE_LOGGED_IN); }));
    EXPECT_EQ(fake->opens(), 2);
    EXPECT_EQ(rec->statesNow(), (std::vector<int>{WZ_CONNECT_STATE_CONNECTING, WZ_CONNECT_STATE_CONNECTING,
                                                  WZ_CONNECT_STATE_LOGGED_IN}));
    EXPECT_FALSE(fake->isOpen(0));
}

TEST_F(CameraSession, RefusedCommandReachesDelegatesAsMinus1000)
{
    fake->refused = {0x7778};
    fake->refusedHard = {0x7776};
    auto cam = camera("TSTP-000123-ABCDE");
    auto rec = watch(cam);
    cam->connect();
    ASSERT_TRUE(waitFor([&] { return rec->sawState(WZ_CONNECT_STATE_LOGGED_IN); }));
    cam->sendIOCtrl(0x7776, nullptr, 0);  // reaches no delegate
    cam->sendIOCtrl(0x7778, nullptr, 0);
    ASSERT_TRUE(waitFor([&] { return !rec->repliesTo(0x7778).empty(); }));
    const Reply r = rec->repliesTo(0x7778).front();
    EXPECT_EQ(r.size, -1000);
    EXPECT_EQ(r.status, WZ_REPLY_STATUS_REFUSED);
    // Oversized payloads never reach the queue.
    std::vector<uint8_t> big(WzCamera::kMaxCommandPayload + 1, 1);
    cam->sendIOCtrl(0x7779, big.data(), int(big.size()));
    expectEcho(*cam, *rec);
    auto codes = fake->codes();
    EXPECT_EQ(std::count(codes.begin(), codes.end(), 0x7779u), 0);
    EXPECT_EQ(std::count(codes.begin(), codes.end(), 0x7776u), 1);
    EXPECT_TRUE(rec->repliesTo(0x7776).empty());
    EXPECT_EQ(cam->getConnectState(), WZ_CONNECT_STATE_LOGGED_IN);
}

TEST_F(CameraSession, SecondChannelAndAlarmLogUnderTheNewerCipher)
{
    fake->speaks = FakeCameraBackend::Login::Newer;
    auto cam = camera("TSTE-000123-ABCDE");
    auto rec = watch(cam);
    cam->connect();
    ASSERT_TRUE(waitFor([&] { return rec->sawState(WZ_CONNECT_STATE_LOGGED_IN); }));
    const std::vector<uint8_t> event(100, 0x5A);
    fake->push(cam->sessionHandleValue(), P2P_CHANNEL_RESPONSE2, 0x4444, event);
    ASSERT_TRUE(waitFor([&] { return !rec->repliesTo(0x4444).empty(); }));
    EXPECT_EQ(rec->repliesTo(0x4444).front().data, event);

    cam->sendIOCtrl(WZ_P2P_GET_ALARM_LOG, nullptr, 0);
    ASSERT_TRUE(waitFor([&] { return !rec->repliesTo(WZ_P2P_GET_ALARM_LOG).empty(); }));
    const Reply log = rec->repliesTo(WZ_P2P_GET_ALARM_LOG).front();
    ASSERT_EQ(log.size, 3000);
    EXPECT_EQ(log.data[250], 250);
    EXPECT_EQ(log.data[2999], 2999 % 251);
    // Only once: the log is no longer awaited.
    expectEcho(*cam, *rec);
    EXPECT_EQ(rec->repliesTo(WZ_P2P_GET_ALARM_LOG).size(), 1u);
}

TEST_F(CameraSession, RepliesThatCameTogetherAreAllHandledAtOnce)
{
    // Each reply tells the receive thread once, as the replies arrive; it
    // takes one reply per channel and pass, so the ones behind must not wait
    // for a later notice (a second's idle wait each).
    fake->notifies = true;
    auto cam = camera("TSTP-000123-ABCDE");
    auto rec = watch(cam);
    cam->connect();
    ASSERT_TRUE(waitFor([&] { return rec->sawState(WZ_CONNECT_STATE_LOGGED_IN); }));
    const int h = cam->sessionHandleValue();
    const auto start = std::chrono::steady_clock::now();
    for (uint8_t i = 0; i < 4; ++i) {
        fake->push(h, P2P_CHANNEL_RESPONSE2, 0x4444, std::vector<uint8_t>(8, i));
        fake->push(h, P2P_CHANNEL_COMMAND, 0x7778, std::vector<uint8_t>(8, i));
    }
    ASSERT_TRUE(waitFor([&] { return rec->repliesTo(0x4444).size() == 4 && rec->repliesTo(0x7778).size() == 4; }));
    // Waiting for notices that never come would take three seconds or more.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
    for (uint8_t i = 0; i < 4; ++i) {
        EXPECT_EQ(rec->repliesTo(0x4444)[i].data, std::vector<uint8_t>(8, i));
        EXPECT_EQ(rec->repliesTo(0x7778)[i].data, std::vector<uint8_t>(8, i));
    }
}

TEST_F(CameraSession, LostSessionIsReopenedAndLoggedInAgain)
{
    fake->speaks = FakeCameraBackend::Login::Newer;
    auto cam = camera("TSTE-000123-ABCDE");
    auto rec = watch(cam);
    cam->connect();
    ASSERT_TRUE(waitFor([&] { return rec->sawState(WZ_CONNECT_STATE_LOGGED_IN); }));
    fake->drop(cam->sessionHandleValue());
    ASSERT_TRUE(waitFor([&] {
        auto s = rec->statesNow();
        return std::count(s.begin(), s.end(), int(WZ_CONNECT_STATE_LOGGED_IN)) == 2;
    }));
    EXPECT_EQ(rec->statesNow(),
              (std::vector<int>{WZ_CONNECT_STATE_CONNECTING, WZ_CONNECT_STATE_LOGGED_IN, WZ_CONNECT_STATE_OFFLINE,
                                WZ_CONNECT_STATE_CONNECTING, WZ_CONNECT_STATE_LOGGED_IN}));
    // The reconnect logs in with the newer form again; the session works.
    EXPECT_EQ(cam->getEncryptionFlag(), P2P_EXT_FLAG_VALID);
    expectEcho(*cam, *rec);

    cam->disconnect();
    EXPECT_EQ(rec->statesNow().back(), WZ_CONNECT_STATE_OFFLINE);
    EXPECT_EQ(cam->sessionHandleValue(), -1);
    ASSERT_TRUE(waitFor([&] { return !cam->getThreadState(); }));
}

TEST_F(CameraSession, OpenResults)
{
    struct Case {
        std::vector<int> results;
        std::vector<int> states;  // until the attempts settle
        int opens;
    } cases[] = {
        {{-4}, {WZ_CONNECT_STATE_CONNECTING, WZ_CONNECT_STATE_CONNECT_FAILED}, 1},
        {{-3}, {WZ_CONNECT_STATE_CONNECTING, WZ_CONNECT_STATE_OFFLINE}, 1},
        {{-6}, {WZ_CONNECT_STATE_CONNECTING, WZ_CONNECT_STATE_OFFLINE}, 1},
        {{-1}, {WZ_CONNECT_STATE_CONNECTING, WZ_CONNECT_STATE_CONNECTING, WZ_CONNECT_STATE_LOGGED_IN}, 2},
        {{-2, -1}, {1, 1, 1, WZ_CONNECT_STATE_LOGGED_IN}, 3},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.results.front());
        SetUp();
        fake->openResults = c.results;
        auto cam = camera("TSTP-000123-ABCDE");
        auto rec = watch(cam);
        cam->connect();
        ASSERT_TRUE(waitFor([&] { return rec->statesNow().size() >= c.states.size(); }));
        ASSERT_TRUE(waitFor([&] { return !cam->getThreadState() || rec->sawState(WZ_CONNECT_STATE_LOGGED_IN); }));
        EXPECT_EQ(rec->statesNow(), c.states);
        EXPECT_EQ(fake->opens(), c.opens);
        TearDown();
        delegates.clear();
    }
}

// A camera that is not connecting keeps no thread (a thousand stored cameras
// that failed would otherwise keep a thousand), and connects again at once.
TEST_F(CameraSession, ACalledOffConnectLeavesNoThreadAndTheNextConnectStartsOne)
{
    fake->openResults = {-4};  // a refused UID calls the connect off
    auto cam = camera("TSTP-000123-ABCDE");
    auto rec = watch(cam);
    cam->connect();
    ASSERT_TRUE(waitFor([&] { return rec->sawState(WZ_CONNECT_STATE_CONNECT_FAILED); }));
    ASSERT_TRUE(waitFor([&] { return !cam->hasConnectThread(); }));
    cam->connect();
    ASSERT_TRUE(waitFor([&] { return rec->sawState(WZ_CONNECT_STATE_LOGGED_IN); }));
    EXPECT_EQ(fake->opens(), 2);
    cam->disconnect_session();
    EXPECT_TRUE(waitFor([&] { return !cam->hasConnectThread(); }));
}

namespace {

// Holds the first thread that reaches it until released (or a bounded wait
// ends); later ones pass.
struct HoldOnce {
    std::mutex lock;
    std::condition_variable changed;
    bool reached = false, released = false;

    void at()
    {
        std::unique_lock<std::mutex> lk(lock);
        if (reached)
            return;
        reached = true;
        changed.notify_all();
        changed.wait_for(lk, std::chrono::seconds(30), [this] { return released; });
    }
    bool waitReached()
    {
        std::unique_lock<std::mutex> lk(lock);
        return changed.wait_for(lk, std::chrono::seconds(20), [this] { return reached; });
    }
    void release()
    {
        {
            std::lock_guard<std::mutex> lk(lock);
            released = true;
        }
        changed.notify_all();
    }
};

// Connects the camera and lets its login time out, which calls the connect
// off; the thread is held at its exit, where a disconnect stops it. The
// camera's next login is answered. Null when the thread never got there.
std::shared_ptr<HoldOnce> stopAtItsExit(WzCamera &cam, FakeCameraBackend &fake)
{
    fake.answersLogin = false;
    cam.setLoginTimeout(50);
    auto ending = std::make_shared<HoldOnce>();
    cam.setConnectEnding([ending] { ending->at(); });
    cam.connect();
    if (!ending->waitReached())
        return nullptr;
    cam.disconnect();
    fake.answersLogin = true;
    cam.setLoginTimeout(15000);
    return ending;
}

}  // namespace

// A login times out and calls the connect off; a disconnect stops the
// connect thread on its way out, and a connect comes before it has ended.
// Neither waits for the other: the connect returns, the old thread ends, and
// the next one logs the camera in.
TEST_F(CameraSession, AConnectWhileTheStoppedThreadIsEndingReturnsAndLogsIn)
{
    // Kept out of `cameras`: threads that wait for each other would keep its
    // teardown from returning.
    auto cam = WzCamera::initWithUid("TSTP-000123-ABCDE", "admin", "pw");
    auto rec = watch(cam);
    const auto ending = stopAtItsExit(*cam, *fake);
    ASSERT_TRUE(ending);
    auto returned = std::make_shared<std::atomic<bool>>(false);
    std::thread connector([cam, returned] {
        cam->connect();
        *returned = true;
    });
    // The old thread goes on once the connect has returned, or after the
    // moment a connect that waits for it would be waiting.
    waitFor([&] { return returned->load(); }, 2);
    ending->release();
    if (!waitFor([&] { return returned->load(); }, 10)) {
        connector.detach();
        new std::shared_ptr<WzCamera>(cam);  // left to its waiting threads
        FAIL() << "connect waits for the stopped connect thread, which waits for it";
    }
    connector.join();
    cameras.push_back(cam);
    ASSERT_TRUE(waitFor([&] { return rec->sawState(WZ_CONNECT_STATE_LOGGED_IN); }));
    EXPECT_EQ(fake->opens(), 2);
    EXPECT_TRUE(cam->hasConnectThread());
}

// The same order while every place at the gate is taken: the ending thread
// gives the camera's place back as it ends, which must not cancel the new
// connect. The next thread waits for a place and logs in when one is free.
TEST_F(CameraSession, AConnectBehindTheEndingThreadIsNotLostWhileTheGateIsFull)
{
    auto cam = camera("TSTP-000123-ABCDE");
    auto rec = watch(cam);
    const auto ending = stopAtItsExit(*cam, *fake);
    ASSERT_TRUE(ending);

    WzConnectGate &gate = WzConnectGate::shared();
    struct Others {
        WzConnectGate &gate;
        std::vector<std::shared_ptr<WzConnectGate::Turn>> turns;
        ~Others()
        {
            for (const auto &t : turns)
                gate.leave(t);
        }
    } others{gate, {}};
    while (gate.inUse() < gate.limit()) {
        others.turns.push_back(std::make_shared<WzConnectGate::Turn>());
        ASSERT_TRUE(gate.enter(others.turns.back(), [] {}));
    }
    cam->connect();
    ending->release();
    ASSERT_TRUE(waitFor([&] { return cam->hasConnectThread() && gate.waiting() == 1; }));
    EXPECT_FALSE(rec->sawState(WZ_CONNECT_STATE_LOGGED_IN));
    gate.leave(others.turns.back());
    ASSERT_TRUE(waitFor([&] { return rec->sawState(WZ_CONNECT_STATE_LOGGED_IN); }));
    EXPECT_EQ(fake->opens(), 2);
}

TEST_F(CameraSession, UnknownPrefixReportsNoServerAndUsesTheBuiltInServer)
{
    for (const char *uid : {"ZZZZ-000123-ABCDE", "AB-000123-X", "NODASHUID"}) {
        SCOPED_TRACE(uid);
        SetUp();
        auto cam = camera(uid);
        auto rec = watch(cam);
        cam->connect();
        ASSERT_TRUE(waitFor([&] { return fake->opens() >= 1; }));
        ASSERT_GE(rec->statesNow().size(), 2u);
        EXPECT_EQ(rec->statesNow()[0], WZ_CONNECT_STATE_NO_SERVER);
        EXPECT_EQ(rec->statesNow()[1], WZ_CONNECT_STATE_CONNECTING);
        EXPECT_EQ(fake->servers().front(), Directory_DefaultServerString(P2P_BACKEND_OWN));
        EXPECT_EQ(cam->p2pSDKVersionValue(), P2P_BACKEND_OWN);
        EXPECT_EQ(cam->loginKind(), 1);
        TearDown();
        delegates.clear();
    }
}

TEST_F(CameraSession, TwoConnectsMakeOneThreadAndOneLookup)
{
    auto cam = camera("TSTP-000123-ABCDE");
    auto rec = watch(cam);
    cam->connect();
    cam->connect();
    ASSERT_TRUE(waitFor([&] { return rec->sawState(WZ_CONNECT_STATE_LOGGED_IN); }));
    EXPECT_EQ(fake->opens(), 1);
    // disconnect_session calls the connect off and its thread ends; the
    // next connect starts another, which opens with the server looked up
    // before.
    cam->disconnect_session();
    EXPECT_EQ(rec->statesNow().back(), WZ_CONNECT_STATE_OFFLINE);
    cam->connect();
    ASSERT_TRUE(waitFor([&] {
        auto s = rec->statesNow();
        return std::count(s.begin(), s.end(), int(WZ_CONNECT_STATE_LOGGED_IN)) == 2;
    }));
    EXPECT_EQ(fake->servers(), (std::vector<std::string>{"server-plain", "server-plain"}));
}

// A called-off connect's thread ends, but the camera keeps the server it
// looked up, as a thread that idled would: the next connect makes no new
// look-up, so an unknown prefix reports -8 and fetches the UID list once.
// A disconnect ends the connect for good: the next one looks up again.
TEST_F(CameraSession, AConnectAfterACallOffMakesNoNewLookup)
{
    fake->speaks = FakeCameraBackend::Login::Newer;
    fake->openResults = {-4};
    auto cam = camera("ZZZZ-000123-ABCDE");
    auto rec = watch(cam);
    const auto count = [&](int state) {
        const auto s = rec->statesNow();
        return std::count(s.begin(), s.end(), state);
    };
    cam->connect();
    ASSERT_TRUE(waitFor([&] { return rec->sawState(WZ_CONNECT_STATE_CONNECT_FAILED); }));
    ASSERT_TRUE(waitFor([&] { return !cam->hasConnectThread(); }));
    cam->connect();
    ASSERT_TRUE(waitFor([&] { return rec->sawState(WZ_CONNECT_STATE_LOGGED_IN); }));
    EXPECT_EQ(count(WZ_CONNECT_STATE_NO_SERVER), 1);
    EXPECT_EQ(fake->servers(), std::vector<std::string>(2, Directory_DefaultServerString(P2P_BACKEND_OWN)));

    cam->disconnect();
    cam->connect();
    ASSERT_TRUE(waitFor([&] { return count(WZ_CONNECT_STATE_LOGGED_IN) == 2; }));
    EXPECT_EQ(count(WZ_CONNECT_STATE_NO_SERVER), 2);
}

// A second connect while the first one's plain login is on its way (a
// user's connect beside "connect all") leaves that login alone: its answer
// logs the camera in on the same session, with no older login after it.
TEST_F(CameraSession, AConnectWhileTheLoginIsOnItsWayLeavesItAlone)
{
    fake->answersLogin = false;
    auto cam = camera("TSTP-000123-ABCDE");
    auto rec = watch(cam);
    const auto logins = [&] {
        const auto c = fake->codes();
        return std::count(c.begin(), c.end(), uint32_t(WZ_P2P_LOGIN));
    };
    cam->connect();
    ASSERT_TRUE(waitFor([&] { return logins() == 1; }));
    cam->connect();
    fake->push(fake->lastHandle(), 0, WZ_P2P_LOGIN, {});
    ASSERT_TRUE(waitFor([&] { return rec->sawState(WZ_CONNECT_STATE_LOGGED_IN); }));
    EXPECT_EQ(fake->opens(), 1);
    EXPECT_EQ(logins(), 1);
    EXPECT_EQ(cam->sessionHandleValue(), fake->lastHandle());
}

TEST_F(CameraSession, TransparentFragmentsAreJoined)
{
    auto cam = camera("TSTP-000123-ABCDE");
    auto rec = watch(cam);
    cam->connect();
    ASSERT_TRUE(waitFor([&] { return rec->sawState(WZ_CONNECT_STATE_LOGGED_IN); }));
    auto fragment = [](uint32_t kind, const std::string &text, int claimed = -1) {
        std::vector<uint8_t> p(8 + text.size());
        wz::wl32(p.data(), kind);
        wz::wl16(p.data() + 4, uint16_t(claimed >= 0 ? claimed : int(text.size())));
        std::memcpy(p.data() + 8, text.data(), text.size());
        return p;
    };
    const int h = cam->sessionHandleValue();
    fake->push(h, 0, WZ_P2P_TRANSPARENT, fragment(115, "one,"));
    fake->push(h, 0, WZ_P2P_TRANSPARENT, fragment(115, "two,"));
    fake->push(h, 0, WZ_P2P_TRANSPARENT, fragment(101, "three"));
    // A fragment that claims more than it carries is cut to what it holds.
    fake->push(h, 0, WZ_P2P_TRANSPARENT, fragment(101, "lone", 9000));
    ASSERT_TRUE(waitFor([&] { return rec->repliesTo(WZ_P2P_TRANSPARENT).size() == 2; }));
    const auto r = rec->repliesTo(WZ_P2P_TRANSPARENT);
    EXPECT_EQ(std::string(r[0].data.begin(), r[0].data.end()), "one,two,three");
    EXPECT_EQ(std::string(r[1].data.begin(), r[1].data.end()), "lone");
}

TEST_F(CameraSession, DelegatesInOrderAndOneMayUnregisterInsideItsCall)
{
    auto log = std::make_shared<std::vector<std::string>>();
    auto cam = camera("TSTP-000123-ABCDE");
    auto a = std::make_shared<Recorder>("A", log);
    auto b = std::make_shared<Recorder>("B", log);
    auto c = std::make_shared<Recorder>("C", log);
    cam->registerIOSessionDelegate(a);
    cam->registerIOSessionDelegate(a);  // once only
    cam->registerIOSessionDelegate(b);
    cam->registerIOSessionDelegate(c);
    EXPECT_EQ(cam->delegateCount(), 3u);
    // B leaves during its first report; C still gets that report.
    b->onState = [&](int) { cam->unregisterIOSessionDelegate(b.get()); };
    int seen = 0;
    const int token = cam->observeSessionState([&](int) { ++seen; });
    cam->setConnectState(WZ_CONNECT_STATE_CONNECTING);
    cam->setConnectState(WZ_CONNECT_STATE_OFFLINE);
    EXPECT_EQ(*log, (std::vector<std::string>{"A:state1", "B:state1", "C:state1", "A:state0", "C:state0"}));
    EXPECT_EQ(seen, 2);
    cam->removeObserver(token);
    cam->unregisterIOSessionDelegate(b.get());  // not registered: nothing changes
    EXPECT_EQ(cam->delegateCount(), 2u);
    cam->setConnectState(WZ_CONNECT_STATE_CONNECTING);
    EXPECT_EQ(seen, 2);

    // A delegate that has gone away is skipped.
    c.reset();
    cam->callbackIOCtrl(0x1234, nullptr, 0, 0);
    EXPECT_EQ(log->back(), "A:reply4660");
}

TEST_F(CameraSession, SeveralObserversEachKeepTheirOwnToken)
{
    auto cam = camera("TSTP-000123-ABCDE");
    std::vector<int> live, settings;
    const int t1 = cam->observeReplies([&](int type, const uint8_t *, int, int) { live.push_back(type); });
    const int t2 = cam->observeReplies([&](int type, const uint8_t *, int, int) { settings.push_back(type); });
    std::vector<int> plays;
    const int t3 = cam->observePlayState([&](int s, int, int) { plays.push_back(s); });
    EXPECT_NE(t1, t2);
    cam->callbackIOCtrl(1, nullptr, 0, 0);
    cam->removeObserver(t2);  // the settings page leaves; the live view stays
    cam->callbackIOCtrl(2, nullptr, 0, 0);
    cam->callbackPlayState(WZ_PLAY_STATE_PLAYING, 640, 480);
    EXPECT_EQ(live, (std::vector<int>{1, 2}));
    EXPECT_EQ(settings, (std::vector<int>{1}));
    EXPECT_EQ(plays, (std::vector<int>{0}));
    cam->removeObserver(t1);
    cam->removeObserver(t3);
    EXPECT_EQ(cam->delegateCount(), 0u);
}

TEST_F(CameraSession, ConcurrentSendersLoseNothing)
{
    fake->speaks = FakeCameraBackend::Login::Newer;
    auto cam = camera("TSTE-000123-ABCDE");
    auto rec = watch(cam);
    cam->connect();
    ASSERT_TRUE(waitFor([&] { return rec->sawState(WZ_CONNECT_STATE_LOGGED_IN); }));
    constexpr int kThreads = 6, kEach = 40;
    std::vector<std::thread> senders;
    for (int t = 0; t < kThreads; ++t)
        senders.emplace_back([&, t] {
            for (int i = 0; i < kEach; ++i) {
                std::vector<uint8_t> p(20 + size_t(i), uint8_t(t));
                wz::wl32(p.data(), uint32_t(t * 1000 + i));
                cam->sendIOCtrl(0x7000, p.data(), int(p.size()));
            }
        });
    for (auto &s : senders)
        s.join();
    // The camera side sees them without the receive thread's pace.
    ASSERT_TRUE(waitFor([&] {
        auto c = fake->codes();
        return std::count(c.begin(), c.end(), 0x7000u) == kThreads * kEach;
    }));
    // Every command arrived whole, deciphered, once.
    std::set<uint32_t> ids;
    for (const auto &r : fake->received()) {
        if (r.code != 0x7000)
            continue;
        const uint32_t id = wz::rl32(r.payload.data());
        const int t = int(id / 1000), i = int(id % 1000);
        EXPECT_EQ(r.payload, [&] {
            std::vector<uint8_t> p(20 + size_t(i), uint8_t(t));
            wz::wl32(p.data(), id);
            return p;
        }());
        ids.insert(id);
    }
    EXPECT_EQ(ids.size(), size_t(kThreads * kEach));
}

TEST_F(CameraSession, LoginWithoutAnswerTimesOut)
{
    fake->answersLogin = false;
    auto cam = camera("TSTP-000123-ABCDE");
    cam->setLoginTimeout(300);
    auto rec = watch(cam);
    cam->connect();
    ASSERT_TRUE(waitFor([&] { return rec->statesNow().size() >= 2; }));
    EXPECT_EQ(rec->statesNow(), (std::vector<int>{WZ_CONNECT_STATE_CONNECTING, WZ_CONNECT_STATE_OFFLINE}));
    // Never logged in: the loop stops with the session closed.
    EXPECT_EQ(cam->sessionHandleValue(), -1);
    EXPECT_FALSE(fake->isOpen(fake->lastHandle()));
    EXPECT_EQ(fake->opens(), 1);
}

namespace {
std::mutex gLogLock;
std::vector<std::string> gLog;
void keepLine(const QString &line)
{
    std::lock_guard<std::mutex> lk(gLogLock);
    gLog.push_back(line.toStdString());
}
}  // namespace

TEST_F(CameraSession, NoCredentialReachesTheLog)
{
    WzNSLog::setSink(keepLine);
    WzSetDebugFlagLAndCAndLevel(1, 1, 0);  // every line, payloads included
    const std::string secret = "s3cr3t-Pw";
    fake->password = secret;
    fake->speaks = FakeCameraBackend::Login::Plain;
    auto wrong = camera("TSTP-000124-ABCDE", "admin", "bad-" + secret);  // refused twice
    auto rec = watch(wrong);
    wrong->connect();
    ASSERT_TRUE(waitFor([&] { return rec->sawState(WZ_CONNECT_STATE_WRONG_PASSWORD); }));
    auto cam = camera("TSTP-000123-ABCDE", "admin", secret);
    auto ok = watch(cam);
    cam->connect();
    ASSERT_TRUE(waitFor([&] { return ok->sawState(WZ_CONNECT_STATE_LOGGED_IN); }));
    expectEcho(*cam, *ok);
    WzSetDebugFlagLAndCAndLevel(0, 0, 0);
    WzNSLog::setSink(nullptr);

    std::vector<char> b64(Base64EncodedSize(6 + secret.size()));
    Base64Encode(("admin:" + secret).c_str(), b64.data());
    const std::string b64hex = WzHexString(reinterpret_cast<const uint8_t *>(b64.data()), 8);
    std::lock_guard<std::mutex> lk(gLogLock);
    ASSERT_FALSE(gLog.empty());
    bool sawPayload = false;
    for (const std::string &line : gLog) {
        EXPECT_EQ(line.find(secret), std::string::npos) << line;
        EXPECT_EQ(line.find(std::string(b64.data(), 12)), std::string::npos) << line;
        EXPECT_EQ(line.find(b64hex), std::string::npos) << line;
        sawPayload = sawPayload || line.find("03 0A 11 18 ") != std::string::npos;  // the echo is logged
    }
    EXPECT_TRUE(sawPayload);
}

TEST_F(CameraSession, FrameBridgeServesTheRegisteredDelegates)
{
    using namespace std::chrono_literals;
    class Viewer : public CameraIOSessionProtocol {
    public:
        void CallBackVideo(const std::shared_ptr<WzCamera> &cam, const CVPixelBufferRef &, int w, int) override
        {
            from = cam.get();
            width = w;
            ++calls;
        }
        std::atomic<WzCamera *> from{nullptr};
        std::atomic<int> width{0}, calls{0};
    };
    auto cam = camera("TSTP-000123-ABCDE");
    auto bridge = WzPlayChange::initWithFramePlAndCamera(cam, WzPlayChange::Timing{2ms, 2ms});
    cam->setPlayChange(bridge);
    auto first = std::make_shared<Viewer>(), second = std::make_shared<Viewer>();
    cam->registerIOSessionDelegate(first);
    const std::vector<uint8_t> picture(32 * 16 * 3 / 2, 0x80);
    bridge->setYuvFrame(picture.data(), 32, 16);
    ASSERT_TRUE(waitFor([&] { return first->calls > 0; }));
    EXPECT_EQ(first->from.load(), cam.get());
    EXPECT_EQ(first->width.load(), 32);

    cam->unregisterIOSessionDelegate(first.get());
    cam->registerIOSessionDelegate(second);
    const int before = first->calls;
    bridge->setYuvFrame(picture.data(), 32, 16);
    ASSERT_TRUE(waitFor([&] { return second->calls > 0; }));
    EXPECT_EQ(first->calls.load(), before);

    cam->setPlayChange(nullptr);
    bridge->clearFrame();
    bridge->waitUntilEnded();
}

TEST_F(CameraSession, ADelegateListedBeforeTheBridgeReachesItWhenItRegistersAgain)
{
    using namespace std::chrono_literals;
    class Viewer : public CameraIOSessionProtocol {
    public:
        void CallBackVideo(const std::shared_ptr<WzCamera> &, const CVPixelBufferRef &, int, int) override { ++calls; }
        std::atomic<int> calls{0};
    };
    auto cam = camera("TSTP-000124-ABCDE");
    auto viewer = std::make_shared<Viewer>();
    cam->registerIOSessionDelegate(viewer);  // a page that listened before it showed pictures
    auto bridge = WzPlayChange::initWithFramePlAndCamera(cam, WzPlayChange::Timing{2ms, 2ms});
    cam->setPlayChange(bridge);
    cam->registerIOSessionDelegate(viewer);
    EXPECT_EQ(cam->delegateCount(), 1u);
    const std::vector<uint8_t> picture(32 * 16 * 3 / 2, 0x80);
    bridge->setYuvFrame(picture.data(), 32, 16);
    EXPECT_TRUE(waitFor([&] { return viewer->calls > 0; }));
    cam->setPlayChange(nullptr);
    bridge->clearFrame();
    bridge->waitUntilEnded();
}

TEST(CameraRecords, DeviceInfoDerivedValues)
{
    struct Case {
        const char *model, *firmware;
        int chip;
        bool limited;
    } cases[] = {
        {"S9x", "fw-20160101", 1, false},   // chip 1 is never limited
        {"Sn", "fw-20160101", 0, true},
        {"9", "fw-20151127", 0, true},       // one character: chip 0
        {"Sn", "fw-20160316", 0, false},     // the day after the span
        {"Sn", "fw-2016010", 0, false},      // seven digits
        {"Sn", "a-b-20160101", 0, false},    // two dashes
    };
    for (const Case &c : cases) {
        DeviceInfoRecord d;
        d.aszSystemModel = c.model;
        d.aszSystemSoftVersion = c.firmware;
        const auto bytes = d.model();
        WzDeviceInfo info(bytes.data());
        EXPECT_EQ(info.getChipVersion(), c.chip) << c.model;
        EXPECT_EQ(info.isLimitMaxBitRate(), c.limited) << c.firmware;
    }
}

TEST(CameraRecords, UidPrefix)
{
    EXPECT_EQ(WzCamera::uidPrefix("ABCD-000123-XYZ"), "ABCD");
    EXPECT_EQ(WzCamera::uidPrefix("ABCDEFGH-000123-XYZ"), "ABCDEFGH");
    EXPECT_EQ(WzCamera::uidPrefix("ABC-000123-XYZ"), " ");
    EXPECT_EQ(WzCamera::uidPrefix("ABCD-"), " ");
    EXPECT_EQ(WzCamera::uidPrefix("ABCDEFG"), " ");
}

namespace {

// Records the connect loop's requested waits, each with the number of opens
// made before it, and waits only a moment so that the loop runs fast.
struct WaitLog : std::enable_shared_from_this<WaitLog> {
    std::mutex lock;
    std::vector<std::pair<int, double>> waits;

    // The camera keeps the log alive, even past a failed assertion.
    WzCamera::ConnectWait recorder(std::shared_ptr<FakeCameraBackend> fake)
    {
        return [self = shared_from_this(), fake](WzThread &t, double seconds) {
            {
                std::lock_guard<std::mutex> lk(self->lock);
                self->waits.push_back({fake->opens(), seconds});
            }
            t.sleep(0.002);
        };
    }
    // The retry waits between open number `open` and the next one (the
    // 0.1 s polls left out).
    std::vector<double> after(int open)
    {
        std::lock_guard<std::mutex> lk(lock);
        std::vector<double> out;
        for (const auto &[opens, seconds] : waits)
            if (opens == open && seconds != 0.1)
                out.push_back(seconds);
        return out;
    }
};

}  // namespace

// Each open result of a camera never logged in: the states reported, and the
// wait before the next attempt (10 s is the default reconnect interval).
TEST_F(CameraSession, RetryDelaysOfACameraNeverLoggedIn)
{
    struct Case {
        int result;
        std::vector<int> states;
        std::vector<double> waits;  // before the second open; none when the attempts end
    } cases[] = {
        {-1, {WZ_CONNECT_STATE_CONNECTING, WZ_CONNECT_STATE_CONNECTING, WZ_CONNECT_STATE_LOGGED_IN}, {1.0}},
        {-2, {WZ_CONNECT_STATE_CONNECTING, WZ_CONNECT_STATE_CONNECTING, WZ_CONNECT_STATE_LOGGED_IN}, {10.0}},
        {-5, {WZ_CONNECT_STATE_CONNECTING, WZ_CONNECT_STATE_CONNECTING, WZ_CONNECT_STATE_LOGGED_IN}, {10.0}},
        {-3, {WZ_CONNECT_STATE_CONNECTING, WZ_CONNECT_STATE_OFFLINE}, {}},
        {-4, {WZ_CONNECT_STATE_CONNECTING, WZ_CONNECT_STATE_CONNECT_FAILED}, {}},
        {-6, {WZ_CONNECT_STATE_CONNECTING, WZ_CONNECT_STATE_OFFLINE}, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.result);
        SetUp();
        fake->openResults = {c.result};
        auto log = std::make_shared<WaitLog>();
        auto cam = WzCamera::initWithUid("TSTP-000123-ABCDE", "admin", "pw");
        cameras.push_back(cam);
        cam->setConnectWait(log->recorder(fake));
        auto rec = watch(cam);
        cam->connect();
        ASSERT_TRUE(waitFor([&] { return rec->statesNow().size() >= c.states.size(); }));
        if (c.waits.empty()) {
            // The attempts end, and the connect thread with them: no other open.
            ASSERT_TRUE(waitFor([&] { return !cam->hasConnectThread(); }));
            EXPECT_EQ(fake->opens(), 1);
        } else {
            ASSERT_TRUE(waitFor([&] { return rec->sawState(WZ_CONNECT_STATE_LOGGED_IN); }));
            EXPECT_EQ(fake->opens(), 2);
        }
        EXPECT_EQ(rec->statesNow(), c.states);
        EXPECT_EQ(log->after(1), c.waits);
        TearDown();
        delegates.clear();
    }
}

// A camera logged in before keeps trying after every failed open, the final
// results included, each time after the reconnect interval.
TEST_F(CameraSession, RetryDelaysOfACameraLoggedInBefore)
{
    struct Case {
        int result;
        std::vector<int> afterOpen;  // what the failed open reports
        std::vector<double> waits;  // between the failed open and the next
    } cases[] = {
        {-3, {WZ_CONNECT_STATE_OFFLINE}, {10.0}},
        {-4, {WZ_CONNECT_STATE_CONNECT_FAILED}, {10.0}},
        {-6, {WZ_CONNECT_STATE_OFFLINE}, {10.0}},
        // The failed open waits, and so does every pass of a logged-in camera.
        {-2, {}, {10.0, 10.0}},
        {-1, {}, {1.0, 10.0}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.result);
        SetUp();
        auto log = std::make_shared<WaitLog>();
        auto cam = WzCamera::initWithUid("TSTP-000123-ABCDE", "admin", "pw");
        cameras.push_back(cam);
        cam->setConnectWait(log->recorder(fake));
        auto rec = watch(cam);
        cam->connect();
        ASSERT_TRUE(waitFor([&] { return rec->sawState(WZ_CONNECT_STATE_LOGGED_IN); }));
        fake->openResults = {c.result};  // no open runs while the session serves
        fake->drop(cam->sessionHandleValue());
        ASSERT_TRUE(waitFor([&] {
            auto s = rec->statesNow();
            return std::count(s.begin(), s.end(), int(WZ_CONNECT_STATE_LOGGED_IN)) == 2;
        }));
        EXPECT_EQ(fake->opens(), 3);
        // After the first login, less the receive thread's report of the lost
        // session (which may come after the next attempt has begun).
        auto states = rec->statesNow();
        states.erase(states.begin(), std::find(states.begin(), states.end(), int(WZ_CONNECT_STATE_LOGGED_IN)) + 1);
        auto lost = std::find(states.begin(), states.end(), int(WZ_CONNECT_STATE_OFFLINE));
        ASSERT_NE(lost, states.end());
        states.erase(lost);
        std::vector<int> expected = {WZ_CONNECT_STATE_CONNECTING};
        expected.insert(expected.end(), c.afterOpen.begin(), c.afterOpen.end());
        expected.insert(expected.end(), {WZ_CONNECT_STATE_CONNECTING, WZ_CONNECT_STATE_LOGGED_IN});
        EXPECT_EQ(states, expected);
        EXPECT_EQ(log->after(2), c.waits);
        TearDown();
        delegates.clear();
    }
}

// An open that hangs ends at disconnect, and at destruction, through a break
// for that camera's UID alone: another camera's open goes on waiting.
TEST_F(CameraSession, DisconnectBreaksItsOwnOpenInProgressOnly)
{
    const std::string a = "TSTP-000123-ABCDE", b = "TSTP-000456-ABCDE";
    fake->hangingUids = {a, b};
    auto camA = WzCamera::initWithUid(QString::fromStdString(a), "admin", "pw");
    auto camB = WzCamera::initWithUid(QString::fromStdString(b), "admin", "pw");
    auto recA = watch(camA);
    auto recB = watch(camB);
    camA->connect();
    camB->connect();
    ASSERT_TRUE(waitFor([&] { return fake->hanging() == 2; }));
    EXPECT_TRUE(camA->getThreadState());

    camA->disconnect();
    ASSERT_TRUE(waitFor([&] { return fake->hanging() == 1; }));
    EXPECT_EQ(fake->breaks(), std::vector<std::string>{a});
    EXPECT_EQ(recA->statesNow().back(), WZ_CONNECT_STATE_OFFLINE);
    EXPECT_TRUE(camB->getThreadState());
    EXPECT_EQ(recB->statesNow(), std::vector<int>{WZ_CONNECT_STATE_CONNECTING});

    // Dropping the last reference of a camera whose open hangs returns.
    std::atomic<bool> gone{false};
    std::thread dropper([&] {
        camB.reset();
        gone = true;
    });
    const bool returned = waitFor([&] { return gone.load(); });
    if (!returned)
        dropper.detach();
    ASSERT_TRUE(returned);
    dropper.join();
    EXPECT_EQ(fake->hanging(), 0);
    // A stop repeats its break until the open has returned: the same UID
    // may come more than once in a row.
    std::vector<std::string> broken = fake->breaks();
    broken.erase(std::unique(broken.begin(), broken.end()), broken.end());
    EXPECT_EQ(broken, (std::vector<std::string>{a, b}));
    camA.reset();
}

// The gate's places: taken in order up to the limit, the rest wait; a place
// given back goes to the first waiting turn (its go runs on the giver's
// thread); a waiting turn that leaves never runs; leaving twice is harmless.
TEST(ConnectGate, PlacesGoInOrderAndALeavingWaiterNeverRuns)
{
    WzConnectGate gate(2);
    std::vector<std::shared_ptr<WzConnectGate::Turn>> turns;
    std::vector<int> ran;
    for (int i = 0; i < 5; ++i)
        turns.push_back(std::make_shared<WzConnectGate::Turn>());
    std::vector<bool> entered;
    for (int i = 0; i < 5; ++i)
        entered.push_back(gate.enter(turns[i], [&ran, i] { ran.push_back(i); }));
    EXPECT_EQ(entered, (std::vector<bool>{true, true, false, false, false}));
    EXPECT_TRUE(gate.enter(turns[0], [] {}));  // held already
    EXPECT_FALSE(gate.enter(turns[2], [&ran] { ran.push_back(-1); }));  // keeps its place in the queue
    EXPECT_EQ(gate.waiting(), 3u);

    gate.leave(turns[3]);  // waiting: leaves the queue
    gate.leave(turns[0]);
    EXPECT_EQ(ran, std::vector<int>{2});
    EXPECT_TRUE(turns[2]->held());
    gate.leave(turns[0]);  // again: nothing
    EXPECT_EQ(gate.inUse(), 2);
    gate.leave(turns[1]);
    gate.leave(turns[2]);
    EXPECT_EQ(ran, (std::vector<int>{2, 4}));
    gate.leave(turns[4]);
    EXPECT_EQ(gate.inUse(), 0);
    EXPECT_EQ(gate.waiting(), 0u);
}

// Quit with many cameras waiting: each is given the freed place and gives it
// straight back. The next start runs after the one before it has returned,
// not inside it, however many wait.
TEST(ConnectGate, StartsThatLeaveAgainRunOneAfterAnotherNotNested)
{
    constexpr int kWaiting = 10000;
    WzConnectGate gate(1);
    std::vector<std::shared_ptr<WzConnectGate::Turn>> turns;
    for (int i = 0; i <= kWaiting; ++i)
        turns.push_back(std::make_shared<WzConnectGate::Turn>());
    int depth = 0, deepest = 0, ran = 0;
    ASSERT_TRUE(gate.enter(turns[0], [] {}));
    for (int i = 1; i <= kWaiting; ++i)
        ASSERT_FALSE(gate.enter(turns[i], [&, i] {
            deepest = std::max(deepest, ++depth);
            ++ran;
            gate.leave(turns[i]);  // called off meanwhile
            --depth;
        }));
    gate.leave(turns[0]);
    EXPECT_EQ(ran, kWaiting);
    EXPECT_EQ(deepest, 1);
    EXPECT_EQ(gate.inUse(), 0);
    EXPECT_EQ(gate.waiting(), 0u);
}

// More cameras than places, every open hanging: only the gate's number of
// opens (and connect threads) at a time; a camera called off while it waits
// never opens; a place freed goes to the next camera; and the cameras
// stopped together end with no waiting camera opening on the way out.
TEST_F(CameraSession, ManyCamerasSetUpAFewAtATimeAndStopTogether)
{
    WzConnectGate &gate = WzConnectGate::shared();
    const int limit = gate.limit(), count = limit + 8;
    std::vector<std::shared_ptr<WzCamera>> many;
    for (int i = 0; i < count; ++i) {
        char uid[32];
        std::snprintf(uid, sizeof uid, "TSTP-%06d-ABCDE", 700 + i);
        fake->hangingUids.insert(uid);
        many.push_back(WzCamera::initWithUid(QString::fromLatin1(uid), "admin", "pw"));
    }
    for (const auto &c : many)
        c->connect();
    ASSERT_TRUE(waitFor([&] { return fake->hanging() == limit; }));
    EXPECT_EQ(gate.waiting(), 8u);
    EXPECT_FALSE(waitFor([&] { return fake->opens() > limit; }, 1));  // no more open comes
    EXPECT_FALSE(many[limit]->getThreadState());

    many[limit]->disconnect();  // waiting: called off
    EXPECT_EQ(gate.waiting(), 7u);
    many[0]->disconnect();  // its place goes to the next waiting camera
    ASSERT_TRUE(waitFor([&] { return fake->opens() == limit + 1 && fake->hanging() == limit; }));
    EXPECT_EQ(gate.waiting(), 6u);

    WzCamera::stopTogether(many);
    EXPECT_EQ(fake->hanging(), 0);
    EXPECT_EQ(fake->opens(), limit + 1);  // no camera still waiting opened on the way out
    EXPECT_EQ(gate.inUse(), 0);
    EXPECT_EQ(gate.waiting(), 0u);
}

// The capability reply of another size than the whole bitmap: its first 32
// bytes, never more than the reply holds (each reply here lies in a buffer
// of exactly its size, so a read past it shows under AddressSanitizer).
TEST(CameraReplies, ACapabilityReplyGivesOnlyTheBytesItHolds)
{
    class ReplyCamera : public WzCamera {
    public:
        ReplyCamera() : WzCamera("TSTP-000123-ABCDE", "admin", "pw") {}
        void reply(uint32_t type, std::vector<uint8_t> bytes)
        {
            dispatchReply(type, bytes.data(), int(bytes.size()));
        }
    };
    const auto table = WzCommandTable();
    const auto has = [&](const WzCamera &cam, size_t position) { return cam.getCommandFunction(table[position]); };
    const struct {
        size_t size;
        size_t lastSet;  // positions up to here answer YES, the next NO
    } cases[] = {{1, 7}, {20, 159}, {40, 255}, {256, 2047}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.size);
        auto cam = std::make_shared<ReplyCamera>();
        cam->reply(WZ_P2P_GET_FUNCTION, std::vector<uint8_t>(c.size, 0xFF));
        EXPECT_TRUE(has(*cam, 0));
        if (c.lastSet < table.size()) {
            EXPECT_TRUE(has(*cam, c.lastSet));
        }
        if (c.lastSet + 1 < table.size()) {
            EXPECT_FALSE(has(*cam, c.lastSet + 1));
        }
    }
}
