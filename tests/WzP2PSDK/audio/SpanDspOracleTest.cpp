// G.711 and G.726 against SpanDSP, an implementation that passes the ITU
// test sequences: bit-exact over every G.711 input and over long signals at
// every G.726 rate and sample coding.
#include <gtest/gtest.h>

extern "C" {
#include <spandsp.h>
}

#include <random>

#include "AudioTestUtil.h"
#include "WzP2PSDK/audio/codec_g726.h"
#include "WzP2PSDK/audio/g711.h"

using namespace audiotest;

TEST(G711Oracle, EveryLinearInputAndEveryCode) {
    for (int v = -32768; v <= 32767; ++v) {
        const auto s = int16_t(v);
        ASSERT_EQ(linear_to_alaw(v), linear2alaw(s)) << v;
        ASSERT_EQ(linear_to_ulaw(v), linear2ulaw(s)) << v;
    }
    for (int c = 0; c < 256; ++c) {
        const auto code = uint8_t(c);
        EXPECT_EQ(alaw_to_linear(code), alaw2linear(code)) << c;
        EXPECT_EQ(ulaw_to_linear(code), ulaw2linear(code)) << c;
        EXPECT_EQ(alaw_to_ulaw(code), alaw2ulaw(code)) << c;
        EXPECT_EQ(ulaw_to_alaw(code), ulaw2alaw(code)) << c;
    }
}

namespace {

constexpr int kBits[] = {2, 3, 4, 5};

// Unpacks our 4-byte groups into one code per byte.
std::vector<uint8_t> unpack(const std::vector<uint8_t> &packed, int bits) {
    const int per = 32 / bits;  // codes per group: 16, 10, 8, 6
    std::vector<uint8_t> codes;
    for (size_t g = 0; g + 4 <= packed.size(); g += 4) {
        uint32_t w = uint32_t(packed[g]) << 24 | uint32_t(packed[g + 1]) << 16 |
                     uint32_t(packed[g + 2]) << 8 | packed[g + 3];
        for (int i = 0; i < per; ++i)
            codes.push_back(uint8_t(w >> (bits * (per - 1 - i)) & ((1u << bits) - 1)));
    }
    return codes;
}

std::vector<int16_t> testSignal(int samples) {
    // Loud and quiet passages, tones and noise, so the quantiser adapts
    // over its whole range; a multiple of every group size.
    std::mt19937 rng(11);
    std::normal_distribution<double> noise(0, 1);
    std::vector<int16_t> v(static_cast<size_t>(samples));
    for (int i = 0; i < samples; ++i) {
        const double seg = std::fmod(i / 2000.0, 4.0);
        const double amp = seg < 1 ? 30000 : seg < 2 ? 300 : seg < 3 ? 8000 : 20;
        double x = amp * (0.7 * std::sin(2 * M_PI * 350 * i / 8000.0) + 0.2 * noise(rng));
        v[size_t(i)] = int16_t(std::clamp(x, -32768.0, 32767.0));
    }
    return v;
}

// Where the reconstruction leaves the 16-bit range SpanDSP wraps it (a loud
// click) and we saturate; every other sample must be equal. Returns the
// number of saturated samples.
int expectSameOffRails(const std::vector<int16_t> &ours, const std::vector<int16_t> &theirs) {
    EXPECT_EQ(theirs.size(), ours.size());
    int railed = 0;
    for (size_t i = 0; i < ours.size() && i < theirs.size(); ++i) {
        if (ours[i] == 32767 || ours[i] == -32768) {
            ++railed;
        } else if (ours[i] != theirs[i]) {
            ADD_FAILURE() << "sample " << i << ": " << ours[i] << " against " << theirs[i];
            break;
        }
    }
    return railed;
}

// A whole stream through a fresh state of ours; packed code words out.
std::vector<uint8_t> oursEncode(int bits, uint8_t coding, const std::vector<uint8_t> &in) {
    G726State *h = nullptr;
    EXPECT_EQ(1, g726_state_create(uint8_t(bits - 2), coding, &h));
    std::vector<uint8_t> packed(in.size());
    int len = 0;
    EXPECT_EQ(int(in.size()), g726_encode(h, in.data(), int(in.size()), packed.data(), int(packed.size()), &len));
    g726_state_destroy(&h);
    packed.resize(size_t(len));
    return packed;
}

std::vector<uint8_t> oursDecode(int bits, uint8_t coding, const std::vector<uint8_t> &packed, size_t outBytes) {
    G726State *h = nullptr;
    EXPECT_EQ(1, g726_state_create(uint8_t(bits - 2), coding, &h));
    std::vector<uint8_t> out(outBytes);
    int len = 0;
    g726_decode(h, packed.data(), int(packed.size()), out.data(), int(out.size()), &len);
    EXPECT_EQ(int(outBytes), len);
    g726_state_destroy(&h);
    return out;
}

// SpanDSP, one code word per byte; samples are 16-bit for linear coding and
// one byte each (passed through its sample array) for A-law and µ-law.
std::vector<uint8_t> refEncode(int bits, int coding, const std::vector<uint8_t> &in, size_t samples) {
    g726_state_t *s = g726_init(nullptr, bits * 8000, coding, G726_PACKING_NONE);
    std::vector<uint8_t> codes(samples);
    EXPECT_EQ(int(samples), g726_encode(s, codes.data(), reinterpret_cast<const int16_t *>(in.data()), int(samples)));
    g726_free(s);
    return codes;
}

std::vector<uint8_t> refDecode(int bits, int coding, const std::vector<uint8_t> &codes, size_t outBytes) {
    g726_state_t *s = g726_init(nullptr, bits * 8000, coding, G726_PACKING_NONE);
    std::vector<uint8_t> out(outBytes);
    g726_decode(s, reinterpret_cast<int16_t *>(out.data()), codes.data(), int(codes.size()));
    g726_free(s);
    return out;
}

std::vector<int16_t> samples(const std::vector<uint8_t> &b) { return samplesOf(std::string(b.begin(), b.end())); }

constexpr std::pair<uint8_t, int> kLaws[] = {{AUDIO_ENCODING_ALAW, G726_ENCODING_ALAW},
                                             {AUDIO_ENCODING_ULAW, G726_ENCODING_ULAW}};

}  // namespace

