// Live view against a small fake camera behind the P2P API: the two round
// trips of a start, the drain of a second start, the fish-eye level, the
// live-start reply and its size checks, the shared started flag, and the
// frame reader's sorting, drop mode, markers and broken streams.
#include <gtest/gtest.h>

#include "base/ByteStream.h"
#include "tests/WzP2PSDK/control/LiveFakeCamera.h"

namespace {

std::vector<uint8_t> liveReply(uint8_t codec, uint32_t w, uint32_t h, uint32_t audio)
{
    std::vector<uint8_t> r(16, 0);
    r[0] = codec;
    wz::wl32(r.data() + 4, w);
    wz::wl32(r.data() + 8, h);
    wz::wl32(r.data() + 12, audio);
    return r;
}

class Live : public LiveFakeCamera {
protected:
    std::vector<FakeCameraBackend::Received> sent(uint32_t code) const
    {
        std::vector<FakeCameraBackend::Received> out;
        for (const auto &r : fake->received())
            if (r.code == code)
                out.push_back(r);
        return out;
    }
    size_t count(uint32_t code) const { return sent(code).size(); }
};

}  // namespace

TEST_F(Live, StartWithoutSessionSendsNothing)
{
    cam->startLiveShow(0);
    EXPECT_FALSE(cam->isStarted());
    EXPECT_TRUE(fake->received().empty());
}

TEST_F(Live, TwoRoundTripsThenDrainOnlyOnTheSecondStart)
{
    // A camera that answers the live start with no picture size: no reader
    // runs, so every read of the live channel is the drain's.
    fake->replies[WZ_P2P_START_LIVE] = liveReply(4, 0, 0, 0);
    connect();
    const uint32_t paramCode = uint32_t(cam->getCmdSetVideoParam());

    cam->startLiveShow(1);
    ASSERT_TRUE(waitFor([&] { return count(WZ_P2P_START_LIVE) == 1; }));
    EXPECT_EQ(fake->readsOn(P2P_CHANNEL_LIVE), 0);
    const auto params = sent(paramCode);
    ASSERT_EQ(params.size(), 1u);
    ASSERT_EQ(params[0].payload.size(), 28u);
    EXPECT_EQ(wz::rl32(params[0].payload.data()), 0u);      // channel
    EXPECT_EQ(wz::rl32(params[0].payload.data() + 4), 0u);  // lower quality: stream 0
    EXPECT_EQ(wz::rl32(params[0].payload.data() + 8), 0u);
    const auto start = sent(WZ_P2P_START_LIVE)[0].payload;
    ASSERT_EQ(start.size(), 20u);
    EXPECT_EQ(wz::rl32(start.data()), wz::rl32(params[0].payload.data() + 4));
    EXPECT_EQ(wz::rl32(start.data() + 4), 1u);
    EXPECT_EQ(wz::rl32(start.data() + 12), wz::rl32(params[0].payload.data() + 20));
    EXPECT_FALSE(cam->readerRunning());
    // The reply to the parameters was the session's own; the live-start reply
    // reaches the delegates.
    EXPECT_TRUE(rec->repliesTo(int(paramCode)).empty());
    ASSERT_TRUE(waitFor([&] { return !rec->repliesTo(WZ_P2P_START_LIVE).empty(); }));

    cam->stopLiveShow();
    ASSERT_TRUE(waitFor([&] { return count(WZ_P2P_STOP_LIVE) == 1; }));
    EXPECT_TRUE(sent(WZ_P2P_STOP_LIVE)[0].payload.empty());
    cam->startLiveShow(0);
    EXPECT_EQ(fake->readsOn(P2P_CHANNEL_LIVE), 5);  // drained before the parameters went out
    ASSERT_TRUE(waitFor([&] { return count(WZ_P2P_START_LIVE) == 2; }));
    EXPECT_EQ(wz::rl32(sent(paramCode)[1].payload.data() + 4), 1u);  // best quality: stream 1
}

TEST_F(Live, FishEyeCameraOnTheCeilingStreamsAtLevelOne)
{
    for (uint32_t mount : {1u, 0u}) {
        SCOPED_TRACE(mount);
        SetUp();
        fake->mode = 0;  // P2P at the lowest quality: the tables give a level above 1
        std::vector<uint8_t> fish(8, 0);
        wz::wl32(fish.data(), mount);
        fake->replies[WZ_P2P_GET_DEVICE_FISH_PARAM] = fish;
        fake->replies[WZ_P2P_START_LIVE] = liveReply(4, 0, 0, 0);
        connect();
        ASSERT_EQ(cam->getmold(), int(mount));
        cam->startLiveShow(2);
        ASSERT_TRUE(waitFor([&] { return count(WZ_P2P_START_LIVE) == 1; }));
        const auto params = sent(uint32_t(cam->getCmdSetVideoParam()));
        ASSERT_EQ(params.size(), 1u);
        const uint32_t level = wz::rl32(params[0].payload.data() + 20);
        if (mount == 1)
            EXPECT_EQ(level, 1u);
        else
            EXPECT_GT(level, 1u);
        EXPECT_EQ(wz::rl32(sent(WZ_P2P_START_LIVE)[0].payload.data() + 12), level);
        TearDown();
    }
}

