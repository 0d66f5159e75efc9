// The camera session against the simulated camera over real sockets, through
// both transports (our own stack, and the PPCS interface over a second stack
// of ours): each login form to state 4 with the first replies kept, the
// fall-back of a camera without the newer form, a wrong password, and a
// camera that shows another UID; commands queued before a close; a handle
// kept past its session's end.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "tools/camsim/SimCamera.h"
// clang-format off
#include "tools/camsim/P2PServer.h"
#include "WzP2PSDK/control/WzCamera.h"
#include "WzP2PSDK/p2p/WzGetUid.h"
#include "WzP2PSDK/p2p/WzP2PApi.h"
#include "WzP2PSDK/p2p/WzGnP2P.h"
#include "WzP2PSDK/p2p/WzRdP2P.h"
#include "p2pstack/SlotAccess.h"
#include "platform/foundation/UserDefaults.h"
#include "tests/WzP2PSDK/control/CameraWait.h"
#include "tests/WzP2PSDK/control/SimServerSetup.h"
// clang-format on

using namespace camsim;

namespace {

constexpr const char *kUid = "WZSIM-100200-ABCDE";

class States : public CameraIOSessionProtocol {
public:
    void receiveSessionState(WzCamera *, int status) override
    {
        std::lock_guard<std::mutex> lk(lock_);
        states_.push_back(status);
    }
    std::vector<int> get()
    {
        std::lock_guard<std::mutex> lk(lock_);
        return states_;
    }
    bool saw(int s)
    {
        auto v = get();
        return std::find(v.begin(), v.end(), s) != v.end();
    }

private:
    std::mutex lock_;
    std::vector<int> states_;
};

// A simulated camera of that UID that logs in to `server`.
CameraConfig simCamera(const P2PServer &server, const std::string &uid = kUid)
{
    CameraConfig cfg;
    cfg.uid = uid;
    cfg.password = "s3cret";
    cfg.serverString = server.serverString();
    return cfg;
}

}  // namespace

class CameraSessionE2e : public ::testing::TestWithParam<int> {};

