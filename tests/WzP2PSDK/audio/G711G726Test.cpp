#include <gtest/gtest.h>

#include <random>
#include <tuple>

#include "AudioTestUtil.h"
#include "WzP2PSDK/audio/codec_g726.h"
#include "WzP2PSDK/audio/g711.h"
#include "tests/support/TestSupport.h"

using namespace audiotest;

namespace {

struct G726 {
    G726State *h = nullptr;
    G726(uint8_t rate, uint8_t coding = AUDIO_ENCODING_LINEAR) {
        EXPECT_EQ(1, g726_state_create(rate, coding, &h));
    }
    ~G726() { g726_state_destroy(&h); }
};

// A voice-like test signal: two tones under a slow envelope plus noise.
std::vector<int16_t> voiceLike(int samples, double peak) {
    std::mt19937 rng(3);
    std::normal_distribution<double> noise(0, peak / 20);
    std::vector<int16_t> v(static_cast<size_t>(samples));
    for (int i = 0; i < samples; ++i) {
        double env = 0.55 + 0.45 * std::sin(2 * M_PI * 3 * i / 8000.0);
        double x = env * peak * (0.6 * std::sin(2 * M_PI * 440 * i / 8000.0) +
                                 0.3 * std::sin(2 * M_PI * 1230 * i / 8000.0)) + noise(rng);
        v[size_t(i)] = int16_t(std::clamp(x, -32768.0, 32767.0));
    }
    return v;
}

}  // namespace

TEST(G711, KnownCodes) {
    struct Case { int16_t pcm; uint8_t alaw, ulaw; };
    const Case cases[] = {{0, 0xD5, 0xFF}, {-1, 0x55, 0x7F}, {32767, 0xAA, 0x80},
                          {-32768, 0x2A, 0x00}, {32635, 0xAA, 0x80}};
    for (const Case &c : cases) {
        uint8_t a = 0, u = 0;
        ASSERT_EQ(1, PCMToG711(&c.pcm, &a, 1, 0));
        ASSERT_EQ(1, PCMToG711(&c.pcm, &u, 1, 7));  // any non-zero flag is µ-law
        EXPECT_EQ(c.alaw, a) << c.pcm;
        EXPECT_EQ(c.ulaw, u) << c.pcm;
    }
    EXPECT_EQ(-1, PCMToG711(nullptr, nullptr, 160, 0));
    EXPECT_EQ(-1, G711ToPCM(nullptr, nullptr, 160, 0));
}

// Every code decodes to a level that encodes back to the same code (the
// two halves agree), over both laws.
TEST(G711, EveryCodeSurvivesDecodeAndEncode) {
    std::vector<uint8_t> codes(256), again(256);
    std::vector<int16_t> pcm(256);
    for (int i = 0; i < 256; ++i) codes[size_t(i)] = uint8_t(i);
    for (int flag : {0, 1}) {
        ASSERT_EQ(256, G711ToPCM(pcm.data(), codes.data(), 256, flag));
        ASSERT_EQ(256, PCMToG711(pcm.data(), again.data(), 256, flag));
        for (int i = 0; i < 256; ++i) {
            // µ-law has two zero codes (0x7F and 0xFF); both decode to 0.
            if (flag && i == 0x7F) continue;
            EXPECT_EQ(codes[size_t(i)], again[size_t(i)]) << "flag " << flag << " code " << i;
        }
    }
}

TEST(G726, FrameSizesOfTheCameraRate) {
    G726 enc(G726_16), dec(G726_16);
    const std::vector<uint8_t> pcm = bytesOf(tone(440, 160));
    uint8_t g726[40];
    int outLen = -1;
    EXPECT_EQ(320, g726_encode(enc.h, pcm.data(), 320, g726, sizeof g726, &outLen));
    EXPECT_EQ(40, outLen);
    uint8_t back[320];
    EXPECT_EQ(40, g726_decode(dec.h, g726, 40, back, sizeof back, &outLen));
    EXPECT_EQ(320, outLen);
}

TEST(G726, PartialGroupsAndShortOutputStayUnconsumed) {
    G726 enc(G726_16), dec(G726_16), enc24(G726_24);
    const std::vector<uint8_t> pcm = bytesOf(tone(440, 400));
    uint8_t out[200];
    int outLen = -1;
    // 17 samples: one group of 16 is coded, the 17th waits for the caller.
    EXPECT_EQ(32, g726_encode(enc.h, pcm.data(), 34, out, sizeof out, &outLen));
    EXPECT_EQ(4, outLen);
    // Output room for two groups only.
    EXPECT_EQ(64, g726_encode(enc.h, pcm.data(), 320, out, 11, &outLen));
    EXPECT_EQ(8, outLen);
    // A 41-byte frame into a 320-byte buffer: the last byte is left, never
    // written past the buffer.
    uint8_t frame[41] = {}, pcmOut[330];
    pcmOut[320] = 0xEE;
    EXPECT_EQ(40, g726_decode(dec.h, frame, 41, pcmOut, 320, &outLen));
    EXPECT_EQ(320, outLen);
    EXPECT_EQ(0xEE, pcmOut[320]);
    // 24 kbit/s: 20 samples make two groups whose top two bits stay clear.
    uint8_t g24[8];
    EXPECT_EQ(40, g726_encode(enc24.h, pcm.data(), 40, g24, sizeof g24, &outLen));
    ASSERT_EQ(8, outLen);
    EXPECT_EQ(0, g24[0] & 0xC0);
    EXPECT_EQ(0, g24[4] & 0xC0);
    // 24 kbit/s decodes whole groups only.
    EXPECT_EQ(4, g726_decode(enc24.h, g24, 7, pcmOut, sizeof pcmOut, &outLen));
    EXPECT_EQ(20, outLen);
}

