// The cameras' raw-stream ("KQVS") and AVI recordings: our writers make
// them, ffprobe/ffmpeg read the AVI files, our readers play both back.
#include <gtest/gtest.h>

#include "RecTestUtil.h"
#include "WzP2PSDK/video/RecIndex.h"
#include "WzP2PSDK/video/wz_rec_264.h"
#include "WzP2PSDK/video/wz_rec_avi.h"
#include "base/ByteStream.h"
#include "tests/support/TestSupport.h"

using namespace rectest;

namespace {

// Fixtures are named relative to the test fixture directory; `loadFrames` takes codec 4 for the
// H.264 one and 5 for the H.265 one, as `writeAvi` below chooses.
const char *kH264 = "recording/h264_320x240.h264";
const char *kH265 = "recording/h265_320x240.h265";

// Builds the bytes that `H264_WriteFrame` is handed: four 32-bit fields (type, payload length,
// stamp, key flag) and then the payload. The reader hands back only the payload, which is what the
// read-back test compares against `Written::payload`.
std::vector<uint8_t> record(uint32_t type, const std::vector<uint8_t> &payload, uint32_t ts, uint32_t key) {
    wz::ByteBuffer r;
    r.wl32(type);
    r.wl32(uint32_t(payload.size()));
    r.wl32(ts);
    r.wl32(key);
    r.write(payload.data(), payload.size());
    return r.bytes();
}

// One record as the tests expect to read it back, kept in write order so that index `i` of the
// vector matches the `i`-th `H264_ReadFrame` or `AVI_ReadFrame`.
struct Written {
    uint32_t type, ts, key;
    std::vector<uint8_t> payload;
};

// A raw recording of the fixture at 25 fps with 160-byte audio blocks every
// 20 ms, as a camera stores it.
std::vector<Written> writeRaw(const std::string &path, uint32_t magic = kRawMagicH264, bool indexHead = true) {
    // Each fixture frame gives three `Written` entries (video, then two audio blocks), so the
    // video of frame `n` sits at `out[3 * n]`; the seek checks rely on this.
    const auto frames = loadFrames(kH264, 4);
    std::vector<Written> out;
    H264Writer *w = nullptr;
    EXPECT_EQ(0, H264_CreateWriter(&w, path.c_str(), 0));
    const H264FileHeader header{magic, 320, 240, 0};
    EXPECT_EQ(0, H264_SetVAStreamParams(w, &header));
    EXPECT_EQ(0, H264_BeginWriting(w));
    // Once writing has begun, the stream parameters can no longer be changed.
    EXPECT_EQ(kRawErrArg, H264_SetVAStreamParams(w, &header));
    for (size_t i = 0; i < frames.size(); ++i) {
        // Stamps start at 90000 and step by 40 ms (25 fps). With 75 frames, the last is 90000 + 74
        // × 40 = 92960, which is 2960 ms after the first.
        const uint32_t ts = 90000 + uint32_t(i) * 40;
        out.push_back({kRecFrameVideo, ts, frames[i].key ? 1u : 0u, frames[i].bytes});
        // Each audio block is filled with the frame's index, so a misplaced block shows up in the
        // payload comparison.
        for (uint32_t a = 0; a < 2; ++a) out.push_back({kRecFrameAudio, ts + 20 * a, 0, std::vector<uint8_t>(160, uint8_t(i))});
    }
    for (const auto &f : out) {
        const auto r = record(f.type, f.payload, f.ts, f.key);
        EXPECT_EQ(0, H264_WriteFrame(w, r.data(), int(r.size()), f.ts, f.type, f.key));
    }
    // Passing false leaves the file without its index head, which the no-index test uses to check
    // that playback still works while seeking fails.
    if (indexHead) {
        EXPECT_EQ(0, H264_WriteIndexHead(w));
    }
    EXPECT_EQ(0, H264_DestroyWriter(w));
    return out;
}

TEST(RawStreamFile, WrittenFramesReadBackAndSeekByTheIndex) {
    wztest::TempDir dir;
    const std::string path = dir.str() + "/rec.h264";
    const auto written = writeRaw(path);

    // `audio` starts at 9 so the check proves that the call overwrote it.
    uint32_t width = 0, height = 0, duration = 0, audio = 9, codec = 0;
    ASSERT_EQ(0, H264_Get_Stream_Info(path.c_str(), &width, &height, &duration, nullptr, &audio, &codec));
    EXPECT_EQ(320u, width);
    EXPECT_EQ(240u, height);
    // The duration comes out in whole seconds: 2960 ms truncates to 2.
    EXPECT_EQ(2u, duration);  // 2960 ms
    EXPECT_EQ(0u, audio);
    EXPECT_EQ(4u, codec);

    // Both read flags must give the same records, stamps and seek results.
    for (int flag : {0, 1}) {
        H264Reader *r = nullptr;
        ASSERT_EQ(0, H264_CreateReader(&r, path.c_str(), flag));
        RecFrameInfo f;
        for (size_t i = 0; i < written.size(); ++i) {
            ASSERT_EQ(0, H264_ReadFrame(r, &f, flag)) << i;
            EXPECT_EQ(written[i].type, f.type);
            EXPECT_EQ(int64_t(written[i].ts), f.timestamp);
            EXPECT_EQ(written[i].key, f.key);
            EXPECT_EQ(written[i].payload, std::vector<uint8_t>(f.data, f.data + f.length)) << i;
        }
        // the index head follows as a record of its own, then the end
        ASSERT_EQ(0, H264_ReadFrame(r, &f, flag));
        EXPECT_EQ(kRawIndexMagic, f.type);
        EXPECT_EQ(kRawIndexBytes, f.length);
        EXPECT_EQ(-1, H264_ReadFrame(r, &f, flag));

        // key frames at 0, 1000 and 2000 ms (frames 0, 25, 50)
        const struct {
            int seconds;
            size_t frame;
        } seeks[] = {{0, 0}, {1, 25}, {2, 50}, {5, 50}, {-1, 0}};
        for (const auto &s : seeks) {
            ASSERT_EQ(0, H264_SeekFrame(r, s.seconds));
            ASSERT_EQ(0, H264_ReadFrame(r, &f, flag));
            EXPECT_EQ(written[s.frame * 3].payload, std::vector<uint8_t>(f.data, f.data + f.length)) << s.seconds;
            EXPECT_EQ(1u, f.key);
        }
        // The read after this call returns the frame stamped 92000, 2000 ms after the first stamp,
        // which is key frame 50.
        EXPECT_EQ(0, H264_FindIFrame(r, 1000));
        ASSERT_EQ(0, H264_ReadFrame(r, &f, flag));
        EXPECT_EQ(int64_t(92000), f.timestamp);
        EXPECT_EQ(0, H264_DestroyReader(r, flag));
    }
    // Null handles are refused with -1 rather than dereferenced.
    EXPECT_EQ(-1, H264_ReadFrame(nullptr, nullptr, 0));
    EXPECT_EQ(-1, H264_SeekFrame(nullptr, 0));
    EXPECT_EQ(-1, H264_DestroyReader(nullptr, 0));
}

TEST(RawStreamFile, HeadersIndexesAndShortFiles) {
    wztest::TempDir dir;
    // `duration` and `audio` start at nonzero values so the checks show that the call wrote them.
    uint32_t width = 0, height = 0, duration = 7, audio = 9, codec = 0;

    // magic 25: H.265; no frames at all: the index head is the only record
    const std::string empty = dir.str() + "/empty.h265";
    // No stream parameters are set here. The header therefore holds the writer's defaults, which
    // the info call below reports as codec 5 and width 704.
    H264Writer *w = nullptr;
    ASSERT_EQ(0, H264_CreateWriter(&w, empty.c_str(), 0));
    ASSERT_EQ(0, H264_BeginWriting(w));
    ASSERT_EQ(0, H264_WriteIndexHead(w));
    ASSERT_EQ(0, H264_EndWriting(w));
    EXPECT_EQ(0, H264_DestroyWriter(w));
    EXPECT_EQ(16u + kRawTailBytes, wztest::readFile(empty).size());
    ASSERT_EQ(0, H264_Get_Stream_Info(empty.c_str(), &width, &height, &duration, nullptr, &audio, &codec));
    EXPECT_EQ(5u, codec);
    EXPECT_EQ(704u, width);
    EXPECT_EQ(0u, duration);
    H264Reader *r = nullptr;
    ASSERT_EQ(0, H264_CreateReader(&r, empty.c_str(), 0));
    RecFrameInfo f;
    ASSERT_EQ(0, H264_ReadFrame(r, &f, 0));
    EXPECT_EQ(kRawIndexMagic, f.type);
    EXPECT_EQ(-1, H264_ReadFrame(r, &f, 0));
    // The index head has no entries, so there is no key frame to seek to.
    EXPECT_EQ(-1, H264_SeekFrame(r, 0));  // no key frame to go to
    EXPECT_EQ(0, H264_DestroyReader(r, 0));

    // a complete header but less than the index's size: refused, header fields given
    auto bytes = wztest::readFile(empty);
    // One byte short of the tail: the header is still whole, so the width is filled in even though
    // the call fails.
    bytes.resize(kRawTailBytes - 1);
    const std::string shortFile = dir.str() + "/short.h264";
    wztest::writeFile(shortFile, bytes);
    width = 0;
    EXPECT_EQ(kRawErrShort, H264_Get_Stream_Info(shortFile.c_str(), &width, &height, &duration, nullptr, &audio, &codec));
    EXPECT_EQ(704u, width);
    EXPECT_EQ(kRawErrShort, H264_CreateReader(&r, shortFile.c_str(), 0));
    EXPECT_EQ(nullptr, r);
    // Ten bytes cannot even hold the header, and the result is still `kRawErrShort`.
    bytes.resize(10);
    wztest::writeFile(shortFile, bytes);
    EXPECT_EQ(kRawErrShort, H264_CreateReader(&r, shortFile.c_str(), 0));
    // A missing file gives `kRawErrOpen` and a null path gives `kRawErrArg`, so the three failure
    // causes stay distinguishable.
    EXPECT_EQ(kRawErrOpen, H264_CreateReader(&r, (dir.str() + "/none").c_str(), 0));
    EXPECT_EQ(kRawErrArg, H264_CreateReader(&r, nullptr, 0));

    // without the index head the file still plays from the start, but cannot seek
    const std::string noIndex = dir.str() + "/noindex.h264";
    const auto written = writeRaw(noIndex, kRawMagicH264, false);
    ASSERT_EQ(0, H264_CreateReader(&r, noIndex.c_str(), 0));
    EXPECT_EQ(-1, H264_SeekFrame(r, 1));
    ASSERT_EQ(0, H264_ReadFrame(r, &f, 0));
    EXPECT_EQ(written[0].payload, std::vector<uint8_t>(f.data, f.data + f.length));
    EXPECT_EQ(0, H264_DestroyReader(r, 0));
}

// The halving search lands where the cameras' players land: for times
// {0, 2000, 4000, 6000} a seek to 5 s starts at entry 2 and ends on entry 3.
TEST(KeyFrameIndex, SeekEntriesOfTheHalvingSearch) {
    // Only the first four of the `kKeyIndexEntries` slots are filled, with times 0, 2000, 4000 and
    // 6000 ms in the second field. The count argument must keep the search off the zeroed slots
    // that follow.
    std::vector<wzrec::KeyIndexEntry> index(wzrec::kKeyIndexEntries);
    for (int i = 0; i < 4; ++i) index[size_t(i)] = {uint32_t(100 + i), uint32_t(2000 * i)};
    const struct {
        int64_t target;
        int entry;
    } cases[] = {{5000, 3}, {0, 0}, {1000, 0}, {2000, 2}, {3000, 2}, {4000, 2}, {6000, 3}, {9000, 3}};
    for (const auto &c : cases) EXPECT_EQ(c.entry, wzrec::seekEntry(index, 4, c.target)) << c.target;
    // An empty index gives -1, and an index of one entry always gives entry 0.
    EXPECT_EQ(-1, wzrec::seekEntry(index, 0, 1000));
    EXPECT_EQ(0, wzrec::seekEntry(index, 1, 1000));

    // over many index sizes the search ends, stays inside the entries in
    // use and near the last key frame at or before the target
    for (int n = 1; n <= 80; ++n) {
        std::vector<wzrec::KeyIndexEntry> idx(wzrec::kKeyIndexEntries);
        for (int i = 0; i < n; ++i) idx[size_t(i)] = {uint32_t(16 + i), uint32_t(1000 * i)};
        // Targets run from 500 ms before the first entry to 500 ms past the last, in 250 ms steps,
        // so that both clamps are exercised.
        for (int64_t t = -500; t <= 1000 * n + 500; t += 250) {
            const int e = wzrec::seekEntry(idx, n, t);
            ASSERT_GE(e, 0);
            ASSERT_LT(e, n);
            // `before` is the exact answer, clamped into the index. For example, with n = 4: t =
            // 2750 gives 2, t = −500 gives 0, and t = 4500 gives min(4, 3) = 3.
            const int64_t before = std::min<int64_t>(std::max<int64_t>(t, 0) / 1000, n - 1);
            EXPECT_LE(std::abs(e - before), 2) << n << " " << t;
        }
    }
}

// An AVI recording of a fixture with G.711 A-law (160 bytes) or G.726
// 16 kbit/s (40 bytes) audio blocks every 20 ms.
std::vector<Written> writeAvi(const std::string &path, int codec = 4, bool g726 = false) {
    const auto frames = loadFrames(codec == 4 ? kH264 : kH265, codec);
    AVIWriter *w = nullptr;
    EXPECT_EQ(0, AVI_CreateWriter(&w, path.c_str()));
    // The video type is 0 for H.264 and 1 for H.265; the stream-info test later reads the 0 back
    // as `video`.
    EXPECT_EQ(0, AVI_SetVideoStreamParams(w, codec == 4 ? 0 : 1, 25, 320, 240));
    // The byte rates match the block sizes: G.726 at 2 bits per sample is 2000 bytes/s, which is
    // 40 bytes per 20 ms; A-law at 8 bits per sample is 8000 bytes/s, which is 160 bytes per 20
    // ms.
    if (g726) EXPECT_EQ(0, AVI_SetAudioStreamParams(w, 1, 1, 8000, 2000, 1, 2));
    else EXPECT_EQ(0, AVI_SetAudioStreamParams(w, 0, 1, 8000, 8000, 1, 8));
    EXPECT_EQ(0, AVI_BeginWriting(w));
    EXPECT_EQ(kAviErrArg, AVI_SetVideoStreamParams(w, 0, 25, 320, 240));
    std::vector<Written> out;
    for (size_t i = 0; i < frames.size(); ++i) {
        const uint32_t ts = uint32_t(i) * 40;
        // In this file's `Written`, `type` is the chunk type passed to `AVI_WriteFrame`: 0 for a
        // key picture, 1 for any other picture, and 2 for audio.
        out.push_back({frames[i].key ? 0u : 1u, ts, frames[i].key, frames[i].bytes});
        for (int a = 0; a < 2; ++a) {
            std::vector<uint8_t> block(g726 ? 40 : 160);
            // A deterministic pattern that changes with the frame, the block and the offset, so
            // that a block read in the wrong place would not match.
            for (size_t k = 0; k < block.size(); ++k) block[k] = uint8_t(0xD5 ^ ((i * 320 + size_t(a) * 160 + k) % 7));
            out.push_back({2, ts, 0, block});
        }
    }
    for (const auto &f : out) EXPECT_EQ(0, AVI_WriteFrame(w, f.payload.data(), int(f.payload.size()), int(f.type), f.ts));
    EXPECT_EQ(0, AVI_DestroyWriter(w));
    return out;
}

TEST(AviRecordFile, FfprobeReadsWhatWeWriteAndTheVideoDecodesLikeTheSource) {
    const struct {
        int codec;
        bool g726;
        const char *video, *audio;
    } cases[] = {{4, false, "h264", "pcm_alaw"}, {5, true, "hevc", "adpcm_g726"}};
    for (const auto &c : cases) {
        wztest::TempDir dir;
        const std::string path = dir.str() + "/rec.avi";
        writeAvi(path, c.codec, c.g726);
        const std::string probe = probeStreams(path);
        EXPECT_NE(std::string::npos, probe.find("codec_name=" + std::string(c.video) + "\ncodec_type=video\nwidth=320\nheight=240")) << probe;
        EXPECT_NE(std::string::npos, probe.find("codec_name=" + std::string(c.audio) + "\ncodec_type=audio\nsample_rate=8000\nchannels=1")) << probe;
        // 75 counts the video frames.
        EXPECT_NE(std::string::npos, probe.find("nb_frames=75")) << probe;
        EXPECT_EQ("", decodeErrors(path));
        // The written video must decode, picture for picture, to the same MD5s as the fixture it
        // came from.
        EXPECT_EQ(videoFrameHashes(wztest::fixture(c.codec == 4 ? kH264 : kH265)), videoFrameHashes(path));
        std::string idx;
        // The count of packets carrying the K flag must equal the 3 key frames.
        wztest::run("ffprobe -v error -select_streams v -show_entries packet=flags -of csv=p=0 '" + path + "' | grep -c K", &idx);
        EXPECT_EQ("3\n", idx) << c.video;  // key flags from idx1
    }
}

TEST(AviRecordFile, ReaderTimesKeysAndSeeks) {
    wztest::TempDir dir;
    const std::string path = dir.str() + "/rec.avi";
    const auto written = writeAvi(path);
    uint32_t width = 0, height = 0, duration = 0, fps = 0, audio = 9, video = 9;
    // The duration is 3 whole seconds; `audio` 0 and `video` 0 are the A-law and H.264 types given
    // to the writer.
    ASSERT_EQ(0, AVI_Get_Stream_Info(path.c_str(), &width, &height, &duration, &fps, &audio, &video));
    EXPECT_EQ(320u, width);
    EXPECT_EQ(240u, height);
    EXPECT_EQ(25u, fps);
    EXPECT_EQ(3u, duration);
    EXPECT_EQ(0u, audio);
    EXPECT_EQ(0u, video);

    AVIReader *r = nullptr;
    ASSERT_EQ(0, AVI_CreateReader_Ext(&r, path.c_str(), 0));
    uint32_t h = 9, m = 9, s = 9;
    AVI_GetDuration(r, &h, &m, &s, nullptr, nullptr, nullptr);
    EXPECT_EQ(0u, h + m);
    EXPECT_EQ(3u, s);  // 74 frames x 45 ms = 3330 ms
    AviFrameInfo f;
    int videoRead = 0, audioRead = 0;
    for (size_t i = 0; i < written.size(); ++i) {
        ASSERT_EQ(0, AVI_ReadFrame(r, &f, 0)) << i;
        auto padded = written[i].payload;  // a chunk's pad byte comes with it
        if (padded.size() % 2) padded.push_back(0);
        EXPECT_EQ(padded, std::vector<uint8_t>(f.data, f.data + f.length)) << i;
        if (written[i].type == 2) {
            EXPECT_EQ(2u, f.type);
            // Times are in 100 ns units (ms × 10000), and each chunk's time is the end of its
            // span, so the first audio block reads 20 ms, not 0.
            EXPECT_EQ(int64_t(++audioRead) * 20 * 10000, f.time);
        } else {
            EXPECT_EQ(1u, f.type);
            EXPECT_EQ(written[i].key, f.key) << i;
            // 25 fps are paced at 1000 / 22 = 45 ms
            EXPECT_EQ(int64_t(++videoRead) * 45 * 10000, f.time);
        }
    }
    EXPECT_EQ(kAviErrRead, AVI_ReadFrame(r, &f, 0));  // idx1 is no media chunk

    // key frames indexed at 0, 25 x 45 and 50 x 45 ms
    const struct {
        int ms;
        size_t frame;
    } seeks[] = {{0, 0}, {1125, 25}, {1200, 50}, {1124, 0}, {3000, 50}, {-5, 0}};
    for (const auto &sk : seeks) {
        ASSERT_EQ(0, AVI_SeekFrame(r, sk.ms)) << sk.ms;
        ASSERT_EQ(0, AVI_ReadFrame(r, &f, 0));
        EXPECT_EQ(1u, f.key);
        EXPECT_TRUE(std::equal(written[sk.frame * 3].payload.begin(), written[sk.frame * 3].payload.end(), f.data)) << sk.ms;
    }
    // 3331 ms is past the 3330 ms duration, so the seek fails without moving. The previous seek
    // (−5) had left the reader after frame 0, so the next read returns `written[1]`.
    EXPECT_EQ(kAviErrRange, AVI_SeekFrame(r, 3331));
    ASSERT_EQ(0, AVI_ReadFrame(r, &f, 0));  // not moved: the chunk after frame 0
    EXPECT_EQ(written[1].payload, std::vector<uint8_t>(f.data, f.data + f.length));
    EXPECT_EQ(0, AVI_DestroyReader(r, 0));
    EXPECT_EQ(kAviErrHandle, AVI_ReadFrame(nullptr, &f, 0));
    EXPECT_EQ(kAviErrHandle, AVI_SeekFrame(nullptr, 0));
    EXPECT_EQ(kAviErrHandle, AVI_DestroyReader(nullptr, 0));
}

TEST(AviRecordFile, IndexRulesAndRefusedHeaders) {
    wztest::TempDir dir;
    const std::string path = dir.str() + "/rec.avi";
    writeAvi(path);
    const auto good = wztest::readFile(path);
    const std::string bad = dir.str() + "/bad.avi";
    AVIReader *r = nullptr;
    uint32_t width = 0, height = 0, duration = 0, fps = 0, audio = 9, video = 9;

    // Each variant starts again from the good file, so only one field differs from it at a time.
    auto variant = [&](size_t at, const char *four) {
        auto b = good;
        std::memcpy(&b[at], four, 4);
        wztest::writeFile(bad, b);
    };
    variant(112, "H264");  // video handler
    EXPECT_EQ(kAviErrArg, AVI_Get_Stream_Info(bad.c_str(), &width, &height, &duration, &fps, &audio, &video));
    EXPECT_EQ(320u, width);  // read before the refusal
    EXPECT_EQ(kAviErrArg, AVI_CreateReader_Ext(&r, bad.c_str(), 0));
    variant(236, "pcma");  // audio handler
    EXPECT_EQ(kAviErrArg, AVI_CreateReader_Ext(&r, bad.c_str(), 0));
    EXPECT_EQ(kAviErrArg, AVI_Get_Stream_Info(bad.c_str(), &width, &height, &duration, &fps, &audio, &video));
    // With the audio handler changed, the video type has already been written, but `audio` keeps
    // its 9: the refusal comes before audio is reported.
    EXPECT_EQ(0u, video);
    EXPECT_EQ(9u, audio);
    // Offset 32 holds the microseconds per frame. Both 0 and 2 s per frame are refused as header
    // errors.
    for (uint32_t usPerFrame : {0u, 2000000u}) {
        auto b = good;
        wz::wl32(&b[32], usPerFrame);
        wztest::writeFile(bad, b);
        EXPECT_EQ(kAviErrHeader, AVI_CreateReader_Ext(&r, bad.c_str(), 0)) << usPerFrame;
    }
    wztest::writeFile(bad, {good.begin(), good.begin() + 100});
    EXPECT_EQ(kAviErrHeader, AVI_CreateReader_Ext(&r, bad.c_str(), 0));
    EXPECT_EQ(nullptr, r);

    // idx1: a key entry of 100 bytes is not indexed; a 20-byte entry takes
    // a time but does not move the counter
    auto b = good;
    // The idx1 position is derived from the 32-bit size at offset 318, and the fourcc check guards
    // the arithmetic. Entries are 16 bytes long, with three per frame, and the chunk size sits at
    // entry offset 12.
    const size_t idx1 = 326 + wz::rl32(&b[318]) - 4;
    ASSERT_EQ(0, std::memcmp(&b[idx1], "idx1", 4));
    const size_t first = idx1 + 8;                      // frame 0 (key)
    const size_t second = first + 3 * 16;               // frame 1
    const size_t key25 = first + 25 * 3 * 16;           // frame 25 (key)
    wz::wl32(&b[key25 + 12], 100);
    wz::wl32(&b[second + 12], 20);
    wztest::writeFile(bad, b);
    ASSERT_EQ(0, AVI_CreateReader_Ext(&r, bad.c_str(), 0));
    ASSERT_EQ(0, AVI_SeekFrame(r, 1200));  // entry 25 gone: lands on frame 0 or 50
    AviFrameInfo f;
    ASSERT_EQ(0, AVI_ReadFrame(r, &f, 0));
    EXPECT_EQ(1u, f.key);
    uint32_t h, m, s;
    AVI_GetDuration(r, &h, &m, &s, nullptr, nullptr, nullptr);
    // Frame 1's altered entry no longer counts, which leaves 73 frames × 45 = 3285 ms. This is
    // exactly the largest target the seek accepts, as the next two calls show.
    EXPECT_EQ(3u, s);  // 73 counted frames x 45 ms = 3285 ms
    EXPECT_EQ(0, AVI_SeekFrame(r, 3285));
    EXPECT_EQ(kAviErrRange, AVI_SeekFrame(r, 3286));
    EXPECT_EQ(0, AVI_DestroyReader(r, 0));

    // without idx1 nothing is indexed; a scan of the chunks finds the key frames
    b = good;
    // Cutting the file at idx1 removes the whole index, but the media chunks before it remain
    // readable.
    b.resize(idx1);
    wztest::writeFile(bad, b);
    ASSERT_EQ(0, AVI_CreateReader_Ext(&r, bad.c_str(), 0));
    EXPECT_EQ(-1, AVI_SeekFrame(r, 1000));  // within the 75 frames' 3000 ms, but no entries
    EXPECT_EQ(3, AVI_ScanIndex(r));
    ASSERT_EQ(0, AVI_SeekFrame(r, 1125));
    ASSERT_EQ(0, AVI_ReadFrame(r, &f, 0));
    EXPECT_EQ(1u, f.key);
    // The scan gives frame 25 the same time an index would: the end of its span, (1125 + 45) ms in
    // 100 ns units.
    EXPECT_EQ(int64_t(1125 + 45) * 10000, f.time);
    EXPECT_EQ(0, AVI_DestroyReader(r, 0));
}

}  // namespace
