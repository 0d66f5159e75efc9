// The OpenGL build's client camera, its own callbacks called directly: the
// reply callback knows only the live start and stop, and the first picture
// also allows a double click again.
#include <gtest/gtest.h>

#include <vector>

#include "WzP2PSDK/control/MyDefCamera.h"
#include "WzP2PSDK/p2p/WzP2PApi.h"
#include "platform/foundation/UserDefaults.h"
#include "tests/WzP2PSDK/control/RecordsTestBytes.h"

namespace {

class OlderClientCamera : public ::testing::Test {
protected:
    void SetUp() override
    {
        MyDefCamera::setOlderOwnHandling(true);
        cam = MyDefCamera::initWithUid("TSTP-000778-ABCDE", "admin", "pw");
        cam->setStreamActions({});
    }
    void TearDown() override { MyDefCamera::setOlderOwnHandling(false); }
    void reply(uint32_t code, const std::vector<uint8_t> &payload)
    {
        cam->receiveIOCtrl(cam.get(), int(code), payload.data(), int(payload.size()), 0);
    }
    std::shared_ptr<MyDefCamera> cam;
};

}  // namespace

TEST_F(OlderClientCamera, RepliesOtherThanTheLiveStartAndStopLeaveNothingBehind)
{
    // Replies the newer build's camera takes into its records.
    reply(WZ_P2P_GET_FUNCTION, Golden(32).at(0, "01"));
    reply(WZ_P2P_GET_MD_PARAM, Golden(32).at(4, "03").at(8, "01").at(28, "4d"));
    reply(WZ_P2P_GET_RESOLUTION, Golden(12).at(8, "10"));
    reply(WZ_P2P_GET_DEVICE_FISH_PARAM, Golden(24).at(0, "01"));
    reply(WZ_P2P_GET_AUDIO_ALARM, Golden(16).at(4, "01").at(8, "3c"));
    EXPECT_FALSE(cam->commandFunction());
    EXPECT_FALSE(cam->gmMdParamArea3());
    EXPECT_EQ(cam->ResolutionLV.load(), 0);
    EXPECT_FALSE(cam->isFishDevice);
    EXPECT_FALSE(cam->fishDevInfo());
    const QString fishKey = QStringLiteral("isFishDevice_TSTP-000778-ABCDE");
    EXPECT_FALSE(wz::UserDefaults::standardUserDefaults().objectForKey(fishKey).isValid());
    EXPECT_FALSE(cam->audioAla_Param());

    // The live start and stop are its own.
    reply(WZ_P2P_START_LIVE, Golden(16).at(4, "80020000").at(8, "68010000"));  // 640 x 360
    EXPECT_EQ(cam->u32VideoWidth.load(), 640u);
    EXPECT_TRUE(cam->isNowLiveShow);
    reply(WZ_P2P_STOP_LIVE, {});
    EXPECT_FALSE(cam->isNowLiveShow);
}

TEST_F(OlderClientCamera, TheFirstPictureAllowsADoubleClickOutsideSdCardPlayback)
{
    struct Case {
        int state;
        bool playingBack, allows;
    } cases[] = {
        {WZ_PLAY_STATE_PLAYING, false, true},
        {WZ_PLAY_STATE_PLAYING, true, false},
        {WZ_PLAY_STATE_DECODER_ERROR, false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.state);
        cam->canDoubleClickForOneSingleView = false;
        cam->isLiveShow = cam->isNowLiveShow = false;
        cam->isOnLinePlayingBack = c.playingBack;
        cam->receivePlayState(cam.get(), c.state, 640, 360);
        EXPECT_EQ(cam->canDoubleClickForOneSingleView.load(), c.allows);
        EXPECT_EQ(cam->isLiveShow.load(), c.allows);
        EXPECT_EQ(cam->isNowLiveShow.load(), c.allows);
    }
}

TEST_F(OlderClientCamera, LoggingInEndsARestartMarker)
{
    // The system and SD-card pages set it, the live page's menus stay shut
    // while it is set, and nothing else in this build clears it.
    struct Case {
        int state, marker, after;
    } cases[] = {
        {WZ_CONNECT_STATE_LOGGED_IN, 101, 0},
        {WZ_CONNECT_STATE_LOGGED_IN, 102, 0},
        {WZ_CONNECT_STATE_LOGGED_IN, 103, 0},
        {WZ_CONNECT_STATE_LOGGED_IN, 104, 104},
        {WZ_CONNECT_STATE_CONNECTING, 101, 101},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(::testing::Message() << "state " << c.state << " marker " << c.marker);
        cam->isAlertState = c.marker;
        cam->receiveSessionState(cam.get(), c.state);
        EXPECT_EQ(cam->isAlertState.load(), c.after);
    }
}
