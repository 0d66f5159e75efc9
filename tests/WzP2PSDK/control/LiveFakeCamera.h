#pragma once
// The fixture of the live-view tests that run against the fake camera: a
// plain-login directory entry, the fake behind both back-ends, and a
// connected LiveCamera with a recorder registered.
#include <gtest/gtest.h>

#include <QVariantMap>

#include "WzP2PSDK/p2p/WzGetUid.h"
#include "WzP2PSDK/p2p/WzP2PApi.h"
#include "platform/foundation/UserDefaults.h"
#include "tests/WzP2PSDK/control/CameraWait.h"
#include "tests/WzP2PSDK/control/FakeCameraBackend.h"
#include "tests/WzP2PSDK/control/LiveTestSupport.h"

class LiveFakeCamera : public ::testing::Test {
protected:
    void SetUp() override
    {
        QVariantMap dic;
        WzGetUid::doWrite2Def("TSTP", "server-plain", "127.0.0.1", 1, "127.0.0.1", 0, dic);
        wz::UserDefaults::standardUserDefaults().setObject(dic, WzGetUid::kUserKey);
        fake = std::make_shared<FakeCameraBackend>();
        WZ_P2P_SetBackend(P2P_BACKEND_PPCS, fake);
        WZ_P2P_SetBackend(P2P_BACKEND_OWN, fake);
        cam = LiveCamera::make("TSTP-000123-ABCDE", "admin", "pw");
        // A session lost in a test is not reopened while the test looks.
        cam->setReconnectTimes(30);
        rec = std::make_shared<LiveRecorder>();
        cam->registerIOSessionDelegate(rec);
    }
    void TearDown() override
    {
        cam.reset();  // joins every worker before the back-end goes
        WZ_P2P_SetBackend(P2P_BACKEND_PPCS, nullptr);
        WZ_P2P_SetBackend(P2P_BACKEND_OWN, nullptr);
    }
    void connect()
    {
        cam->connect();
        ASSERT_TRUE(waitFor([&] { return rec->sawState(WZ_CONNECT_STATE_LOGGED_IN); }));
    }

    std::shared_ptr<FakeCameraBackend> fake;
    std::shared_ptr<LiveCamera> cam;
    std::shared_ptr<LiveRecorder> rec;
};
