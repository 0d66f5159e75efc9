// The session's audio without a network: the audio decode thread over a
// queue the test fills (both back-ends, G.711 and G.726, prefixed, split and
// oversized frames) checked against ffmpeg's A-law decoding, what it plays,
// and the recorded audio file made from a tone microphone, read by ffmpeg and
// played back.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <vector>

#include "WzP2PSDK/audio/codec_g726.h"
#include "WzP2PSDK/audio/g711.h"
#include "WzP2PSDK/control/WzCamera.h"
#include "WzP2PSDK/p2p/WzGetUid.h"
#include "WzP2PSDK/p2p/WzP2PApi.h"
#include "platform/foundation/UserDefaults.h"
#include "tests/WzP2PSDK/audio/AudioTestUtil.h"
#include "tests/WzP2PSDK/audio/WaveOutput.h"
#include "tests/WzP2PSDK/control/AudioTestSupport.h"
#include "tests/WzP2PSDK/control/CameraWait.h"
#include "tests/WzP2PSDK/control/FakeCameraBackend.h"
#include "tests/support/TestSupport.h"

using namespace audiotest;

namespace {

// Registering the environment during static initialisation sets the OpenAL Soft variables before
// any session opens an output device; the pointer exists only to force the call.
[[maybe_unused]] testing::Environment *const waveOutput = testing::AddGlobalTestEnvironment(new WaveOutput);

constexpr double kAmplitude = 8000;

// The sine has amplitude 8000 at 8 kHz, and `from` offsets the sample index so consecutive calls
// continue its phase. Law selector 0 gives A-law, at one byte per sample, so 800 samples make 800
// bytes, or 100 ms.
std::vector<uint8_t> alawTone(double hz, int samples, int from = 0)
{
    std::vector<int16_t> s(static_cast<size_t>(samples));
    for (int i = 0; i < samples; ++i)
        s[size_t(i)] = int16_t(std::lround(kAmplitude * std::sin(2 * M_PI * hz * (from + i) / 8000.0)));
    std::vector<uint8_t> out(s.size());
    PCMToG711(s.data(), out.data(), samples, 0);
    return out;
}

// The header's length counts only the payload. Key frame 7 is an arbitrary marker that the decode
// test expects to find copied into every recorded block.
std::vector<uint8_t> audioRecord(const std::vector<uint8_t> &payload, uint32_t stamp)
{
    std::vector<uint8_t> r(P2P_FRAME_HEADER_SIZE + payload.size());
    FrameHeader h;
    h.u32FrameFlag = WZ_P2P_AUDIO_FRAME_FLAG;
    h.u32FrameLen = uint32_t(payload.size());
    h.u32TimeStamp = stamp;
    h.u32KeyFrame = 7;
    FrameHeader_Write(h, r.data(), r.size());
    std::copy(payload.begin(), payload.end(), r.begin() + P2P_FRAME_HEADER_SIZE);
    return r;
}

// One entry drained from the recording queue: its header and the PCM samples of its payload.
struct Block {
    FrameHeader header;
    std::vector<int16_t> pcm;
};

class AudioSession : public ::testing::Test {
protected:
    // Writes two server entries, one for the TSTA prefix on the own stack and one for TSTK on the
    // PPCS kit, so a test picks the back-end through its uid prefix. Then every session is routed
    // to the fake back-end.
    void SetUp() override
    {
        if (!wztest::haveTool("ffmpeg"))
            GTEST_SKIP() << "ffmpeg not installed";
        QVariantMap dic;
        WzGetUid::doWrite2Def("TSTA", "server-own", "127.0.0.1", P2P_BACKEND_OWN, "127.0.0.1", 0, dic);
        WzGetUid::doWrite2Def("TSTK", "server-kit", "127.0.0.1", P2P_BACKEND_PPCS, "127.0.0.1", 0, dic);
        wz::UserDefaults::standardUserDefaults().setObject(dic, WzGetUid::kUserKey);
        fake = std::make_shared<FakeCameraBackend>();
        useFakeBackend(fake);
    }
    void TearDown() override
    {
        useFakeBackend(nullptr);
    }

