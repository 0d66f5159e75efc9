#pragma once
// Points one transport of the P2P API and the UID directory's "WZSIM" prefix
// at an in-process simulated P2P server, the way the end-to-end tests of the
// camera session reach their simulated cameras. Call it inside
// ASSERT_NO_FATAL_FAILURE.
#include <gtest/gtest.h>

#include <QString>
#include <QVariantMap>

#include <memory>

#include "WzP2PSDK/p2p/WzGetUid.h"
#include "WzP2PSDK/p2p/WzGnP2P.h"
#include "WzP2PSDK/p2p/WzP2PApi.h"
#include "WzP2PSDK/p2p/WzRdP2P.h"
#include "platform/foundation/UserDefaults.h"
#include "tests/support/TestSupport.h"
#include "tools/camsim/P2PServer.h"
#include "tools/camsim/SimCamera.h"

// `loginKind`: the directory's login form for the prefix (0 plain, 1 encrypted).
inline void useSimServer(const camsim::P2PServer &server, int transport, int loginKind)
{
    std::shared_ptr<P2PBackend> backend;
    if (transport == P2P_BACKEND_OWN)
        backend = std::make_shared<WzRdP2P>();
    else
        backend = std::make_shared<WzGnP2P>();
    WZ_P2P_SetBackend(transport, backend);
    ASSERT_EQ(WZ_P2P_Init(transport, server.serverString().c_str()), 0);
    QVariantMap dic;
    WzGetUid::doWrite2Def("WZSIM", QString::fromStdString(server.serverString()), "127.0.0.1", transport,
                          "127.0.0.1", loginKind, dic);
    wz::UserDefaults::standardUserDefaults().setObject(dic, WzGetUid::kUserKey);
}

// One simulated P2P server for a whole test suite, on the LAN road, with
// our own transport and plain logins pointed at it: a suite's
// SetUpTestSuite starts it, its TearDownTestSuite ends it.
class SimServerForSuite {
public:
    static void start()
    {
        server_ = new camsim::P2PServer;
        ASSERT_EQ(server_->start(), 0);
        server_->forceRoad(camsim::P2PRoad::Lan);
        ASSERT_NO_FATAL_FAILURE(useSimServer(*server_, P2P_BACKEND_OWN, 0));
    }
    static void stop()
    {
        WZ_P2P_DeInit(P2P_BACKEND_OWN);
        WZ_P2P_SetBackend(P2P_BACKEND_OWN, nullptr);
        delete server_;
        server_ = nullptr;
    }
    static camsim::P2PServer &server() { return *server_; }

private:
    static inline camsim::P2PServer *server_ = nullptr;
};

// A simulated camera of that server whose stream and SD card come from the
// 320x240, 25 fps recording fixture (H.264, or H.265 for `videoType` 5).
inline camsim::CameraConfig recordingCamera(const std::string &uid, const std::string &password, int videoType = 4)
{
    camsim::CameraConfig cfg;
    cfg.uid = uid;
    cfg.password = password;
    cfg.serverString = SimServerForSuite::server().serverString();
    cfg.videoType = videoType;
    cfg.videoFile = wztest::fixture(videoType == 5 ? "recording/h265_320x240.h265" : "recording/h264_320x240.h264");
    cfg.width = 320;
    cfg.height = 240;
    cfg.fps = 25;
    return cfg;
}
