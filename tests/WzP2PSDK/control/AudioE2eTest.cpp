// The session's audio against the simulated camera over real sockets, through
// both transports: the camera's 1 kHz A-law tone, heard while live view runs,
// decodes to what ffmpeg makes of the same bytes and is played; talk from a
// 440 Hz microphone reaches the camera in frames of the transport's size and
// as that tone; a recorded audio file uploads in chunks of the sizes and
// header words the camera expects, with the progress reports.
#include <gtest/gtest.h>

#include <QCoreApplication>

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "WzP2PSDK/control/WzCamera.h"
#include "WzP2PSDK/p2p/WzGetUid.h"
#include "WzP2PSDK/p2p/WzGnP2P.h"
#include "WzP2PSDK/p2p/WzP2PApi.h"
#include "WzP2PSDK/p2p/WzRdP2P.h"
#include "platform/foundation/UserDefaults.h"
#include "tests/WzP2PSDK/audio/AudioTestUtil.h"
#include "tests/WzP2PSDK/audio/WaveOutput.h"
#include "tests/WzP2PSDK/control/AudioTestSupport.h"
#include "tests/WzP2PSDK/control/CameraWait.h"
#include "tests/support/TestSupport.h"
#include "tests/WzP2PSDK/control/SimServerSetup.h"
#include "tools/camsim/P2PServer.h"
#include "tools/camsim/SimCamera.h"
#include "tools/camsim/SimTalk.h"

using namespace camsim;
using namespace audiotest;

namespace {

[[maybe_unused]] testing::Environment *const waveOutput = testing::AddGlobalTestEnvironment(new WaveOutput);

constexpr const char *kUid = "WZSIM-100400-ABCDE";
constexpr double kCameraTone = 1000;  // what the simulated camera sends (amplitude 8000)
constexpr double kMicTone = 440;
constexpr double kAmplitude = 8000;

}  // namespace

class AudioE2e : public ::testing::TestWithParam<int> {
protected:
    void SetUp() override
    {
        if (!wztest::haveTool("ffmpeg"))
            GTEST_SKIP() << "ffmpeg not installed";
        transport = GetParam();
        ASSERT_EQ(server.start(), 0);
        server.forceRoad(P2PRoad::Lan);
        ASSERT_NO_FATAL_FAILURE(useSimServer(server, transport, 0));

        CameraConfig cfg;
        cfg.uid = kUid;
        cfg.password = "s3cret";
        cfg.serverString = server.serverString();
        cfg.videoType = 4;
        cfg.videoFile = wztest::fixture("video/h264_main.h264");
        cfg.fps = 25;
        // A kit camera sends one 20 ms block a frame, one of our stack five.
        cfg.audioFrameBytes = transport == P2P_BACKEND_OWN ? 800 : 160;
        sim = std::make_unique<SimCamera>(cfg);
        ASSERT_EQ(sim->start(), 0);
        ASSERT_TRUE(server.waitDeviceLogin(cfg.uid, 5000));
        talk = TalkLogOf(*sim);

        cam = AudioCamera::make(kUid, "s3cret");
        cam->setReconnectTimes(1);
        cam->setAudioCaptureSource(ToneMicrophone::factory(kMicTone, kAmplitude, micStarts));
        events = std::make_shared<AudioEvents>();
        cam->registerIOSessionDelegate(events);
        cam->connect();
        ASSERT_TRUE(waitFor([&] { return events->state == WZ_CONNECT_STATE_LOGGED_IN; }));
    }
    void TearDown() override
    {
        if (cam)
            cam->disconnect();
        cam.reset();
        if (sim) {
            sim->stop();
            ForgetTalkLog(*sim);
        }
        WZ_P2P_DeInit(transport);
        WZ_P2P_SetBackend(transport, nullptr);
    }

    int transport = 0;
    P2PServer server;
    std::unique_ptr<SimCamera> sim;
    std::shared_ptr<TalkLog> talk;
    std::shared_ptr<AudioCamera> cam;
    std::shared_ptr<AudioEvents> events;
    std::shared_ptr<std::atomic<int>> micStarts = std::make_shared<std::atomic<int>>(0);
    wztest::TempDir dir;
};

