// The local file player, headless: recordings written with the project's
// own writers, pictures collected by MD5 against ffmpeg's decode of the same
// stream, progress states recorded, and time read from an injected clock.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <thread>

#include "PlayerTestUtil.h"
#include "WzP2PSDK/tools/player/PlayerFrameQueue.h"
#include "WzP2PSDK/tools/player/PlayerPacing.h"
#include "WzP2PSDK/tools/player/WzPlayer.h"
#include "tests/support/TestSupport.h"

using namespace playertest;

namespace {

// No sound card in tests: OpenAL Soft's null backend takes the output.
class NullAudio : public testing::Environment {
public:
    // Runs once before the tests; the last argument 1 overwrites any ALSOFT_DRIVERS already in the
    // environment, so every player's audio output opens on the null backend.
    void SetUp() override { setenv("ALSOFT_DRIVERS", "null", 1); }
};
// Registration happens during static initialization; gtest owns the environment, and the pointer
// is kept only so that the call runs.
[[maybe_unused]] testing::Environment *const nullAudio = testing::AddGlobalTestEnvironment(new NullAudio);

// The recordings all tests share, kept inside dir: one file per kind plus raw264whole, whose key
// frames keep their parameter sets, and ffmpeg's per-picture MD5 lists for the two fixtures.
struct Recordings {
    wztest::TempDir dir;
    std::string mp4, raw264, avi, raw265, raw264whole;
    std::vector<std::string> md5h264, md5h265;
};

Recordings &recordings()
{
    // Built on the first call and never freed, so the files outlive every test that uses them; a
    // function-local static is initialized only once, so the lambda runs once.
    static Recordings *r = [] {
        auto *rec = new Recordings;
        // Codec 4 is H.264 and 5 is H.265, as the videoType checks of the first test expect.
        const auto u264 = loadUnits(h264Fixture(), 4), u265 = loadUnits(h265Fixture(), 5);
        rec->mp4 = rec->dir.str() + "/rec.mp4";
        rec->raw264 = rec->dir.str() + "/rec.264";
        rec->avi = rec->dir.str() + "/rec.avi";
        rec->raw265 = rec->dir.str() + "/rec.h265";
        writeMp4(rec->mp4, u264);
        writeRaw(rec->raw264, u264, 4);
        writeAvi(rec->avi, u264, 4);
        writeRaw(rec->raw265, u265, 5);
        rec->raw264whole = rec->dir.str() + "/whole.264";
        // Tone 1000 and width 160; false keeps each key frame's parameter sets inside the key
        // frame record, which the seek-at-open test needs.
        writeRaw(rec->raw264whole, u264, 4, 1000, 160, false);
        // The references come from ffmpeg decoding the fixtures themselves, so a match shows that
        // neither writer nor player lost or altered a picture.
        rec->md5h264 = ffmpegFrameMd5(h264Fixture());
        rec->md5h265 = ffmpegFrameMd5(h265Fixture());
        return rec;
    }();
    return *r;
}

struct PlayRun {
    // One clock drives both the player's waits and the recorder's clockUs stamps, so recorded
    // times move only by the waits the player asks for.
    std::shared_ptr<FakeClock> clock = std::make_shared<FakeClock>();
    std::shared_ptr<WzPlayer> player = WzPlayer::init(clock);
    std::shared_ptr<StateRecorder> states = std::make_shared<StateRecorder>(clock);
    std::shared_ptr<FrameCollector> frames = std::make_shared<FrameCollector>();
    // Delegate and sink are set before any start, so the first callback is caught.
    PlayRun()
    {
        player->setDelegate(states);
        player->setFrameSink(frames);
    }
    // Plays to the last callback and waits until the threads are gone.
    void play(const std::string &path)
    {
        player->startPlayLocalFile(path);
        // A fatal assertion here returns only from play; the calling test runs on, so a timed-out
        // run also shows up as later mismatches.
        ASSERT_TRUE(states->waitForEnd()) << path;
        // The last callback can arrive while other player threads still run, so the test waits for
        // idle before the run is checked, torn down or reused.
        ASSERT_TRUE(player->waitUntilIdle(5000));
    }
};

class PlayerTest : public testing::Test {
protected:
    void SetUp() override
    {
        // Every reference picture hash comes from ffmpeg, so without it nothing here can be
        // checked.
        if (!wztest::haveTool("ffmpeg")) GTEST_SKIP() << "ffmpeg not installed";
    }
};

}  // namespace

