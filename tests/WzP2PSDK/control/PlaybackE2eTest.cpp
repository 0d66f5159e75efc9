// SD-card playback against the simulated camera over real sockets: each
// command generation plays a recording through the reader and decoder to
// its end marker; pause and resume keep the pictures in order; a seek and a positioned
// restart take the camera to the position asked for.
#include "tests/WzP2PSDK/control/PlaybackTestSupport.h"
#include "tests/support/TestSupport.h"

namespace {

// The pictures shown, as their time stamps, against the recording's: in
// order, each one of the recording's, and every key frame among them (a
// busy decoder may skip ordinary frames up to the next key frame).
void expectShownInOrder(const std::vector<int> &shown, const camsim::SdRecording &r, uint32_t from = 0)
{
    std::vector<uint32_t> stamps, keys;
    for (const camsim::SdFrame &f : r.frames)
        if (f.flag == WZ_P2P_VIDEO_FRAME_FLAG) {
            stamps.push_back(f.stamp);
            if (f.key && f.stamp >= from)
                keys.push_back(f.stamp);
        }
    EXPECT_TRUE(std::is_sorted(shown.begin(), shown.end()));
    EXPECT_EQ(std::adjacent_find(shown.begin(), shown.end()), shown.end());
    for (int t : shown)
        EXPECT_TRUE(std::binary_search(stamps.begin(), stamps.end(), uint32_t(t))) << t;
    for (uint32_t k : keys)
        EXPECT_NE(std::find(shown.begin(), shown.end(), int(k)), shown.end()) << k;
}

bool has(const std::vector<int> &v, int x) { return std::find(v.begin(), v.end(), x) != v.end(); }

std::vector<uint8_t> controlRecord(uint16_t command, const TimeDay &t)
{
    PlaybackControlRecord r;
    r.command = command;
    r.start = t;
    return r.model();
}

}  // namespace

TEST_F(SdCardE2e, EachGenerationPlaysARecordingToItsEnd)
{
    const struct {
        const char *name;
        std::vector<uint32_t> codes;
        uint32_t code;
        int headerForm;
        int videoType;
    } cases[] = {
        {"online, 36-byte headers", {WZ_P2P_PB_PLAY_CONTROL_ONLINE, WZ_P2P_PB_PLAY_CONTROL_EXT},
         WZ_P2P_PB_PLAY_CONTROL_ONLINE, 1, 4},
        {"extended, H.265", {WZ_P2P_PB_PLAY_CONTROL_EXT}, WZ_P2P_PB_PLAY_CONTROL_EXT, 0, 5},
        {"first generation", {}, WZ_P2P_PB_PLAY_CONTROL, 0, 4},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        connect(c.codes, c.videoType);
        const camsim::SdRecording &served = card_->recordings[0];
        cam_->SetEnable2CVPBR();
        cam_->startPlayback2(served.start);
        ASSERT_TRUE(waitWithEvents([&] { return has(rec_->plays(), WZ_PLAY_STATE_PLAYBACK_END); }));
        // The start reply reaches the delegates too, from the code the camera supports.
        const auto replies = rec_->repliesOf(int(c.code));
        ASSERT_EQ(replies.size(), 1u);
        EXPECT_EQ(replies[0].size, c.code == WZ_P2P_PB_PLAY_CONTROL ? 16 : 20);
        EXPECT_EQ(cam_->headerForm(), c.headerForm);
        EXPECT_EQ(cam_->channel(), int(P2P_CHANNEL_PLAYBACK));
        EXPECT_EQ(cam_->width(), 320);
        EXPECT_EQ(cam_->codec(), c.videoType);
        const std::vector<int> plays = rec_->plays();
        ASSERT_TRUE(has(plays, WZ_PLAY_STATE_PLAYING));
        expectShownInOrder(rec_->times(), served);
        // The camera's information frame reaches the delegates as a reply.
        const auto info = rec_->repliesOf(int(WZ_P2P_DEV_PLAYBACK_START_FLAG));
        ASSERT_FALSE(info.empty());
        EXPECT_EQ(wz::rl32(info[0].data.data()), 320u);
        cam_->stopPlayback();
        EXPECT_FALSE(cam_->started());
        EXPECT_FALSE(cam_->video());
        cam_->stopPlayback();  // a second stop does nothing
        TearDown();
        rec_.reset();
    }
}

