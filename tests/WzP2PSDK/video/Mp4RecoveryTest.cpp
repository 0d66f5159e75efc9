// Recordings that survive a crash: a ".part" recording keeps a sample
// journal while it is written, and a recording whose process was killed is
// finished from it. ffprobe and ffmpeg are the oracle for the files.
#include <gtest/gtest.h>

#include <filesystem>

#include "RecTestUtil.h"
#include "WzP2PSDK/video/Mp4Journal.h"
#include "WzP2PSDK/video/wz_rec_mp4old.h"
#include "tests/support/TestSupport.h"

using namespace rectest;
namespace fs = std::filesystem;

namespace {

// Runs ffprobe at error verbosity with all output discarded, and reports whether it exited with
// status 0; a file that ffprobe cannot open or parse gives false.
bool ffprobeReads(const std::string &path) {
    return wztest::run("ffprobe -v error '" + path + "' >/dev/null 2>&1") == 0;
}

// Builds the key=value text that ffprobe's stream listing is searched for; for example, 60 gives
// "nb_frames=60".
std::string nbFrames(size_t n) { return "nb_frames=" + std::to_string(n); }

// One parameter set for the killed-recording test. The name becomes the test-name suffix, codec is
// the number passed to loadFrames (4 with the H.264 fixture, 5 with the H.265 one), and audio says
// whether an audio track is written alongside.
struct Codec {
    const char *name;
    int codec;
    const char *fixture;
    bool audio;
};

class Mp4Recovery : public ::testing::TestWithParam<Codec> {};

}  // namespace

TEST_P(Mp4Recovery, AKilledRecordingIsFinishedWithEverySampleItWrote) {
    const Codec c = GetParam();
    wztest::TempDir dir;
    // Frames are spaced 40 ms apart (25 fps), so 60 of them should recover as 60 × 40 = 2400 ms.
    const auto frames = loadFrames(c.fixture, c.codec);
    const size_t written = 60;
    const std::string part = dir.str() + "/rec.mp4.part", reference = dir.str() + "/reference.mp4";
    // The helper leaves behind a ".part" file and its journal, as a killed process would. The two
    // checks that follow confirm both before recovery is tried.
    killedWhileWriting(part, frames, written, c.audio);
    ASSERT_TRUE(fs::exists(wzrec::journalPathOf(part)));
    EXPECT_FALSE(ffprobeReads(part)) << "no moov: the file a crash used to leave";

    MP4RecoveryReport report;
    // Recovery works in place on the ".part" path and returns 0 on success, with the counts in
    // report.
    ASSERT_EQ(0, MP4_RecoverFile(part.c_str(), &report));
    EXPECT_EQ(written, report.videoSamples);
    EXPECT_EQ(0u, report.samplesLeftOut);
    EXPECT_EQ(written * 40, report.durationMs);
    // A successful recovery removes the journal, so it cannot be replayed a second time.
    EXPECT_FALSE(fs::exists(wzrec::journalPathOf(part)));

    // The same frames written and ended as usual: the same file.
    std::vector<EsFrame> first(frames.begin(), frames.begin() + long(written));
    writeMp4(reference, first, c.audio);
    // The recovered file must match the normally ended one in stream properties, decoded picture
    // hashes and box layout, not just be readable.
    EXPECT_EQ(probeStreams(reference), probeStreams(part));
    EXPECT_NE(std::string::npos, probeStreams(part).find(nbFrames(written)));
    EXPECT_EQ("", decodeErrors(part));
    EXPECT_EQ(videoFrameHashes(reference), videoFrameHashes(part));
    EXPECT_EQ(boxOutline(boxTree(wztest::readFile(reference))), boxOutline(boxTree(wztest::readFile(part))));
}

// The H.264 case also carries AAC audio, while the H.265 case is video only. The lambda turns each
// param's name into the test-name suffix, such as H264Aac.
INSTANTIATE_TEST_SUITE_P(Codecs, Mp4Recovery,
                         ::testing::Values(Codec{"H264Aac", 4, "recording/h264_320x240.h264", true},
                                           Codec{"H265", 5, "recording/h265_320x240.h265", false}),
                         [](const ::testing::TestParamInfo<Codec> &i) { return std::string(i.param.name); });

