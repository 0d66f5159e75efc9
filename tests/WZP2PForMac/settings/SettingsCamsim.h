#pragma once
// A simulated camera behind an in-process simulated P2P server, and the
// client camera logged in to it, for the settings pages' end-to-end tests
// (inside the network namespace).
#include "WZP2PForMac/database/DataBase.h"
#include "WzP2PSDK/control/MyDefCamera.h"
#include "WzP2PSDK/p2p/WzP2PApi.h"
#include "tests/WZP2PForMac/settings/SettingsTestSupport.h"
#include "tests/WzP2PSDK/control/SimServerSetup.h"
#include "tools/camsim/P2PServer.h"
#include "tools/camsim/SimCamera.h"

#include <gtest/gtest.h>

#include <memory>

namespace settingstest {

inline constexpr const char *kSimUid = "WZSIM-100300-ABCDE";
inline constexpr const char *kSimPassword = "Sim3cret";

class CamsimRig {
public:
    // Starts the server and the camera; call inside ASSERT_NO_FATAL_FAILURE.
    void start(std::vector<uint32_t> extraCapabilities = {}, const char *password = kSimPassword) {
        ASSERT_EQ(server.start(), 0);
        server.forceRoad(camsim::P2PRoad::Lan);
        ASSERT_NO_FATAL_FAILURE(useSimServer(server, P2P_BACKEND_OWN, 1));
        camsim::CameraConfig cfg;
        cfg.uid = kSimUid;
        cfg.password = password;
        cfg.serverString = server.serverString();
        cfg.capabilities = camsim::DefaultCapabilities();
        for (uint32_t c : extraCapabilities) cfg.capabilities.push_back(c);
        sim = std::make_unique<camsim::SimCamera>(cfg);
        ASSERT_EQ(sim->start(), 0);
        ASSERT_TRUE(server.waitDeviceLogin(cfg.uid, 5000));
    }
    // A client camera logged in to the simulated one, its capabilities known.
    std::shared_ptr<MyDefCamera> connect(const QString &password = QString::fromLatin1(kSimPassword)) {
        auto cam = MyDefCamera::initWithUid(QString::fromLatin1(kSimUid), "admin", password);
        cam->setReconnectTimes(1);
        cam->connect();
        return cam;
    }
    static bool loggedIn(const std::shared_ptr<MyDefCamera> &cam) {
        // The capability records: the session's, and the client camera's
        // own, which the OpenGL build's client camera does not keep.
        return spinUntil([&] {
            return cam->getConnectState() == 4 && cam->WzCamera::commandFunction() &&
                   (MyDefCamera::olderOwnHandling() || cam->commandFunction());
        });
    }
    // The store's cameras made and connected as the client does at start;
    // its one camera once logged in, or none.
    static std::shared_ptr<MyDefCamera> connectStoredCamera(DataBase *store) {
        store->connectCameras();
        for (const auto &cam : store->cameras_QmrSet().snapshot()) {
            cam->setReconnectTimes(1);
            cam->connect();
        }
        if (store->cameras_QmrSet().count() != 1) return nullptr;
        const auto cam = store->cameras_QmrSet().snapshot().first();
        return loggedIn(cam) ? cam : nullptr;
    }
    void stop() {
        if (sim) sim->stop();
        sim.reset();
        WZ_P2P_DeInit(P2P_BACKEND_OWN);
        WZ_P2P_SetBackend(P2P_BACKEND_OWN, nullptr);
    }

    camsim::P2PServer server;
    std::unique_ptr<camsim::SimCamera> sim;
};

}  // namespace settingstest
