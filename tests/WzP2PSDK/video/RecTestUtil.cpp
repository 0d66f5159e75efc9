/*
 * Test helpers for MP4 recordings and the Annex-B fixtures behind them. Recordings are made
 * through MP4Writer in a fixed order: beginMp4 sets the stream parameters and starts the file,
 * feedFrames writes the frames, and MP4_DestroyWriter closes it. killedWhileWriting runs the first
 * two steps in a forked child that is never closed. readMp4 reads a file back through MP4Reader,
 * ffmpeg and ffprobe give an independent decode to compare against, and boxTree, boxOutline and
 * findBox parse and query the file's box structure directly.
 */
#include "RecTestUtil.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <map>
#include <sstream>

#include "WzP2PSDK/data/AnnexB.h"
#include "WzP2PSDK/video/NalUnits.h"
#include "base/ByteStream.h"
#include "tests/support/TestSupport.h"

namespace rectest {

// Returns the writer even when a later parameter or begin step fails, which is then only reported
// by EXPECT. It returns null only when creation leaves the writer null. The picture height is
// always 240.
MP4Writer *beginMp4(const std::string &path, uint32_t width) {
    MP4Writer *w = nullptr;
    EXPECT_EQ(0, MP4_CreateWriter(&w, path.c_str(), 0));
    if (!w) return nullptr;
    EXPECT_EQ(0, MP4_SetAudioStreamParams(w, {2, 8000, 0}));
    EXPECT_EQ(0, MP4_SetVideoStreamParams(w, {0, 25, width, 240}));
    EXPECT_EQ(0, MP4_BeginWriting(w));
    return w;
}

// ASSERT_TRUE returns early from this void function on a null writer, so no frames are fed and
// nothing is destroyed.
void writeMp4(const std::string &path, const std::vector<EsFrame> &frames, bool audio, uint32_t width) {
    MP4Writer *w = beginMp4(path, width);
    ASSERT_TRUE(w);
    feedFrames(w, frames, audio, frames.size());
    EXPECT_EQ(0, MP4_DestroyWriter(w));
}

// Needs count <= frames.size(). Frame i is stamped 5000 + 40·i, and its audio blocks use PCM block
// 2i + b at ts + 20·b. For example, frame 3's second block starts at byte 7·320 = 2240 with stamp
// 5140.
void feedFrames(MP4Writer *w, const std::vector<EsFrame> &frames, bool audio, size_t count) {
    const std::vector<uint8_t> pcm = pcmTone(count * 2);
    for (size_t i = 0; i < count; ++i) {
        const uint32_t ts = kFirstStamp + uint32_t(i) * 40;
        EXPECT_EQ(1, MP4_WriteFrame(w, frames[i].bytes.data(), int(frames[i].bytes.size()),
                                    frames[i].key ? kMp4KeyVideo : kMp4Video, ts))
            << "frame " << i;
        for (size_t b = 0; audio && b < 2; ++b) {
            const int rc = MP4_WriteFrame(w, pcm.data() + (2 * i + b) * 320, 320, kMp4Pcm, ts + 20 * uint32_t(b));
            EXPECT_TRUE(rc == 0 || rc == 1) << rc;  // 0: the encoder still fills its delay
        }
    }
}

// The child kills itself with SIGKILL, so the writer is never destroyed and the file is left as an
// abrupt stop would leave it. _exit only runs if kill returns, and it skips destructors and atexit
// handlers in the child.
void killedWhileWriting(const std::string &path, const std::vector<EsFrame> &frames, size_t count, bool audio) {
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        if (MP4Writer *w = beginMp4(path)) feedFrames(w, frames, audio, count);
        kill(getpid(), SIGKILL);
        _exit(1);
    }
    int status = 0;
    // The parent checks that the child died of SIGKILL and did not exit normally.
    ASSERT_EQ(pid, waitpid(pid, &status, 0));
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
}

// Each frame's payload is copied as soon as it is read, because f is reused for the next read. Any
// frame type other than kRecFrameVideo is counted as audio. The loop must end on kMp4ErrEof, and
// one more read must return it again.
ReadBack readMp4(const std::string &path) {
    ReadBack rb;
    MP4Reader *r = nullptr;
    EXPECT_EQ(0, MP4_CreateReader(&r, path.c_str(), 0));
    if (!r) return rb;
    RecFrameInfo f;
    int rc;
    while ((rc = MP4_ReadFrame(r, &f)) == 0) {
        auto &list = f.type == kRecFrameVideo ? rb.video : rb.audio;
        auto &bytes = f.type == kRecFrameVideo ? rb.videoBytes : rb.audioBytes;
        list.push_back(f);
        bytes.emplace_back(f.data, f.data + f.length);
    }
    EXPECT_EQ(kMp4ErrEof, rc);
    EXPECT_EQ(kMp4ErrEof, MP4_ReadFrame(r, &f));
    EXPECT_EQ(0, MP4_DestroyReader(r));
    return rb;
}

// Codec 4 takes the NAL type from the low 5 bits and treats type 5 as key. Any other codec takes
// bits 1–6 and treats types 16–21 as key. For example, an H.265 first byte 0x26 gives
// (0x26>>1)&0x3F = 19, which is key. A frame is key if any of its NAL units is.
std::vector<EsFrame> loadFrames(const std::string &fixtureName, int codec) {
    std::vector<uint8_t> es = wztest::readFile(wztest::fixture(fixtureName));
    std::vector<EsFrame> frames;
    for (const wz::ByteRange &r : wz::splitAccessUnits(es.data(), es.size(), codec)) {
        EsFrame f;
        f.bytes.assign(es.begin() + long(r.offset), es.begin() + long(r.offset + r.size));
        for (const auto &n : nals(f.bytes)) {
            const int t = codec == 4 ? n[0] & 0x1F : (n[0] >> 1) & 0x3F;
            if (codec == 4 ? t == 5 : (t >= 16 && t <= 21)) f.key = true;
        }
        frames.push_back(std::move(f));
    }
    return frames;
}