// What a crash or a power loss does to the end of the file or the journal
// is cut off; everything before it is kept.
TEST(Mp4RecoveryDamage, WhatTheCrashCutShortIsLeftOut) {
    const auto frames = loadFrames("recording/h264_320x240.h264", 4);
    // With 30 samples written, each damage case below states how many survive (kept) and how many
    // the journal lists but recovery drops (leftOut).
    const size_t written = 30;
    struct Case {
        const char *name;
        // A non-capturing lambda converts to this plain function pointer. It gets the journal
        // samples read before the damage, so their offsets and sizes point into the undamaged
        // .part.
        void (*damage)(const std::string &part, const std::vector<wzrec::JournalSample> &samples);
        size_t kept, leftOut;
    } cases[] = {
        {"journal record cut short",
         [](const std::string &part, const std::vector<wzrec::JournalSample> &) {
             const std::string j = wzrec::journalPathOf(part);
             // Trimming 3 bytes leaves the last journal record incomplete. Only the 29 whole
             // records are used, and the torn record is not counted as left out (0).
             fs::resize_file(j, fs::file_size(j) - 3);
         },
         written - 1, 0},
        {"last sample cut short",
         [](const std::string &part, const std::vector<wzrec::JournalSample> &) {
             // The journal still lists 30 samples, but the last one's bytes run past the new end
             // of file. So 29 are kept and 1 is left out.
             fs::resize_file(part, fs::file_size(part) - 10);
         },
         written - 1, 1},
        {"last sample never reached the disk",
         [](const std::string &part, const std::vector<wzrec::JournalSample> &s) {
             auto bytes = wztest::readFile(part);
             // The journal records the last sample, but its bytes from its offset to the end of
             // file are all zero. It is counted as left out.
             std::fill(bytes.begin() + s.back().offset, bytes.end(), 0);
             wztest::writeFile(part, bytes);
         },
         written - 1, 1},
        {"a sample in the middle never reached the disk",
         [](const std::string &part, const std::vector<wzrec::JournalSample> &s) {
             auto bytes = wztest::readFile(part);
             // Zeroing sample index 10 keeps only samples 0 to 9 (10 kept). All 20 from index 10
             // on are left out, even though 11 to 29 are intact.
             std::fill_n(bytes.begin() + s[10].offset, s[10].size, 0);
             wztest::writeFile(part, bytes);
         },
         10, written - 10},
    };
    // Each case gets a fresh directory and a freshly killed recording, so one case's damage never
    // reaches the next.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        wztest::TempDir dir;
        const std::string part = dir.str() + "/rec.mp4.part";
        killedWhileWriting(part, frames, written, false);
        wzrec::JournalContents journal;
        ASSERT_EQ(0, wzrec::readJournal(wzrec::journalPathOf(part), &journal));
        // The journal must hold all 30 samples before damage, so the offsets the damage callbacks
        // index with are valid.
        ASSERT_EQ(written, journal.samples.size());
        c.damage(part, journal.samples);

        MP4RecoveryReport report;
        ASSERT_EQ(0, MP4_RecoverFile(part.c_str(), &report));
        EXPECT_EQ(c.kept, report.videoSamples);
        EXPECT_EQ(c.leftOut, report.samplesLeftOut);
        EXPECT_NE(std::string::npos, probeStreams(part).find(nbFrames(c.kept))) << probeStreams(part);
        EXPECT_EQ("", decodeErrors(part));
    }
}

