#pragma once
// The fixture of the live-view tests that run against the fake camera: a
// plain-login directory entry, the fake behind both back-ends, and a
// connected LiveCamera with a recorder registered.
#include <gtest/gtest.h>

#include "tests/WzP2PSDK/control/CameraWait.h"
#include "tests/WzP2PSDK/control/FakeCameraBackend.h"
#include "tests/WzP2PSDK/control/LiveTestSupport.h"

class LiveFakeCamera : public ::testing::Test {
protected:
    void SetUp() override
    {
        listPlainLoginPrefix();
        fake = std::make_shared<FakeCameraBackend>();
        useFakeBackend(fake);
        cam = LiveCamera::make("TSTP-000123-ABCDE", "admin", "pw");
        // A session lost in a test is not reopened while the test looks.
        cam->setReconnectTimes(30);
        rec = std::make_shared<LiveRecorder>();
        cam->registerIOSessionDelegate(rec);
    }
    void TearDown() override
    {
        cam.reset();  // joins every worker before the back-end goes
        useFakeBackend(nullptr);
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
