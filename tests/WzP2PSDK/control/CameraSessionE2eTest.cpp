// The camera session against the simulated camera over real sockets on our
// own stack: each login form to state 4 with the first replies kept, the
// fall-back of a camera without the newer form, a wrong password, and a
// camera that shows another UID.
#include <gtest/gtest.h>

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
#include "WzP2PSDK/p2p/WzRdP2P.h"
#include "platform/foundation/UserDefaults.h"
#include "tests/WzP2PSDK/control/CameraWait.h"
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

}  // namespace

TEST(CameraSessionE2e, LoginsAgainstTheSimulatedCamera)
{
    P2PServer server;
    ASSERT_EQ(server.start(), 0);
    WZ_P2P_SetBackend(P2P_BACKEND_OWN, std::make_shared<WzRdP2P>());
    ASSERT_EQ(WZ_P2P_Init(P2P_BACKEND_OWN, server.serverString().c_str()), 0);

    struct Case {
        const char *name;
        int loginKind;         // the directory's "pwd"
        bool cameraNewer;      // the camera knows the newer form
        const char *password;  // the client's
        const char *shownUid;  // empty: its own
        std::vector<int> states;
    } cases[] = {
        {"newer", 1, true, "s3cret", "", {1, 4}},
        {"older", 1, false, "s3cret", "", {1, 4}},
        {"plain", 0, true, "s3cret", "", {1, 4}},
        {"wrong password", 1, true, "nope", "", {1, 1, 3}},
        {"another camera", 0, true, "s3cret", "WZSIM-999999-ZZZZZ", {1, 0, 1}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QVariantMap dic;
        WzGetUid::doWrite2Def("WZSIM", QString::fromStdString(server.serverString()), "127.0.0.1", 1, "127.0.0.1",
                              c.loginKind, dic);
        wz::UserDefaults::standardUserDefaults().setObject(dic, WzGetUid::kUserKey);

        CameraConfig cfg;
        cfg.uid = kUid;
        cfg.password = "s3cret";
        cfg.serverString = server.serverString();
        cfg.newerLogin = c.cameraNewer;
        cfg.fishMode = 3;
        cfg.answeredUid = c.shownUid;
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
    WZ_P2P_DeInit(P2P_BACKEND_OWN);
    WZ_P2P_SetBackend(P2P_BACKEND_OWN, nullptr);
}