// A file the journal cannot rebuild is left exactly as it was, journal and all.
TEST(Mp4RecoveryDamage, WhatCannotBeFinishedIsLeftAsItWas) {
    const auto frames = loadFrames("recording/h264_320x240.h264", 4);
    struct Case {
        const char *name;
        void (*damage)(const std::string &part);
        int result;
    } cases[] = {
        {"no journal", [](const std::string &part) { fs::remove(wzrec::journalPathOf(part)); }, kMp4ErrOpen},
        {"not a journal", [](const std::string &part) { wztest::writeFile(wzrec::journalPathOf(part), {'x', 'y'}); },
         kMp4ErrOpen},
        {"not one of our recordings",
         [](const std::string &part) {
             auto bytes = wztest::readFile(part);
             // In an MP4, bytes 4 to 7 hold the first box's type, so this changes that type and
             // the file no longer starts as the writer wrote it. Recovery reports kMp4ErrIo.
             bytes[4] = 'X';
             wztest::writeFile(part, bytes);
         },
         kMp4ErrIo},
        {"no whole sample", [](const std::string &part) { fs::resize_file(part, 48); }, kMp4ErrIo},
    };
    // Each failing case must return its code and leave the .part bytes, and the journal's presence
    // and bytes, exactly as they were after the damage.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        wztest::TempDir dir;
        const std::string part = dir.str() + "/rec.mp4.part", journal = wzrec::journalPathOf(part);
        killedWhileWriting(part, frames, 10, false);
        c.damage(part);
        // Snapshots are taken after the damage but before recovery. When there is no journal, an
        // empty vector stands in and only its absence is checked.
        const auto fileBefore = wztest::readFile(part);
        const bool hadJournal = fs::exists(journal);
        const auto journalBefore = hadJournal ? wztest::readFile(journal) : std::vector<uint8_t>();
        MP4RecoveryReport report;
        EXPECT_EQ(c.result, MP4_RecoverFile(part.c_str(), &report));
        EXPECT_EQ(fileBefore, wztest::readFile(part));
        EXPECT_EQ(hadJournal, fs::exists(journal));
        if (hadJournal) {
            EXPECT_EQ(journalBefore, wztest::readFile(journal));
        }
    }
}

// The journal lives exactly as long as a ".part" recording is written; a
// ".part" never replaces what is there.
TEST(Mp4Journal, KeptBesideAPartRecordingWhileItIsWritten) {
    wztest::TempDir dir;
    const auto frames = loadFrames("recording/h264_320x240.h264", 4);
    const std::string part = dir.str() + "/rec.mp4.part", plain = dir.str() + "/plain.mp4";

    // beginMp4 gives a writer that has already begun on the .part path; the journal must exist
    // while frames go in.
    MP4Writer *w = beginMp4(part);
    ASSERT_TRUE(w);
    feedFrames(w, frames, true, 20);
    EXPECT_TRUE(fs::exists(wzrec::journalPathOf(part)));
    // Ending the writing removes the journal, and destroying the writer after that still returns
    // 0.
    EXPECT_EQ(0, MP4_EndWriting(w));
    EXPECT_FALSE(fs::exists(wzrec::journalPathOf(part)));
    EXPECT_EQ(0, MP4_DestroyWriter(w));
    EXPECT_NE(std::string::npos, probeStreams(part).find(nbFrames(20)));

    // A name without ".part" is written without any journal.
    writeMp4(plain, frames, false);
    EXPECT_FALSE(fs::exists(wzrec::journalPathOf(plain)));

    // The ".part" (or a link planted at its name) is there already: refused,
    // and what is there stays.
    const auto before = wztest::readFile(part);
    // The symlink points at an existing recording, so opening through it would write into
    // plain.mp4.
    fs::create_symlink(plain, dir.str() + "/link.mp4.part");
    for (const std::string &taken : {part, dir.str() + "/link.mp4.part"}) {
        // Creating a writer on a taken name still succeeds. The refusal comes from
        // MP4_BeginWriting, as kMp4ErrOpen, both for a regular file and for a symlink.
        ASSERT_EQ(0, MP4_CreateWriter(&w, taken.c_str(), 0));
        EXPECT_EQ(kMp4ErrOpen, MP4_BeginWriting(w)) << taken;
        EXPECT_EQ(0, MP4_DestroyWriter(w));
    }
    // The refused attempts neither changed the existing .part nor left a journal beside it.
    EXPECT_EQ(before, wztest::readFile(part));
    EXPECT_FALSE(fs::exists(wzrec::journalPathOf(part)));
}
