// Reading MP4 recordings back: seeking, files of other writers (ffmpeg's
// muxer, our older writer) and broken files.
#include <gtest/gtest.h>

#include <random>

#include "RecTestUtil.h"
#include "WzP2PSDK/video/wz_rec_mp4old.h"
#include "base/ByteStream.h"
#include "tests/support/TestSupport.h"

using namespace rectest;

namespace {

const char *kH264 = "recording/h264_320x240.h264";
const char *kH265 = "recording/h265_320x240.h265";

bool isPicture(const std::vector<uint8_t> &nal) { return (nal[0] & 0x1F) >= 1 && (nal[0] & 0x1F) <= 5; }

// The H.264 frame's picture units (what a read key frame ends with).
std::vector<std::vector<uint8_t>> pictureOf(const EsFrame &f) {
    std::vector<std::vector<uint8_t>> out;
    for (auto &n : nals(f.bytes)) {
        if (isPicture(n)) out.push_back(n);
    }
    return out;
}

std::vector<std::vector<uint8_t>> picturesRead(const RecFrameInfo &f) {
    std::vector<std::vector<uint8_t>> out;
    for (auto &n : nals(f.data, f.length)) {
        if (isPicture(n)) out.push_back(n);
    }
    return out;
}

TEST(Mp4Reader, SeekLandsOnTheKeyFrameThatReachesTheTarget) {
    wztest::TempDir dir;
    const std::string path = dir.str() + "/rec.mp4";
    const auto frames = loadFrames(kH264, 4);  // key frames at 0, 25, 50
    writeMp4(path, frames, true);
    MP4Reader *r = nullptr;
    ASSERT_EQ(0, MP4_CreateReader(&r, path.c_str(), 0));
    EXPECT_EQ(320u, r->width);
    EXPECT_EQ(240u, r->height);
    EXPECT_EQ(3000u, r->duration);
    EXPECT_EQ(4u, r->codec);
    const struct {
        int seconds;
        size_t frame;
    } cases[] = {{0, 0}, {-3, 0}, {1, 25}, {2, 50}, {3, 50}, {100, 50}, {1, 25}};
    for (const auto &c : cases) {
        ASSERT_EQ(0, MP4_SeekFrame(r, c.seconds)) << c.seconds;
        RecFrameInfo f;
        ASSERT_EQ(0, MP4_ReadFrame(r, &f));
        ASSERT_EQ(kRecFrameVideo, f.type) << c.seconds;
        EXPECT_EQ(1u, f.key) << c.seconds;
        EXPECT_EQ(pictureOf(frames[c.frame]), picturesRead(f)) << c.seconds;
        // reading goes on in order, audio in between
        size_t next = c.frame + 1;
        for (int i = 0; i < 10 && next < frames.size(); ++i) {
            ASSERT_EQ(0, MP4_ReadFrame(r, &f));
            if (f.type != kRecFrameVideo) continue;
            EXPECT_EQ(pictureOf(frames[next]), picturesRead(f)) << c.seconds;
            ++next;
        }
    }
    EXPECT_EQ(kMp4ErrArg, MP4_SeekFrame(nullptr, 0));
    EXPECT_EQ(kMp4ErrArg, MP4_ReadFrame(nullptr, nullptr));
    EXPECT_EQ(0, MP4_DestroyReader(r));
    EXPECT_EQ(kMp4ErrNoReader, MP4_DestroyReader(nullptr));
    EXPECT_EQ(kMp4ErrArg, MP4_CreateReader(nullptr, path.c_str(), 0));
    EXPECT_EQ(kMp4ErrOpen, MP4_CreateReader(&r, (dir.str() + "/missing.mp4").c_str(), 0));
    EXPECT_EQ(nullptr, r);
}

// ffmpeg's muxer puts several samples in a chunk, uses its own time scales
// and keeps parameter sets in band: the video read back still decodes to
// the source's pictures and every audio frame comes back.
TEST(Mp4Reader, ReadsFilesOfFfmpegsMuxer) {
    wztest::TempDir dir;
    const std::string aac = dir.str() + "/tone.aac", mp4 = dir.str() + "/ff.mp4";
    ASSERT_EQ(0, wztest::run("ffmpeg -v error -f lavfi -i sine=frequency=440:sample_rate=8000 -t 3 -ac 1 -c:a aac -f adts '" + aac + "'"));
    ASSERT_EQ(0, wztest::run("ffmpeg -v error -framerate 25 -i '" + wztest::fixture(kH265) + "' -i '" + aac +
                             "' -c copy -movflags -faststart '" + mp4 + "'"));
    std::string out;
    wztest::run("ffprobe -v error -select_streams a -count_packets -show_entries stream=nb_read_packets -of csv=p=0 '" + mp4 + "'", &out);
    const ReadBack rb = readMp4(mp4);
    EXPECT_EQ(std::stoul(out), rb.audio.size());
    ASSERT_EQ(75u, rb.video.size());
    std::vector<uint8_t> stream;
    for (const auto &b : rb.videoBytes) stream.insert(stream.end(), b.begin(), b.end());
    wztest::writeFile(dir.str() + "/back.h265", stream);
    EXPECT_EQ(videoFrameHashes(wztest::fixture(kH265)), videoFrameHashes(dir.str() + "/back.h265"));
    std::vector<uint8_t> adts;
    for (const auto &b : rb.audioBytes) adts.insert(adts.end(), b.begin(), b.end());
    wztest::writeFile(dir.str() + "/back.aac", adts);
    EXPECT_EQ("", decodeErrors(dir.str() + "/back.aac"));
    EXPECT_EQ(40u, rb.video[1].duration);
}

// Older recordings carry one length per sample (the NAL units after the
// first keep their start codes) and an hvcC that counts 3 arrays while
// holding 4. They read back exactly like ours.
TEST(Mp4Reader, ReadsRecordingsOfTheOlderWriter) {
    wztest::TempDir dir;
    const std::string path = dir.str() + "/rec.mp4", old = dir.str() + "/old.mp4";
    auto frames = loadFrames(kH265, 5);
    // a short SEI in front of the first picture, so that the hvcC holds four arrays
    const std::vector<uint8_t> sei = {0x4E, 0x01, 0x05, 0x11, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 'w', 0x80};
    auto units = nals(frames[0].bytes);
    std::vector<uint8_t> first;
    for (auto &u : units) {
        if (((u[0] >> 1) & 0x3F) == 39) u = sei;
        first.insert(first.end(), {0, 0, 0, 1});
        first.insert(first.end(), u.begin(), u.end());
    }
    frames[0].bytes = first;
    writeMp4(path, frames, true);

    auto file = wztest::readFile(path);
    const auto boxes = boxTree(file);
    const Box *stsz = findBox(boxes, "moov/trak/mdia/minf/stbl/stsz");
    const Box *stco = findBox(boxes, "moov/trak/mdia/minf/stbl/stco");
    const Box *hvcc = findBox(boxes, "moov/trak/mdia/minf/stbl/stsd/hvc1/hvcC");
    ASSERT_TRUE(stsz && stco && hvcc);
    ASSERT_EQ(4, file[hvcc->offset + 8 + 22]);
    file[hvcc->offset + 8 + 22] = 3;
    const uint32_t n = wz::rb32(&file[stsz->offset + 16]);
    // each sample again as the older writer stored it: its NAL units behind
    // start codes, the first start code replaced by the length of the rest
    int multi = 0;
    const ReadBack fresh = readMp4(path);
    for (uint32_t i = 0; i < n; ++i) {
        const uint32_t size = wz::rb32(&file[stsz->offset + 20 + 4 * i]);
        const uint32_t off = wz::rb32(&file[stco->offset + 16 + 4 * i]);
        const auto &bytes = fresh.videoBytes[i];
        // the sample is the tail of what was read (a key frame has the parameter sets in front)
        std::copy(bytes.end() - size, bytes.end(), file.begin() + off);
        wz::wb32(&file[off], size - 4);
        multi += nals(bytes.data() + bytes.size() - size, size).size() > 1;
    }
    EXPECT_EQ(75, multi);  // two slices per picture
    wztest::writeFile(old, file);
    const ReadBack back = readMp4(old);
    EXPECT_EQ(fresh.videoBytes, back.videoBytes);
    EXPECT_EQ(fresh.audioBytes, back.audioBytes);
    EXPECT_EQ(6u, nals(back.videoBytes[0]).size());  // VPS SPS PPS SEI and the two slices
}

// A picture larger than the buffer the width suggests is still handed out.
TEST(Mp4Reader, GrowsItsBufferForAFrameLargerThanTheWidthSuggests) {
    wztest::TempDir dir;
    const std::string path = dir.str() + "/big.mp4";
    auto frames = loadFrames(kH264, 4);
    frames.resize(2);
    EsFrame big;
    big.bytes = {0, 0, 0, 1, 0x01};
    big.bytes.resize(2000000, 0x5A);  // larger than the 1843200 bytes kept for the pictures' width 320
    frames.push_back(big);
    writeMp4(path, frames, false);
    const ReadBack rb = readMp4(path);
    ASSERT_EQ(3u, rb.video.size());
    EXPECT_EQ(big.bytes, rb.videoBytes[2]);
}

// Truncated and damaged recordings open with an error or read to an end;
// none may crash or read out of bounds (the address-sanitizer build checks).
TEST(Mp4Reader, BrokenFilesFailCleanly) {
    wztest::TempDir dir;
    const std::string path = dir.str() + "/rec.mp4", bad = dir.str() + "/bad.mp4";
    writeMp4(path, loadFrames(kH265, 5), true);
    const auto good = wztest::readFile(path);
    const size_t moov = findBox(boxTree(good), "moov")->offset;

    auto tryRead = [&](const std::vector<uint8_t> &bytes) {
        wztest::writeFile(bad, bytes);
        MP4Reader *r = nullptr;
        const int rc = MP4_CreateReader(&r, bad.c_str(), 0);
        if (rc != 0) {
            EXPECT_EQ(nullptr, r);
            return rc;
        }
        RecFrameInfo f;
        for (int i = 0; i < 400 && MP4_ReadFrame(r, &f) == 0; ++i) {}
        MP4_SeekFrame(r, 1);
        MP4_ReadFrame(r, &f);
        MP4_DestroyReader(r);
        return 0;
    };
    int refused = 0;
    for (size_t len = 0; len < good.size(); len += good.size() < 400 ? 1 : (len < moov ? 997 : 7)) {
        refused += tryRead({good.begin(), good.begin() + long(len)}) != 0;
    }
    EXPECT_GT(refused, 0);
    std::mt19937 rng(7);
    for (int i = 0; i < 600; ++i) {
        auto bytes = good;
        for (int k = 0; k < 3; ++k) {
            const size_t at = moov + rng() % (good.size() - moov);
            bytes[at] = i % 2 ? uint8_t(rng()) : 0xFF;
        }
        tryRead(bytes);
    }
    // a moov claiming more bytes than the file has, and a box of size 4
    auto bytes = good;
    wz::wb32(&bytes[moov], 0x7FFFFFF0);
    EXPECT_EQ(-1, tryRead(bytes));
    bytes = good;
    wz::wb32(&bytes[moov + 8], 4);
    EXPECT_NE(0, tryRead(bytes));
}

}  // namespace