TEST_F(PlayerTest, PlaysEveryFileKindFrameForFrameLikeFfmpeg) {
    const Recordings &r = recordings();
    // 100 H.264 pictures at 40 ms make 4 s; the H.265 fixture holds 50.
    ASSERT_EQ(100u, r.md5h264.size());
    ASSERT_EQ(50u, r.md5h265.size());
    // The MP4 reader counts time from the start of the file, each sample
    // stamped at its end; the AVI reader derives time from its own clock,
    // so only its even spacing is checked.
    struct Case {
        // fileKind is the value video_type() reports (0 MP4, 1 AVI, 2 raw), videoType is the
        // codec, and audioType is what the last callback reports; a firstStamp or step of -1
        // leaves that value unchecked or derived.
        std::string path;
        const std::vector<std::string> *md5;
        int fileKind, videoType, audioType;
        int64_t firstStamp, step;
    } cases[] = {
        {r.mp4, &r.md5h264, 0, 4, -1, 40, 40},
        {r.raw264, &r.md5h264, 2, 4, 0, kFirstStamp, 40},  // parameter sets stored as frames of their own
        {r.avi, &r.md5h264, 1, 4, 1, -1, -1},
        {r.raw265, &r.md5h265, 2, 5, 0, kFirstStamp, 40},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.path);
        PlayRun run;
        run.play(c.path);
        // After folding, a whole play reads 0, 1, a single 2 for all the pictures, and 3.
        EXPECT_EQ((std::vector<int>{0, 1, 2, 3}), run.states->folded());
        EXPECT_EQ(*c.md5, run.frames->hashes());
        const std::vector<uint64_t> stamps = run.states->frameStamps();
        ASSERT_EQ(c.md5->size(), stamps.size());
        // In the AVI case the step is taken from the first two stamps; the MP4 case fixes it at
        // 40, so its stamps run 40, 80, ... 4000.
        const int64_t step = c.step > 0 ? c.step : int64_t(stamps[1] - stamps[0]);
        EXPECT_GT(step, 0);
        if (c.firstStamp >= 0) {
            EXPECT_EQ(uint64_t(c.firstStamp), stamps.front());
        }
        // Each stamp must be exactly one step above the one before: no picture doubled, skipped or
        // out of order.
        for (size_t i = 1; i < stamps.size(); ++i) ASSERT_EQ(stamps[i - 1] + uint64_t(step), stamps[i]) << i;
        const StateCall last = run.states->calls().back();
        // The final callback repeats the last picture's stamp as curMs, along with the 160 x 120
        // picture size.
        EXPECT_EQ(stamps.back(), last.curMs);
        EXPECT_EQ(160, last.width);
        EXPECT_EQ(120, last.height);
        EXPECT_EQ(c.audioType, last.audioType);
        // total must equal GetFileTime truncated to int.
        EXPECT_EQ(int(WzPlayer::GetFileTime(c.path)), last.total);
        EXPECT_EQ(c.fileKind, run.player->video_type());
        EXPECT_EQ(uint32_t(c.videoType), run.player->videoType());
    }
}

// 100 frames 40 ms apart at normal speed: each picture is due 40 ms after
// the one before, whatever the decoding costs, so the run takes 4.0 s.
TEST_F(PlayerTest, NormalSpeedShowsTwentyFiveFramesASecond) {
    PlayRun run;
    run.play(recordings().mp4);
    std::vector<int64_t> shown;
    for (const StateCall &c : run.states->calls())
        if (c.state == 2) shown.push_back(c.clockUs);
    ASSERT_EQ(100u, shown.size());
    // The span from the first to the last shown picture, plus one frame: 99 gaps of 40000 us plus
    // 40000 gives 4000000 us, which is 4.0 s; the 5 % tolerance is 0.2 s.
    const double seconds = double(shown.back() - shown.front() + 40000) / 1e6;
    EXPECT_NEAR(4.0, seconds, 4.0 * 0.05);
    // With the fake clock no decoding time passes, so every video wait is the full 40 ms gap.
    for (int64_t w : run.clock->videoWaits()) EXPECT_EQ(40000, w);
}