TEST_F(SdCardE2e, PauseAndResumeKeepThePicturesInOrder)
{
    connect({WZ_P2P_PB_PLAY_CONTROL_ONLINE});
    const camsim::SdRecording &served = card_->recordings[1];
    cam_->SetEnable2CVPBR();
    cam_->startPlayback2(served.start);
    ASSERT_TRUE(waitFor([&] { return rec_->times().size() >= 5; }));
    // The pause command is the page's own: the same record with command 3.
    const auto pause = controlRecord(WZ_P2P_PB_PLAY_CMD_PAUSE, served.start);
    cam_->sendIOCtrl(WZ_P2P_PB_PLAY_CONTROL_ONLINE, pause.data(), int(pause.size()));
    ASSERT_TRUE(waitFor([&] { return rec_->repliesOf(WZ_P2P_PB_PLAY_CONTROL_ONLINE).size() >= 2; }));
    // Paused here too: the decode thread takes no frame while the pause
    // holds (one it was decoding may still come).
    const size_t before = rec_->times().size();
    cam_->SetPauseOnLine(true);
    EXPECT_TRUE(wztest::quietFor(std::chrono::milliseconds(300), [&] { return rec_->times().size() > before + 1; }))
        << "pictures came while paused";
    cam_->SetPauseOnLine(false);
    cam_->sendIOCtrl(WZ_P2P_PB_PLAY_CONTROL_ONLINE, pause.data(), int(pause.size()));
    ASSERT_TRUE(waitWithEvents([&] { return has(rec_->plays(), WZ_PLAY_STATE_PLAYBACK_END); }));
    expectShownInOrder(rec_->times(), served);
    cam_->stopPlayback();
}

TEST_F(SdCardE2e, SeekGoesToTheKeyFrameBeforeThePosition)
{
    connect({WZ_P2P_PB_PLAY_CONTROL_ONLINE, WZ_P2P_PB_POS_SET_ONLINE});
    const camsim::SdRecording &served = card_->recordings[0];
    const uint32_t landing = served.frames[served.seekIndex(80)].stamp;
    ASSERT_GT(landing, served.durationMs / 2);
    cam_->SetEnable2CVPBR();
    cam_->startPlayback2(served.start);
    ASSERT_TRUE(waitFor([&] { return !rec_->times().empty(); }));
    // The page's seek: position 80 of 100.
    PlaybackPosRecord pos;
    pos.position = 80;
    pos.start = served.start;
    const auto seek = pos.model();
    cam_->sendIOCtrl(WZ_P2P_PB_POS_SET_ONLINE, seek.data(), int(seek.size()));
    ASSERT_TRUE(waitWithEvents([&] { return has(rec_->plays(), WZ_PLAY_STATE_PLAYBACK_END); }));
    // The camera starts again at the landing key frame with a new
    // information frame, and the pictures run on from there.
    EXPECT_EQ(rec_->repliesOf(int(WZ_P2P_DEV_PLAYBACK_START_FLAG)).size(), 2u);
    const std::vector<int> times = rec_->times();
    EXPECT_TRUE(std::is_sorted(times.begin(), times.end()));
    EXPECT_NE(std::find(times.begin(), times.end(), int(landing)), times.end());
    cam_->stopPlayback();
}

TEST_F(SdCardE2e, NewestGenerationStartsAtOnceAndHoldsPicturesAfterAPositionedRestart)
{
    connect({WZ_P2P_PB_PLAY_CONTROL_NEW});
    const camsim::SdRecording &served = card_->recordings[0];
    cam_->SetEnable2CVPBR();
    cam_->startPlaybackNew(served.start, served.end, 0, 0, 0, 0);
    EXPECT_TRUE(cam_->readerRunning());  // without waiting for a reply
    ASSERT_TRUE(waitFor([&] { return rec_->times().size() >= 3; }));
    EXPECT_EQ(cam_->width(), 320);  // the information frame corrects the assumed size
    EXPECT_EQ(rec_->repliesOf(WZ_P2P_PB_PLAY_CONTROL_NEW).size(), 1u);
    cam_->startPlaybackNew(served.start, served.end, 0, 0, 50, 0);
    ASSERT_TRUE(waitFor([&] { return rec_->repliesOf(WZ_P2P_PB_PLAY_CONTROL_NEW).size() == 2; }));
    const size_t shown = rec_->times().size();
    ASSERT_TRUE(waitWithEvents([&] { return has(rec_->plays(), WZ_PLAY_STATE_PLAYBACK_END); }));
    // A position holds the pictures until a start from 0: at most the frame
    // being decoded at the restart still comes.
    EXPECT_LE(rec_->times().size(), shown + 1);
    cam_->stopPlaybackNew();
    EXPECT_FALSE(cam_->started());
    EXPECT_FALSE(cam_->readerRunning());
}
