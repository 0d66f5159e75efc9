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

}  // namespace

TEST(G726Oracle, LinearAtEveryRate) {
    const std::vector<int16_t> pcm = testSignal(240 * 100);
    const std::vector<uint8_t> in = bytesOf(pcm);
    for (int bits : kBits) {
        SCOPED_TRACE(bits);
        G726State *enc = nullptr, *dec = nullptr;
        ASSERT_EQ(1, g726_state_create(uint8_t(bits - 2), AUDIO_ENCODING_LINEAR, &enc));
        ASSERT_EQ(1, g726_state_create(uint8_t(bits - 2), AUDIO_ENCODING_LINEAR, &dec));
        std::vector<uint8_t> packed(in.size());
        int packedLen = 0;
        ASSERT_EQ(int(in.size()), g726_encode(enc, in.data(), int(in.size()), packed.data(),
                                              int(packed.size()), &packedLen));
        packed.resize(size_t(packedLen));
        const std::vector<uint8_t> ours = unpack(packed, bits);

        g726_state_t *ref = g726_init(nullptr, bits * 8000, G726_ENCODING_LINEAR, G726_PACKING_NONE);
        std::vector<uint8_t> theirs(pcm.size());
        ASSERT_EQ(int(pcm.size()), g726_encode(ref, theirs.data(), pcm.data(), int(pcm.size())));
        ASSERT_EQ(theirs.size(), ours.size());
        for (size_t i = 0; i < ours.size(); ++i) ASSERT_EQ(theirs[i], ours[i]) << "sample " << i;

        std::vector<uint8_t> out(in.size());
        int outLen = 0;
        g726_decode(dec, packed.data(), packedLen, out.data(), int(out.size()), &outLen);
        ASSERT_EQ(int(in.size()), outLen);
        const std::vector<int16_t> ourPcm = samplesOf(std::string(out.begin(), out.end()));
        g726_state_t *refDec = g726_init(nullptr, bits * 8000, G726_ENCODING_LINEAR, G726_PACKING_NONE);
        std::vector<int16_t> theirPcm(pcm.size());
        ASSERT_EQ(int(pcm.size()), g726_decode(refDec, theirPcm.data(), theirs.data(), int(theirs.size())));
        const int saturated = expectSameOffRails(ourPcm, theirPcm);
        RecordProperty("saturated_" + std::to_string(bits), saturated);

        g726_free(ref);
        g726_free(refDec);
        g726_state_destroy(&enc);
        g726_state_destroy(&dec);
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
        G726State *lin = nullptr;
        ASSERT_EQ(1, g726_state_create(uint8_t(bits - 2), AUDIO_ENCODING_LINEAR, &lin));
        std::vector<int16_t> linOut(codes.size()), linRef(codes.size());
        int linLen = 0;
        g726_decode(lin, packed.data(), int(packed.size()), reinterpret_cast<uint8_t *>(linOut.data()),
                    int(2 * linOut.size()), &linLen);
        g726_state_t *linRefDec = g726_init(nullptr, bits * 8000, G726_ENCODING_LINEAR, G726_PACKING_NONE);
        g726_decode(linRefDec, linRef.data(), codes.data(), int(codes.size()));
        EXPECT_GT(expectSameOffRails(linOut, linRef), 0);  // the sequence does overflow
        g726_free(linRefDec);
        g726_state_destroy(&lin);
        for (auto [ours, theirs] : {std::pair{AUDIO_ENCODING_ALAW, int(G726_ENCODING_ALAW)},
                                    std::pair{AUDIO_ENCODING_ULAW, int(G726_ENCODING_ULAW)}}) {
            G726State *dec = nullptr;
            ASSERT_EQ(1, g726_state_create(uint8_t(bits - 2), ours, &dec));
            std::vector<uint8_t> out(codes.size()), refOut(codes.size());
            int outLen = 0;
            g726_decode(dec, packed.data(), int(packed.size()), out.data(), int(out.size()), &outLen);
            ASSERT_EQ(int(codes.size()), outLen);
            g726_state_t *ref = g726_init(nullptr, bits * 8000, theirs, G726_PACKING_NONE);
            g726_decode(ref, reinterpret_cast<int16_t *>(refOut.data()), codes.data(), int(codes.size()));
            EXPECT_EQ(refOut, out) << "coding " << int(ours);
            g726_free(ref);
            g726_state_destroy(&dec);
        }
    }
}

// Interworking with G.711: A-law or µ-law bytes in, and out through the
// synchronous tandem adjustment. SpanDSP takes and gives those as bytes.
TEST(G726Oracle, G711CodingsAtEveryRate) {
    const std::vector<int16_t> pcm = testSignal(240 * 50);
    for (auto [ours, theirs] : {std::pair{AUDIO_ENCODING_ALAW, int(G726_ENCODING_ALAW)},
                                std::pair{AUDIO_ENCODING_ULAW, int(G726_ENCODING_ULAW)}}) {
        std::vector<uint8_t> law(pcm.size());
        PCMToG711(pcm.data(), law.data(), int(pcm.size()), ours == AUDIO_ENCODING_ALAW ? 0 : 1);
        for (int bits : kBits) {
            SCOPED_TRACE(testing::Message() << "coding " << int(ours) << " bits " << bits);
            G726State *enc = nullptr, *dec = nullptr;
            ASSERT_EQ(1, g726_state_create(uint8_t(bits - 2), ours, &enc));
            ASSERT_EQ(1, g726_state_create(uint8_t(bits - 2), ours, &dec));
            std::vector<uint8_t> packed(law.size());
            int packedLen = 0;
            ASSERT_EQ(int(law.size()), g726_encode(enc, law.data(), int(law.size()), packed.data(),
                                                   int(packed.size()), &packedLen));
            packed.resize(size_t(packedLen));
            const std::vector<uint8_t> codes = unpack(packed, bits);

            g726_state_t *ref = g726_init(nullptr, bits * 8000, theirs, G726_PACKING_NONE);
            std::vector<uint8_t> refCodes(law.size());
            g726_encode(ref, refCodes.data(), reinterpret_cast<const int16_t *>(law.data()), int(law.size()));
            ASSERT_EQ(refCodes, codes);

            std::vector<uint8_t> out(law.size());
            int outLen = 0;
            g726_decode(dec, packed.data(), packedLen, out.data(), int(out.size()), &outLen);
            ASSERT_EQ(int(law.size()), outLen);
            g726_state_t *refDec = g726_init(nullptr, bits * 8000, theirs, G726_PACKING_NONE);
            std::vector<uint8_t> refOut(law.size());
            g726_decode(refDec, reinterpret_cast<int16_t *>(refOut.data()), refCodes.data(), int(refCodes.size()));
            size_t diffs = 0, first = 0;
            for (size_t i = 0; i < out.size(); ++i)
                if (out[i] != refOut[i] && diffs++ == 0) first = i;
            EXPECT_EQ(0u, diffs) << "first at " << first;
            g726_free(ref);
            g726_free(refDec);
            g726_state_destroy(&enc);
            g726_state_destroy(&dec);
        }
    }
}
