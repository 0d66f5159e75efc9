// The local file of a recording download, fed the blocks of recordings as
// the simulated camera makes them: raw and AVI files kept byte for byte, the
// raw stream converted to MP4 and read back by ffprobe, broken streams.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "WzP2PSDK/control/WzPlaybackDownload.h"
#include "WzP2PSDK/control/WzPlaybackRecords.h"
#include "WzP2PSDK/p2p/P2PFraming.h"
#include "WzP2PSDK/video/wz_rec_264.h"
#include "base/ByteStream.h"
#include "tests/support/TestSupport.h"
#include "tools/camsim/SdCardStore.h"

using camsim::SdCardStore;
using camsim::SdRecording;
using Step = WzDownloadStep;

namespace {

// The header records the payload length and block type, and the payload is copied in after it.
// With n of 0 and a null pointer the copy is an empty range, so the result is a bare header.
std::vector<uint8_t> block(uint32_t kind, const uint8_t *p, size_t n)
{
    std::vector<uint8_t> b(P2P_DOWNLOAD_HEADER_SIZE + n);
    DownloadHeader h;
    h.u32DataLen = uint32_t(n);
    h.u32BlockType = kind;
    DownloadHeader_Write(h, b.data(), b.size());
    std::copy(p, p + n, b.begin() + P2P_DOWNLOAD_HEADER_SIZE);
    return b;
}

// A file cut into blocks as a camera sends it: the first names the stream;
// the last is empty unless it carries the file's last piece.
std::vector<std::vector<uint8_t>> blocksOf(const std::vector<uint8_t> &file, size_t piece, bool lastCarries)
{
    // For a 70000-byte file in 30000-byte pieces with lastCarries set, the blocks are stream info
    // (30000), data (30000) and last (10000). Without lastCarries they are stream info, data, data
    // (10000) and an empty last block. The test at == 0 comes first, so a file that fits in one
    // piece is always sent as stream info, never as last.
    std::vector<std::vector<uint8_t>> out;
    for (size_t at = 0; at < file.size(); at += piece) {
        const size_t n = std::min(piece, file.size() - at);
        const bool last = lastCarries && at + n == file.size();
        const uint32_t kind = at == 0 ? P2P_DOWNLOAD_BLOCK_STREAM_INFO : last ? P2P_DOWNLOAD_BLOCK_LAST : P2P_DOWNLOAD_BLOCK_DATA;
        out.push_back(block(kind, file.data() + at, n));
    }
    if (!lastCarries)
        out.push_back(block(P2P_DOWNLOAD_BLOCK_LAST, nullptr, 0));
    return out;
}

SdRecording recordingOf(const std::string &fixture, int videoType, uint8_t form)
{
    std::vector<camsim::SimCamera::Unit> units;
    // A load error fails the test through EXPECT but still returns a recording, so later checks
    // report against whatever was built.
    EXPECT_EQ(camsim::LoadVideoUnits(wztest::fixture(fixture), videoType, &units), 0);
    SdRecording r;
    r.videoType = videoType;
    r.width = 320;
    r.height = 240;
    r.form = form;
    r.frames = SdCardStore::framesOf(units, 10);
    // finish builds r.file from the frames; the tests then cut that file into blocks.
    EXPECT_EQ(SdCardStore::finish(r), 0);
    return r;
}

// The steps taken, the byte count the download reports, and the path it chose.
struct Outcome {
    std::vector<Step> steps;
    int64_t bytes = 0;
    std::string path;
};

// Feeds blocks until one ends the download.
Outcome feed(const WzPlaybackDownload::Options &o, const std::vector<std::vector<uint8_t>> &blocks)
{
    WzPlaybackDownload d;
    Outcome out;
    EXPECT_EQ(d.open(o), 0);
    out.path = d.path();
    for (const auto &b : blocks) {
        // Feeding stops at the first step that is neither Progress nor Skipped. The step list
        // therefore has one entry per block consumed, and its last entry is the one that ended the
        // download.
        out.steps.push_back(d.block(b.data(), int(b.size())));
        if (out.steps.back() != Step::Progress && out.steps.back() != Step::Skipped)
            break;
    }
    // The count is read before close, so it reflects only the blocks fed.
    out.bytes = d.bytesSoFar();
    d.close();
    return out;
}

WzPlaybackDownload::Options options(const wztest::TempDir &dir, int form, bool raw, bool h265 = false)
{
    WzPlaybackDownload::Options o;
    o.form = form;
    o.raw = raw;
    o.h265 = h265;
    // The directory takes a trailing slash because the download joins dir, file and its own
    // extension, giving paths like dir/rec.h264.
    o.dir = dir.str() + "/";
    o.file = "rec";
    return o;
}

std::string probe(const std::string &path, const char *stream)
{
    std::string out;
    wztest::run(std::string("ffprobe -v error -count_packets -select_streams ") + stream +
                    " -show_entries stream=codec_name,width,height,nb_read_packets -of csv=p=0 '" + path + "'",
                &out);
    // The trailing newline and the comma ffprobe leaves are stripped, so a video probe reads like
    // "h264,320,240,N", where N is the packet count.
    while (!out.empty() && (out.back() == '\n' || out.back() == ','))
        out.pop_back();
    return out;
}

}  // namespace

