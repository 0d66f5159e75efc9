// The OpenGL build's extra camera routines against a fake camera behind the
// P2P API: the older connect loop (server string by UID prefix, retries up
// to the reconnect setting, giving up) and the login-flag test.
#include <gtest/gtest.h>

#include <QVariantMap>

#include "WzP2PSDK/p2p/WzGetUid.h"
#include "WzP2PSDK/p2p/WzP2PApi.h"
#include "platform/foundation/UserDefaults.h"
#include "tests/WzP2PSDK/control/CameraWait.h"
#include "tests/WzP2PSDK/control/FakeCameraBackend.h"
#include "tests/WzP2PSDK/control/LiveTestSupport.h"

namespace {

// Each test gets a fresh fake backend with the two connect server strings set, and TearDown
// releases the camera before it unhooks the fake, so no camera outlives the backend it was made
// against.
class OlderConnect : public ::testing::Test {
protected:
    void SetUp() override
    {
        fake = std::make_shared<FakeCameraBackend>();
        useFakeBackend(fake);
        // The older connect loop picks one of these two strings by UID prefix. IIII and KKKK get
        // the second, XXXX and ZZZZ get the first, and a TSTP UID gets an empty string.
        WzCamera::setOlderConnectServers("server-one", "server-two");
    }
    void TearDown() override
    {
        cam.reset();
        useFakeBackend(nullptr);
    }
    // The recorder is registered as the session delegate so the tests can poll for the connect
    // states the loop reports.
    void make(const char *uid, int reconnect)
    {
        cam = LiveCamera::make(uid, "admin", "pw");
        cam->setReconnectTimes(reconnect);
        rec = std::make_shared<LiveRecorder>();
        cam->registerIOSessionDelegate(rec);
    }

    std::shared_ptr<FakeCameraBackend> fake;
    std::shared_ptr<LiveCamera> cam;
    std::shared_ptr<LiveRecorder> rec;
};

}  // namespace

TEST_F(OlderConnect, TheUidPrefixPicksTheServerString)
{
    struct Case {
        const char *uid, *server;
    } cases[] = {{"IIII-000001-ABCDE", "server-two"}, {"KKKK-000001-ABCDE", "server-two"},
                 {"XXXX-000001-ABCDE", "server-one"}, {"ZZZZ-000001-ABCDE", "server-one"},
                 {"TSTP-000001-ABCDE", ""}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.uid);
        // SetUp and TearDown run again around each case so that every UID sees a new fake, whose
        // server list then holds only that case's one open.
        SetUp();
        make(c.uid, 10);
        cam->startOlderConnect();
        ASSERT_TRUE(waitFor([&] { return rec->sawState(WZ_CONNECT_STATE_LOGGED_IN); }));
        ASSERT_EQ(fake->servers().size(), 1u);
        EXPECT_EQ(fake->servers()[0], c.server);
        TearDown();
    }
}

TEST_F(OlderConnect, FailedOpensAreRetriedUpToTheReconnectSetting)
{
    // Two queued failures, then the fake's next open succeeds. With a reconnect setting of 2 that
    // makes 3 opens ending in login, and no offline state.
    fake->openResults = {-3, -3};
    make("TSTP-000001-ABCDE", 2);
    cam->startOlderConnect();
    ASSERT_TRUE(waitFor([&] { return rec->sawState(WZ_CONNECT_STATE_LOGGED_IN); }));
    EXPECT_EQ(fake->opens(), 3);
    EXPECT_FALSE(rec->sawState(WZ_CONNECT_STATE_OFFLINE));
}

TEST_F(OlderConnect, OneFailureMoreThanTheSettingGivesUp)
{
    for (const int reconnect : {0, 1}) {
        SCOPED_TRACE(reconnect);
        SetUp();
        // The queue holds more failures than either setting can use. Setting 0 gives 1 open and
        // setting 1 gives 2 before the offline state, so attempts are the setting plus one.
        fake->openResults = {-3, -3, -3};
        make("TSTP-000001-ABCDE", reconnect);
        cam->startOlderConnect();
        ASSERT_TRUE(waitFor([&] { return rec->sawState(WZ_CONNECT_STATE_OFFLINE); }));
        EXPECT_EQ(fake->opens(), reconnect + 1);
        EXPECT_FALSE(rec->sawState(WZ_CONNECT_STATE_LOGGED_IN));
        TearDown();
    }
}

TEST(LoginFlag, SetOnlyForTheTwoFourLetterPrefixes)
{
    struct Case {
        const char *uid;
        int flag;
    } cases[] = {{"SSSS-1", 1},         {"NNNN-000123-ABCDE", 1}, {"SSS-000123", 0},
                 {"AABB-000123", 0},    {"SSSSSSSSS", 0},         {"SSSS-", 0}};
    for (const Case &c : cases) {
        auto cam = LiveCamera::make(c.uid, "admin", "pw");
        const int before = cam->loginFlagValue();
        cam->getDevLogin_flag();
        // A UID that must not set the flag is compared with the value read before the call, so
        // these cases check only that the flag is left unchanged.
        EXPECT_EQ(cam->loginFlagValue(), c.flag ? 1 : before) << c.uid;
    }
}
