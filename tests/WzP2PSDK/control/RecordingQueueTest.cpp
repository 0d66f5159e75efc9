// Local recording from the recording queue: live H.264 frames and decoded
// G.711 audio go in as the frame reader and the audio decoder put them
// there; the MP4 that comes out is read by ffprobe and ffmpeg.
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <cmath>
#include <csignal>
#include <filesystem>
#include <map>
#include <mutex>

#include "WzP2PSDK/audio/g711.h"
#include "WzP2PSDK/control/WzCamera.h"
#include "WzP2PSDK/data/AnnexB.h"
#include "WzP2PSDK/p2p/P2PFraming.h"
#include "tests/WzP2PSDK/control/CameraWait.h"
#include "tests/WzP2PSDK/control/RecordingProbe.h"
#include "tests/support/TestSupport.h"

using namespace recprobe;

namespace {

struct Frame {
    std::vector<uint8_t> bytes;
    bool key;
};

// The fixture's access units: parameter sets and slices up to each picture.
std::vector<Frame> h264Frames(const std::string &name)
{
    const std::vector<uint8_t> data = wztest::readFile(wztest::fixture(name));
    std::vector<Frame> frames;
    for (const wz::ByteRange &r : wz::splitAccessUnits(data.data(), data.size(), 4)) {
        Frame f{{data.begin() + long(r.offset), data.begin() + long(r.offset + r.size)}, false};
        for (const wz::NalUnit &n : wz::splitNalUnits(f.bytes.data(), f.bytes.size(), 4))
            f.key = f.key || n.type == 5;
        frames.push_back(std::move(f));
    }
    return frames;
}

std::vector<uint8_t> record(uint32_t flag, const std::vector<uint8_t> &payload, uint32_t ts, bool key)
{
    FrameHeader h;
    h.u32FrameFlag = flag;
    h.u32FrameLen = uint32_t(payload.size());
    h.u32TimeStamp = ts;
    h.u32KeyFrame = key ? 1 : 0;
    std::vector<uint8_t> r(P2P_FRAME_HEADER_SIZE);
    FrameHeader_Write(h, r.data(), r.size());
    r.insert(r.end(), payload.begin(), payload.end());
    return r;
}

// 20 ms of a 440 Hz tone as the camera's G.711 A-law, decoded back to the
// 320-byte PCM block the audio decoder queues.
std::vector<uint8_t> pcmBlock(int index)
{
    int16_t pcm[160];
    for (int i = 0; i < 160; ++i)
        pcm[i] = int16_t(8000 * std::sin(2 * M_PI * 440 * (index * 160 + i) / 8000.0));
    uint8_t alaw[160];
    PCMToG711(pcm, alaw, 160, 0);
    G711ToPCM(pcm, alaw, 160, 0);
    std::vector<uint8_t> out(320);
    for (int i = 0; i < 160; ++i) {
        out[size_t(2 * i)] = uint8_t(pcm[i]);
        out[size_t(2 * i + 1)] = uint8_t(uint16_t(pcm[i]) >> 8);
    }
    return out;
}

class RecCamera : public WzCamera {
public:
    RecCamera() : WzCamera("TSTP-000123-ABCDE", "admin", "pw") {}
    void goLive(int width, int height, int channel = 2)
    {
        changeStreamFormat([&](StreamFormat &f) {
            f.width = width;
            f.height = height;
        });
        receiveChannel = channel;
    }
    // What the frame reader and the audio decoder do while recording.
    bool put(const std::vector<uint8_t> &r)
    {
        auto q = recordQueue();
        return isRecording && q && q->addCtrl(r.data(), int(r.size())) == 0;
    }
    bool queueDrained()
    {
        auto q = recordQueue();
        return !q || q->isEmpty();
    }
    using WzCamera::disconnect;
};

class PlayStates : public CameraIOSessionProtocol {
public:
    void receivePlayState(WzCamera *, int state, int width, int height) override
    {
        std::lock_guard<std::mutex> lk(lock);
        states.push_back(state);
        sizes.emplace_back(width, height);
    }
    std::vector<int> now()
    {
        std::lock_guard<std::mutex> lk(lock);
        return states;
    }
    bool saw(int s)
    {
        auto v = now();
        return std::find(v.begin(), v.end(), s) != v.end();
    }
    std::mutex lock;
    std::vector<int> states;
    std::vector<std::pair<int, int>> sizes;
};

class Recording : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!wztest::haveTool("ffprobe") || !wztest::haveTool("ffmpeg"))
            GTEST_SKIP() << "ffprobe/ffmpeg missing";
        frames = h264Frames("video/h264_main.h264");
        ASSERT_EQ(frames.size(), 20u);
        ASSERT_TRUE(frames[0].key && frames[10].key && !frames[1].key);
        cam = std::make_shared<RecCamera>();
        states = std::make_shared<PlayStates>();
        cam->registerIOSessionDelegate(states);
        cam->goLive(320, 240);
    }
    // Video at 10 frames/s with 20 ms audio blocks between, in time order.
    void feed(const std::vector<std::vector<uint8_t>> &video, uint32_t firstTs = 0)
    {
        int block = 0;
        for (size_t i = 0; i < video.size(); ++i) {
            const uint32_t ts = firstTs + uint32_t(i) * 100;
            ASSERT_TRUE(waitFor([&] { return cam->put(video[i]); }));
            for (int a = 0; a < 5; ++a, ++block)
                ASSERT_TRUE(waitFor([&] {
                    return cam->put(record(WZ_P2P_AUDIO_FRAME_FLAG, pcmBlock(block), ts + uint32_t(a) * 20, false));
                }));
        }
        ASSERT_TRUE(waitFor([&] { return cam->queueDrained(); }));
    }
    std::vector<std::vector<uint8_t>> videoRecords(size_t from, size_t to, uint32_t firstTs = 0)
    {
        std::vector<std::vector<uint8_t>> out;
        for (size_t i = from; i < to; ++i)
            out.push_back(record(WZ_P2P_VIDEO_FRAME_FLAG, frames[i].bytes, firstTs + uint32_t(i - from) * 100,
                                 frames[i].key));
        return out;
    }

    wztest::TempDir dir;
    std::vector<Frame> frames;
    std::shared_ptr<RecCamera> cam;
    std::shared_ptr<PlayStates> states;
};

}  // namespace