TEST_P(CameraSessionE2e, LoginsAgainstTheSimulatedCamera)
{
    const int transport = GetParam();
    P2PServer server;
    ASSERT_EQ(server.start(), 0);
    std::shared_ptr<P2PBackend> backend;
    if (transport == P2P_BACKEND_OWN)
        backend = std::make_shared<WzRdP2P>();
    else
        backend = std::make_shared<WzGnP2P>();
    WZ_P2P_SetBackend(transport, backend);
    ASSERT_EQ(WZ_P2P_Init(transport, server.serverString().c_str()), 0);

    struct Case {
        const char *name;
        int loginKind;         // the directory's "pwd"
        bool cameraNewer;      // the camera knows the newer form
        const char *password;  // the client's
        const char *shownUid;  // empty: its own
        std::vector<int> states;
        bool refusesUidCheck = false;
    } cases[] = {
        {"newer", 1, true, "s3cret", "", {1, 4}},
        {"older", 1, false, "s3cret", "", {1, 4}},
        {"plain", 0, true, "s3cret", "", {1, 4}},
        {"wrong password", 1, true, "nope", "", {1, 1, 3}},
        {"another camera", 0, true, "s3cret", "WZSIM-999999-ZZZZZ", {1, 0, 1}},
        {"no UID check", 1, true, "s3cret", "", {1, 4}, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The kit transport carries no command extension fields, which the
        // newer login's marker travels in; its cameras answer the older forms.
        if (transport == P2P_BACKEND_PPCS && c.cameraNewer && c.loginKind == 1)
            continue;
        QVariantMap dic;
        WzGetUid::doWrite2Def("WZSIM", QString::fromStdString(server.serverString()), "127.0.0.1", transport,
                              "127.0.0.1", c.loginKind, dic);
        wz::UserDefaults::standardUserDefaults().setObject(dic, WzGetUid::kUserKey);

        CameraConfig cfg = simCamera(server);
        cfg.newerLogin = c.cameraNewer;
        cfg.fishMode = 3;
        cfg.answeredUid = c.shownUid;
        cfg.refusesUidCheck = c.refusesUidCheck;
        SimCamera sim(cfg);
        ASSERT_EQ(sim.start(), 0);
        ASSERT_TRUE(server.waitDeviceLogin(cfg.uid, 5000));

        auto cam = WzCamera::initWithUid(kUid, "admin", c.password);
        cam->setReconnectTimes(1);
        auto states = std::make_shared<States>();
        cam->registerIOSessionDelegate(states);
        cam->connect();
        ASSERT_TRUE(waitFor([&] { return states->get().size() >= c.states.size(); }));
        if (c.states.back() == WZ_CONNECT_STATE_LOGGED_IN) {
            EXPECT_TRUE(cam->getCommandFunction(WZ_P2P_START_LIVE));
            EXPECT_FALSE(cam->getCommandFunction(WZ_P2P_SET_PTZ_CTRL));
            EXPECT_EQ(cam->getmold(), 3);
            EXPECT_TRUE(cam->deviceInfo());
        }
        cam->disconnect();
        auto seen = states->get();
        seen.resize(c.states.size());
        EXPECT_EQ(seen, c.states);
        if (c.states.back() != WZ_CONNECT_STATE_LOGGED_IN) {
            EXPECT_FALSE(states->saw(WZ_CONNECT_STATE_LOGGED_IN));
        }
        cam.reset();
        sim.stop();
    }
    WZ_P2P_DeInit(transport);
    WZ_P2P_SetBackend(transport, nullptr);
}

// A stop sent just before the client closes the session reaches the camera:
// the close lets the commands queued so far go out first. Several rounds,
// each closing at once after the stop.
TEST_P(CameraSessionE2e, CommandsQueuedBeforeTheCloseReachTheCamera)
{
    const int transport = GetParam();
    P2PServer server;
    ASSERT_EQ(server.start(), 0);
    ASSERT_NO_FATAL_FAILURE(useSimServer(server, transport, 0));
    const CameraConfig cfg = simCamera(server);
    SimCamera sim(cfg);
    ASSERT_EQ(sim.start(), 0);
    ASSERT_TRUE(server.waitDeviceLogin(cfg.uid, 5000));

    auto cam = WzCamera::initWithUid(kUid, "admin", "s3cret");
    auto states = std::make_shared<States>();
    cam->registerIOSessionDelegate(states);
    const auto has = [&](uint32_t code) {
        const std::vector<uint32_t> sent = sim.commandLog().commands();
        return std::find(sent.begin(), sent.end(), code) != sent.end();
    };
    const auto logins = [&] {
        const std::vector<int> seen = states->get();
        return std::count(seen.begin(), seen.end(), WZ_CONNECT_STATE_LOGGED_IN);
    };
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        const auto before = logins();
        cam->connect();
        ASSERT_TRUE(waitFor([&] { return logins() > before; }));
        // The first replies have come: the log then holds only what follows.
        ASSERT_TRUE(waitFor([&] { return bool(cam->deviceInfo()); }));
        sim.commandLog().clear();
        cam->startLiveShow(0);
        cam->stopLiveShow();
        cam->disconnect_session();
        EXPECT_EQ(cam->getConnectState(), WZ_CONNECT_STATE_OFFLINE);
        EXPECT_TRUE(waitFor([&] { return has(WZ_P2P_STOP_LIVE); }, 10)) << "the stop never reached the camera";
        EXPECT_TRUE(has(WZ_P2P_SET_VIDEO_PARAM) || has(WZ_P2P_SET_VIDEO_PARAM_EXT)) << "nor the start before it";
    }
    cam->disconnect();
    cam.reset();
    sim.stop();
    WZ_P2P_DeInit(transport);
    WZ_P2P_SetBackend(transport, nullptr);
}