TEST_F(Live, LiveStartReplySetsTheStreamAndStartsThreadsOnlyForSaneSizes)
{
    struct Case {
        const char *name;
        std::vector<uint8_t> reply;
        int type, audio;
        bool threads;
    } cases[] = {
        {"h265 1080p", liveReply(5, 1920, 1080, 1), 5, 1, true},
        {"h264", liveReply(4, 640, 360, 0), 4, 0, true},
        {"other codec byte", liveReply(7, 640, 360, 2), 4, 2, true},
        {"no height", liveReply(4, 1920, 0, 0), 4, 0, false},
        {"negative width", liveReply(4, 0xFFFFFFF0u, 1080, 0), 4, 0, false},
        {"absurd size", liveReply(5, 100000, 100000, 0), 5, 0, false},
        {"short reply", std::vector<uint8_t>{5, 0, 0, 0, 0x80, 7}, 5, 0, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        fake->replies[WZ_P2P_START_LIVE] = c.reply;
        connect();
        cam->startLiveShow(0);
        ASSERT_TRUE(waitFor([&] { return !rec->repliesTo(WZ_P2P_START_LIVE).empty(); }));
        EXPECT_EQ(rec->repliesTo(WZ_P2P_START_LIVE)[0].data, c.reply);
        EXPECT_EQ(cam->videoTypeValue(), c.type);
        EXPECT_EQ(cam->audioTypeValue(), c.audio);
        if (c.threads) {
            EXPECT_EQ(cam->videoWidthValue(), int(wz::rl32(c.reply.data() + 4)));
            EXPECT_EQ(cam->videoHeightValue(), int(wz::rl32(c.reply.data() + 8)));
            EXPECT_TRUE(waitFor([&] { return cam->readerRunning() && cam->decoderRunning(); }));
        } else {
            EXPECT_FALSE(cam->readerRunning());
            EXPECT_FALSE(cam->decoderRunning());
        }
        cam->stopLiveShow();
        EXPECT_FALSE(cam->readerRunning());
        EXPECT_FALSE(cam->decoderRunning());
        TearDown();
    }
}

TEST_F(Live, ParameterReplyDuringQualityChangeGoesToTheDelegates)
{
    fake->replies[WZ_P2P_START_LIVE] = liveReply(4, 0, 0, 0);
    connect();
    cam->startLiveShow(0);
    ASSERT_TRUE(waitFor([&] { return count(WZ_P2P_START_LIVE) == 1; }));
    const int paramCode = cam->getCmdSetVideoParam();
    cam->setQosSetVideo(true);
    std::vector<uint8_t> params(28, 0);
    cam->sendIOCtrl(paramCode, params.data(), int(params.size()));
    ASSERT_TRUE(waitFor([&] { return !rec->repliesTo(paramCode).empty(); }));
    EXPECT_EQ(count(WZ_P2P_START_LIVE), 1u);
}

TEST_F(Live, AnotherStreamHoldingTheStartedFlagBlocksLiveView)
{
    connect();
    cam->setStarted(true);  // as talk, playback or a download leaves it
    cam->startLiveShow(0);
    cam->sendIOCtrl(0x7777, nullptr, 0);  // commands go out in order
    ASSERT_TRUE(waitFor([&] { return count(0x7777) == 1; }));
    EXPECT_EQ(count(uint32_t(cam->getCmdSetVideoParam())), 0u);
    cam->stopLiveShow();
    EXPECT_FALSE(cam->isStarted());
    cam->startLiveShow(0);
    EXPECT_TRUE(waitFor([&] { return count(uint32_t(cam->getCmdSetVideoParam())) == 1; }));
}

TEST_F(Live, ReaderDropsUntilTheNextKeyFrameOnceElevenRecordsWait)
{
    connect();
    cam->setStream(4, 320, 240);
    cam->makeQueues();
    cam->startReaderOnly();
    const int h = fake->lastHandle();
    std::vector<uint8_t> stream;
    const auto add = [&](uint32_t flag, uint8_t tag, bool key) {
        const auto f = mediaFrame(flag, std::vector<uint8_t>(50 + tag, tag), key, tag);
        stream.insert(stream.end(), f.begin(), f.end());
    };
    const auto video = cam->video();
    const auto audio = cam->audio();
    uint8_t header[16], payload[512];
    int length = 0;

    for (uint8_t i = 0; i < 11; ++i)
        add(WZ_P2P_VIDEO_FRAME_FLAG, i, i == 0);
    add(WZ_P2P_VIDEO_FRAME_FLAG, 11, false);  // 11 records wait: dropped, drop mode on
    add(WZ_P2P_AUDIO_FRAME_FLAG, 12, false);  // dropped too
    fake->feed(h, P2P_CHANNEL_LIVE, stream);
    uint32_t readable = 1;
    ASSERT_TRUE(waitFor([&] {
        fake->checkBuffer(h, P2P_CHANNEL_LIVE, nullptr, &readable);
        return video->getNum() == 11 && readable == 0;
    }));
    // Room again: only drop mode refuses what follows.
    ASSERT_EQ(video->getLast(header, payload, sizeof payload, &length), 0);
    stream.clear();
    add(WZ_P2P_VIDEO_FRAME_FLAG, 13, false);  // dropped: drop mode
    add(WZ_P2P_VIDEO_FRAME_FLAG, 14, true);   // key frame: queued, drop mode off
    add(WZ_P2P_AUDIO_FRAME_FLAG2, 15, false);  // drop mode is off again
    add(WZ_P2P_VIDEO_FRAME_FLAG, 16, false);  // 11 wait again: dropped
    add(WZ_P2P_VIDEO_FRAME_FLAG, 17, true);   // key frames are queued whatever waits
    fake->feed(h, P2P_CHANNEL_LIVE, stream);
    ASSERT_TRUE(waitFor([&] { return video->getNum() == 12 && audio->getNum() == 1; }));

    std::vector<int> tags;
    while (video->getLast(header, payload, sizeof payload, &length) == 0)
        tags.push_back(payload[0]);
    EXPECT_EQ(tags, (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 14, 17}));
    ASSERT_EQ(audio->getLast(header, payload, sizeof payload, &length), 0);
    EXPECT_EQ(payload[0], 15);
}

