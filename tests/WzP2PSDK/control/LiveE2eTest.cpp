// Live view against the simulated camera over real sockets, through both
// transports and both codecs: the pictures equal ffmpeg's decode of the
// camera's stream, the first picture is reported, a snapshot shows the
// picture, and after the camera drops its sessions the session reopens on
// its own and live view, started again by its caller, streams again.
#include <gtest/gtest.h>

#include <QImage>

#include <ostream>

#include "WzP2PSDK/p2p/WzGetUid.h"
#include "WzP2PSDK/p2p/WzGnP2P.h"
#include "WzP2PSDK/p2p/WzP2PApi.h"
#include "WzP2PSDK/p2p/WzRdP2P.h"
#include "platform/foundation/UserDefaults.h"
#include "tests/WzP2PSDK/control/LiveTestSupport.h"
#include "tests/WzP2PSDK/control/SimServerSetup.h"
#include "tools/camsim/P2PServer.h"
#include "tools/camsim/SimCamera.h"

using namespace camsim;

namespace {

constexpr const char *kUid = "WZSIM-100300-ABCDE";

struct Case {
    int transport;
    const char *file;
    int videoType;
    int loginKind;    // the directory's: 1 encrypted, 0 plain
    bool cameraNewer;  // the camera knows the newer encrypted form
};

std::string caseName(const ::testing::TestParamInfo<Case> &i)
{
    return std::string(i.param.transport == P2P_BACKEND_OWN ? "OwnStack" : "Ppcs") +
           (i.param.videoType == 5 ? "H265" : "H264");
}

void PrintTo(const Case &c, std::ostream *os)
{
    *os << (c.transport == P2P_BACKEND_OWN ? "own stack " : "PPCS ") << c.file;
}

// Index of the ffmpeg picture a received one equals, or -1.
int indexOf(const std::vector<std::vector<uint8_t>> &want, const std::vector<uint8_t> &picture)
{
    for (size_t i = 0; i < want.size(); ++i)
        if (want[i] == picture)
            return int(i);
    return -1;
}

// Every picture is one of ffmpeg's, the first is the stream's first, and
// each follows its predecessor in the looped stream; a busy decoder may skip
// ahead, but only to a key frame (one every 10 pictures in the fixtures).
void expectStreamOrder(const std::vector<std::vector<uint8_t>> &want, const std::vector<std::vector<uint8_t>> &got,
                       size_t count)
{
    int previous = -1;
    for (size_t i = 0; i < count && i < got.size(); ++i) {
        const int at = indexOf(want, got[i]);
        ASSERT_GE(at, 0) << "picture " << i << " is none of ffmpeg's";
        if (previous < 0) {
            EXPECT_EQ(at, 0) << "the first picture";
        } else if (at != (previous + 1) % int(want.size())) {
            EXPECT_EQ(at % 10, 0) << "picture " << i << " skipped from " << previous << " to " << at;
        }
        previous = at;
    }
}

}  // namespace

class LiveE2e : public ::testing::TestWithParam<Case> {};

TEST_P(LiveE2e, StreamsPicturesEqualToFfmpegAndStreamsAgainAfterADrop)
{
    const Case c = GetParam();
    const std::string file = wztest::fixture(std::string("video/") + c.file);
    const auto want = ffmpegPictures(file, 320, 240);
    ASSERT_EQ(want.size(), 20u);

    P2PServer server;
    ASSERT_EQ(server.start(), 0);
    server.forceRoad(P2PRoad::Lan);
    ASSERT_NO_FATAL_FAILURE(useSimServer(server, c.transport, c.loginKind));

    CameraConfig cfg;
    cfg.uid = kUid;
    cfg.password = "s3cret";
    cfg.serverString = server.serverString();
    cfg.videoType = c.videoType;
    cfg.videoFile = file;
    cfg.fps = 25;
    cfg.newerLogin = c.cameraNewer;
    SimCamera sim(cfg);
    ASSERT_EQ(sim.start(), 0);
    ASSERT_TRUE(server.waitDeviceLogin(cfg.uid, 5000));

    auto cam = WzCamera::initWithUid(kUid, "admin", "s3cret");
    cam->setReconnectTimes(1);
    cam->SetEnable2CVPBR();  // as the live view does, before it registers
    auto rec = std::make_shared<LiveRecorder>();
    cam->registerIOSessionDelegate(rec);
    cam->SetDecodeVidtoType(1013, 0);
    cam->SetCallBackYUV(true);
    cam->connect();
    ASSERT_TRUE(waitWithEvents([&] { return rec->sawState(WZ_CONNECT_STATE_LOGGED_IN); }));

    cam->SetDecode_Ing(1);
    cam->startLiveShow(0);
    // The camera loops its stream from the first picture on.
    ASSERT_TRUE(waitWithEvents([&] { return rec->pictureCount() >= 25 && rec->sawPlay(WZ_PLAY_STATE_PLAYING); }));
    EXPECT_EQ(cam->videoTypeValue(), c.videoType);
    EXPECT_EQ(cam->videoWidthValue(), 320);
    expectStreamOrder(want, rec->picturesNow(), 25);
    const auto plays = rec->playsNow();
    EXPECT_EQ(plays[0].state, WZ_PLAY_STATE_PLAYING);
    EXPECT_EQ(plays[0].width, 320);
    EXPECT_EQ(plays[0].height, 240);
    EXPECT_EQ(cam->getSnapshot().size(), QSize(320, 240));

    // The camera drops off: the session reopens by itself (states 1 and 4
    // again); starting live view again is the caller's part.
    const size_t statesBefore = rec->stateCount();
    sim.dropSessions();
    ASSERT_TRUE(waitWithEvents([&] {
        std::lock_guard<std::mutex> lk(rec->lock);
        return std::find(rec->states.begin() + long(statesBefore), rec->states.end(), WZ_CONNECT_STATE_LOGGED_IN) !=
               rec->states.end();
    }, 30));
    cam->stopLiveShow();
    {
        std::lock_guard<std::mutex> lk(rec->lock);
        rec->pictures.clear();
    }
    cam->startLiveShow(0);
    ASSERT_TRUE(waitWithEvents([&] { return rec->pictureCount() >= 5; }));
    expectStreamOrder(want, rec->picturesNow(), 5);

    // The stop waits for the decode thread: no picture comes after it.
    cam->stopLiveShow();
    const size_t shown = rec->pictureCount();
    EXPECT_FALSE(cam->isStarted());
    cam->SetDisable2CVPBR();
    cam->disconnect();
    EXPECT_EQ(rec->pictureCount(), shown);
    EXPECT_TRUE(cam->getSnapshot().isNull());
    cam.reset();
    sim.stop();
    WZ_P2P_DeInit(c.transport);
    WZ_P2P_SetBackend(c.transport, nullptr);
}

INSTANTIATE_TEST_SUITE_P(CodecsAndTransports, LiveE2e,
                         // Key frames travel enciphered under the newer and the
                         // older login, and plain under the plain one.
                         ::testing::Values(Case{P2P_BACKEND_OWN, "h264_main.h264", 4, 1, true},
                                           Case{P2P_BACKEND_OWN, "h265_main.h265", 5, 0, true},
                                           Case{P2P_BACKEND_PPCS, "h264_main.h264", 4, 0, false},
                                           Case{P2P_BACKEND_PPCS, "h265_main.h265", 5, 1, false}),
                         caseName);