// A camera's worker may still hold its session's handle when the session
// ends. Another camera's session that takes the same slot next is out of its
// reach: the kept handle reads, writes and closes nothing of it.
TEST_P(CameraSessionE2e, AKeptHandleReachesNothingOfTheNextCamerasSession)
{
    const int transport = GetParam();
    P2PServer server;
    ASSERT_EQ(server.start(), 0);
    ASSERT_NO_FATAL_FAILURE(useSimServer(server, transport, 0));
    const CameraConfig cfgA = simCamera(server), cfgB = simCamera(server, "WZSIM-100300-ABCDE");
    SimCamera simA(cfgA), simB(cfgB);
    ASSERT_EQ(simA.start(), 0);
    ASSERT_EQ(simB.start(), 0);
    ASSERT_TRUE(server.waitDeviceLogin(cfgA.uid, 5000));
    ASSERT_TRUE(server.waitDeviceLogin(cfgB.uid, 5000));

    auto camA = WzCamera::initWithUid(QString::fromStdString(cfgA.uid), "admin", "s3cret");
    auto camB = WzCamera::initWithUid(QString::fromStdString(cfgB.uid), "admin", "s3cret");
    camA->connect();
    ASSERT_TRUE(waitFor([&] { return camA->getConnectState() == WZ_CONNECT_STATE_LOGGED_IN; }));
    const int kept = camA->sessionHandleValue();
    ASSERT_GE(kept, 0);
    camA->disconnect();
    camB->connect();
    ASSERT_TRUE(waitFor([&] { return camB->getConnectState() == WZ_CONNECT_STATE_LOGGED_IN; }));
    ASSERT_TRUE(waitFor([&] { return bool(camB->deviceInfo()); }));
    const int next = camB->sessionHandleValue();
    ASSERT_GE(next, 0);
    EXPECT_NE(next, kept);
    EXPECT_EQ(Handle_Index(next), Handle_Index(kept)) << "the slot is reused";

    // What a late worker of A would do with the handle it kept.
    std::vector<uint8_t> buf(0x40020);
    uint32_t cmd = 0;
    EXPECT_EQ(WZ_P2P_Cmd_ReadResponse(transport, kept, P2P_CHANNEL_COMMAND, &cmd, buf.data(), nullptr, nullptr,
                                      int(buf.size()), 200),
              ERROR_PPPP_INVALID_SESSION_HANDLE);
    EXPECT_EQ(WZ_P2P_ReadFrame(transport, kept, P2P_CHANNEL_LIVE, buf.data(), int(buf.size()), 200),
              ERROR_PPPP_INVALID_SESSION_HANDLE);
    EXPECT_EQ(WZ_P2P_Cmd_Request(transport, kept, P2P_CHANNEL_COMMAND, WZ_P2P_STOP_LIVE, nullptr, 0),
              ERROR_PPPP_INVALID_SESSION_HANDLE);
    WZ_P2P_SessionClose(transport, kept);

    // B's session is whole: same handle, still logged in, and its commands
    // still reach its camera (and only its camera).
    simB.commandLog().clear();
    camB->startLiveShow(0);
    const auto has = [](SimCamera &sim, uint32_t code) {
        const std::vector<uint32_t> sent = sim.commandLog().commands();
        return std::find(sent.begin(), sent.end(), code) != sent.end();
    };
    EXPECT_TRUE(waitFor([&] { return has(simB, WZ_P2P_START_LIVE); })) << "B's live start never reached B";
    EXPECT_FALSE(has(simB, WZ_P2P_STOP_LIVE)) << "A's late stop reached B";
    EXPECT_EQ(camB->sessionHandleValue(), next);
    EXPECT_EQ(camB->getConnectState(), WZ_CONNECT_STATE_LOGGED_IN);
    camB->stopLiveShow();
    camB->disconnect();
    camA.reset();
    camB.reset();
    simA.stop();
    simB.stop();
    WZ_P2P_DeInit(transport);
    WZ_P2P_SetBackend(transport, nullptr);
}

INSTANTIATE_TEST_SUITE_P(BothTransports, CameraSessionE2e, ::testing::Values(P2P_BACKEND_OWN, P2P_BACKEND_PPCS),
                         [](const ::testing::TestParamInfo<int> &i) {
                             return std::string(i.param == P2P_BACKEND_OWN ? "OwnStack" : "Ppcs");
                         });
