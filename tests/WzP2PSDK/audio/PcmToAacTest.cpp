#include "WzP2PSDK/audio/wz_pcmtoaac.h"

#include <gtest/gtest.h>
#include <neaacdec.h>

#include <random>

#include "AudioTestUtil.h"
#include "tests/support/TestSupport.h"

using namespace audiotest;

namespace {

struct Encoder {
    PCMToAACState s{};
    Encoder() { EXPECT_EQ(0, PCMToAAC_Init(&s)); }
    ~Encoder() { EXPECT_EQ(0, PCMToAAC_DeInit(&s)); }
};

// Feeds PCM through the encoder in 320-byte blocks; returns the ADTS stream.
std::vector<uint8_t> encodeAll(Encoder &e, const std::vector<int16_t> &pcm, int *maxFrame = nullptr) {
    std::vector<uint8_t> bytes = bytesOf(pcm), out;
    for (size_t at = 0; at + 320 <= bytes.size(); at += 320) {
        if (PCMToAcc(&e.s, bytes.data() + at, 320) != 0) continue;
        EXPECT_GE(e.s.frameLen, 0);
        if (e.s.frameLen <= 0) continue;
        EXPECT_LE(unsigned(e.s.frameLen), e.s.maxOutputBytes);
        if (maxFrame && e.s.frameLen > *maxFrame) *maxFrame = e.s.frameLen;
        out.insert(out.end(), e.s.outBuf, e.s.outBuf + e.s.frameLen);
    }
    return out;
}

// Walks the ADTS frames, checking each header; returns the frame count.
int checkAdts(const std::vector<uint8_t> &adts) {
    int frames = 0;
    size_t at = 0;
    while (at + 7 <= adts.size()) {
        const uint8_t *h = adts.data() + at;
        EXPECT_EQ(0xFF, h[0]);
        EXPECT_EQ(0xF1, h[1]);             // MPEG-4, no CRC
        EXPECT_EQ(1, h[2] >> 6);           // AAC LC
        EXPECT_EQ(11, (h[2] >> 2) & 15);   // 8000 Hz
        EXPECT_EQ(1, (h[2] & 1) << 2 | h[3] >> 6);  // one channel
        size_t len = size_t(h[3] & 3) << 11 | size_t(h[4]) << 3 | h[5] >> 5;
        EXPECT_EQ(0, h[6] & 3);            // one raw data block
        if (len < 7) { ADD_FAILURE() << "frame length " << len; break; }
        at += len;
        ++frames;
    }
    EXPECT_EQ(adts.size(), at);
    return frames;
}

// Decodes an ADTS stream with faad2 to mono samples (first channel).
std::vector<int16_t> faadDecode(std::vector<uint8_t> adts) {
    std::vector<int16_t> out;
    NeAACDecHandle h = NeAACDecOpen();
    NeAACDecConfigurationPtr cfg = NeAACDecGetCurrentConfiguration(h);
    cfg->outputFormat = FAAD_FMT_16BIT;
    cfg->dontUpSampleImplicitSBR = 1;
    NeAACDecSetConfiguration(h, cfg);
    unsigned long rate = 0;
    unsigned char channels = 0;
    EXPECT_GE(NeAACDecInit(h, adts.data(), (unsigned long)adts.size(), &rate, &channels), 0);
    EXPECT_EQ(8000u, rate);
    size_t at = 0;
    while (at < adts.size()) {
        NeAACDecFrameInfo info{};
        auto *pcm = static_cast<int16_t *>(
            NeAACDecDecode(h, &info, adts.data() + at, (unsigned long)(adts.size() - at)));
        EXPECT_EQ(0, info.error) << NeAACDecGetErrorMessage(info.error);
        if (info.error || info.bytesconsumed == 0) break;
        at += info.bytesconsumed;
        for (unsigned long i = 0; pcm && info.channels && i < info.samples; i += info.channels)
            out.push_back(pcm[i]);
    }
    NeAACDecClose(h);
    return out;
}

}  // namespace