TEST_P(AudioE2e, ListeningDecodesTheCameraToneAndTalkReachesTheCamera)
{
    auto recording = std::make_shared<WzFrameQueue>(WzFrameQueue::kVideoSize);
    cam->recordInto(recording);
    cam->startLiveShow(0);
    cam->startListening();

    // Decoded blocks by time stamp; the live frames in the queue are skipped.
    std::map<int64_t, std::vector<int16_t>> blocks;
    std::vector<uint8_t> payload(WzFrameQueue::kVideoSize);
    ASSERT_TRUE(waitWithEvents([&] {
        uint8_t h[P2P_FRAME_HEADER_SIZE];
        int len = 0;
        while (recording->getLast(h, payload.data(), int(payload.size()), &len) == 0) {
            FrameHeader fh;
            FrameHeader_Read(&fh, h, sizeof h);
            if (fh.u32FrameFlag == WZ_P2P_AUDIO_FRAME_FLAG && len == 320)
                blocks[int32_t(fh.u32TimeStamp)].assign(reinterpret_cast<int16_t *>(payload.data()),
                                                        reinterpret_cast<int16_t *>(payload.data()) + 160);
        }
        return blocks.size() >= 50;  // 1 s
    }));

    // Block k of the n in a frame stamped t is stamped t - 20n + 20k; each
    // equals ffmpeg's decode of the camera's bytes there.
    const int frameMs = sim->config().audioFrameBytes / 8, n = frameMs / 20;
    auto frameOf = [&](int64_t stamp) {
        const int64_t m = ((stamp % frameMs) + frameMs) % frameMs;
        return (m == 0 ? stamp : stamp + frameMs - m) / frameMs;
    };
    // The camera's bytes up to the last frame heard, decoded by ffmpeg once.
    std::vector<uint8_t> sent;
    for (int64_t f = 0; f <= frameOf(blocks.rbegin()->first); ++f) {
        const std::vector<uint8_t> a = sim->audioFrame(uint64_t(f));
        sent.insert(sent.end(), a.begin(), a.end());
    }
    const std::vector<int16_t> want = ffmpegAlaw(sent, dir);
    ASSERT_EQ(want.size(), sent.size());
    std::vector<int16_t> heard;
    for (const auto &[stamp, pcm] : blocks) {
        const int64_t f = frameOf(stamp), k = n - (f * frameMs - stamp) / 20;
        const auto at = want.begin() + long(f * n * 160 + (k - 1) * 160);
        EXPECT_EQ(pcm, std::vector<int16_t>(at, at + 160)) << "block at " << stamp;
        heard.insert(heard.end(), pcm.begin(), pcm.end());
    }
    EXPECT_NEAR(toneLevel(heard, 0, heard.size(), kCameraTone, 8000), kAmplitude, kAmplitude * 0.1);

    // Talk while listening: the microphone's tone reaches the camera.
    cam->startTalk();
    ASSERT_TRUE(waitFor([&] { return talk->audio().size() >= 8000; }));
    cam->stopTalk();
    ASSERT_TRUE(waitFor([&] { return talk->talkStops() >= 1; }));
    EXPECT_EQ(micStarts->load(), 1);
    EXPECT_EQ(talk->talkStarts(), 1);
    EXPECT_EQ(talk->badFrames(), 0);
    const uint32_t declared = transport == P2P_BACKEND_OWN ? 800 : 160;
    for (const TalkLog::Frame &f : talk->frames()) {
        EXPECT_EQ(f.declared, declared);
        EXPECT_EQ(f.total, declared + 16);
    }
    EXPECT_NEAR(talk->toneHz(), kMicTone, 5);
    const std::vector<int16_t> said = talk->audio();
    EXPECT_NEAR(toneLevel(said, 0, said.size(), kMicTone, 8000), kAmplitude, kAmplitude * 0.1);

    cam->stopListening();
    cam->stopLiveShow();

    // What was played: the camera's tone, in the output file once the player closed.
    const int toneWindows = playedToneWindows(kCameraTone, kAmplitude * 0.8);
    EXPECT_GE(toneWindows, 40);
}

TEST_P(AudioE2e, RecordedAudioUploadsInChunksTheCameraReassembles)
{
    struct Case {
        int size;
        std::vector<uint32_t> dataLengths, lasts;
        std::vector<std::vector<int>> states;  // {total, bytes, state}
    } cases[] = {
        {20000, {8176, 8176, 3648}, {0, 0, 1}, {{20000, 0, 0}, {20000, 8176, 1}, {20000, 16352, 1}, {20000, 20000, 2}}},
        // Whole chunks only: none is marked last.
        {16352, {8176, 8176}, {0, 0}, {{16352, 0, 0}, {16352, 8176, 1}, {16352, 16352, 1}, {16352, 16352, 2}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.size);
        talk->clear();
        {
            std::lock_guard<std::mutex> lk(events->lock);
            events->sends.clear();
        }
        std::vector<uint8_t> file(size_t(c.size));
        for (size_t i = 0; i < file.size(); ++i)
            file[i] = uint8_t(i * 31 + i / 251);
        const std::string path = dir.str() + "/upload.g711";
        wztest::writeFile(path, file);

        cam->startSendRecordAudio(QString::fromStdString(path));
        ASSERT_TRUE(waitFor([&] {
            const auto s = events->sendStates();
            return !s.empty() && s.back()[2] >= WZ_AUDIO_SEND_STATE_FINISHED;
        }));
        ASSERT_TRUE(waitFor([&] { return talk->uploaded().size() >= file.size(); }));
        cam->stopSendRecordAudio();

        EXPECT_EQ(events->sendStates(), c.states);
        EXPECT_EQ(talk->uploadRequests(), 1);
        EXPECT_EQ(talk->badFrames(), 0);
        EXPECT_TRUE(talk->frames().empty());
        const auto chunks = talk->chunks();
        ASSERT_EQ(chunks.size(), c.dataLengths.size());
        for (size_t i = 0; i < chunks.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(chunks[i].frameLen, 16 + c.dataLengths[i]);
            EXPECT_EQ(chunks[i].stamp, 100u);
            EXPECT_EQ(chunks[i].mark, 1000u);
            EXPECT_EQ(chunks[i].fileLength, uint32_t(c.size));
            EXPECT_EQ(chunks[i].dataLength, c.dataLengths[i]);
            EXPECT_EQ(chunks[i].last, c.lasts[i]);
            EXPECT_EQ(chunks[i].reserved, 0u);
            EXPECT_EQ(chunks[i].total, 32 + c.dataLengths[i]);
        }
        EXPECT_EQ(talk->uploaded(), file);
    }
}

INSTANTIATE_TEST_SUITE_P(BothTransports, AudioE2e, ::testing::Values(P2P_BACKEND_OWN, P2P_BACKEND_PPCS),
                         [](const ::testing::TestParamInfo<int> &i) {
                             return std::string(i.param == P2P_BACKEND_OWN ? "OwnStack" : "Ppcs");
                         });
