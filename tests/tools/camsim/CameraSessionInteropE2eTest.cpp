// The client's own camera session against the simulated camera over real
// sockets: each login form the directory can ask for reaches "logged in"
// (also with a camera that only knows the older encrypted form), a settings
// reply comes back readable under the session cipher, a wrong password ends
// in state 3, and another camera behind the UID never reaches "logged in".
#include <gtest/gtest.h>

#include "tools/camsim/SimCamera.h"
#include <QVariantMap>

#include <algorithm>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "WzP2PSDK/control/WzCamera.h"
#include "WzP2PSDK/p2p/WzGetUid.h"
#include "WzP2PSDK/p2p/WzP2PApi.h"
#include "WzP2PSDK/p2p/WzRdP2P.h"
#include "platform/foundation/UserDefaults.h"
#include "tests/WzP2PSDK/control/CameraWait.h"
#include "tools/camsim/P2PServer.h"

using namespace camsim;

namespace {

constexpr const char *kUid = "WZSIM-300400-ABCDE";

struct Seen {
    std::mutex lock;
    std::vector<int> states;
    std::vector<std::pair<int, std::vector<uint8_t>>> replies;

    bool sawState(int s)
    {
        std::lock_guard<std::mutex> g(lock);
        return std::find(states.begin(), states.end(), s) != states.end();
    }
    std::vector<uint8_t> replyTo(int type)
    {
        std::lock_guard<std::mutex> g(lock);
        for (auto &r : replies)
            if (r.first == type)
                return r.second;
        return {};
    }
};

class CameraSessionInterop : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(server.start(), 0);
        WZ_P2P_SetBackend(P2P_BACKEND_OWN, std::make_shared<WzRdP2P>());
        ASSERT_EQ(WZ_P2P_Init(P2P_BACKEND_OWN, server.serverString().c_str()), 0);
    }
    void TearDown() override
    {
        cameras.clear();
        if (sim)
            sim->stop();
        WZ_P2P_DeInit(P2P_BACKEND_OWN);
        WZ_P2P_SetBackend(P2P_BACKEND_OWN, nullptr);
    }

    // The directory entry of our UID prefix: this server, our own stack and
    // the login kind (0 plain, 1 encrypted).
    void directory(int loginKind)
    {
        QVariantMap dic;
        WzGetUid::doWrite2Def("WZSIM", QString::fromStdString(server.serverString()), "127.0.0.1", P2P_BACKEND_OWN,
                              "127.0.0.1", loginKind, dic);
        wz::UserDefaults::standardUserDefaults().setObject(dic, WzGetUid::kUserKey);
    }

    void startSim(CameraConfig c)
    {
        c.uid = kUid;
        c.password = "s3cret";
        c.serverString = server.serverString();
        sim = std::make_unique<SimCamera>(c);
        ASSERT_EQ(sim->start(), 0);
        ASSERT_TRUE(server.waitDeviceLogin(kUid, 5000));
    }

    std::shared_ptr<WzCamera> connect(const char *password, Seen *seen)
    {
        auto cam = WzCamera::initWithUid(kUid, "admin", password);
        cam->setReconnectTimes(1);
        cam->observeSessionState([seen](int s) {
            std::lock_guard<std::mutex> g(seen->lock);
            seen->states.push_back(s);
        });
        cam->observeReplies([seen](int type, const uint8_t *data, int size, int) {
            std::lock_guard<std::mutex> g(seen->lock);
            seen->replies.emplace_back(type, size > 0 ? std::vector<uint8_t>(data, data + size)
                                                      : std::vector<uint8_t>());
        });
        cameras.push_back(cam);
        cam->connect();
        return cam;
    }

    P2PServer server;
    std::unique_ptr<SimCamera> sim;
    std::vector<std::shared_ptr<WzCamera>> cameras;
};

TEST_F(CameraSessionInterop, EveryLoginFormReachesLoggedInAndReadsSettings)
{
    struct Case {
        int loginKind;
        bool cameraKnowsNewer;
        int marker;  // the session's encryption marker once logged in
    } cases[] = {{0, true, 0}, {1, true, P2P_EXT_FLAG_VALID}, {1, false, 0}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.loginKind * 10 + c.cameraKnowsNewer);
        directory(c.loginKind);
        CameraConfig cfg;
        cfg.newerLogin = c.cameraKnowsNewer;
        startSim(cfg);
        Seen seen;
        auto cam = connect("s3cret", &seen);
        ASSERT_TRUE(waitFor([&] { return seen.sawState(WZ_CONNECT_STATE_LOGGED_IN); }));
        EXPECT_EQ(cam->getEncryptionFlag(), c.marker);
        EXPECT_TRUE(cam->getCommandFunction(WZ_P2P_START_LIVE));
        ASSERT_TRUE(cam->deviceInfo());

        cam->sendIOCtrl(WZ_P2P_GET_TIME_PARAM, nullptr, 0);
        ASSERT_TRUE(waitFor([&] { return !seen.replyTo(WZ_P2P_GET_TIME_PARAM).empty(); }));
        auto t = TimeParam::initWithData(seen.replyTo(WZ_P2P_GET_TIME_PARAM).data(), int(TimeParam::kSize));
        ASSERT_TRUE(t);
        EXPECT_EQ(t->u32Year, 2024u);
        cameras.clear();
        sim->stop();
        sim.reset();
    }
}

TEST_F(CameraSessionInterop, WrongPasswordEndsInState3)
{
    directory(1);
    startSim({});
    Seen seen;
    connect("wrong", &seen);
    ASSERT_TRUE(waitFor([&] { return seen.sawState(WZ_CONNECT_STATE_WRONG_PASSWORD); }));
    EXPECT_FALSE(seen.sawState(WZ_CONNECT_STATE_LOGGED_IN));
    EXPECT_GE(sim->loginsRefused(), 2);  // one more try on a new session first
}

TEST_F(CameraSessionInterop, AnotherCameraBehindTheUidIsNeverLoggedIn)
{
    directory(0);
    CameraConfig cfg;
    cfg.answeredUid = "WZSIM-999999-ZZZZZ";
    startSim(cfg);
    Seen seen;
    connect("s3cret", &seen);
    // Each accepted login is followed by the identity check, which fails and
    // starts over: wait for a few rounds.
    ASSERT_TRUE(waitFor([&] { return sim->loginsAccepted() >= 2; }));
    EXPECT_FALSE(seen.sawState(WZ_CONNECT_STATE_LOGGED_IN));
}

}  // namespace