TEST(G726, StateCarriesAdaptationBetweenCalls) {
    G726 enc(G726_16);
    const std::vector<uint8_t> pcm = bytesOf(voiceLike(160, 8000));
    uint8_t g726[40];
    int outLen = 0;
    ASSERT_EQ(320, g726_encode(enc.h, pcm.data(), 320, g726, sizeof g726, &outLen));
    std::vector<uint8_t> a(320), b(320), c(320);
    {
        G726 d1(G726_16), d2(G726_16);
        g726_decode(d1.h, g726, 40, a.data(), 320, &outLen);
        g726_decode(d2.h, g726, 40, b.data(), 320, &outLen);
        g726_decode(d2.h, g726, 40, c.data(), 320, &outLen);
    }
    EXPECT_EQ(a, b);  // fresh states agree
    EXPECT_NE(b, c);  // the same bytes through an adapted state do not
}

TEST(G726, RefusesBadArguments) {
    G726State *h = reinterpret_cast<G726State *>(1);
    EXPECT_EQ(0, g726_state_create(4, AUDIO_ENCODING_LINEAR, &h));
    EXPECT_EQ(nullptr, h);
    EXPECT_EQ(0, g726_state_create(G726_16, 3, &h));
    EXPECT_EQ(0, g726_state_create(G726_16, AUDIO_ENCODING_LINEAR, nullptr));
    G726 g(G726_16);
    uint8_t buf[64] = {};
    int outLen = 5;
    EXPECT_EQ(-1, g726_encode(g.h, buf, 0, buf, 64, &outLen));
    EXPECT_EQ(0, outLen);
    EXPECT_EQ(-1, g726_encode(nullptr, buf, 32, buf, 64, &outLen));
    EXPECT_EQ(-1, g726_decode(g.h, nullptr, 8, buf, 64, &outLen));
    EXPECT_EQ(-1, g726_decode(g.h, buf, 8, buf, 64, nullptr));
    EXPECT_EQ(-1, g726_pack(buf, buf, 15, 2));
    g726_state_destroy(&h);  // harmless on null
    g726_state_destroy(nullptr);
}

TEST(G726, PackLayouts) {
    struct Case { int bits; std::vector<uint8_t> codes; const char *packed; };
    const Case cases[] = {
        {2, {3, 0, 1, 2, 2, 1, 0, 3, 3, 3, 0, 0, 1, 1, 2, 2}, "c693f05a"},
        {3, {1, 2, 3, 4, 5, 6, 7, 0, 1, 2}, "0a72ee0a"},
        {4, {15, 0, 9, 6, 1, 14, 8, 7}, "f0961e87"},
        {5, {31, 17, 9, 22, 5, 30}, "3f14d8be"},
    };
    for (const Case &c : cases) {
        uint8_t out[4];
        ASSERT_EQ(0, g726_pack(out, c.codes.data(), int(c.codes.size()), c.bits));
        EXPECT_EQ(c.packed, wztest::hex(out, 4)) << c.bits << " bits";
    }
}

// ffmpeg reads our 16 and 32 kbit/s streams as its big-endian "g726" form
// (first code in the most significant bits) and hears the tone we coded.
// Its decoder is close to the standard but not bit-exact: measured against
// ours 24.5 dB at 16 kbit/s and 34 dB at 32 kbit/s; against the input 21.6
// and 31 dB. The little-endian "g726le" reading gives noise (0 and 7 dB),
// so these floors do tell the bit orders apart.
TEST(G726, FfmpegDecodesOurStream) {
    if (!wztest::haveTool("ffmpeg")) GTEST_SKIP() << "ffmpeg not installed";
    const std::vector<int16_t> pcm = tone(440, 8000);
    const std::vector<uint8_t> in = bytesOf(pcm);
    wztest::TempDir dir;
    for (auto [rate, bits, floorDb] : {std::tuple{G726_16, 2, 15.0}, std::tuple{G726_32, 4, 25.0}}) {
        SCOPED_TRACE(bits);
        G726 enc(rate), dec(rate);
        std::vector<uint8_t> coded(in.size()), ours(in.size());
        int codedLen = 0, oursLen = 0;
        ASSERT_EQ(int(in.size()), g726_encode(enc.h, in.data(), int(in.size()), coded.data(),
                                              int(coded.size()), &codedLen));
        coded.resize(size_t(codedLen));
        g726_decode(dec.h, coded.data(), codedLen, ours.data(), int(ours.size()), &oursLen);
        const std::vector<int16_t> ourPcm = samplesOf(std::string(ours.begin(), ours.end()));
        const std::string file = dir.str() + "/a.g726";
        wztest::writeFile(file, coded);
        auto viaFfmpeg = [&, bits = bits](const std::string &format) {
            std::string raw;
            EXPECT_EQ(0, wztest::run("ffmpeg -v error -f " + format + " -code_size " + std::to_string(bits) +
                                         " -sample_rate 8000 -i " + file + " -f s16le -",
                                     &raw));
            return samplesOf(raw);
        };
        const std::vector<int16_t> be = viaFfmpeg("g726"), le = viaFfmpeg("g726le");
        ASSERT_EQ(pcm.size(), be.size());
        ASSERT_EQ(pcm.size(), le.size());
        const size_t from = 2000, len = pcm.size() - from;  // after the adaptation
        EXPECT_GT(snrAt(ourPcm, from, be, from, len), floorDb);
        EXPECT_GT(snrAt(pcm, from, be, from, len), floorDb);
        EXPECT_LT(snrAt(pcm, from, le, from, len), floorDb - 10);
    }
}