TEST(G726Oracle, LinearAtEveryRate) {
    const std::vector<int16_t> pcm = testSignal(240 * 100);
    const std::vector<uint8_t> in = bytesOf(pcm);
    for (int bits : kBits) {
        SCOPED_TRACE(bits);
        const std::vector<uint8_t> packed = oursEncode(bits, AUDIO_ENCODING_LINEAR, in);
        const std::vector<uint8_t> codes = refEncode(bits, G726_ENCODING_LINEAR, in, pcm.size());
        ASSERT_EQ(codes, unpack(packed, bits));
        const int saturated =
            expectSameOffRails(samples(oursDecode(bits, AUDIO_ENCODING_LINEAR, packed, in.size())),
                               samples(refDecode(bits, G726_ENCODING_LINEAR, codes, in.size())));
        RecordProperty("saturated_" + std::to_string(bits), saturated);
    }
}

// A code sequence that drives the reconstruction far out of range, so the
// 16-bit wrap-around of the standard's words is exercised on every path.
TEST(G726Oracle, ExtremeCodeSequences) {
    for (int bits : kBits) {
        SCOPED_TRACE(bits);
        const int per = 32 / bits, groups = 200;
        std::vector<uint8_t> codes(size_t(per * groups)), packed(size_t(4 * groups));
        for (size_t i = 0; i < codes.size(); ++i)
            codes[i] = uint8_t((i * 7 + 3 * (i / 5)) % (1u << bits));
        for (int g = 0; g < groups; ++g)
            ASSERT_EQ(0, g726_pack(&packed[size_t(4 * g)], &codes[size_t(per * g)], per, bits));
        const size_t n = codes.size();
        EXPECT_GT(expectSameOffRails(samples(oursDecode(bits, AUDIO_ENCODING_LINEAR, packed, 2 * n)),
                                     samples(refDecode(bits, G726_ENCODING_LINEAR, codes, 2 * n))),
                  0);  // the sequence does overflow
        for (auto [ours, theirs] : kLaws)
            EXPECT_EQ(refDecode(bits, theirs, codes, n), oursDecode(bits, ours, packed, n)) << int(ours);
    }
}

// Interworking with G.711: A-law or µ-law bytes in, and out through the
// synchronous tandem adjustment.
TEST(G726Oracle, G711CodingsAtEveryRate) {
    const std::vector<int16_t> pcm = testSignal(240 * 50);
    for (auto [ours, theirs] : kLaws) {
        std::vector<uint8_t> law(pcm.size());
        PCMToG711(pcm.data(), law.data(), int(pcm.size()), ours == AUDIO_ENCODING_ALAW ? 0 : 1);
        for (int bits : kBits) {
            SCOPED_TRACE(testing::Message() << "coding " << int(ours) << " bits " << bits);
            const std::vector<uint8_t> packed = oursEncode(bits, ours, law);
            const std::vector<uint8_t> codes = refEncode(bits, theirs, law, law.size());
            ASSERT_EQ(codes, unpack(packed, bits));
            EXPECT_EQ(refDecode(bits, theirs, codes, law.size()), oursDecode(bits, ours, packed, law.size()));
        }
    }
}