TEST(PlayerPacing, WaitBeforeTheNextPicture) {
    // Each row holds the speed code and interval, the seeking flag, the current and next stamps in
    // ms, the ms spent since the last picture was shown, and the expected wait in ms.
    struct Case {
        const char *what;
        int code, interval;
        bool seeking;
        uint32_t cur, next;
        int64_t spentMs, waitMs;
    } cases[] = {
        {"normal: the gap less the time spent", 0, 15, false, 1000, 1040, 12, 28},
        {"normal: equal stamps", 0, 15, false, 1000, 1000, 0, 500},
        {"normal: backward stamps", 0, 15, false, 1000, 960, 0, 500},
        {"normal: a jump over a second", 0, 15, false, 1000, 2100, 0, 500},
        {"normal: late shows at once", 0, 15, false, 1000, 1040, 60, 0},
        {"normal while seeking", 0, 15, true, 1000, 1040, 0, 0},
        {"code 1 interval 40: the file's spacing", 1, 40, false, 1000, 1040, 0, 40},
        {"code 2 interval 80: twice the spacing", 2, 80, false, 1000, 1040, 10, 70},
        {"code 1 interval 0: no wait", 1, 0, false, 1000, 1040, 0, 0},
        {"code 1 backward stamps: bounded", 1, 40, false, 1000, 900, 0, 500},
        {"code 3 interval 30", 3, 30, false, 1000, 2000, 10, 500},
        {"code 12 interval 15", 12, 15, false, 1000, 2000, 0, 120},
        {"code 19: one interval", 19, 15, false, 1000, 2000, 5, 10},
        {"code 20: no wait", 20, 15, false, 1000, 2000, 0, 0},
        {"code 21: half a second", 21, 15, false, 1000, 2000, 0, 500},
    };
    for (const Case &c : cases) {
        wzplayer::VideoPacer pacer;
        // Any base works. A fresh pacer for each row, with now = shown + spent, keeps the rows
        // apart. First row: the gap 1040 - 1000 = 40 ms, less 12 ms spent, gives 28 ms.
        const int64_t shown = 50000000;
        // waitUs answers in microseconds, hence the factor 1000.
        EXPECT_EQ(c.waitMs * 1000,
                  pacer.waitUs(c.code, c.interval, c.seeking, c.cur, c.next, shown, shown + c.spentMs * 1000))
            << c.what;
    }
}

// The schedule does not drift: a late picture is made up by the next wait.
TEST(PlayerPacing, NormalSpeedKeepsItsScheduleAfterALatePicture) {
    wzplayer::VideoPacer pacer;
    int64_t now = 0;
    // First picture: stamps 0 to 40 with nothing spent, so the whole 40000 us.
    EXPECT_EQ(40000, pacer.waitUs(0, 15, false, 0, 40, now, now));
    now = 40000 + 3000;  // woke 3 ms late
    // The next picture is due at 80000 us on the pacer's own schedule, not 40 ms after the late
    // wake-up: 80000 - 43000 = 37000. A pacer that counted from the shown time would answer 40000.
    EXPECT_EQ(37000, pacer.waitUs(0, 15, false, 40, 80, now, now));
}

TEST_F(PlayerTest, SpeedCodesPickFramesAndWaits) {
    struct Case {
        int code, interval;
        size_t frames;
        int64_t waitMs;
    } cases[] = {
        {1, 80, 100, 80},  // every frame, scaled spacing
        {3, 30, 4, 510},   // key frames only
        {12, 15, 4, 120},
        {20, 15, 4, -1},  // no wait at all
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.code);
        PlayRun run;
        // Set in the state-0 callback, before any picture, so the whole run plays at that speed.
        run.states->hook = [&](WzPlayer *p, const StateCall &call) {
            if (call.state == 0) p->PlayLocal_Speed(c.code, c.interval);
        };
        run.play(recordings().mp4);
        const std::vector<uint64_t> stamps = run.states->frameStamps();
        ASSERT_EQ(c.frames, stamps.size());
        // Key frames come every 25 pictures, 1000 ms apart, starting from the MP4's first stamp of
        // 40.
        if (c.frames == 4) {
            EXPECT_EQ((std::vector<uint64_t>{40, 1040, 2040, 3040}), stamps) << "the key frames";
        }
        const std::vector<int64_t> waits = run.clock->videoWaits();
        if (c.waitMs < 0) {
            EXPECT_TRUE(waits.empty());
        } else {
            // One wait between each pair of shown pictures; none comes before the first.
            ASSERT_EQ(c.frames - 1, waits.size());
            for (int64_t w : waits) EXPECT_EQ(c.waitMs * 1000, w);
        }
        // saveInterval reports the interval that was last set.
        EXPECT_EQ(c.interval, run.player->saveInterval());
    }
}