TEST_F(Recording, QueuedLiveFramesAndAudioMakeAnMp4FromTheFirstKeyFrame)
{
    const std::string path = dir.str() + "/live.mp4";
    cam->startRecording(QString::fromStdString(path));
    // Before the first key frame: a picture and audio, both skipped.
    auto video = videoRecords(5, 6);
    auto rest = videoRecords(0, 20, 100);
    video.insert(video.end(), rest.begin(), rest.end());
    feed(video);
    cam->stopRecording();
    ASSERT_TRUE(waitFor([&] { return states->saw(WZ_PLAY_STATE_RECORD_DONE); }));
    EXPECT_EQ(states->now(), (std::vector<int>{WZ_PLAY_STATE_RECORD_STARTED, WZ_PLAY_STATE_RECORD_DONE}));
    EXPECT_EQ(states->sizes.front(), std::make_pair(320, 240));

    auto s = probe(path);
    ASSERT_EQ(s.count("video"), 1u);
    ASSERT_EQ(s.count("audio"), 1u);
    EXPECT_EQ(s["video"]["codec_name"], "h264");
    EXPECT_EQ(s["video"]["width"], "320");
    EXPECT_EQ(s["video"]["height"], "240");
    EXPECT_EQ(s["video"]["nb_read_packets"], "20");
    EXPECT_EQ(s["audio"]["codec_name"], "aac");
    EXPECT_EQ(s["audio"]["sample_rate"], "8000");
    EXPECT_EQ(s["audio"]["channels"], "1");
    EXPECT_GE(std::stoi(s["audio"]["nb_read_packets"]), 10);
    EXPECT_EQ(firstPictureType(path), "I");
    EXPECT_TRUE(decodesCleanly(path));
}