    // A logged-in session listening, with video started and recording on,
    // so every decoded block also lands in the recording queue.
    std::shared_ptr<AudioCamera> listeningCamera(const std::string &uid, int audioType)
    {
        // The session must reach the logged-in state before recording, format and listening are
        // set up; the format's audioType selects the codec (0 for A-law, 1 for G.726).
        auto cam = AudioCamera::make(uid);
        auto ev = std::make_shared<AudioEvents>();
        events.push_back(ev);
        cam->registerIOSessionDelegate(ev);
        cam->connect();
        EXPECT_TRUE(waitFor([&] { return ev->state == WZ_CONNECT_STATE_LOGGED_IN; }));
        cam->recordInto(std::make_shared<WzFrameQueue>(WzFrameQueue::kVideoSize));
        cam->changeStreamFormat([&](WzCamera::StreamFormat &f) { f.audioType = audioType; });
        cam->startListening();
        cam->isListening = true;
        cam->avStartPl = 1;
        return cam;
    }

    // Drains the queue repeatedly inside waitFor until at least `count` blocks are gathered. The
    // 320-byte buffer holds one 20 ms block of 160 samples, and len / 2 is its sample count. On
    // timeout it returns what it has, so callers assert the size.
    static std::vector<Block> recorded(AudioCamera &cam, size_t count)
    {
        std::vector<Block> out;
        auto q = cam.recordQueue();
        waitFor([&] {
            uint8_t h[P2P_FRAME_HEADER_SIZE];
            uint8_t pcm[320];
            int len = 0;
            while (q->getLast(h, pcm, sizeof pcm, &len) == 0) {
                Block b;
                FrameHeader_Read(&b.header, h, sizeof h);
                b.pcm.assign(reinterpret_cast<int16_t *>(pcm), reinterpret_cast<int16_t *>(pcm) + len / 2);
                out.push_back(b);
            }
            return out.size() >= count;
        });
        return out;
    }

    std::shared_ptr<FakeCameraBackend> fake;
    std::vector<std::shared_ptr<AudioEvents>> events;
    wztest::TempDir dir;
};

}  // namespace

