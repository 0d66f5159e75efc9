// Live view against the simulated camera over real sockets, through both
// transports and both codecs: the pictures equal ffmpeg's decode of the
// camera's stream, the first picture is reported, a snapshot shows the
// picture, and after the camera drops its sessions the session reopens on
// its own and live view, started again by its caller, streams again; after
// frames piled up and were dropped, live view is back at the camera's rate.
#include <gtest/gtest.h>

#include <QImage>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <climits>
#include <ostream>
#include <thread>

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

namespace {

// The camera time stamps of the pictures shown, each with the client's clock
// when it came; the decode thread can be held once, as a busy machine does.
class StampRecorder : public CameraIOSessionProtocol {
public:
    struct Shown {
        uint32_t stamp;
        std::chrono::steady_clock::time_point at;
    };
    void receiveSessionState(WzCamera *, int s) override { state = s; }
    void receivePlayUTC(WzCamera *, int time) override
    {
        if (holdOnce.exchange(false)) {
            std::this_thread::sleep_for(std::chrono::milliseconds(holdMs));
            held = true;
        }
        std::lock_guard<std::mutex> lk(lock);
        shown.push_back({uint32_t(time), std::chrono::steady_clock::now()});
    }
    std::vector<Shown> shownNow()
    {
        std::lock_guard<std::mutex> lk(lock);
        return shown;
    }
    uint32_t lastStamp()
    {
        std::lock_guard<std::mutex> lk(lock);
        return shown.empty() ? 0 : shown.back().stamp;
    }

    std::atomic<int> state{0};
    std::atomic<bool> holdOnce{false}, held{false};
    int holdMs = 0;
    std::mutex lock;
    std::vector<Shown> shown;
};

}  // namespace

// A decode thread held up for three seconds lets frames pile up: the reader
// drops to the next key frame, and the decoder must then show frames as they
// come, back at the camera's rate and with no more delay than before. Frames
// are counted by the camera's own time stamps, never timed.
TEST(LiveE2eRecovery, BackToTheCamerasRateAfterTheReaderDroppedToAKeyFrame)
{
    constexpr int kFps = 25, kFrameMs = 1000 / kFps;
    P2PServer server;
    ASSERT_EQ(server.start(), 0);
    server.forceRoad(P2PRoad::Lan);
    ASSERT_NO_FATAL_FAILURE(useSimServer(server, P2P_BACKEND_OWN, 0));
    CameraConfig cfg;
    cfg.uid = kUid;
    cfg.password = "s3cret";
    cfg.serverString = server.serverString();
    cfg.videoFile = wztest::fixture("video/h264_main.h264");
    cfg.fps = kFps;
    SimCamera sim(cfg);
    ASSERT_EQ(sim.start(), 0);
    ASSERT_TRUE(server.waitDeviceLogin(cfg.uid, 5000));

    auto cam = WzCamera::initWithUid(kUid, "admin", "s3cret");
    cam->SetEnable2CVPBR();  // pictures and their time stamps go out through the bridge
    auto rec = std::make_shared<StampRecorder>();
    rec->holdMs = 3000;
    cam->registerIOSessionDelegate(rec);
    cam->SetDecodeVidtoType(1013, 0);
    cam->connect();
    ASSERT_TRUE(waitWithEvents([&] { return rec->state == WZ_CONNECT_STATE_LOGGED_IN; }));
    cam->SetDecode_Ing(1);
    cam->startLiveShow(0);
    ASSERT_TRUE(waitWithEvents([&] { return rec->lastStamp() >= uint32_t(2000); }));

    rec->holdOnce = true;
    ASSERT_TRUE(waitWithEvents([&] { return rec->held.load(); }));
    const size_t heldAt = rec->shownNow().size();
    const uint32_t resumed = rec->lastStamp();
    // Five seconds of the camera's time after the hold.
    ASSERT_TRUE(waitWithEvents([&] { return rec->lastStamp() >= resumed + 5000; }, 60));
    cam->stopLiveShow();
    cam->SetDisable2CVPBR();
    cam->disconnect();
    const auto shown = rec->shownNow();

    // The pile-up was real: frames were skipped to a key frame after the hold.
    bool skipped = false;
    for (size_t i = heldAt; i < shown.size(); ++i)
        skipped = skipped || shown[i].stamp - shown[i - 1].stamp > uint32_t(kFrameMs);
    EXPECT_TRUE(skipped) << "the hold did not make the reader drop frames";

    // From two seconds after the hold on, frames are shown at the camera's
    // rate: a delay kept by waiting on time stamps shows about one in seven,
    // and a busy machine may still skip a few.
    const uint32_t from = resumed + 2000, to = resumed + 5000;
    const auto inWindow = std::count_if(shown.begin() + long(heldAt), shown.end(),
                                        [&](const StampRecorder::Shown &s) { return s.stamp >= from && s.stamp < to; });
    const long frames = (to - from) / kFrameMs;
    EXPECT_GE(inWindow, frames / 2) << "of " << frames << " frames";

    // The delay behind the camera is back to what it was before the hold:
    // clock minus stamp, at its smallest, before and at the end.
    const auto offset = [&](size_t a, size_t b) {
        int64_t best = INT64_MAX;
        for (size_t i = a; i < b; ++i)
            best = std::min<int64_t>(best, std::chrono::duration_cast<std::chrono::milliseconds>(
                                               shown[i].at - shown[0].at).count() -
                                               int64_t(shown[i].stamp - shown[0].stamp));
        return best;
    };
    const size_t tail = std::max(heldAt, shown.size() - 25);
    EXPECT_LT(offset(tail, shown.size()) - offset(0, heldAt), 1500)
        << "the delay of the hold stayed";

    cam.reset();
    sim.stop();
    WZ_P2P_DeInit(P2P_BACKEND_OWN);
    WZ_P2P_SetBackend(P2P_BACKEND_OWN, nullptr);
}