// However the recording ends, the file gets its moov.
TEST_F(Recording, EveryEndingFinishesTheFile)
{
    enum class End { Stop, Disconnect, Destruction };
    for (End end : {End::Stop, End::Disconnect, End::Destruction}) {
        SCOPED_TRACE(int(end));
        SetUp();
        const std::string path = dir.str() + "/end" + std::to_string(int(end)) + ".mp4";
        cam->startRecording(QString::fromStdString(path));
        feed(videoRecords(0, 13));
        switch (end) {
        case End::Stop:
            cam->stopRecording();
            break;
        case End::Disconnect:
            cam->disconnect();
            break;
        case End::Destruction:
            cam.reset();  // joins the recording thread
            break;
        }
        ASSERT_TRUE(waitFor([&] { return states->saw(WZ_PLAY_STATE_RECORD_DONE); }));
        auto s = probe(path);
        EXPECT_EQ(s["video"]["nb_read_packets"], "13");
        EXPECT_EQ(s["audio"]["codec_name"], "aac");
        EXPECT_TRUE(decodesCleanly(path));
    }
}

// A frame that the writer refuses twice makes the recording wait for the
// next key frame, so no picture that refers to a lost one is written.
TEST_F(Recording, ALostFrameSkipsToTheNextKeyFrame)
{
    const std::string path = dir.str() + "/lost.mp4";
    cam->startRecording(QString::fromStdString(path));
    auto video = videoRecords(0, 2);
    video.push_back(record(WZ_P2P_VIDEO_FRAME_FLAG, std::vector<uint8_t>(600, 0x41), 150, false));  // no start code
    auto rest = videoRecords(2, 20, 200);
    video.insert(video.end(), rest.begin(), rest.end());
    feed(video);
    cam->stopRecording();
    ASSERT_TRUE(waitFor([&] { return states->saw(WZ_PLAY_STATE_RECORD_DONE); }));
    auto s = probe(path);
    EXPECT_EQ(s["video"]["nb_read_packets"], "12");  // frames 0, 1 and 10 to 19
    EXPECT_TRUE(decodesCleanly(path));
}

// The announced size is a guess: frames of pictures larger than it (here
// 320x240 announced as 40x30, the key frames larger than 40 x 30 bytes) are
// recorded whole, and the file has the pictures' own size.
TEST_F(Recording, PicturesLargerThanAnnouncedAreRecordedWholeAtTheirSize)
{
    cam->goLive(40, 30);
    ASSERT_GT(frames[0].bytes.size(), 40u * 30u);
    const std::string path = dir.str() + "/larger.mp4";
    cam->startRecording(QString::fromStdString(path));
    feed(videoRecords(0, 20));
    cam->stopRecording();
    ASSERT_TRUE(waitFor([&] { return states->saw(WZ_PLAY_STATE_RECORD_DONE); }));
    auto s = probe(path);
    EXPECT_EQ(s["video"]["width"], "320");
    EXPECT_EQ(s["video"]["height"], "240");
    EXPECT_EQ(s["video"]["nb_read_packets"], "20");
    EXPECT_TRUE(decodesCleanly(path));
}

// Runs in a child process: records into a ".part" file that may not grow
// past `limit` bytes, as a full disk would stop it; 0 when the failure ended
// the recording by itself, reported as state 5 after state 3.
int recordUntilFull(RecCamera &cam, PlayStates &states, const std::string &path,
                    const std::vector<std::vector<uint8_t>> &video, rlim_t limit)
{
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit lim{};
    getrlimit(RLIMIT_FSIZE, &lim);
    const rlimit small{limit, lim.rlim_max};
    setrlimit(RLIMIT_FSIZE, &small);
    cam.startRecording(QString::fromStdString(path));
    for (const auto &v : video)
        if (!waitFor([&] { return cam.put(v) || !cam.isRecordingThreadRunning(); }) || !cam.isRecordingThreadRunning())
            break;
    if (!waitFor([&] { return !cam.isRecordingThreadRunning(); }))
        return 10;
    if (states.now() != std::vector<int>{WZ_PLAY_STATE_RECORD_STARTED, WZ_PLAY_STATE_RECORD_FAILED})
        return 11;
    return 0;
}