// Going fast empties the queues: the pictures after the change are the key
// frames alone.
TEST_F(PlayerTest, SpeedChangeWhilePlayingDropsToKeyFrames) {
    const std::vector<std::string> &md5 = recordings().md5h264;
    PlayRun run;
    run.states->hook = [&](WzPlayer *p, const StateCall &call) {
        // kFirstStamp + 400 is picture 10, so pictures 0 to 10 are shown at normal speed first.
        if (call.state == 2 && call.curMs == kFirstStamp + 400) p->PlayLocal_Speed(3, 30);
    };
    run.play(recordings().raw264);
    const std::vector<std::string> shown = run.frames->hashes();
    // The 11 normal-speed pictures, plus at least the three key frames checked below.
    ASSERT_GE(shown.size(), 14u);
    using Hashes = std::vector<std::string>;
    EXPECT_EQ(Hashes(md5.begin(), md5.begin() + 11), Hashes(shown.begin(), shown.begin() + 11));
    // Whatever follows the change, the run ends on key frames 25, 50 and 75.
    EXPECT_EQ((Hashes{md5[25], md5[50], md5[75]}), Hashes(shown.end() - 3, shown.end()));
    // savespeed reports the code set during the run.
    EXPECT_EQ(3, run.player->savespeed());
}

TEST_F(PlayerTest, SeekAtOpenStartsAtTheKeyFrameOfThatSecond) {
    const Recordings &r = recordings();
    // Key frames come every 25 pictures, that is every second, so a seek to 2.7 s lands on picture
    // 50.
    const std::vector<std::string> fromTwo(r.md5h264.begin() + 50, r.md5h264.end());  // key frames every 25
    // The raw reader's index points at the picture after a key frame's
    // separate parameter sets, so this file keeps them inside the key frame.
    for (const std::string &path : {r.mp4, r.raw264whole, r.avi}) {
        SCOPED_TRACE(path);
        PlayRun run;
        run.states->hook = [&](WzPlayer *p, const StateCall &call) {
            if (call.state == 0) {
                // The seek is issued in the state-0 callback, before the first picture; 0 means it
                // was accepted.
                EXPECT_EQ(0, p->PlayLocal_Seek(2.7f, false));
            }
        };
        run.play(path);
        EXPECT_EQ(fromTwo, run.frames->hashes());
        // A seek at open still gives the plain state sequence.
        EXPECT_EQ((std::vector<int>{0, 1, 2, 3}), run.states->folded());
    }
}

TEST_F(PlayerTest, SeekWhilePlaying) {
    const std::vector<std::string> &md5 = recordings().md5h264;
    // At 40 ms per picture, +400 is picture 10 and +3960 is picture 99, the last.
    const uint32_t at = kFirstStamp + 400, last = kFirstStamp + 3960;  // frames 10 and 99
    // The test runs with both values of PlayLocal_Seek's second argument; only true changes the
    // queue and end behaviour checked below.
    for (bool seeking : {false, true}) {
        SCOPED_TRACE(seeking);
        PlayRun run;
        int atEnd = 0;
        run.states->hook = [&](WzPlayer *p, const StateCall &call) {
            if (call.state == 2 && call.curMs == at) {
                EXPECT_EQ(0, p->PlayLocal_Seek(3.0f, seeking));
            }
            // With the seeking flag the reader holds the end for a further
            // seek, however long that takes; after the second pass it stops.
            if (seeking && call.state == 2 && call.curMs == last) {
                if (++atEnd == 1) {
                    // The pause shows that the reader still holds at the end instead of finishing.
                    std::this_thread::sleep_for(std::chrono::milliseconds(800));
                    EXPECT_EQ(0, p->PlayLocal_Seek(3.0f, true));
                } else {
                    // On the second arrival at the last picture, stopping from within the callback
                    // ends the run with state 4.
                    p->stopPlayLocalFile();
                }
            }
        };
        run.play(recordings().raw264);
        const std::vector<std::string> shown = run.frames->hashes();
        // Frame 75 is the key frame of second 3; from there the file plays on.
        const auto jump = std::find(shown.begin() + 11, shown.end(), md5[75]);
        ASSERT_NE(shown.end(), jump);
        // before counts the pictures shown ahead of the jump; they must be the file's opening
        // pictures, in order.
        const size_t before = size_t(jump - shown.begin());
        EXPECT_EQ(std::vector<std::string>(md5.begin(), md5.begin() + long(before)),
                  std::vector<std::string>(shown.begin(), jump));
        if (seeking) {
            EXPECT_EQ(11u, before) << "queued pictures are dropped";
        } else {
            EXPECT_GT(before, 11u) << "queued pictures are shown first";
        }
        std::vector<std::string> rest(md5.begin() + 75, md5.end());
        // With the seeking flag, the second seek plays 75 to 99 once more.
        if (seeking) rest.insert(rest.end(), md5.begin() + 75, md5.end());
        EXPECT_EQ(rest, std::vector<std::string>(jump, shown.end()));
        // The stopped run ends on 4; the run that ran out ends on 3.
        EXPECT_EQ(seeking ? 4 : 3, run.states->folded().back());
    }
}