TEST(PlaybackRecords, WireLayouts)
{
    TimeDay t;
    // Each time encodes as a little-endian year followed by one byte per field. The year 2024
    // appears as e807 and day 20 as 14 in the expected hex below.
    t.year = 2024, t.month = 5, t.day = 20, t.hour = 8, t.minute = 7, t.second = 6, t.wday = 2;
    PlaybackControlRecord control;
    control.command = WZ_P2P_PB_PLAY_CMD_START;
    control.start = t;
    PlaybackControlNewRecord next;
    next.command = 1, next.start = t, next.end = t, next.moveTime = 3, next.number = 4, next.position = 50,
    next.division = 0xff;
    DownloadRequestRecord download;
    download.start = t;
    PlaybackPosRecord pos;
    pos.position = 42, pos.start = t;
    const struct {
        const char *name;
        std::vector<uint8_t> bytes;
        const char *hex;
    } cases[] = {
        {"control", control.model(), "000000000100e8070514080706020000"},
        {"control new", next.model(),
         "0000000001000000e807051408070602e8070514080706020300000004000000"
         "32000000ff000000"},
        {"download", download.model(), "00000000e8070514080706020200000000000000"},
        {"seek", pos.model(), "000000002a000000e80705140807060200000000"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(wztest::hex(c.bytes.data(), c.bytes.size()), c.hex);
    }
    // A 12-byte start reply carries no codec word.
    PlaybackControlReply reply;
    // 0x780 is 1920 and 0x438 is 1080. With only 12 bytes the codec word is absent, so hasCodec
    // stays false. One byte short, at 11, the read is refused with -1.
    const std::vector<uint8_t> twelve = wztest::unhex("800700003804000001000000");
    EXPECT_EQ(reply.read(twelve.data(), twelve.size()), 12);
    EXPECT_EQ(reply.width, 1920u);
    EXPECT_EQ(reply.height, 1080u);
    EXPECT_FALSE(reply.hasCodec);
    EXPECT_EQ(reply.read(twelve.data(), 11), -1);
}

TEST(PlaybackDownload, KeepsRawAndAviFilesAsServed)
{
    const SdRecording raw264 = recordingOf("recording/h264_320x240.h264", 4, 0);
    const SdRecording raw265 = recordingOf("recording/h265_320x240.h265", 5, 0);
    const SdRecording avi = recordingOf("recording/h264_320x240.h264", 4, 1);
    const size_t piece = 30000;
    const struct {
        const char *name;
        const SdRecording &rec;
        bool lastCarries;
        const char *extension;
    } cases[] = {
        {"raw H.264, data in the last block", raw264, true, ".h264"},
        {"raw H.265, empty last block", raw265, false, ".h265"},
        {"AVI, empty last block", avi, false, ".avi"},
        {"AVI, data in the last block", avi, true, ".avi"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        wztest::TempDir dir;
        auto blocks = blocksOf(c.rec.file, piece, c.lastCarries);
        // What comes before the stream-information block is not the file's.
        const uint8_t junk[] = {1, 2, 3};
        // A data block before any stream-information block must come back as Skipped and must not
        // reach the file.
        blocks.insert(blocks.begin(), block(P2P_DOWNLOAD_BLOCK_DATA, junk, sizeof junk));
        const Outcome out = feed(options(dir, c.rec.form, true, c.rec.videoType == 5), blocks);
        EXPECT_EQ(out.path, dir.str() + "/rec" + c.extension);
        ASSERT_EQ(out.steps.size(), blocks.size());
        EXPECT_EQ(out.steps.front(), Step::Skipped);
        EXPECT_EQ(out.steps.back(), Step::Finished);
        // With 30000-byte pieces, lastPiece is the final remainder when the last block carries
        // data, otherwise 0. The reported count is the file size minus that.
        const size_t lastPiece = c.lastCarries ? blocks.back().size() - P2P_DOWNLOAD_HEADER_SIZE : 0;
        // The raw stream's last block is written but not counted; the AVI
        // file's is not written at all.
        EXPECT_EQ(out.bytes, int64_t(c.rec.file.size() - lastPiece));
        std::vector<uint8_t> want = c.rec.file;
        // Only the AVI file is expected to lack the last piece. The raw file is compared whole.
        if (c.rec.form == 1)
            want.resize(want.size() - lastPiece);
        EXPECT_TRUE(wztest::readFile(out.path) == want);
    }
    wztest::TempDir dir;
    auto blocks = blocksOf(avi.file, piece, false);
    // The AVI is written with an empty last block, so the file is complete, and ffprobe's packet
    // count must equal the recording's video frames.
    ASSERT_EQ(feed(options(dir, 1, true), blocks).steps.back(), Step::Finished);
    int frames = 0;
    for (const auto &f : avi.frames)
        frames += f.flag == WZ_P2P_VIDEO_FRAME_FLAG;
    EXPECT_EQ(probe(dir.str() + "/rec.avi", "v"), "h264,320,240," + std::to_string(frames));
}

TEST(PlaybackDownload, ConvertsTheRawStreamToMp4)
{
    struct Case {
        const char *name;
        const char *fixture;
        int videoType;
        bool withIndex;  // the index head ends the download before the last block
        const char *video;
    } cases[] = {
        {"H.264 up to the index", "recording/h264_320x240.h264", 4, true, "h264,320,240"},
        {"H.265 up to the index", "recording/h265_320x240.h265", 5, true, "hevc,320,240"},
        {"H.264 without an index", "recording/h264_320x240.h264", 4, false, "h264,320,240"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const SdRecording rec = recordingOf(c.fixture, c.videoType, 0);
        std::vector<uint8_t> file = rec.file;
        // Removing kRawTailBytes drops the index, so this case can end only on the last block.
        if (!c.withIndex)
            file.resize(file.size() - kRawTailBytes);
        int frames = 0;
        for (const auto &f : rec.frames)
            frames += f.flag == WZ_P2P_VIDEO_FRAME_FLAG;
        wztest::TempDir dir;
        // Form 0 with raw off makes the download convert to MP4, as the .mp4 path below confirms.
        const Outcome out = feed(options(dir, 0, false, c.videoType == 5), blocksOf(file, 40000, true));
        EXPECT_EQ(out.path, dir.str() + "/rec.mp4");
        EXPECT_EQ(out.steps.back(), Step::Finished);
        // Every picture becomes one sample: a key frame's units make one.
        EXPECT_EQ(probe(out.path, "v"), std::string(c.video) + "," + std::to_string(frames));
        EXPECT_EQ(probe(out.path, "a").substr(0, 4), "aac,");
    }
}

TEST(PlaybackDownload, BrokenStreamsEndWithTheStreamError)
{
    const SdRecording good = recordingOf("recording/h264_320x240.h264", 4, 0);
    auto withFrame = [&](uint32_t flag, size_t size, uint32_t key) {
        SdRecording r = good;
        // Each broken stream is the good one minus its tail, plus one appended 16-byte record head
        // of four 32-bit words and size zero bytes of body.
        std::vector<uint8_t> file(r.file.begin(), r.file.end() - kRawTailBytes);
        wz::ByteBuffer b;
        b.wl32(flag);
        b.wl32(uint32_t(size));
        b.wl32(99999);
        b.wl32(key);
        b.zeros(size);
        file.insert(file.end(), b.bytes().begin(), b.bytes().end());
        return file;
    };
    std::vector<uint8_t> noSize = good.file;
    // Zeroing the word at offset 4 of the stream's head leaves a stream with no picture size.
    wz::wl32(noSize.data() + 4, 0);
    const struct {
        const char *name;
        std::vector<uint8_t> file;
        Step last;
    } cases[] = {
        {"a record of an unknown type", withFrame(kRawMagicH264, 10, 0), Step::StreamError},
        {"a frame larger than any picture", withFrame(WZ_P2P_VIDEO_FRAME_FLAG, 2073601, 2), Step::StreamError},
        {"a large frame that still fits", withFrame(WZ_P2P_VIDEO_FRAME_FLAG, 2000000, 2), Step::Finished},
        {"a stream without a picture size", noSize, Step::StreamError},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        wztest::TempDir dir;
        const Outcome out = feed(options(dir, 0, false), blocksOf(c.file, 100000, true));
        EXPECT_EQ(out.steps.back(), c.last);
    }
}

TEST(PlaybackDownload, AFailedWriteIsTheFileError)
{
    // A full disk: the file is there, its writes fail.
    if (!std::filesystem::exists("/dev/full"))
        GTEST_SKIP() << "no /dev/full";
    const SdRecording rec = recordingOf("recording/h264_320x240.h264", 4, 0);
    wztest::TempDir dir;
    // The file the download would create is already a link to a device whose writes fail. Open
    // succeeds, and the very first block ends the download with FileError.
    std::filesystem::create_symlink("/dev/full", dir.path() / "rec.h264");
    const Outcome out = feed(options(dir, 0, true), blocksOf(rec.file, 30000, false));
    EXPECT_EQ(out.steps, std::vector<Step>{Step::FileError});
}

TEST(PlaybackDownload, AFileThatCannotBeMadeIsRefusedAtOpen)
{
    for (bool raw : {true, false}) {
        WzPlaybackDownload::Options o;
        o.raw = raw;
        o.dir = "/nonexistent-folder/";
        o.file = "rec";
        WzPlaybackDownload d;
        // Open returns 1 when the file cannot be created, yet the path is still set. With the
        // default form the path ends in .h264 when raw and .mp4 otherwise.
        EXPECT_EQ(d.open(o), 1);
        EXPECT_EQ(d.path(), raw ? "/nonexistent-folder/rec.h264" : "/nonexistent-folder/rec.mp4");
    }
    // A form the session cannot write keeps nothing.
    WzPlaybackDownload::Options o;
    o.form = 7;
    WzPlaybackDownload d;
    // Form 7 opens with 0 but sets no path, so nothing is written.
    EXPECT_EQ(d.open(o), 0);
    EXPECT_EQ(d.path(), "");
}