TEST_F(Recording, AFullDiskEndsTheRecordingAndKeepsWhatWasWritten)
{
    std::vector<std::vector<uint8_t>> video;
    for (int round = 0; round < 5; ++round) {
        auto more = videoRecords(0, 20, uint32_t(round) * 2000);
        video.insert(video.end(), more.begin(), more.end());
    }
    size_t bytes = 0;
    for (const auto &v : video)
        bytes += v.size();
    const std::string path = dir.str() + "/full.mp4.part";
    EXPECT_EXIT(std::_Exit(recordUntilFull(*cam, *states, path, video, rlim_t(bytes / 2))),
                ::testing::ExitedWithCode(0), "");
    // The file was ended where the disk stopped it, without its journal.
    EXPECT_FALSE(std::filesystem::exists(path + ".journal"));
    auto s = probe(path);
    ASSERT_EQ(s.count("video"), 1u);
    EXPECT_GE(std::stoi(s["video"]["nb_read_packets"]), 20);
    EXPECT_LT(std::stoi(s["video"]["nb_read_packets"]), int(video.size()));
    EXPECT_EQ(firstPictureType(path), "I");
    EXPECT_TRUE(decodesCleanly(path));
}

TEST_F(Recording, StartsOnlyInLiveViewAndReportsWhatItCouldNotDo)
{
    // During playback nothing happens.
    cam->goLive(320, 240, 3);
    cam->startRecording(QString::fromStdString(dir.str() + "/playback.mp4"));
    EXPECT_FALSE(cam->isRecordingThreadRunning());
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "playback.mp4"));

    // A file that cannot be made, and a picture size not known yet: failed.
    struct Case {
        std::string path;
        int width, height;
    } cases[] = {{dir.str() + "/no/such/folder/x.mp4", 320, 240}, {dir.str() + "/nosize.mp4", 0, 0}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.path);
        SetUp();
        cam->goLive(c.width, c.height);
        cam->startRecording(QString::fromStdString(c.path));
        ASSERT_TRUE(waitFor([&] { return states->saw(WZ_PLAY_STATE_RECORD_FAILED); }));
        cam->stopRecording();
        cam.reset();
        EXPECT_EQ(states->now(), std::vector<int>{WZ_PLAY_STATE_RECORD_FAILED});
    }

    // Stopped before any key frame: neither started nor done.
    SetUp();
    cam->startRecording(QString::fromStdString(dir.str() + "/early.mp4"));
    feed(videoRecords(1, 5));
    cam->stopRecording();
    cam.reset();
    EXPECT_TRUE(states->now().empty());

    // A second start while recording keeps the first file; after a stop the
    // next start writes its own file, never the previous one.
    SetUp();
    const std::string first = dir.str() + "/first.mp4", second = dir.str() + "/second.mp4",
                      third = dir.str() + "/third.mp4";
    cam->startRecording(QString::fromStdString(first));
    cam->startRecording(QString::fromStdString(second));
    feed(videoRecords(0, 10));
    cam->stopRecording();
    cam->startRecording(QString::fromStdString(third));
    feed(videoRecords(10, 20));
    cam->stopRecording();
    ASSERT_TRUE(waitFor([&] {
        auto v = states->now();
        return std::count(v.begin(), v.end(), int(WZ_PLAY_STATE_RECORD_DONE)) == 2;
    }));
    EXPECT_FALSE(std::filesystem::exists(second));
    EXPECT_EQ(probe(first)["video"]["nb_read_packets"], "10");
    EXPECT_EQ(probe(third)["video"]["nb_read_packets"], "10");
}