TEST_F(PlayerTest, SeekNeedsAnOpenFile) {
    PlayRun run;
    // Refused before any start.
    EXPECT_EQ(-1, run.player->PlayLocal_Seek(1.0f, false));
    run.play(recordings().mp4);
    // Refused again once the run has ended.
    EXPECT_EQ(-1, run.player->PlayLocal_Seek(1.0f, false));
}

TEST_F(PlayerTest, StateSequences) {
    wztest::TempDir dir;
    const std::string garbage = dir.str() + "/garbage.avi", huge = dir.str() + "/huge.264";
    // 4096 bytes of one letter under an .avi name, with no valid file structure.
    std::ofstream(garbage) << std::string(4096, 'x');
    writeRaw(huge, loadUnits(h264Fixture(), 4), 4, 1000, 6000);  // wider than any decoder is made for
    struct Case {
        std::string path;
        std::vector<int> states;
    } cases[] = {
        {dir.str() + "/missing.mp4", {-1}},
        {garbage, {-1}},
        {"a.x", {-1}},
        {huge, {0, -4, -1}},
    };
    // A failed open reports only -1. The oversized header gets as far as 0, then -4 and -1. In no
    // case does a picture reach the sink.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.path);
        PlayRun run;
        run.play(c.path);
        EXPECT_EQ(c.states, run.states->folded());
        EXPECT_TRUE(run.frames->hashes().empty());
    }
}

TEST_F(PlayerTest, StoppingAPausedPlayerEndsEveryThreadWithStateFour) {
    PlayRun run;
    std::atomic<bool> paused{false};
    run.states->hook = [&](WzPlayer *p, const StateCall &call) {
        // kFirstStamp + 200 is picture 5; the pause is issued from the player's own callback.
        if (call.state == 2 && call.curMs == kFirstStamp + 200) {
            p->PlayLocal_pause();
            paused = true;
        }
    };
    run.player->startPlayLocalFile(recordings().raw264);
    // play() would wait for an end that a paused run never reaches, so the test polls for the
    // hook's flag instead.
    ASSERT_TRUE(wztest::waitUntil([&] { return paused.load(); })) << "never reached the pause";
    EXPECT_FALSE(run.player->isPlaying());
    // While paused, the last picture is still available as a snapshot.
    EXPECT_FALSE(run.player->getSnapshot_EXT(0, 0, 0).isNull());
    run.player->stopPlayLocalFile();
    ASSERT_TRUE(run.states->waitForEnd());
    EXPECT_EQ((std::vector<int>{0, 1, 2, 4}), run.states->folded());
    // No picture was shown after the pause: the last callback still carries picture 5's stamp.
    EXPECT_EQ(kFirstStamp + 200, run.states->calls().back().curMs);
    EXPECT_TRUE(run.player->getSnapshot_EXT(0, 0, 0).isNull()) << "no picture after the run";

    // The same player plays the next file, started at once on the last
    // callback while the other threads may still be finishing.
    run.states = std::make_shared<StateRecorder>(run.clock);
    run.player->setDelegate(run.states);
    run.play(recordings().avi);
    EXPECT_FALSE(run.player->hasAudioOutput()) << "the output ends with the run";
    EXPECT_EQ((std::vector<int>{0, 1, 2, 3}), run.states->folded());
}

