/*
 * Builds the recordings and observers that the player tests run against. loadUnits cuts a fixture
 * stream into access units, each marked key or not. writeMp4, writeRaw and writeAvi pass those
 * units through the project's own writers, one picture per 40 ms, with two 20 ms blocks of a sine
 * tone per picture. ffmpegFrameMd5 gives the reference hash of each picture. FrameCollector hashes
 * each YUV picture it is handed; StateRecorder logs each progress callback with the FakeClock time
 * and wakes waitForEnd on a final state; FakeClock turns each video wait into an instant, recorded
 * step of its clock.
 */
#include "PlayerTestUtil.h"

#include <cmath>
#include <cstring>
#include <sstream>
#include <thread>

#include <gtest/gtest.h>

#include "WzP2PSDK/audio/codec_g726.h"
#include "WzP2PSDK/audio/g711.h"
#include "WzP2PSDK/data/AnnexB.h"
#include "WzP2PSDK/video/wz_rec_264.h"
#include "WzP2PSDK/video/wz_rec_avi.h"
#include "WzP2PSDK/video/wz_rec_mp4old.h"
#include "base/ByteStream.h"
#include "tests/WzP2PSDK/data/VideoOracle.h"
#include "tests/support/TestSupport.h"

namespace playertest {

namespace {

// Put in front of every G.711 and G.726 payload by withPrefix.
constexpr uint8_t kPrefix[4] = {0x00, 0x01, 0xA0, 0x00};  // a camera's audio prefix

// True for the NAL types written as records of their own: for H.265 (codec 5), VPS, SPS, PPS and
// prefix SEI (32 to 34 and 39); for H.264, SEI, SPS and PPS (6, 7 and 8).
bool isParameterSet(int type, int codec)
{
    return codec == 5 ? (type >= 32 && type <= 34) || type == 39 : type == 6 || type == 7 || type == 8;
}

// A 16-byte header of four 32-bit fields (type, payload length, stamp and key flag), then the
// payload; a 164-byte audio payload becomes a 180-byte record.
std::vector<uint8_t> record(uint32_t type, const std::vector<uint8_t> &payload, uint32_t ts, uint32_t key)
{
    std::vector<uint8_t> r(16 + payload.size());
    wz::wl32(r.data(), type);
    wz::wl32(r.data() + 4, uint32_t(payload.size()));
    wz::wl32(r.data() + 8, ts);
    wz::wl32(r.data() + 12, key);
    std::copy(payload.begin(), payload.end(), r.begin() + 16);
    return r;
}

// The four prefix bytes, then the payload: 160 G.711 bytes become 164.
std::vector<uint8_t> withPrefix(const uint8_t *p, size_t n)
{
    std::vector<uint8_t> v(4 + n);
    std::memcpy(v.data(), kPrefix, 4);
    std::memcpy(v.data() + 4, p, n);
    return v;
}

}  // namespace

std::string h264Fixture() { return wztest::fixture("player/h264_160x120.h264"); }
std::string h265Fixture() { return wztest::fixture("player/h265_160x120.h265"); }

// A unit is key when any of its NAL units is an H.264 IDR slice (type 5) or an H.265 IRAP picture
// (types 16 to 21).
std::vector<AccessUnit> loadUnits(const std::string &path, int codec)
{
    const std::vector<uint8_t> es = wztest::readFile(path);
    std::vector<AccessUnit> out;
    for (const wz::ByteRange &r : wz::splitAccessUnits(es.data(), es.size(), codec)) {
        AccessUnit u;
        u.bytes.assign(es.begin() + long(r.offset), es.begin() + long(r.offset + r.size));
        for (const wz::NalUnit &n : wz::splitNalUnits(u.bytes.data(), u.bytes.size(), codec))
            u.key |= codec == 5 ? n.type >= 16 && n.type <= 21 : n.type == 5;
        out.push_back(std::move(u));
    }
    return out;
}

// Blocks of 160 samples, 20 ms each at 8000 Hz; sample i is the amplitude times sin(2 pi hz i /
// 8000), rounded.
std::vector<int16_t> tone(double hz, size_t blocks, double amplitude)
{
    std::vector<int16_t> s(blocks * 160);
    for (size_t i = 0; i < s.size(); ++i)
        s[i] = int16_t(std::lround(amplitude * std::sin(2 * M_PI * hz * double(i) / 8000.0)));
    return s;
}

void writeMp4(const std::string &path, const std::vector<AccessUnit> &units, double toneHz)
{
    MP4Writer *w = nullptr;
    ASSERT_EQ(0, MP4_CreateWriter(&w, path.c_str(), 0));
    MP4AudioStreamParams a;
    a.audioType = 2;
    a.sampleRate = 8000;
    ASSERT_EQ(0, MP4_SetAudioStreamParams(w, a));
    MP4VideoStreamParams v;
    v.codec = 0;
    v.frameRate = kFps;
    v.width = 160;
    v.height = 120;
    ASSERT_EQ(0, MP4_SetVideoStreamParams(w, v));
    ASSERT_EQ(0, MP4_BeginWriting(w));
    // Two blocks per picture: 100 units give 200 blocks, which is 32000 samples or 4 s.
    const std::vector<int16_t> pcm = tone(toneHz, units.size() * 2);
    for (size_t i = 0; i < units.size(); ++i) {
        // Pictures are stamped kFirstStamp + 40 i; each audio block is written at ts or ts + 20,
        // as 320 bytes holding 160 two-byte samples.
        const uint32_t ts = kFirstStamp + uint32_t(i) * 40;
        EXPECT_EQ(1, MP4_WriteFrame(w, units[i].bytes.data(), int(units[i].bytes.size()),
                                    units[i].key ? kMp4KeyVideo : kMp4Video, ts));
        for (size_t b = 0; b < 2; ++b)
            MP4_WriteFrame(w, reinterpret_cast<const uint8_t *>(pcm.data() + (2 * i + b) * 160), 320, kMp4Pcm,
                           ts + 20 * uint32_t(b));
    }
    EXPECT_EQ(0, MP4_DestroyWriter(w));
}

void writeRaw(const std::string &path, const std::vector<AccessUnit> &units, int codec, double toneHz,
              uint32_t width, bool splitKeyFrames)
{
    H264Writer *w = nullptr;
    ASSERT_EQ(0, H264_CreateWriter(&w, path.c_str(), 0));
    // Codec 5 marks the header with the next magic value. The height is always 120, but the width
    // is the caller's, so tests can make the header and the pictures disagree.
    const H264FileHeader header{codec == 5 ? kRawMagicH264 + 1 : kRawMagicH264, width, 120, 0};
    ASSERT_EQ(0, H264_SetVAStreamParams(w, &header));
    ASSERT_EQ(0, H264_BeginWriting(w));
    auto put = [&](uint32_t type, const std::vector<uint8_t> &payload, uint32_t ts, uint32_t key) {
        const std::vector<uint8_t> r = record(type, payload, ts, key);
        EXPECT_EQ(0, H264_WriteFrame(w, r.data(), int(r.size()), ts, type, key));
    };
    const std::vector<int16_t> pcm = tone(toneHz, units.size() * 2);
    for (size_t i = 0; i < units.size(); ++i) {
        const uint32_t ts = kFirstStamp + uint32_t(i) * 40;
        const AccessUnit &u = units[i];
        size_t picture = 0;
        // Leading parameter-set NAL units become records of their own, with key 1 and the same
        // stamp. The first other NAL ends the loop, and picture then points past them, so the key
        // record holds the picture alone.
        if (u.key && splitKeyFrames) {
            // Cameras send the parameter sets as frames of their own.
            for (const wz::NalUnit &n : wz::splitNalUnits(u.bytes.data(), u.bytes.size(), codec)) {
                if (!isParameterSet(n.type, codec)) break;
                put(kRecFrameVideo, {u.bytes.begin() + long(n.offset), u.bytes.begin() + long(n.offset + n.size)}, ts,
                    1);
                picture = n.offset + n.size;
            }
        }
        put(kRecFrameVideo, {u.bytes.begin() + long(picture), u.bytes.end()}, ts, u.key ? 1 : 0);
        for (size_t b = 0; b < 2; ++b) {
            uint8_t alaw[160];
            // Each 20 ms block turns 160 samples into 160 bytes, which are then prefixed.
            PCMToG711(pcm.data() + (2 * i + b) * 160, alaw, 160, 0);
            put(kRecFrameAudio, withPrefix(alaw, 160), ts + 20 * uint32_t(b), 0);
        }
    }
    // Called once every frame has been written.
    EXPECT_EQ(0, H264_WriteIndexHead(w));
    EXPECT_EQ(0, H264_DestroyWriter(w));
}

void writeAvi(const std::string &path, const std::vector<AccessUnit> &units, int codec, double toneHz)
{
    AVIWriter *w = nullptr;
    ASSERT_EQ(0, AVI_CreateWriter(&w, path.c_str()));
    ASSERT_EQ(0, AVI_SetVideoStreamParams(w, codec == 5 ? 1 : 0, kFps, 160, 120));
    ASSERT_EQ(0, AVI_SetAudioStreamParams(w, 1, 1, 8000, 2000, 1, 2));
    ASSERT_EQ(0, AVI_BeginWriting(w));
    G726State *enc = nullptr;
    // G726_16 runs at 16 kbit/s, so a 20 ms block of 160 samples comes out as 320 bits, 40 bytes,
    // as the check on n expects.
    ASSERT_EQ(1, g726_state_create(G726_16, AUDIO_ENCODING_LINEAR, &enc));
    const std::vector<int16_t> pcm = tone(toneHz, units.size() * 2);
    for (size_t i = 0; i < units.size(); ++i) {
        // AVI stamps start at 0, not at kFirstStamp.
        const uint32_t ts = uint32_t(i) * 40;
        EXPECT_EQ(0, AVI_WriteFrame(w, units[i].bytes.data(), int(units[i].bytes.size()),
                                    units[i].key ? kAviKeyVideo : kAviVideo, ts));
        for (size_t b = 0; b < 2; ++b) {
            uint8_t code[40];
            int n = 0;
            g726_encode(enc, reinterpret_cast<const uint8_t *>(pcm.data() + (2 * i + b) * 160), 320, code, 40, &n);
            EXPECT_EQ(40, n);
            const std::vector<uint8_t> chunk = withPrefix(code, 40);
            EXPECT_EQ(0, AVI_WriteFrame(w, chunk.data(), int(chunk.size()), kAviAudio, ts + 20 * uint32_t(b)));
        }
    }
    g726_state_destroy(&enc);
    EXPECT_EQ(0, AVI_DestroyWriter(w));
}

std::vector<std::string> ffmpegFrameMd5(const std::string &path)
{
    std::string out;
    // With -an, framemd5 lists the video pictures only.
    EXPECT_EQ(0, wztest::run("ffmpeg -v error -i " + path + " -an -pix_fmt yuv420p -f framemd5 -", &out));
    std::vector<std::string> hashes;
    std::istringstream lines(out);
    for (std::string line; std::getline(lines, line);) {
        // Lines starting with '#' are headers; the hash is the last comma-separated field, with
        // its leading spaces removed.
        if (line.empty() || line[0] == '#') continue;
        const size_t comma = line.rfind(',');
        std::string h = line.substr(comma + 1);
        h.erase(0, h.find_first_not_of(' '));
        hashes.push_back(h);
    }
    return hashes;
}

void FrameCollector::setYuvFrame(const uint8_t *yuv, int width, int height)
{
    // Hashed before the lock is taken, so the player's thread holds the lock only for the push;
    // hashes keep their delivery order.
    const std::string h = wztest::yuvFrameMd5(yuv, width, height);
    std::lock_guard<std::mutex> g(lock_);
    hashes_.push_back(h);
}

std::vector<std::string> FrameCollector::hashes() const
{
    std::lock_guard<std::mutex> g(lock_);
    return hashes_;
}

void StateRecorder::CallBackPlayLocalVideo(WzPlayer *player, int width, int height, int total, uint64_t curMs,
                                           int audioType, int state)
{
    // clockUs is 0 when the recorder has no clock.
    const StateCall call{state, curMs, width, height, total, audioType, clock_ ? clock_->nowUs() : 0};
    // The hook runs before lock_ is taken, so it may call into the player, and even set off
    // further callbacks, without deadlocking on this recorder; it sees each call before calls()
    // does.
    if (hook) hook(player, call);
    std::lock_guard<std::mutex> g(lock_);
    calls_.push_back(call);
    // The last call of a run, or a failed open, which starts no video thread.
    if (state == 3 || state == 4 || state == -1 || state == 13 || state == 14 || state == -11) {
        ended_ = true;
        cond_.notify_all();
    }
}

bool StateRecorder::waitForEnd()
{
    std::unique_lock<std::mutex> lk(lock_);
    // Gives up after 20 s and returns false; the predicate also covers an end that was signalled
    // before the wait began.
    return cond_.wait_for(lk, std::chrono::seconds(20), [&] { return ended_; });
}

std::vector<StateCall> StateRecorder::calls() const
{
    std::lock_guard<std::mutex> g(lock_);
    return calls_;
}

// Picture-size calls are dropped, and a run of repeated 2s or 12s is kept as one; other repeated
// states stay. For example, 0, 1, size, 2, 2, 2, 3 folds to 0, 1, 2, 3.
std::vector<int> StateRecorder::folded() const
{
    std::vector<int> v;
    for (const StateCall &c : calls())
        if (c.state != kLocalPlayPictureSize &&
            (v.empty() || v.back() != c.state || (c.state != 2 && c.state != 12)))
            v.push_back(c.state);
    return v;
}

std::vector<std::pair<int, int>> StateRecorder::pictureSizes() const
{
    std::vector<std::pair<int, int>> v;
    for (const StateCall &c : calls())
        if (c.state == kLocalPlayPictureSize) v.emplace_back(c.width, c.height);
    return v;
}

std::vector<uint64_t> StateRecorder::frameStamps() const
{
    std::vector<uint64_t> v;
    for (const StateCall &c : calls())
        if (c.state == 2) v.push_back(c.curMs);
    return v;
}

int64_t FakeClock::nowUs()
{
    std::lock_guard<std::mutex> g(lock_);
    return now_;
}

// Audio waits sleep for real only when realAudio_ is set, and otherwise return at once. Video
// waits never sleep: they move now_ forward by us and are kept for videoWaits(), so a 4 s run
// finishes at once with its recorded times still right.
void FakeClock::pace(wzplayer::PlayerWorker &worker, int64_t us, wzplayer::PaceKind kind)
{
    if (kind == wzplayer::PaceKind::Audio) {
        if (realAudio_) worker.sleepUs(us);
        return;
    }
    std::lock_guard<std::mutex> g(lock_);
    now_ += us;
    waits_.push_back(us);
}

std::vector<int64_t> FakeClock::videoWaits() const
{
    std::lock_guard<std::mutex> g(lock_);
    return waits_;
}

}  // namespace playertest