// Returns an empty list when splitAnnexB rejects the buffer.
std::vector<std::vector<uint8_t>> nals(const uint8_t *data, size_t size) {
    std::vector<wzrec::NalUnit> units;
    std::vector<std::vector<uint8_t>> out;
    if (!wzrec::splitAnnexB(data, size, units)) return out;
    for (const auto &u : units) out.emplace_back(data + u.offset, data + u.offset + u.size);
    return out;
}

// Only paths that start with WZ_FIXTURES_DIR are cached; any other file is decoded again on every
// call. Lines starting with '#' are framemd5 header lines, and each remaining line's hash is the
// text after its last comma.
std::vector<std::string> videoFrameHashes(const std::string &path) {
    // the fixtures' hashes are asked for again and again
    static std::map<std::string, std::vector<std::string>> fixtures;
    const bool fixture = path.rfind(WZ_FIXTURES_DIR, 0) == 0;
    if (fixture && fixtures.count(path)) return fixtures[path];
    std::string out;
    wztest::run("ffmpeg -v error -i '" + path + "' -map 0:v:0 -fps_mode passthrough -f framemd5 - 2>/dev/null", &out);
    std::vector<std::string> hashes;
    std::istringstream in(out);
    for (std::string line; std::getline(in, line);) {
        if (line.empty() || line[0] == '#') continue;
        hashes.push_back(line.substr(line.rfind(',') + 1));
    }
    if (fixture) fixtures[path] = hashes;
    return hashes;
}

// stderr is folded into the captured output, so an empty string means ffmpeg reported no errors.
std::string decodeErrors(const std::string &path) {
    std::string out;
    wztest::run("ffmpeg -v error -i '" + path + "' -f null - 2>&1", &out);
    return out;
}

std::string probeStreams(const std::string &path) {
    std::string out;
    wztest::run("ffprobe -v error -show_entries "
                "stream=codec_type,codec_name,width,height,sample_rate,channels,nb_frames "
                "-of default=noprint_wrappers=1 '" + path + "' 2>&1",
                &out);
    return out;
}

// A 440 Hz sine at amplitude 8000, stored little-endian; each 320-byte block is 160 samples, or 20
// ms. For example, sample 5 is int16(8000·sin(2π·440·5/8000)) ≈ 7901.
std::vector<uint8_t> pcmTone(size_t blocks) {
    std::vector<uint8_t> pcm(blocks * 320);
    for (size_t i = 0; i < pcm.size() / 2; ++i) {
        const auto v = int16_t(8000 * std::sin(2 * M_PI * 440 * double(i) / 8000));
        wz::wl16(pcm.data() + 2 * i, uint16_t(v));
    }
    return pcm;
}

namespace {

// The offset of a box's first child from the box start. Plain containers skip the 8-byte size and
// type. stsd and dref also skip 4 bytes of version and flags and a 4-byte entry count. avc1/hvc1
// and mp4a skip the 78- and 28-byte sample-entry fields after the 8-byte header. Zero marks a box
// that is not opened.
size_t childStart(const std::string &type) {
    if (type == "moov" || type == "trak" || type == "mdia" || type == "minf" || type == "stbl" ||
        type == "dinf")
        return 8;
    if (type == "stsd" || type == "dref") return 16;
    if (type == "avc1" || type == "hvc1") return 86;
    if (type == "mp4a") return 36;
    return 0;
}

// A size below 8, or one that runs past the parent's end, is clamped to the rest of the range.
// This means each step advances at least 8 bytes and the walk always ends. A tail of fewer than 8
// bytes is ignored.
void walk(const std::vector<uint8_t> &f, uint64_t from, uint64_t to, std::vector<Box> &out) {
    while (from + 8 <= to) {
        Box b;
        b.offset = from;
        b.size = wz::rb32(f.data() + from);
        b.type.assign(reinterpret_cast<const char *>(f.data() + from + 4), 4);
        if (b.size < 8 || from + b.size > to) b.size = to - from;
        if (size_t c = childStart(b.type)) walk(f, from + c, from + b.size, b.kids);
        from += b.size;
        out.push_back(std::move(b));
    }
}

}  // namespace

std::vector<Box> boxTree(const std::vector<uint8_t> &file) {
    std::vector<Box> out;
    walk(file, 0, file.size(), out);
    return out;
}

// The space-padded list also matches "url " with its trailing space. Output looks like
// "moov[mvhd:108 trak[…]]".
std::string boxOutline(const std::vector<Box> &boxes) {
    std::string s;
    for (const Box &b : boxes) {
        if (!s.empty()) s += ' ';
        s += b.type;
        static const std::string fixed = " ftyp free mvhd iods tkhd mdhd hdlr vmhd smhd dinf dref url  esds ";
        if (fixed.find(' ' + b.type + ' ') != std::string::npos) s += ':' + std::to_string(b.size);
        if (!b.kids.empty()) s += '[' + boxOutline(b.kids) + ']';
    }
    return s;
}

// Only the first box of a matching type at each level is followed, so later siblings with the same
// type are never searched. Returns null when any step finds no match.
const Box *findBox(const std::vector<Box> &boxes, const std::string &path) {
    const std::string head = path.substr(0, path.find('/'));
    for (const Box &b : boxes) {
        if (b.type != head) continue;
        if (head.size() == path.size()) return &b;
        return findBox(b.kids, path.substr(head.size() + 1));
    }
    return nullptr;
}

}  // namespace rectest