TEST_F(PlayerTest, SnapshotSizes) {
    struct Case {
        // The snapshot mode and the requested width and height, then the size expected back.
        int mode, ow, oh, w, h;
    } cases[] = {
        {1, 640, 352, 160, 120},  // not larger than asked
        {1, 80, 60, 80, 60},
        {1, 320, 60, 320, 60},    // higher than asked
        {2, 640, 352, 640, 352},
        {0, 640, 352, 160, 120},
        {2, 0, 352, 160, 120},
    };
    PlayRun run;
    // Before any picture there is nothing to snapshot.
    EXPECT_TRUE(run.player->getSnapshot_EXT(0, 0, 0).isNull()) << "nothing played yet";
    std::vector<RgbImage> images;
    run.states->hook = [&](WzPlayer *p, const StateCall &call) {
        // Taken at picture 50, from inside the callback, while that picture is current.
        if (call.state == 2 && call.curMs == kFirstStamp + 2000)
            for (const Case &c : cases) images.push_back(p->getSnapshot_EXT(c.mode, c.ow, c.oh));
    };
    run.play(recordings().raw264);
    ASSERT_EQ(std::size(cases), images.size());
    for (size_t i = 0; i < images.size(); ++i) {
        EXPECT_EQ(cases[i].w, images[i].width) << i;
        EXPECT_EQ(cases[i].h, images[i].height) << i;
        // RGB at three bytes per pixel: 160 x 120 gives 57600 bytes.
        EXPECT_EQ(size_t(cases[i].w * cases[i].h * 3), images[i].rgb.size()) << i;
    }
    EXPECT_TRUE(run.player->getSnapshot_EXT(0, 0, 0).isNull()) << "after the end of the run";
}

// Four tiles at once, snapshots taken all the while from this thread: each
// player still shows every picture of its own file.
TEST_F(PlayerTest, FourPlayersAtOnce) {
    const Recordings &r = recordings();
    const std::pair<std::string, const std::vector<std::string> *> files[] = {
        {r.mp4, &r.md5h264}, {r.raw264, &r.md5h264}, {r.avi, &r.md5h264}, {r.raw265, &r.md5h265}};
    std::vector<std::unique_ptr<PlayRun>> runs;
    for (const auto &f : files) {
        runs.push_back(std::make_unique<PlayRun>());
        runs.back()->player->startPlayLocalFile(f.first);
    }
    int snapshots = 0;
    // Polls snapshots from the test thread until every player reports idle, so the snapshots race
    // the players' own threads the whole time.
    for (bool busy = true; busy;) {
        busy = false;
        for (auto &run : runs) {
            // A snapshot is null before the first picture and after a run ends; only non-null ones
            // are counted.
            snapshots += !run->player->getSnapshot_EXT(1, 80, 60).isNull();
            busy |= !run->player->isIdle();
        }
    }
    for (size_t i = 0; i < runs.size(); ++i) {
        ASSERT_TRUE(runs[i]->states->waitForEnd());
        ASSERT_TRUE(runs[i]->player->waitUntilIdle(5000));
        EXPECT_EQ(*files[i].second, runs[i]->frames->hashes()) << files[i].first;
        EXPECT_EQ(3, runs[i]->states->folded().back());
    }
    // At least one snapshot landed while a picture was up.
    EXPECT_GT(snapshots, 0);
}

// A frame far above the buffer size chosen by picture width is played,
// not left to stall the run.
TEST_F(PlayerTest, FrameLargerThanTheWidthBufferIsPlayed) {
    wztest::TempDir dir;
    std::vector<AccessUnit> units = loadUnits(h264Fixture(), 4);
    std::vector<uint8_t> big = {0, 0, 0, 1, 0x01};  // a non-reference slice the decoder rejects
    // The record is 700000 bytes larger than Max_getbufsize for width 160, padded after its 5-byte
    // start with one repeated byte.
    big.resize(size_t(WzPlayer::Max_getbufsize(160)) + 700000, 0x5A);
    // Appended as a non-key unit after the 100 pictures.
    units.push_back({big, false});
    const std::string path = dir.str() + "/big.264";
    writeRaw(path, units, 4);
    PlayRun run;
    run.play(path);
    EXPECT_EQ((std::vector<int>{0, 1, 2, 3}), run.states->folded());
    // The oversize unit still gets a progress callback, 101 in all, but the decoder yields no
    // extra picture, so the hashes stay the fixture's 100.
    EXPECT_EQ(101u, run.states->frameStamps().size());
    EXPECT_EQ(recordings().md5h264, run.frames->hashes());
}

