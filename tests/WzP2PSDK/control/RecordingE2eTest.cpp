// A live recording against the simulated camera over real sockets: live
// view and listening run, the recording takes the camera's H.264 pictures
// (key frames enciphered under the encrypted logins) and its G.711 tone,
// and however it ends the file opens in ffprobe with video and audio and
// decodes cleanly in ffmpeg.
#include <gtest/gtest.h>

#include "WzP2PSDK/p2p/WzGetUid.h"
#include "WzP2PSDK/p2p/WzP2PApi.h"
#include "WzP2PSDK/p2p/WzRdP2P.h"
#include "platform/foundation/UserDefaults.h"
#include "tests/WzP2PSDK/audio/WaveOutput.h"
#include "tests/WzP2PSDK/control/LiveTestSupport.h"
#include "tests/WzP2PSDK/control/RecordingProbe.h"
#include "tests/WzP2PSDK/control/SimServerSetup.h"
#include "tools/camsim/P2PServer.h"
#include "tools/camsim/SimCamera.h"

using namespace camsim;
using namespace recprobe;

namespace {

[[maybe_unused]] testing::Environment *const waveOutput =
    testing::AddGlobalTestEnvironment(new audiotest::WaveOutput);

constexpr const char *kUid = "WZSIM-100500-ABCDE";

enum class End { Stop, Disconnect, Destruction };

struct Case {
    const char *name;
    End end;
    int loginKind;     // the directory's: 1 encrypted, 0 plain
    bool cameraNewer;  // the camera knows the newer encrypted form
};

}  // namespace

// Whatever a failed assertion leaves running is taken down here, so one
// failing case does not bring the next ones down with it.
class RecordingE2e : public ::testing::TestWithParam<Case> {
protected:
    void TearDown() override
    {
        if (cam)
            cam->SetDisable2CVPBR();  // the bridge holds the camera while it is on
        cam.reset();
        if (sim)
            sim->stop();
        sim.reset();
        WZ_P2P_DeInit(P2P_BACKEND_OWN);
        WZ_P2P_SetBackend(P2P_BACKEND_OWN, nullptr);
    }

    P2PServer server;
    std::unique_ptr<SimCamera> sim;
    std::shared_ptr<WzCamera> cam;
};

TEST_P(RecordingE2e, ALiveRecordingOpensWithVideoAndAudioHoweverItEnds)
{
    if (!wztest::haveTool("ffprobe") || !wztest::haveTool("ffmpeg"))
        GTEST_SKIP() << "ffprobe/ffmpeg missing";
    const Case c = GetParam();
    wztest::TempDir dir;
    const std::string path = dir.str() + "/live.mp4";

    ASSERT_EQ(server.start(), 0);
    server.forceRoad(P2PRoad::Lan);
    ASSERT_NO_FATAL_FAILURE(useSimServer(server, P2P_BACKEND_OWN, c.loginKind));

    CameraConfig cfg;
    cfg.uid = kUid;
    cfg.password = "s3cret";
    cfg.serverString = server.serverString();
    cfg.videoType = 4;
    cfg.videoFile = wztest::fixture("video/h264_main.h264");
    cfg.fps = 25;
    cfg.newerLogin = c.cameraNewer;
    sim = std::make_unique<SimCamera>(cfg);
    ASSERT_EQ(sim->start(), 0);
    ASSERT_TRUE(server.waitDeviceLogin(cfg.uid, 5000));

    cam = WzCamera::initWithUid(kUid, "admin", "s3cret");
    cam->setReconnectTimes(1);
    cam->SetEnable2CVPBR();
    auto rec = std::make_shared<LiveRecorder>();
    cam->registerIOSessionDelegate(rec);
    cam->SetDecodeVidtoType(1013, 0);
    cam->SetCallBackYUV(true);
    cam->connect();
    ASSERT_TRUE(waitWithEvents([&] { return rec->sawState(WZ_CONNECT_STATE_LOGGED_IN); }));
    cam->SetDecode_Ing(1);
    cam->startLiveShow(0);
    cam->startListening();
    ASSERT_TRUE(waitWithEvents([&] { return rec->pictureCount() >= 5; }));

    cam->startRecording(QString::fromStdString(path));
    ASSERT_TRUE(waitWithEvents([&] { return rec->sawPlay(WZ_PLAY_STATE_RECORD_STARTED); }));
    // Two loops of the camera's 20 pictures pass the reader while recording.
    const size_t seen = rec->pictureCount();
    ASSERT_TRUE(waitWithEvents([&] { return rec->pictureCount() >= seen + 40; }));

    switch (c.end) {
    case End::Stop:
        cam->stopRecording();
        ASSERT_TRUE(waitWithEvents([&] { return rec->sawPlay(WZ_PLAY_STATE_RECORD_DONE); }));
        cam->stopLiveShow();
        cam->disconnect();
        break;
    case End::Disconnect:
        cam->disconnect();
        ASSERT_TRUE(waitWithEvents([&] { return rec->sawPlay(WZ_PLAY_STATE_RECORD_DONE); }));
        break;
    case End::Destruction:
        cam->SetDisable2CVPBR();  // the bridge holds the camera while it is on
        // The last reference may go on one of the camera's own threads a moment later.
        cam.reset();
        ASSERT_TRUE(waitWithEvents([&] { return rec->sawPlay(WZ_PLAY_STATE_RECORD_DONE); }));
        break;
    }
    EXPECT_FALSE(rec->sawPlay(WZ_PLAY_STATE_RECORD_FAILED));

    auto s = probe(path);
    ASSERT_EQ(s.count("video"), 1u);
    ASSERT_EQ(s.count("audio"), 1u);
    EXPECT_EQ(s["video"]["codec_name"], "h264");
    EXPECT_EQ(s["video"]["width"], "320");
    EXPECT_EQ(s["video"]["height"], "240");
    EXPECT_GE(std::stoi(s["video"]["nb_read_packets"]), 30);
    EXPECT_EQ(s["audio"]["codec_name"], "aac");
    EXPECT_EQ(s["audio"]["sample_rate"], "8000");
    EXPECT_EQ(s["audio"]["channels"], "1");
    EXPECT_GE(std::stoi(s["audio"]["nb_read_packets"]), 5);
    EXPECT_EQ(firstPictureType(path), "I");
    EXPECT_TRUE(decodesCleanly(path));
}

INSTANTIATE_TEST_SUITE_P(Endings, RecordingE2e,
                         ::testing::Values(Case{"StopNewerCipher", End::Stop, 1, true},
                                           Case{"DisconnectOlderCipher", End::Disconnect, 1, false},
                                           Case{"DestructionPlain", End::Destruction, 0, false}),
                         [](const ::testing::TestParamInfo<Case> &i) { return std::string(i.param.name); });