TEST_F(Live, ReaderQueuesMarkersAsHeadersAndClosesABrokenStream)
{
    connect();
    cam->setStream(4, 320, 240);
    cam->makeQueues();
    cam->startReaderOnly();
    const int h = fake->lastHandle();
    FrameHeader marker;
    marker.u32FrameFlag = WZ_P2P_DEV_UPLOAD_END_FLAG;
    marker.u32FrameLen = 77;
    std::vector<uint8_t> bytes(16);
    FrameHeader_Write(marker, bytes.data(), bytes.size());
    fake->feed(h, P2P_CHANNEL_LIVE, bytes);
    const auto video = cam->video();
    ASSERT_TRUE(waitFor([&] { return video->getNum() == 1; }));
    uint8_t header[16], payload[16];
    int length = 0;
    ASSERT_EQ(video->getLast(header, payload, sizeof payload, &length), 0);
    EXPECT_EQ(wz::rl32(header), WZ_P2P_DEV_UPLOAD_END_FLAG);
    EXPECT_EQ(length, 77);
    EXPECT_TRUE(video->isEmpty());

    // A frame of a type nobody knows: the stream is out of step.
    fake->feed(h, P2P_CHANNEL_LIVE, mediaFrame(0x12345678u, std::vector<uint8_t>(40, 1)));
    ASSERT_TRUE(waitFor([&] { return rec->sawState(WZ_CONNECT_STATE_SESSION_LOST); }));
    {
        std::lock_guard<std::mutex> lk(rec->lock);
        const auto at = std::find(rec->states.begin(), rec->states.end(), WZ_CONNECT_STATE_SESSION_LOST);
        EXPECT_EQ(rec->handleAtState[size_t(at - rec->states.begin())], -1);
    }
    EXPECT_FALSE(fake->isOpen(h));
    EXPECT_TRUE(waitFor([&] { return !cam->readerRunning(); }));
}

TEST_F(Live, ACameraDroppedWithItsFrameBridgeOnIsStillDestroyed)
{
    cam->SetEnable2CVPBR();
    ASSERT_TRUE(cam->playChange());
    std::weak_ptr<WzCamera> gone = cam;
    cam.reset();
    EXPECT_TRUE(gone.expired());
}

TEST_F(Live, AFrameBridgeMadeAfterTheDelegatesRegisteredServesThem)
{
    // A page registers when it connects and turns the bridge on only when it
    // shows the camera; its pictures must reach it all the same.
    struct Pictures : CameraIOSessionProtocol {
        void CallBackVideo(const std::shared_ptr<WzCamera> &, const CVPixelBufferRef &, int, int) override { ++count; }
        std::atomic<int> count{0};
    };
    auto pictures = std::make_shared<Pictures>();
    cam->registerIOSessionDelegate(pictures);
    cam->SetEnable2CVPBR();
    ASSERT_TRUE(cam->playChange());
    const std::vector<uint8_t> yuv(64 * 36 * 3 / 2, 0x80);
    cam->playChange()->setYuvFrame(yuv.data(), 64, 36);
    EXPECT_TRUE(waitFor([&] { return pictures->count > 0; }));
    cam->SetDisable2CVPBR();
}