// A file whose header names another size than its pictures have: each
// picture is shown and kept at its own size, and that size is reported once.
TEST_F(PlayerTest, PicturesKeepTheirOwnSizeWhateverTheFileSays) {
    wztest::TempDir dir;
    const std::string path = dir.str() + "/wide.264";
    writeRaw(path, loadUnits(h264Fixture(), 4), 4, 1000, 640);  // the header says 640 x 120
    PlayRun run;
    RgbImage shot;
    run.states->hook = [&](WzPlayer *p, const StateCall &call) {
        // kFirstStamp + 1000 is picture 25.
        if (call.state == 2 && call.curMs == kFirstStamp + 1000) shot = p->getSnapshot_EXT(0, 0, 0);
    };
    run.play(path);
    EXPECT_EQ(recordings().md5h264, run.frames->hashes());
    // A single picture-size call, with the pictures' real 160 x 120 rather than the header's 640.
    EXPECT_EQ((std::vector<std::pair<int, int>>{{160, 120}}), run.states->pictureSizes());
    EXPECT_EQ(160, run.states->calls().back().width);
    EXPECT_EQ(160, shot.width);
    EXPECT_EQ(120, shot.height);
}

TEST_F(PlayerTest, RewritesARawRecordingAsMp4) {
    wztest::TempDir dir;
    const std::string out = dir.str() + "/out.mp4";
    PlayRun run;
    // start2MP4 rewrites the file instead of playing it; its progress uses states 10 to 13.
    run.player->start2MP4(recordings().raw264, out);
    ASSERT_TRUE(run.states->waitForEnd());
    ASSERT_TRUE(run.player->waitUntilIdle(5000));
    EXPECT_EQ((std::vector<int>{10, 11, 12, 13}), run.states->folded());
    EXPECT_TRUE(run.frames->hashes().empty()) << "nothing is decoded";
    // ffmpeg decodes the rewritten file to the same picture hashes as the fixture.
    EXPECT_EQ(recordings().md5h264, ffmpegFrameMd5(out));
    std::string probe;
    ASSERT_EQ(0, wztest::run("ffprobe -v error -show_entries stream=codec_name -of csv=p=0 " + out, &probe));
    // ffprobe prints one codec name per stream; one of them must be aac.
    EXPECT_NE(std::string::npos, probe.find("aac")) << probe;

    PlayRun bad;
    // The output folder does not exist, so the rewrite starts with 10 and ends with -11.
    bad.player->start2MP4(recordings().raw264, dir.str() + "/no/such/folder/out.mp4");
    ASSERT_TRUE(bad.states->waitForEnd());
    ASSERT_TRUE(bad.player->waitUntilIdle(5000));
    EXPECT_EQ(10, bad.states->folded().front());
    EXPECT_EQ(-11, bad.states->folded().back());
}

TEST(PlayerHelpers, FileKindBufferSizeAndHex) {
    for (const auto &[path, kind] : std::vector<std::pair<std::string, int>>{
             {"/a/b.mp4", 0}, {"/a/b.avi", 1}, {"/a/b.264", 2}, {"/a/b.h265", 2}, {"/a/b.mkv", 2}, {".avi", 2}, {"x.avi", 1}}) {
        EXPECT_EQ(kind, WzPlayer::fileKind(path)) << path;
    }
    for (const auto &[width, size] : std::vector<std::pair<int, int>>{
             {640, 409600}, {704, 409600}, {800, 614400}, {1920, 1048576}, {2304, 1572864}, {2560, 2097152},
             {1280, 1843200}}) {
        EXPECT_EQ(size, WzPlayer::Max_getbufsize(width)) << width;
    }
    const uint8_t bytes[] = {0x00, 0xAB, 0x7f};
    // Two upper-case hex digits per byte; a length of zero gives an empty string.
    EXPECT_EQ("00AB7F", WzPlayer::_getHexString(bytes, 3));
    EXPECT_EQ("", WzPlayer::_getHexString(bytes, 0));
    // A missing file has a time of 0.
    EXPECT_EQ(0u, WzPlayer::GetFileTime("/no/such.mp4"));
    // An empty path returns -1.
    EXPECT_EQ(-1, WzPlayer::ShowPic(""));
    EXPECT_EQ(1, WzPlayer::ShowPic(wztest::fixture("video/bars.jpg")));
    EXPECT_EQ(1, WzPlayer::ShowPic("/no/such.jpg")) << "a failed decoding is still 1";
}

