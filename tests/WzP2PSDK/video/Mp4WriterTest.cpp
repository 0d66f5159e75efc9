// MP4 recordings written from camera-like frames, checked with ffprobe and
// ffmpeg as the outside oracle and with our own reader.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>
#include <filesystem>
#include <thread>

#include "RecTestUtil.h"
#include "WzP2PSDK/video/wz_rec_mp4old.h"
#include "base/ByteStream.h"
#include "tests/support/TestSupport.h"

using namespace rectest;

namespace {

// For H.264 (codec 4), nal_unit_type is the low 5 bits of the header byte, and types 1 to 5 are
// coded slices. For H.265, the type is bits 1 to 6, and types below 32 are picture (VCL) units.
// The unit must be non-empty.
bool isPicture(int codec, const std::vector<uint8_t> &nal) {
    return codec == 4 ? (nal[0] & 0x1F) >= 1 && (nal[0] & 0x1F) <= 5 : ((nal[0] >> 1) & 0x3F) < 32;
}

// The frame's NAL units from its first picture unit on.
std::vector<std::vector<uint8_t>> fromPicture(int codec, const std::vector<uint8_t> &frame) {
    auto units = nals(frame);
    size_t i = 0;
    while (i < units.size() && !isPicture(codec, units[i])) ++i;
    // With no picture unit, i equals units.size() and the result is empty; callers index [0] only
    // on frames that have a picture.
    return {units.begin() + long(i), units.end()};
}

struct Case {
    const char *name;
    int codec;
    const char *fixture;
    bool audio;
};

class Mp4Recording : public ::testing::TestWithParam<Case> {};

TEST_P(Mp4Recording, DecodesLikeTheSourceAndReadsBackFrameForFrame) {
    const Case c = GetParam();
    wztest::TempDir dir;
    const std::string path = dir.str() + "/rec.mp4";
    const auto frames = loadFrames(c.fixture, c.codec);
    // Each fixture holds 75 frames, which is 3 seconds at 25 fps.
    ASSERT_EQ(75u, frames.size());
    writeMp4(path, frames, c.audio);

    const std::string probe = probeStreams(path);
    EXPECT_NE(std::string::npos, probe.find(c.codec == 4 ? "codec_name=h264" : "codec_name=hevc")) << probe;
    EXPECT_NE(std::string::npos, probe.find("width=320\nheight=240")) << probe;
    EXPECT_NE(std::string::npos, probe.find("nb_frames=75")) << probe;
    // An audio stream with these exact fields must appear when c.audio is set, and must be absent
    // otherwise.
    EXPECT_EQ(c.audio, probe.find("codec_name=aac\ncodec_type=audio\nsample_rate=8000\nchannels=1") !=
                           std::string::npos)
        << probe;
    EXPECT_EQ("", decodeErrors(path));
    // Hashes of the decoded pictures. Equal lists mean the recording decodes to exactly the
    // source's pictures, frame for frame.
    const auto sourceHashes = videoFrameHashes(wztest::fixture(c.fixture));
    ASSERT_EQ(75u, sourceHashes.size());
    EXPECT_EQ(sourceHashes, videoFrameHashes(path));

    const ReadBack rb = readMp4(path);
    ASSERT_EQ(frames.size(), rb.video.size());
    std::vector<uint8_t> stream;  // the read-back video as one elementary stream
    for (size_t i = 0; i < frames.size(); ++i) {
        const RecFrameInfo &f = rb.video[i];
        EXPECT_EQ(frames[i].key ? 1u : 0u, f.key) << i;
        EXPECT_EQ(40u, f.duration);
        // Timestamps start at one frame period: frame 0 carries 40 and frame 74 carries 3000.
        EXPECT_EQ(int64_t(i + 1) * 40, f.timestamp);
        const auto got = nals(rb.videoBytes[i]);
        const auto want = fromPicture(c.codec, frames[i].bytes);
        ASSERT_GE(got.size(), want.size());
        // The source units from the first picture on must form the tail of the stored sample.
        // Units in front of the picture, such as an SEI, are not carried over.
        EXPECT_TRUE(std::equal(want.begin(), want.end(), got.end() - long(want.size()))) << "frame " << i;
        // a key frame comes with the first key frame's parameter sets in front
        const size_t head = got.size() - want.size();
        // Key frames gain the parameter sets in front: 2 units for H.264 (SPS and PPS) and 3 for
        // H.265 (VPS, SPS and PPS). Other frames gain none.
        EXPECT_EQ(frames[i].key ? (c.codec == 4 ? 2u : 3u) : 0u, head) << i;
        stream.insert(stream.end(), rb.videoBytes[i].begin(), rb.videoBytes[i].end());
    }
    const std::string es = dir.str() + (c.codec == 4 ? "/back.h264" : "/back.h265");
    wztest::writeFile(es, stream);
    // The read-back samples, joined as one elementary stream, must decode to the same pictures as
    // the source file.
    EXPECT_EQ(sourceHashes, videoFrameHashes(es));

    if (!c.audio) {
        EXPECT_TRUE(rb.audio.empty());
        return;
    }
    // 150 blocks of 160 samples make 23 frames of 1024, less the encoder's delay
    EXPECT_GE(rb.audio.size(), 18u);
    EXPECT_LE(rb.audio.size(), 23u);
    std::vector<uint8_t> adts;
    for (size_t i = 0; i < rb.audio.size(); ++i) {
        const auto &b = rb.audioBytes[i];
        ASSERT_GT(b.size(), 7u);
        // ADTS header: a 12-bit sync of all ones, then 0xF1 for MPEG-4 with no CRC, so each block
        // is a self-contained ADTS frame.
        EXPECT_EQ(0xFF, b[0]);
        EXPECT_EQ(0xF1, b[1]);
        EXPECT_EQ(0x6C, b[2] & 0xFC);  // AAC LC, 8000 Hz
        // The 13-bit ADTS frame length is spread over bytes 3 to 5 and must equal the whole block,
        // its 7-byte header included.
        EXPECT_EQ(b.size(), size_t((b[3] & 3) << 11 | b[4] << 3 | b[5] >> 5));
        // 1024 samples at 8000 Hz make 128 ms per AAC frame, so frame i carries the timestamp (i +
        // 1) × 128.
        EXPECT_EQ(128u, rb.audio[i].duration);
        EXPECT_EQ(int64_t(i + 1) * 128, rb.audio[i].timestamp);
        adts.insert(adts.end(), b.begin(), b.end());
    }
    wztest::writeFile(dir.str() + "/back.aac", adts);
    EXPECT_EQ("", decodeErrors(dir.str() + "/back.aac"));
}

INSTANTIATE_TEST_SUITE_P(Codecs, Mp4Recording,
                         ::testing::Values(Case{"H264", 4, "recording/h264_320x240.h264", false},
                                           Case{"H264Aac", 4, "recording/h264_320x240.h264", true},
                                           Case{"H265", 5, "recording/h265_320x240.h265", false},
                                           Case{"H265Aac", 5, "recording/h265_320x240.h265", true}),
                         [](const auto &info) { return std::string(info.param.name); });

// Joins units into an Annex B stream with 00 00 00 01 start codes, or 00 00 01 when shortCodes is
// set. For example, a single unit {0x67} becomes 00 00 00 01 67.
std::vector<uint8_t> annexB(std::initializer_list<std::vector<uint8_t>> units, bool shortCodes = false) {
    std::vector<uint8_t> out;
    for (const auto &u : units) {
        if (!shortCodes) out.push_back(0);
        out.insert(out.end(), {0, 0, 1});
        out.insert(out.end(), u.begin(), u.end());
    }
    return out;
}

// A short, well-formed prefix SEI (user data unregistered, 4 bytes of text).
const std::vector<uint8_t> kHevcSei = {0x4E, 0x01, 0x05, 0x14, 1, 2,   3,   4,   5,   6,   7,   8,
                                       9,    10,   11,   12,   13, 14, 15, 16, 'w', 'z', 'r', 'c', 0x80};

// The first H.265 frame with the encoder's long SEI replaced by a short one.
std::vector<EsFrame> hevcFramesWithShortSei() {
    auto frames = loadFrames("recording/h265_320x240.h265", 5);
    auto units = nals(frames[0].bytes);
    std::vector<uint8_t> first;
    for (const auto &u : units) {
        const int t = (u[0] >> 1) & 0x3F;
        // Type 39 is the H.265 prefix SEI, so the encoder's own SEI units are dropped here.
        if (t == 39) continue;
        // The short SEI goes in just before a picture unit, but only while the rebuilt frame is
        // under 200 bytes. So it lands before the first picture unit, not before later ones once a
        // slice has been added.
        if (t < 32 && first.size() < 200) first.insert(first.end(), {0, 0, 0, 1}), first.insert(first.end(), kHevcSei.begin(), kHevcSei.end());
        first.insert(first.end(), {0, 0, 0, 1});
        first.insert(first.end(), u.begin(), u.end());
    }
    frames[0].bytes = first;
    return frames;
}

TEST(Mp4Layout, BoxesOfAnH265RecordingWithAudio) {
    wztest::TempDir dir;
    const std::string path = dir.str() + "/rec.mp4";
    const auto frames = hevcFramesWithShortSei();
    writeMp4(path, frames, true);
    const auto file = wztest::readFile(path);
    const auto boxes = boxTree(file);
    // Boxes with a number have a fixed size. The others (mdat and the sample tables) vary with the
    // content, so only their place in the tree is checked.
    EXPECT_EQ("ftyp:28 free:12 mdat moov[mvhd:108 iods:24 "
              "trak[tkhd:92 mdia[mdhd:32 hdlr:33 minf[vmhd:20 dinf:36[dref:28[url :12]] "
              "stbl[stsz stsd[hvc1[hvcC]] stts stss stsc stco]]]] "
              "trak[tkhd:92 mdia[mdhd:32 hdlr:33 minf[smhd:16 dinf:36[dref:28[url :12]] "
              "stbl[stsz stsd[mp4a[esds:39]] stts stsc stco]]]]]",
              boxOutline(boxes));
    // moov is written last and ends exactly at the end of the file.
    EXPECT_EQ(file.size(), findBox(boxes, "moov")->offset + findBox(boxes, "moov")->size);
    // ftyp (28) plus free (12) puts mdat at offset 40.
    EXPECT_EQ(40u, findBox(boxes, "mdat")->offset);

    // hvcC: profile, tier and level from the VPS with its emulation bytes
    // removed, 4:2:0 8-bit, one temporal layer, and the real array count
    const Box *hvcc = findBox(boxes, "moov/trak/mdia/minf/stbl/stsd/hvc1/hvcC");
    ASSERT_NE(nullptr, hvcc);
    // Skips the 8-byte box header to reach the hvcC payload.
    const uint8_t *h = file.data() + hvcc->offset + 8;
    EXPECT_EQ("0101600000009000000000003c", wztest::hex(h, 13));  // Main profile, level 2
    EXPECT_EQ("f000fcfdf8f80000", wztest::hex(h + 13, 8));
    // 0x0F packs one temporal layer, temporal nesting, and a lengthSizeMinusOne of 3, so samples
    // use 4-byte NAL lengths.
    EXPECT_EQ(0x0F, h[21]);
    EXPECT_EQ(4, h[22]);
    size_t at = 23;
    std::vector<int> types;
    // Each array is a 1-byte type, a 2-byte count and then one 2-byte length plus its unit. The
    // walk assumes one unit per array, hence 5 + length bytes each.
    for (int i = 0; i < 4; ++i) {
        types.push_back(h[at] & 0x3F);
        at += 5 + wz::rb16(h + at + 3);
    }
    // The arrays, in order, are VPS (32), SPS (33), PPS (34) and prefix SEI (39).
    EXPECT_EQ((std::vector<int>{32, 33, 34, 39}), types);
    // The walk ends exactly at the end of the box: the payload's length plus the 8-byte header
    // equals the box size.
    EXPECT_EQ(hvcc->size, at + 8);
    EXPECT_EQ(wztest::hex(kHevcSei.data(), kHevcSei.size()), wztest::hex(h + at - kHevcSei.size(), kHevcSei.size()));

    // the first sample starts at the IDR (the encoder's IDR_N_LP), behind its 4-byte length
    EXPECT_EQ(20, (file[52] >> 1) & 0x3F);
    // esds: AAC LC, 8000 Hz, mono; mp4a rate 8000 << 16; one stts entry for audio
    const Box *audioTrak = &findBox(boxes, "moov")->kids[3];
    const Box *esds = findBox(audioTrak->kids, "mdia/minf/stbl/stsd/mp4a/esds");
    ASSERT_NE(nullptr, esds);
    const Box *audioStts = findBox(audioTrak->kids, "mdia/minf/stbl/stts");
    ASSERT_NE(nullptr, audioStts);
    // The stts entry count sits at 12, after the 8-byte header and 4 bytes of version and flags.
    // The first entry's delta is at 20.
    EXPECT_EQ(1u, wz::rb32(file.data() + audioStts->offset + 12));
    EXPECT_EQ(128u, wz::rb32(file.data() + audioStts->offset + 20));
    // These bytes are the AudioSpecificConfig (object type 2, frequency index 11, one channel),
    // followed by the SL config descriptor.
    EXPECT_EQ("1588060102", wztest::hex(file.data() + esds->offset + 34, 5));
    EXPECT_EQ("", decodeErrors(path));
}

TEST(Mp4Layout, H264SampleEntryHoldsSpsAndPpsOnly) {
    wztest::TempDir dir;
    const std::string path = dir.str() + "/rec.mp4";
    const auto frames = loadFrames("recording/h264_320x240.h264", 4);
    const auto units = nals(frames[0].bytes);
    // The first H.264 frame is SPS, PPS, SEI and two IDR slices, and unit 2 has type 6 (SEI).
    ASSERT_EQ(5u, units.size());  // SPS, PPS, SEI, two IDR slices
    ASSERT_EQ(6, units[2][0] & 0x1F);
    writeMp4(path, {frames.begin(), frames.begin() + 3}, false);
    const auto file = wztest::readFile(path);
    const auto boxes = boxTree(file);
    const Box *avcc = findBox(boxes, "moov/trak/mdia/minf/stbl/stsd/avc1/avcC");
    ASSERT_NE(nullptr, avcc);
    // avcC: version 1, then profile, compatibility and level copied from SPS bytes 1 to 3. 0xFF
    // carries 4-byte lengths and 0xE1 one SPS, each with a 2-byte length. The PPS count is 1 and
    // the SEI is left out.
    std::vector<uint8_t> want = {1, units[0][1], units[0][2], units[0][3], 0xFF, 0xE1, 0, uint8_t(units[0].size())};
    want.insert(want.end(), units[0].begin(), units[0].end());
    want.insert(want.end(), {1, 0, uint8_t(units[1].size())});
    want.insert(want.end(), units[1].begin(), units[1].end());
    EXPECT_EQ(wztest::hex(want.data(), want.size()), wztest::hex(file.data() + avcc->offset + 8, avcc->size - 8));
    // The first stored sample begins with the first IDR slice; its 4-byte length sits right after
    // mdat's header.
    EXPECT_EQ(units[3].size(), wz::rb32(&file[48]));
    EXPECT_EQ(5, file[52] & 0x1F);
    const Box *stts = findBox(boxes, "moov/trak/mdia/minf/stbl/stts");
    EXPECT_EQ(40u, wz::rb32(file.data() + stts->offset + 20));  // first duration from 25 fps
}

TEST(Mp4Writer, KeyFramesMustBringParameterSetsAndAPicture) {
    const auto h264 = nals(loadFrames("recording/h264_320x240.h264", 4)[0].bytes);  // SPS PPS SEI IDR
    const auto h265 = nals(loadFrames("recording/h265_320x240.h265", 5)[0].bytes);  // VPS SPS PPS SEI IDR
    // h264P keeps the top 3 header bits and sets type 1, a non-IDR slice. h265Trail sets type 1
    // (TRAIL_R), and h265Radl sets type 19.
    std::vector<uint8_t> h264P = h264[3], h265Trail = h265[4], h265Radl = h265[4];
    h264P[0] = uint8_t((h264P[0] & 0xE0) | 1);
    h265Trail[0] = uint8_t(1 << 1);
    h265Radl[0] = uint8_t(19 << 1);  // IDR_W_RADL (the encoder wrote IDR_N_LP)
    const std::vector<uint8_t> bigSei(300, 0x55);
    std::vector<uint8_t> h264BigSei = {0x06};
    h264BigSei.insert(h264BigSei.end(), bigSei.begin(), bigSei.end());
    std::vector<uint8_t> bigSps = h264[0];
    bigSps.insert(bigSps.end(), 300, 0x55);
    struct {
        const char *what;
        int codec;
        std::vector<uint8_t> frame;
        int result;
    } cases[] = {
        {"begins with an SEI", 4, annexB({h264[2], h264[0], h264[1], h264[3]}), 0},
        {"begins with the IDR", 4, annexB({h264[3]}), 0},
        {"no IDR after the sets", 4, annexB({h264[0], h264[1], h264P}), 0},
        {"no PPS", 4, annexB({h264[0], h264[2], h264[3]}), 0},
        {"no start code", 4, std::vector<uint8_t>(h264[0].begin(), h264[0].end()), 0},
        {"only parameter sets", 4, annexB({h264[0], h264[1]}), 0},
        {"parameter set too long", 4, annexB({bigSps, h264[1], h264[3]}), 0},
        {"H.265 without VPS", 5, annexB({h265[1], h265[2], h265[4]}), 0},
        {"H.265 trailing picture", 5, annexB({h265[0], h265[1], h265[2], h265Trail}), 0},
        {"3-byte start codes", 4, annexB({h264[0], h264[1], h264[2], h264[3]}, true), 1},
        {"over-long SEI skipped", 4, annexB({h264[0], h264[1], h264BigSei, h264[3]}), 1},
        {"H.265 IDR_N_LP", 5, annexB({h265[0], h265[1], h265[2], h265[4]}), 1},
        {"H.265 IDR_W_RADL", 5, annexB({h265[0], h265[1], h265[2], h265Radl}), 1},
        {"H.265 CRA", 5, loadFrames("recording/h265_320x240.h265", 5)[25].bytes, 1},
    };
    wztest::TempDir dir;
    for (auto &c : cases) {
        const std::string path = dir.str() + "/k.mp4";
        MP4Writer *w = nullptr;
        ASSERT_EQ(0, MP4_CreateWriter(&w, path.c_str(), 0));
        ASSERT_EQ(0, MP4_BeginWriting(w));
        EXPECT_EQ(c.result, MP4_WriteFrame(w, c.frame.data(), int(c.frame.size()), kMp4KeyVideo, 0)) << c.what;
        EXPECT_EQ(0, MP4_DestroyWriter(w));
        const auto boxes = boxTree(wztest::readFile(path));
        // A track appears only if the key frame was stored. A refused one leaves a file with no
        // trak at all.
        EXPECT_EQ(c.result == 1, findBox(boxes, "moov/trak") != nullptr) << c.what;
        if (c.result != 1) continue;
        // the stored sample begins at the picture, and the file decodes
        const auto file = wztest::readFile(path);
        // The stored sample's first length equals the size of the first picture unit, so nothing
        // in front of the picture is stored ahead of it.
        EXPECT_EQ(fromPicture(c.codec, c.frame)[0].size(), wz::rb32(&file[48])) << c.what;
        EXPECT_EQ("", decodeErrors(path)) << c.what;
    }
}

// The file carries the size the pictures have (their SPS), not the one the
// recording was started with: our reader and ffprobe agree on it.
TEST(Mp4Writer, TheFileTakesThePicturesSizeFromTheirSps) {
    wztest::TempDir dir;
    // Structured bindings over the pairs give each fixture with its codec number.
    for (const auto &[name, codec] : {std::pair{"video/h264_main.h264", 4}, std::pair{"video/h265_main.h265", 5}}) {
        SCOPED_TRACE(name);
        const std::string path = dir.str() + "/rec" + std::to_string(codec) + ".mp4";
        writeMp4(path, loadFrames(name, codec), false, 1280);  // started as 1280 wide
        MP4Reader *r = nullptr;
        ASSERT_EQ(0, MP4_CreateReader(&r, path.c_str(), 0));
        // Both our reader and ffprobe report 320×240 from the SPS, not the 1280 width the writer
        // was started with.
        EXPECT_EQ(320u, r->width);
        EXPECT_EQ(240u, r->height);
        MP4_DestroyReader(r);
        const std::string probe = probeStreams(path);
        EXPECT_NE(std::string::npos, probe.find("width=320\nheight=240")) << probe;
    }
}

TEST(Mp4Writer, DurationsStayPositiveWhenStampsGoBack) {
    wztest::TempDir dir;
    const std::string path = dir.str() + "/ts.mp4";
    const auto frames = loadFrames("recording/h264_320x240.h264", 4);
    MP4Writer *w = nullptr;
    ASSERT_EQ(0, MP4_CreateWriter(&w, path.c_str(), 0));
    // A frame rate of 0 is refused with kMp4ErrArg, and the writer keeps its 25 fps default.
    EXPECT_EQ(kMp4ErrArg, MP4_SetVideoStreamParams(w, {0, 0, 320, 240}));  // keeps 25 fps
    ASSERT_EQ(0, MP4_BeginWriting(w));
    const uint32_t stamps[] = {1000, 1040, 1100, 900, 940, 940};
    for (size_t i = 0; i < 6; ++i) {
        EXPECT_EQ(1, MP4_WriteFrame(w, frames[i].bytes.data(), int(frames[i].bytes.size()), i ? 1 : 0, stamps[i]));
    }
    EXPECT_EQ(0, MP4_DestroyWriter(w));
    const ReadBack rb = readMp4(path);
    std::vector<uint32_t> durations;
    for (const auto &f : rb.video) durations.push_back(f.duration);
    // Each duration is a stamp minus the one before it. The first sample has no earlier stamp and
    // takes 40 from 25 fps. A step backward (1100 to 900) also takes 40, and a repeated stamp
    // (940, 940) gives 0.
    EXPECT_EQ((std::vector<uint32_t>{40, 40, 60, 40, 40, 0}), durations);
    EXPECT_EQ("", decodeErrors(path));
}

TEST(Mp4Writer, CallsOutOfOrderAndBadArgumentsAreRefused) {
    wztest::TempDir dir;
    const std::string path = dir.str() + "/a.mp4";
    const auto frame = loadFrames("recording/h264_320x240.h264", 4)[0].bytes;
    MP4Writer *w = nullptr;
    EXPECT_EQ(kMp4ErrArg, MP4_CreateWriter(nullptr, path.c_str(), 0));
    EXPECT_EQ(kMp4ErrArg, MP4_CreateWriter(&w, nullptr, 0));
    // A 260-character path is refused, like the null arguments, and w stays null after every
    // refused create.
    EXPECT_EQ(kMp4ErrArg, MP4_CreateWriter(&w, std::string(260, 'a').c_str(), 0));
    EXPECT_EQ(nullptr, w);
    EXPECT_EQ(kMp4ErrArg, MP4_BeginWriting(nullptr));
    EXPECT_EQ(kMp4ErrArg, MP4_WriteFrame(nullptr, frame.data(), 4, 0, 0));
    EXPECT_EQ(kMp4ErrArg, MP4_DestroyWriter(nullptr));

    // A writer can be created on a path in a missing folder, but beginning fails with kMp4ErrOpen.
    // After that, writing and ending are refused and destroying still returns 0.
    ASSERT_EQ(0, MP4_CreateWriter(&w, (dir.str() + "/no/such/folder.mp4").c_str(), 0));
    EXPECT_EQ(kMp4ErrOpen, MP4_BeginWriting(w));
    EXPECT_EQ(kMp4ErrArg, MP4_WriteFrame(w, frame.data(), int(frame.size()), 0, 0));
    EXPECT_EQ(kMp4ErrArg, MP4_EndWriting(w));
    EXPECT_EQ(0, MP4_DestroyWriter(w));

    ASSERT_EQ(0, MP4_CreateWriter(&w, path.c_str(), 0));
    ASSERT_EQ(0, MP4_BeginWriting(w));
    // A second begin is refused, and the file already opened stays in use.
    EXPECT_EQ(kMp4ErrArg, MP4_BeginWriting(w));  // the open file goes on
    EXPECT_EQ(kMp4ErrArg, MP4_WriteFrame(w, nullptr, 10, 0, 0));
    EXPECT_EQ(kMp4ErrArg, MP4_WriteFrame(w, frame.data(), -1, 0, 0));
    EXPECT_EQ(1, MP4_WriteFrame(w, frame.data(), int(frame.size()), 7, 0));  // unknown type: ignored
    // Only 320-byte blocks count as PCM; a 319-byte one is accepted with 1 but not stored.
    EXPECT_EQ(1, MP4_WriteFrame(w, frame.data(), 319, kMp4Pcm, 0));         // not a PCM block
    EXPECT_EQ(1, MP4_WriteFrame(w, frame.data(), int(frame.size()), kMp4KeyVideo, 0));
    EXPECT_EQ(0, MP4_EndWriting(w));
    // Once writing has ended, further frames are refused.
    EXPECT_EQ(kMp4ErrArg, MP4_WriteFrame(w, frame.data(), int(frame.size()), kMp4Video, 40));
    EXPECT_EQ(0, MP4_DestroyWriter(w));
    EXPECT_EQ("", decodeErrors(path));
}

TEST(Mp4Writer, EmptyAndAudioOnlyRecordings) {
    wztest::TempDir dir;
    const std::string empty = dir.str() + "/empty.mp4", audio = dir.str() + "/audio.mp4";
    MP4Writer *w = nullptr;
    ASSERT_EQ(0, MP4_CreateWriter(&w, empty.c_str(), 0));
    ASSERT_EQ(0, MP4_BeginWriting(w));
    EXPECT_EQ(0, MP4_DestroyWriter(w));
    auto file = wztest::readFile(empty);
    // With no frames at all, moov holds only mvhd and iods.
    EXPECT_EQ("ftyp:28 free:12 mdat moov[mvhd:108 iods:24]", boxOutline(boxTree(file)));
    // mdat's size field is 8, which is its header alone.
    EXPECT_EQ(8u, wz::rb32(&file[40]));
    MP4Reader *r = nullptr;
    // Our reader refuses a recording with no track, returning -1 and leaving r null.
    EXPECT_EQ(-1, MP4_CreateReader(&r, empty.c_str(), 0));
    EXPECT_EQ(nullptr, r);

    ASSERT_EQ(0, MP4_CreateWriter(&w, audio.c_str(), 0));
    ASSERT_EQ(0, MP4_BeginWriting(w));
    const auto pcm = pcmTone(100);
    // Each block is 320 bytes and 20 ms, with stamps 20 ms apart.
    for (size_t b = 0; b < 100; ++b) MP4_WriteFrame(w, pcm.data() + b * 320, 320, kMp4Pcm, uint32_t(b * 20));
    EXPECT_EQ(0, MP4_DestroyWriter(w));
    file = wztest::readFile(audio);
    const auto boxes = boxTree(file);
    // moov holds mvhd, iods and a single audio trak.
    ASSERT_EQ(3u, findBox(boxes, "moov")->kids.size());
    EXPECT_NE(nullptr, findBox(boxes, "moov/trak/mdia/minf/smhd"));
    EXPECT_EQ(0u, wz::rb32(file.data() + findBox(boxes, "moov/mvhd")->offset + 12));  // no creation time
    EXPECT_EQ(0u, wz::rb32(file.data() + findBox(boxes, "moov/trak/tkhd")->offset + 12));
    const std::string probe = probeStreams(audio);
    EXPECT_EQ(std::string::npos, probe.find("codec_type=video")) << probe;
    EXPECT_NE(std::string::npos, probe.find("codec_name=aac")) << probe;
    EXPECT_EQ("", decodeErrors(audio));
    const ReadBack rb = readMp4(audio);
    EXPECT_TRUE(rb.video.empty());
    // 100 blocks of 160 samples make 16000 samples, about 15 AAC frames; at least 10 allows for
    // the encoder's delay.
    EXPECT_GE(rb.audio.size(), 10u);
}

// The player's re-writing feeds video and audio from two threads into one writer.
TEST(Mp4Writer, VideoAndAudioFromTwoThreads) {
    wztest::TempDir dir;
    const std::string path = dir.str() + "/two.mp4";
    const auto frames = loadFrames("recording/h265_320x240.h265", 5);
    // Two 20 ms PCM blocks per 40 ms video frame keep the audio as long as the video.
    const auto pcm = pcmTone(frames.size() * 2);
    MP4Writer *w = nullptr;
    ASSERT_EQ(0, MP4_CreateWriter(&w, path.c_str(), 0));
    ASSERT_EQ(0, MP4_SetVideoStreamParams(w, {0, 25, 320, 240}));
    ASSERT_EQ(0, MP4_BeginWriting(w));
    // Only the video thread touches videoOk, and it is read after the join.
    int videoOk = 0;
    std::thread video([&] {
        for (size_t i = 0; i < frames.size(); ++i)
            videoOk += MP4_WriteFrame(w, frames[i].bytes.data(), int(frames[i].bytes.size()), frames[i].key ? 0 : 1,
                                      uint32_t(i * 40)) == 1;
    });
    std::thread audio([&] {
        for (size_t b = 0; b < frames.size() * 2; ++b) MP4_WriteFrame(w, pcm.data() + b * 320, 320, kMp4Pcm, uint32_t(b * 20));
    });
    video.join();
    audio.join();
    EXPECT_EQ(0, MP4_DestroyWriter(w));
    // Every video frame must be accepted while audio goes in at the same time, and the pictures
    // must still match the source.
    EXPECT_EQ(75, videoOk);
    EXPECT_EQ("", decodeErrors(path));
    EXPECT_EQ(videoFrameHashes(wztest::fixture("recording/h265_320x240.h265")), videoFrameHashes(path));
    const ReadBack rb = readMp4(path);
    EXPECT_EQ(75u, rb.video.size());
    EXPECT_GE(rb.audio.size(), 18u);
}

// Runs in a child process: writes a ".part" recording under a file-size
// limit (as a full disk would stop it) and returns 0 when the failure was
// reported, the file was still ended (with room again, or within the bytes
// it holds when the disk stays full) and what it keeps reads back: at least
// `least` of the frames written before the failure.
int writeUntilFull(const std::string &path, const std::vector<EsFrame> &frames, bool roomReturns) {
    // With SIGXFSZ ignored, a write past the size limit fails with an error instead of killing the
    // process.
    std::signal(SIGXFSZ, SIG_IGN);
    MP4Writer *w = nullptr;
    // Each distinct return code from 10 to 15 marks which step failed, so a non-zero exit names
    // it.
    if (MP4_CreateWriter(&w, path.c_str(), 0) || MP4_BeginWriting(w)) return 10;
    rlimit lim{};
    getrlimit(RLIMIT_FSIZE, &lim);
    // The soft limit drops to 20000 bytes and the hard limit is kept, so the original can be
    // restored later.
    const rlimit small{20000, lim.rlim_max};
    setrlimit(RLIMIT_FSIZE, &small);
    size_t written = 0;
    int rc = 1;
    for (; written < frames.size(); ++written) {
        const auto &f = frames[written];
        rc = MP4_WriteFrame(w, f.bytes.data(), int(f.bytes.size()), f.key ? 0 : 1, uint32_t(written * 40));
        if (rc != 1) break;
    }
    // Writing must stop with kMp4ErrIo after at least 3 frames. If every frame went in, rc is
    // still 1 and the helper returns 11.
    if (rc != kMp4ErrIo || written < 3) return 11;
    if (roomReturns) setrlimit(RLIMIT_FSIZE, &lim);
    if (MP4_DestroyWriter(w) != 0) return 12;
    MP4Reader *r = nullptr;
    if (MP4_CreateReader(&r, path.c_str(), 0) != 0) return 13;
    const uint32_t kept = r->videoCount;
    MP4_DestroyReader(r);
    // With room again, every written frame must read back. With the disk still full, at least 2
    // must, and never more than were written.
    if (kept > written || kept < (roomReturns ? written : 2)) return 14;
    // A finished recording keeps no journal.
    if (std::filesystem::exists(path + ".journal")) return 15;
    return 0;
}

TEST(Mp4WriterDeathTest, AFullDiskEndsTheRecordingAndTheFileStillPlays) {
    const auto frames = loadFrames("recording/h264_320x240.h264", 4);
    for (const bool roomReturns : {true, false}) {
        SCOPED_TRACE(roomReturns ? "room again for the end" : "the disk stays full");
        wztest::TempDir dir;
        const std::string path = dir.str() + "/full.mp4.part";
        // The helper runs in a child process. std::_Exit skips destructors and atexit handlers, so
        // the exit code is exactly the helper's result.
        EXPECT_EXIT(std::_Exit(writeUntilFull(path, frames, roomReturns)), ::testing::ExitedWithCode(0), "");
        EXPECT_EQ("", decodeErrors(path));
        // The parent checks the file the child left: fewer frames than the fixture, at least 2,
        // and no larger than the 20000-byte limit.
        EXPECT_LT(videoFrameHashes(path).size(), frames.size());
        EXPECT_GE(videoFrameHashes(path).size(), 2u);
        EXPECT_LE(std::filesystem::file_size(path), 20000u);
    }
}

}  // namespace