TEST_F(AudioSession, DecodesEachFrameFormIntoTwentyMillisecondBlocks)
{
    // 800 A-law bytes are five 20 ms blocks. The prefixed payload is 164 bytes, with four marker
    // bytes before the first block, which a kit frame of that size must skip.
    const std::vector<uint8_t> tone = alawTone(1000, 800);
    std::vector<uint8_t> prefixed = {1, 2, 3, 4};
    prefixed.insert(prefixed.end(), tone.begin(), tone.begin() + 160);
    const std::vector<uint8_t> plain(tone.begin(), tone.begin() + 160);

    struct Case {
        const char *name;
        const char *uid;
        std::vector<uint8_t> payload;
        std::vector<uint8_t> decodedBytes;  // what ffmpeg must agree with
        std::vector<uint32_t> stamps;       // of the recorded blocks
    } cases[] = {
        {"kit, 164 bytes from the fifth", "TSTK-000001-ABCDE", prefixed, plain, {1000}},
        {"kit, 160 bytes from the first", "TSTK-000002-ABCDE", plain, plain, {1000}},
        {"own stack, 800 bytes in five blocks", "TSTA-000003-ABCDE", tone, tone, {920, 940, 960, 980, 1000}},
        // Longer than one block on the kit: every block is played, none cut.
        {"kit, 800 bytes block by block", "TSTK-000004-ABCDE", tone, tone, {920, 940, 960, 980, 1000}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        auto cam = listeningCamera(c.uid, 0);
        // Every frame is stamped 1000, so the expected stamps follow from the block positions.
        const auto rec = audioRecord(c.payload, 1000);
        ASSERT_EQ(0, cam->audioQueue()->addCtrl(rec.data(), int(rec.size())));
        const std::vector<Block> blocks = recorded(*cam, c.stamps.size());
        ASSERT_EQ(blocks.size(), c.stamps.size());
        std::vector<int16_t> pcm;
        for (size_t i = 0; i < blocks.size(); ++i) {
            EXPECT_EQ(blocks[i].header.u32FrameFlag, WZ_P2P_AUDIO_FRAME_FLAG);
            EXPECT_EQ(blocks[i].header.u32FrameLen, 320u);
            // Block k of n in a frame stamped t is stamped t - 20n + 20k. For five blocks, k = 1
            // gives 1000 - 100 + 20 = 920.
            EXPECT_EQ(blocks[i].header.u32TimeStamp, c.stamps[i]);
            EXPECT_EQ(blocks[i].header.u32KeyFrame, 7u);
            pcm.insert(pcm.end(), blocks[i].pcm.begin(), blocks[i].pcm.end());
        }
        // decodedBytes excludes the prefix, so a decoder that treated the four marker bytes as
        // audio would differ from ffmpeg here.
        EXPECT_EQ(pcm, ffmpegAlaw(c.decodedBytes, dir));
        cam->stopListening();
        // Stopping listening leaves the session without an audio queue.
        EXPECT_FALSE(cam->audioQueue());
    }
}

TEST_F(AudioSession, DecodesG726FramesAfterTheirPrefix)
{
    // 44-byte frames: a 4-byte prefix, then 40 bytes (160 samples at 16 kbit/s).
    G726State *enc = nullptr;
    // G726_16 codes two bits a sample: 160 samples × 2 bits = 320 bits = 40 bytes, which fill the
    // payload after its four 0xEE prefix bytes.
    ASSERT_EQ(1, g726_state_create(G726_16, AUDIO_ENCODING_LINEAR, &enc));
    auto cam = listeningCamera("TSTK-000005-ABCDE", 1);
    constexpr int kFrames = 25;
    for (int f = 0; f < kFrames; ++f) {
        std::vector<int16_t> s(160);
        for (int i = 0; i < 160; ++i)
            s[size_t(i)] = int16_t(std::lround(kAmplitude * std::sin(2 * M_PI * 1000 * (f * 160 + i) / 8000.0)));
        std::vector<uint8_t> payload(44, 0xEE);
        int outLen = 0;
        // The encoder reports 320 input bytes consumed, one 20 ms block per frame, so the frame
        // stamps advance by 20.
        ASSERT_EQ(320, g726_encode(enc, reinterpret_cast<const uint8_t *>(s.data()), 320, payload.data() + 4, 40,
                                   &outLen));
        const auto rec = audioRecord(payload, uint32_t(f * 20));
        ASSERT_EQ(0, cam->audioQueue()->addCtrl(rec.data(), int(rec.size())));
    }
    g726_state_destroy(&enc);
    const std::vector<Block> blocks = recorded(*cam, kFrames);
    ASSERT_EQ(blocks.size(), size_t(kFrames));
    std::vector<int16_t> pcm;
    for (const Block &b : blocks)
        pcm.insert(pcm.end(), b.pcm.begin(), b.pcm.end());
    // The adaptive decoder settles within the first frames; after that the
    // tone is back at its level (a prefix decoded as audio would smear it).
    const size_t from = pcm.size() / 2, len = pcm.size() / 2;
    // The second half is measured: the 1000 Hz level must be within 15% of 8000, and 1500 Hz,
    // which the tone lacks, must stay under 10%.
    EXPECT_NEAR(toneLevel(pcm, from, len, 1000, 8000), kAmplitude, kAmplitude * 0.15);
    EXPECT_LT(toneLevel(pcm, from, len, 1500, 8000), kAmplitude * 0.1);
    cam->stopListening();
}

TEST_F(AudioSession, FrameLargerThanTheDecodeBufferIsDroppedAndDecodingGoesOn)
{
    auto cam = listeningCamera("TSTA-000006-ABCDE", 0);
    // 2000 bytes fill one 500-stamped frame. Five blocks are then awaited, which only the 800-byte
    // frame stamped 1000 can supply at 920 to 1000.
    const std::vector<uint8_t> big = alawTone(1000, 2000);
    const std::vector<uint8_t> next = alawTone(1000, 800);
    for (const auto &[payload, stamp] : {std::pair{big, 500u}, std::pair{next, 1000u}}) {
        const auto rec = audioRecord(payload, stamp);
        ASSERT_EQ(0, cam->audioQueue()->addCtrl(rec.data(), int(rec.size())));
    }
    const std::vector<Block> blocks = recorded(*cam, 5);
    ASSERT_EQ(blocks.size(), 5u);
    EXPECT_EQ(blocks.front().header.u32TimeStamp, 920u);  // the big frame left no block behind
    cam->stopListening();
}

TEST_F(AudioSession, PlaysTheDecodedToneAndPausedAudioIsDropped)
{
    auto cam = listeningCamera("TSTA-000007-ABCDE", 0);
    constexpr int kFrames = 25;  // 0.5 s played
    // 25 frames of 100 ms each, stamped 100 apart, with phase continued through the offset f ×
    // 800, so played blocks join without a click.
    for (int f = 0; f < kFrames; ++f) {
        const auto rec = audioRecord(alawTone(1000, 800, f * 800), uint32_t(f * 100));
        ASSERT_EQ(0, cam->audioQueue()->addCtrl(rec.data(), int(rec.size())));
    }
    // Waiting for all 125 blocks before pausing keeps the first batch out of the pause.
    recorded(*cam, kFrames * 5);
    cam->PausePlayAudio();
    for (int f = 0; f < kFrames; ++f) {
        const auto rec = audioRecord(alawTone(1000, 800, f * 800), uint32_t(f * 100));
        ASSERT_EQ(0, cam->audioQueue()->addCtrl(rec.data(), int(rec.size())));
    }
    // Paused frames still reach the recording queue; only playback drops them, so the same wait
    // applies.
    recorded(*cam, kFrames * 5);
    cam->stopListening();  // the last player closes the output file

    const int toneWindows = playedToneWindows(1000, kAmplitude * 0.8);
    // 25 frames of five blocks were played; the paused ones were not.
    EXPECT_GE(toneWindows, kFrames * 5 * 8 / 10);
    // The bounds allow 80% to 127 windows against the first batch's 125 blocks; a played second
    // batch would roughly double the count.
    EXPECT_LE(toneWindows, kFrames * 5 + 2);
}

TEST_F(AudioSession, RecordedAudioFileIsALawOfTheMicrophoneAndPlaysToItsEnd)
{
    auto cam = AudioCamera::make("TSTA-000008-ABCDE");
    auto ev = std::make_shared<AudioEvents>();
    cam->registerIOSessionDelegate(ev);
    auto starts = std::make_shared<std::atomic<int>>(0);
    cam->setAudioCaptureSource(ToneMicrophone::factory(440, kAmplitude, starts));

    // A path in a missing directory yields -1 before the microphone starts, and stopping with
    // nothing recorded returns 0.
    EXPECT_EQ(-1, cam->startRecordingAudio(QString::fromStdString(dir.str() + "/missing/a.g711")));
    EXPECT_EQ(0, starts->load());
    EXPECT_EQ(0, cam->stopRecordingAudio());

    const std::string path = dir.str() + "/talk.g711";
    // A started recording returns 1.
    ASSERT_EQ(1, cam->startRecordingAudio(QString::fromStdString(path)));
    // 8000 bytes is one second of A-law at one byte a sample.
    ASSERT_TRUE(waitFor([&] { return std::filesystem::exists(path) && std::filesystem::file_size(path) >= 8000; }));
    const int size = cam->stopRecordingAudio();
    EXPECT_EQ(uintmax_t(size), std::filesystem::file_size(path));
    // The file grows in 160-byte blocks, 20 ms each.
    EXPECT_EQ(size % 160, 0);
    const std::vector<int16_t> pcm = ffmpegAlaw(wztest::readFile(path), dir);
    // Each A-law byte decodes to one sample.
    ASSERT_EQ(pcm.size(), size_t(size));
    EXPECT_NEAR(toneLevel(pcm, 0, pcm.size(), 440, 8000), kAmplitude, kAmplitude * 0.05);

    // Played here: started, then finished with every byte, and heard.
    cam->startPlayRecordAudio(QString::fromStdString(path));
    ASSERT_TRUE(waitFor([&] { return ev->sendStates().size() >= 2; }));
    cam->stopPlayRecordAudio();  // joins the player's thread, which closes the output file
    // Send states are {total, bytes sent, state}: a start at 0 bytes, then a finish at the file
    // size.
    EXPECT_EQ(ev->sendStates(), (std::vector<std::vector<int>>{{size, 0, WZ_AUDIO_SEND_STATE_STARTED},
                                                                {size, size, WZ_AUDIO_SEND_STATE_FINISHED}}));
    const int toneWindows = playedToneWindows(440, kAmplitude * 0.8);
    // The whole file was heard, its tail included.
    EXPECT_GE(toneWindows, size / 160 - 3);

    // A file that is not there is reported as failed.
    cam->startPlayRecordAudio(QString::fromStdString(dir.str() + "/gone.g711"));
    ASSERT_TRUE(waitFor([&] { return ev->sendStates().size() >= 3; }));
    cam->stopPlayRecordAudio();
    // A missing file reports zero size and zero bytes with the failed state.
    EXPECT_EQ(ev->sendStates().back(), (std::vector<int>{0, 0, WZ_AUDIO_SEND_STATE_FAILED}));
}