TEST(PlayerFrameQueue, TakesWhatFitsAndOneOversizeRecordWhenEmpty) {
    // A queue with room for 100 bytes.
    wzplayer::PlayerFrameQueue q(100);
    const std::vector<uint8_t> a(60, 1), b(50, 2), huge(300, 3);
    EXPECT_TRUE(q.addCtrl(a.data(), a.size()));
    // 60 bytes held plus 50 makes 110, which is over 100.
    EXPECT_FALSE(q.addCtrl(b.data(), b.size())) << "over the free bytes";
    // An oversized record is refused while anything else is queued.
    EXPECT_FALSE(q.addCtrl(huge.data(), huge.size()));
    std::vector<uint8_t> out;
    // getLast hands back the record and takes it out, leaving the queue empty for the next add.
    ASSERT_TRUE(q.getLast(out));
    EXPECT_EQ(a, out);
    EXPECT_TRUE(q.addCtrl(huge.data(), huge.size())) << "an empty queue takes any record";
    // The oversized record leaves no room at all; not even one byte fits.
    EXPECT_FALSE(q.fits(1));
    // Enpty discards every record.
    q.Enpty();
    EXPECT_EQ(0u, q.count());
    EXPECT_FALSE(q.getLast(out));
}

namespace {
// A page's receiver: pixel buffers from the frame bridge as well as progress.
class BridgeReceiver : public StateRecorder {
public:
    void CallBackLocalVideo(const std::shared_ptr<WzPlayer> &player, const CVPixelBufferRef &buffer, int width,
                            int height) override
    {
        std::lock_guard<std::mutex> g(lock);
        // Called from the player's side while the test reads sizes, hence the lock; a size is kept
        // only when the buffer's own size matches the size reported with it.
        if (buffer && buffer->width() == width && buffer->height() == height) sizes.emplace_back(width, height);
        // from lets the test check that the callback names the player that sent it.
        from = player.get();
    }
    std::mutex lock;
    std::vector<std::pair<int, int>> sizes;
    WzPlayer *from = nullptr;
};
}  // namespace

// Without a frame sink the pictures go through the frame bridge to the
// delegate as pixel buffers.
TEST_F(PlayerTest, PicturesReachTheDelegateThroughTheFrameBridge) {
    auto player = WzPlayer::init(std::make_shared<FakeClock>());
    auto receiver = std::make_shared<BridgeReceiver>();
    // Enabling the bridge creates it, as the non-null mplaychange() below shows; no frame sink is
    // set, so pictures take this path.
    player->SetEnable2CVPBR();
    player->setDelegate(receiver);
    ASSERT_NE(nullptr, player->mplaychange());
    player->startPlayLocalFile(recordings().raw264);
    ASSERT_TRUE(receiver->waitForEnd());
    ASSERT_TRUE(player->waitUntilIdle(5000));
    // A weak pointer, so the test's copy does not keep the bridge alive.
    const std::weak_ptr<WzPlayChange> bridge = player->mplaychange();
    player->SetDisable2CVPBR();
    EXPECT_EQ(nullptr, player->mplaychange());
    if (auto b = bridge.lock()) {
        // The dropped bridge may still be running; the test waits for it only if it still exists.
        EXPECT_TRUE(b->waitUntilEnded());
    }
    EXPECT_EQ(1, player.use_count()) << "the ended bridge lets the player go";
    std::lock_guard<std::mutex> g(receiver->lock);
    ASSERT_FALSE(receiver->sizes.empty());
    EXPECT_EQ(std::make_pair(160, 120), receiver->sizes.front());
    EXPECT_EQ(player.get(), receiver->from);
}

// Mute and unmute drop and remake the audio output; a start while a run
// plays is refused and the run goes on untouched.
TEST_F(PlayerTest, MuteAndASecondStartDuringARun) {
    PlayRun run;
    std::atomic<bool> checked{false};
    run.states->hook = [&](WzPlayer *p, const StateCall &call) {
        // Everything below runs once, at picture 5.
        if (call.state != 2 || call.curMs != kFirstStamp + 200) return;
        EXPECT_TRUE(p->hasAudioOutput());
        p->PausePlayAudio();
        // Pausing the audio drops the output at once and clears isPlayAudio.
        EXPECT_FALSE(p->hasAudioOutput());
        EXPECT_FALSE(p->isPlayAudio());
        p->ResumePlayAudio();
        EXPECT_TRUE(p->hasAudioOutput());
        // A second start from inside the running callback; the checks after play show that it was
        // refused.
        p->startPlayLocalFile(recordings().avi);
        checked = true;
    };
    run.play(recordings().raw264);
    EXPECT_TRUE(checked);
    EXPECT_EQ((std::vector<int>{0, 1, 2, 3}), run.states->folded());
    EXPECT_EQ(recordings().md5h264, run.frames->hashes());
    EXPECT_EQ(2, run.player->video_type()) << "still the raw file";
    // The output ends with the run, even after a resume.
    EXPECT_FALSE(run.player->hasAudioOutput());
}