TEST(PcmToAac, BuffersSixBlocksAndEncodesOnTheSeventhAndThirteenth) {
    Encoder e;
    ASSERT_EQ(1024u, e.s.inputSamples);
    const std::vector<uint8_t> block = bytesOf(tone(440, 160));
    for (int n = 1; n <= 13; ++n) {
        const int want = (n == 7 || n == 13) ? 0 : -1;
        EXPECT_EQ(want, PCMToAcc(&e.s, block.data(), 320)) << "block " << n;
        if (n == 7) {
            EXPECT_EQ(192u, e.s.inBytes);
        } else if (n == 13) {
            EXPECT_EQ(64u, e.s.inBytes);
        }
    }
}

TEST(PcmToAac, RefusesWrongBlocksWithoutChangingState) {
    Encoder e;
    const std::vector<uint8_t> block(640, 1);
    ASSERT_EQ(-1, PCMToAcc(&e.s, block.data(), 320));
    for (int len : {0, 319, 321, 640}) {
        EXPECT_EQ(-1, PCMToAcc(&e.s, block.data(), len)) << len;
        EXPECT_EQ(320u, e.s.inBytes) << len;
    }
    EXPECT_EQ(-1, PCMToAcc(&e.s, nullptr, 320));
    EXPECT_EQ(-1, PCMToAcc(nullptr, block.data(), 320));
    EXPECT_EQ(320u, e.s.inBytes);
    EXPECT_EQ(-1, PCMToAAC_Init(nullptr));
    EXPECT_EQ(-1, PCMToAAC_DeInit(nullptr));

    PCMToAACState closed{};
    ASSERT_EQ(0, PCMToAAC_Init(&closed));
    ASSERT_EQ(0, PCMToAAC_DeInit(&closed));
    EXPECT_EQ(0, PCMToAAC_DeInit(&closed));  // a second close is harmless
    EXPECT_EQ(-1, PCMToAcc(&closed, block.data(), 320));
}

// The tone comes back through two independent decoders. Measured with
// FFmpeg 5.1: 65 dB through both faad2 and ffmpeg; the 40 dB floor leaves
// room for encoder changes while catching wrong scaling, rates or layouts.
TEST(PcmToAac, ToneSurvivesFaad2AndFfmpeg) {
    constexpr double kSnrFloorDb = 40.0;
    Encoder e;
    const std::vector<int16_t> pcm = tone(440, 8000 * 3);
    const std::vector<uint8_t> adts = encodeAll(e, pcm);
    EXPECT_GE(checkAdts(adts), 20);

    size_t lag = 0;
    const std::vector<int16_t> viaFaad = faadDecode(adts);
    const double faadSnr = bestSnr(pcm, viaFaad, 4096, &lag);
    EXPECT_GT(faadSnr, kSnrFloorDb) << "lag " << lag;
    RecordProperty("faad2_snr_db", std::to_string(faadSnr));

    if (!wztest::haveTool("ffmpeg")) GTEST_SKIP() << "ffmpeg not installed";
    wztest::TempDir dir;
    const std::string file = dir.str() + "/tone.aac";
    wztest::writeFile(file, adts);
    std::string raw;
    ASSERT_EQ(0, wztest::run("ffmpeg -v error -f aac -i " + file + " -f s16le -ac 1 -ar 8000 -", &raw));
    const double ffSnr = bestSnr(pcm, samplesOf(raw), 4096, &lag);
    EXPECT_GT(ffSnr, kSnrFloorDb) << "lag " << lag;
    RecordProperty("ffmpeg_snr_db", std::to_string(ffSnr));
}

// Full-scale noise drives frames to the largest size the bit rate allows;
// every one must fit the output buffer and decode cleanly.
TEST(PcmToAac, LargestFramesFitAndDecode) {
    Encoder e;
    std::mt19937 rng(7);
    std::uniform_int_distribution<int> d(-32768, 32767);
    std::vector<int16_t> noise(8000 * 6);
    for (auto &v : noise) v = int16_t(d(rng));
    int maxFrame = 0;
    const std::vector<uint8_t> adts = encodeAll(e, noise, &maxFrame);
    EXPECT_GT(maxFrame, 600);  // really the large frames, not silence
    EXPECT_LE(unsigned(maxFrame), e.s.maxOutputBytes);
    RecordProperty("largest_frame_bytes", maxFrame);
    checkAdts(adts);
    EXPECT_GT(faadDecode(adts).size(), noise.size() / 2);
}
