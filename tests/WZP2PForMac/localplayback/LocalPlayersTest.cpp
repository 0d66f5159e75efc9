// The page with its real players on MP4, raw-stream and AVI recordings: a
// tile through its states, sound that follows the selected tile, seeking
// and speeds, a recording's length against its file, failures that release
// the start lock, four players at once, and what leaving the page stops;
// the OpenGL build's one player in its tile's image view.
#include "tests/WZP2PForMac/localplayback/LocalPageFixture.h"

#include "WZP2PForMac/localplayback/LocalPlayBackControlBarView.h"
#include "WZP2PForMac/localplayback/LocalPlayBackShowImageView.h"
#include "WZP2PForMac/localplayback/LocalPlayStatePart.h"
#include "WZP2PForMac/localplayback/LocalPlayerReceiver.h"
#include "WZP2PForMac/localplayback/LocalVideoPlayBackView.h"
#include "WZP2PForMac/shell/AddProgressView.h"
#include "WzP2PSDK/control/LocalVideoItem.h"
#include "WzP2PSDK/metalview/WzMTKView.h"
#include "WzP2PSDK/metalview/WzSubMTKView.h"
#include "WzP2PSDK/tools/player/WzPlayer.h"
#include "glviews/WzClientVariant.h"
#include "glviews/WzImageView.h"
#include "tests/support/QtWait.h"
#include "tests/WZP2PForMac/shell/SliderProbe.h"

#include <QComboBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QTest>
#include <QTime>

#include <mutex>
#include <tuple>
#include <vector>

namespace {

using namespace localtest;
using wz::localplay::RecordingKind;

class LocalPlayersTest : public LocalPageTest {
protected:
    std::shared_ptr<WzPlayer> playerOf(int idexNum) { return grid()->playerOfIndex(idexNum); }
    QString imageOf(QLabel *view) { return view->property("imageName").toString(); }
    // The tile is idle again: no recording, no picture, its player's run over.
    bool idle(int idexNum) {
        LocalPlayBackShowImageView *t = grid()->tileOfIndex(idexNum);
        return !t->isPlaying && !t->localVidItem && t->showImgV()->isHidden() && playerOf(idexNum)->isIdle();
    }
    // Pictures the tile's video view has drawn.
    quint64 drawn(int idexNum) {
        WzSubMTKView *v = playerOf(idexNum)->mwzsubmtkview();
        return v ? v->mtkView()->drawnFrames() : 0;
    }
    QString noticeText() {
        auto *box = qobject_cast<QLabel *>(AddProgressView::noticeText());
        return box ? box->text() : QString();
    }
};

TEST_F(LocalPlayersTest, EachKindOfFilePlaysThroughItsStatesToItsEnd) {
    addDevice(kUid);
    // On a loaded machine a slow build's main thread falls seconds behind
    // the player: each file lasts as many times longer as the build is
    // slower, so that it still plays when the test first looks, and is
    // listed a little longer than it lasts, so that its own end stops it.
    const int seconds = 8 * wztest::kSlowBuild, listed = 10 * wztest::kSlowBuild;
    const QString length = QTime(0, 0).addSecs(listed).toString("HH:mm:ss");
    for (const auto &[kind, hour, file] : {std::tuple{RecordingKind::Live, 8, FileKind::Mp4},
                                          std::tuple{RecordingKind::Download, 9, FileKind::Raw},
                                          std::tuple{RecordingKind::Download, 10, FileKind::Avi}}) {
        const QTime start(hour, 0);
        addRecording(kind, start.toString("HHmmss"), start.addSecs(listed).toString("HHmmss"), file, seconds);
    }
    openPage();
    searchDay(0);
    ASSERT_EQ(page_->localVideoArr().size(), 3u);
    for (int row = 0; row < 3; ++row) {
        SCOPED_TRACE(page_->realVideoArr().at(row).toStdString());
        LocalPlayBackShowImageView *tile = grid()->selectLiveShowV();
        playRow(row);
        // First picture: the size, the bar showing pause and sound on.
        EXPECT_EQ(tile->u32VideoWidth, 160u);
        EXPECT_EQ(tile->u32VideoHeight, 120u);
        EXPECT_EQ(tile->totalTime, listed);
        EXPECT_TRUE(bar()->pauseOrPlayBtn()->isAccessibilitySelected());
        EXPECT_EQ(imageOf(bar()->pauseOrPlayImgV()), "pausePlay");
        EXPECT_EQ(imageOf(bar()->ccloseAudioNumImgV()), "barV_Voice_open");
        EXPECT_TRUE(playerOf(0)->isPlayAudio());
        // Pictures drawn, the tile shown, time and progress moving.
        ASSERT_TRUE(waitFor([&] { return drawn(0) > 0 && !tile->showImgV()->isHidden(); }));
        ASSERT_TRUE(waitFor([&] { return tile->playTime >= 1; }));
        EXPECT_EQ(tile->endShowStr, length);
        EXPECT_TRUE(bar()->timeText().endsWith("/" + length)) << bar()->timeText().toStdString();
        EXPECT_GT(tile->progressPerc, 0);
        EXPECT_NEAR(tile->devTrans_TotalTime, seconds, 1);  // the file's own length, as its kind measures it
        // The end of the file: the tile idle and the bar back at rest.
        ASSERT_TRUE(waitFor([&] { return idle(0); }));
        EXPECT_TRUE(waitFor([&] {
            return imageOf(bar()->pauseOrPlayImgV()) == "playPlay" && bar()->timeText() == "00:00:00/00:00:00";
        })) << imageOf(bar()->pauseOrPlayImgV()).toStdString() << " " << bar()->timeText().toStdString();
        EXPECT_FALSE(page_->nowIsDealingDoubleClick());
    }
}

// The tile fits the pictures' own size, not the one the file's header names,
// and its picture fills that fit.
TEST_F(LocalPlayersTest, ATileFitsThePicturesOwnSize) {
    addDevice(kUid);
    // A slow build's main thread can be held for seconds by the tile's
    // first view and the sound device while the file plays on: the file
    // lasts long enough for pictures after that (listed as a minute).
    addRecording(RecordingKind::Download, "090000", "090100", FileKind::RawWide, 8 * wztest::kSlowBuild);
    openPage();
    searchDay(0);
    ASSERT_EQ(page_->localVideoArr().size(), 1u);
    LocalPlayBackShowImageView *tile = grid()->selectLiveShowV();
    playRow(0);
    ASSERT_TRUE(waitFor([&] { return drawn(0) > 2 && !tile->showImgV()->isHidden(); }))
        << "pictures drawn " << drawn(0) << ", view " << (tile->showImgV()->isHidden() ? "hidden" : "shown")
        << ", tile " << (tile->isPlaying ? "playing" : "idle");
    EXPECT_EQ(tile->u32VideoWidth, 160u);
    EXPECT_EQ(tile->u32VideoHeight, 120u);
    ASSERT_TRUE(tile->isAutoAdjust);
    QWidget *view = playerOf(0)->mwzsubmtkview()->mtkView();
    EXPECT_NEAR(double(view->width()) / view->height(), 160.0 / 120.0, 0.03) << view->width() << "x" << view->height();
    const RgbImage shot = playerOf(0)->getSnapshot_EXT(0, 0, 0);
    EXPECT_EQ(shot.width, 160);
    EXPECT_EQ(shot.height, 120);
}

TEST_F(LocalPlayersTest, SoundFollowsTheSelectedTile) {
    addDevice(kUid);
    // Both play on while the sound moves between them: in a slow build the
    // first must outlast the second's start by longer.
    const int seconds = 12 * wztest::kSlowBuild;  // listed as a minute: never stopped early
    addRecording(RecordingKind::Live, "080000", "080100", FileKind::Mp4, seconds);
    addRecording(RecordingKind::Live, "090000", "090100", FileKind::Mp4, seconds);
    openPage();
    searchDay(1);
    playRow(0);  // tile 0
    selectTile(1);
    playRow(1);
    // The newer recording plays with sound and silences the other.
    EXPECT_TRUE(playerOf(1)->isPlayAudio());
    EXPECT_FALSE(playerOf(0)->isPlayAudio());
    EXPECT_FALSE(playerOf(0)->hasAudioOutput());
    // Selecting the first tile gives its player the sound back and the bar its state.
    selectTile(0);
    ASSERT_TRUE(waitFor([&] { return playerOf(0)->isPlayAudio() && !playerOf(1)->isPlayAudio(); }));
    EXPECT_EQ(imageOf(bar()->ccloseAudioNumImgV()), "barV_Voice_open");
    EXPECT_TRUE(bar()->timeText().endsWith("/00:01:00"));
    // Sound off on the selected tile; a click elsewhere never gives it to the other.
    bar()->closeAudioNumBtn()->click();
    EXPECT_FALSE(playerOf(0)->isPlayAudio());
    EXPECT_EQ(imageOf(bar()->ccloseAudioNumImgV()), "barV_Voice_close");
    selectTile(2);  // an idle tile
    EXPECT_TRUE(wztest::spinQuietFor(std::chrono::milliseconds(50),
                                     [&] { return playerOf(0)->isPlayAudio() || playerOf(1)->isPlayAudio(); }))
        << "the sound went back to a player";
    EXPECT_EQ(imageOf(bar()->pauseOrPlayImgV()), "playPlay");
    page_->stopAllLocalVideoPlay();
    ASSERT_TRUE(waitFor([&] { return idle(0) && idle(1); }));
}

TEST_F(LocalPlayersTest, PauseSeekAndSpeeds) {
    addDevice(kUid);
    // The file plays on from the seek to its half while the speeds are
    // tried: in a slow build that takes longer (listed as two minutes).
    const int seconds = 16 * wztest::kSlowBuild;
    addRecording(RecordingKind::Live, "080000", "080200", FileKind::Mp4, seconds);
    openPage();
    searchDay(1);
    LocalPlayBackShowImageView *tile = grid()->selectLiveShowV();
    playRow(0);
    const std::shared_ptr<WzPlayer> player = playerOf(0);

    // Play/pause: the flag is YES while the file plays, so a click pauses.
    bar()->pauseOrPlayBtn()->click();
    EXPECT_TRUE(tile->isPaused);
    EXPECT_FALSE(player->isPlaying());
    EXPECT_EQ(imageOf(bar()->pauseOrPlayImgV()), "playPlay");
    bar()->pauseOrPlayBtn()->click();
    EXPECT_FALSE(tile->isPaused);
    EXPECT_TRUE(player->isPlaying());

    // A seek to half of the file's reported length: second 8 of 16.
    ASSERT_TRUE(waitFor([&] { return tile->devTrans_TotalTime == seconds; }));
    bar()->progressSlider()->setDoubleValue(50);
    bar()->sendSliderValueBlock(1, 50);
    EXPECT_EQ(page_->statePart().dragTime(), seconds / 2);
    ASSERT_TRUE(waitFor([&] { return tile->playTime >= seconds / 2; }));
    EXPECT_FALSE(bar()->isProgressSliderMoving());
    // A click at a quarter of the bar: the handle goes there and the file
    // seeks back to that second once the bar has rested.
    LocalBarSlider *progress = bar()->progressSlider();
    sliderprobe::clickPutsHandleThere(progress, 0.25);
    const int clicked = int((progress->doubleValue() - progress->minValue()) /
                            (progress->maxValue() - progress->minValue()) * seconds);
    EXPECT_GT(clicked, 0);
    EXPECT_LT(clicked, seconds / 2);
    ASSERT_TRUE(waitFor([&] { return page_->statePart().dragTime() == clicked; }));
    ASSERT_TRUE(waitFor([&] { return tile->playTime >= clicked && tile->playTime < seconds / 2; }));
    EXPECT_FALSE(bar()->isProgressSliderMoving());

    // "X 8", then "常速" again, which seeks back to the second shown.
    bar()->speedPopBtn()->setCurrentIndex(3);
    bar()->handlePopBtn();
    EXPECT_EQ(player->savespeed(), 12);
    EXPECT_EQ(player->saveInterval(), 15);
    EXPECT_EQ(tile->speedSelectItem, 3);
    ASSERT_TRUE(waitFor([&] { return player->isPlaying(); }));  // resumed 0.1 s later
    bar()->speedPopBtn()->setCurrentIndex(0);
    bar()->handlePopBtn();
    EXPECT_EQ(player->savespeed(), 0);
    EXPECT_EQ(player->saveInterval(), 15);
    EXPECT_EQ(tile->speedSelectItem, 0);
    // The same item again only stores it.
    ASSERT_TRUE(waitFor([&] { return player->isPlaying(); }));
    bar()->handlePopBtn();
    EXPECT_TRUE(player->isPlaying());

    // Idle tile: the slider goes back to its start and nothing seeks.
    page_->stopJustOneLocalVideoPlay();
    ASSERT_TRUE(waitFor([&] { return idle(0); }));
    bar()->progressSlider()->setDoubleValue(40);
    bar()->sendSliderValueBlock(1, 40);
    EXPECT_EQ(bar()->progressSlider()->doubleValue(), bar()->progressSlider()->minValue());
    EXPECT_EQ(page_->statePart().dragTime(), clicked);
}

// Stands between a player and the page: every picture-shown report is kept
// (its stamp) and handed on, so the test sees what the player showed.
class ShownStamps : public WzLocalPlayerDelegate {
public:
    explicit ShownStamps(std::shared_ptr<LocalPlayerReceiver> page) : page_(std::move(page)) {}
    void CallBackPlayLocalVideo(WzPlayer *player, int width, int height, int total, uint64_t curMs, int audioType,
                                int state) override {
        if (state == kLocalPlayFrame) {
            std::lock_guard<std::mutex> g(lock_);
            stamps_.push_back(int64_t(curMs));
        }
        page_->CallBackPlayLocalVideo(player, width, height, total, curMs, audioType, state);
    }
    void CallBackLocalVideo(const std::shared_ptr<WzPlayer> &player, const CVPixelBufferRef &buffer, int width,
                            int height) override {
        page_->CallBackLocalVideo(player, buffer, width, height);
    }
    size_t count() {
        std::lock_guard<std::mutex> g(lock_);
        return stamps_.size();
    }
    // Where the pictures from `from` on broke off from the file's 40-ms
    // rhythm: the stamps that a seek put on screen.
    std::vector<int64_t> jumpsFrom(size_t from) {
        std::lock_guard<std::mutex> g(lock_);
        std::vector<int64_t> out;
        for (size_t i = std::max<size_t>(from, 1); i < stamps_.size(); ++i) {
            const int64_t step = stamps_[i] - stamps_[i - 1];
            if (step < 0 || step > 500) out.push_back(stamps_[i]);
        }
        return out;
    }
    int64_t last() {
        std::lock_guard<std::mutex> g(lock_);
        return stamps_.empty() ? 0 : stamps_.back();
    }

private:
    const std::shared_ptr<LocalPlayerReceiver> page_;
    std::mutex lock_;
    std::vector<int64_t> stamps_;
};

// A click on the progress bar as the program takes it: the real slider, its
// 0.1-s rest timer and the player's reports moving the bar meanwhile. The
// handle stays where the click put it until the player shows the clicked
// second, and exactly one seek reaches the player, also for a second sought
// before and for a click while paused.
TEST_F(LocalPlayersTest, AClickOnTheProgressBarSeeksThereOnceAndTheHandleWaitsForIt) {
    addDevice(kUid);
    const int seconds = 40;  // a key frame every second
    addRecording(RecordingKind::Live, "080000", "080040", FileKind::Mp4, seconds);
    openPage();
    searchDay(1);
    LocalPlayBackShowImageView *tile = grid()->selectLiveShowV();
    playRow(0);
    const std::shared_ptr<WzPlayer> player = playerOf(0);
    const auto shown = std::make_shared<ShownStamps>(page_->statePart().receiver());
    player->setDelegate(shown);
    ASSERT_TRUE(waitFor([&] { return tile->devTrans_TotalTime == seconds && shown->count() > 0; }));
    LocalBarSlider *progress = bar()->progressSlider();
    const auto play = [&] { QTest::mouseClick(bar()->pauseOrPlayBtn(), Qt::LeftButton); };

    const struct {
        double fraction;
        bool paused;
    } clicks[] = {{0.8, false}, {0.8, false}, {0.3, false}, {0.6, true}};
    for (const auto &c : clicks) {
        SCOPED_TRACE(testing::Message() << "click at " << c.fraction << (c.paused ? " while paused" : ""));
        if (c.paused) {
            play();
            ASSERT_TRUE(tile->isPaused);
        }
        const size_t before = shown->count();
        sliderprobe::clickPutsHandleThere(progress, c.fraction);
        const double clicked = progress->doubleValue();
        const int second = int(clicked / 100 * seconds);
        // Whether the handle has left the click; read after the player's
        // reports, so that a report the page has taken is one already counted.
        bool handleMoved = false;
        const auto moved = [&] { return handleMoved |= progress->doubleValue() != clicked; };
        if (c.paused) {
            // The bar rests and the seek goes out while nothing plays; then play on.
            ASSERT_TRUE(waitFor([&] { return moved() || page_->statePart().dragTime() == second; }));
            EXPECT_TRUE(shown->jumpsFrom(before).empty());
            play();
            ASSERT_FALSE(tile->isPaused);
        }
        waitFor([&] { return !shown->jumpsFrom(before).empty() || moved(); }, 10000);
        EXPECT_FALSE(handleMoved) << "the handle left " << clicked << " for " << progress->doubleValue()
                                  << " before the player showed second " << second;
        ASSERT_TRUE(waitFor([&] { return !shown->jumpsFrom(before).empty(); }, 10000))
            << "no seek to second " << second << " reached the player";
        // The player shows the key frame for that second and plays on from there.
        const int64_t landed = shown->jumpsFrom(before).front() - tile->firstPlayTime;
        EXPECT_GE(landed, second * 1000 - 1000);
        EXPECT_LE(landed, second * 1000 + 1100);
        ASSERT_TRUE(waitFor([&] { return shown->last() - tile->firstPlayTime > landed + 1200; }));
        EXPECT_EQ(shown->jumpsFrom(before).size(), 1u);
        EXPECT_GT(progress->doubleValue(), clicked);  // the bar follows the pictures again
    }
}

TEST_F(LocalPlayersTest, ALengthShorterThanTheFileStopsOnlyTheSelectedTile) {
    addDevice(kUid);
    addRecording(RecordingKind::Live, "080000", "080002", FileKind::Mp4, 8);  // 2 s listed, 8 s on disk
    addRecording(RecordingKind::Live, "235958", "000003", FileKind::Mp4, 4);  // over midnight: 5 s
    addRecording(RecordingKind::Live, "120000", "120000", FileKind::Mp4, 4);  // no length
    openPage();
    searchDay(1);
    ASSERT_EQ(page_->localVideoArr().size(), 3u);

    // Listed 2 s: stopped once the third second shows, while selected.
    playRow(0);
    ASSERT_TRUE(waitFor([&] { return idle(0); }));
    EXPECT_GE(grid()->tileOfIndex(0)->playTime, 3);
    // Played in tile 0 but with tile 1 selected, it plays on past its length.
    playRow(0);
    selectTile(1);
    ASSERT_TRUE(waitFor([&] { return grid()->tileOfIndex(0)->playTime >= 4; }));
    EXPECT_TRUE(grid()->tileOfIndex(0)->isPlaying);

    // Over midnight: a positive length, the file ends by itself.
    page_->tableViewDoubleClick(-1);  // below the last row: nothing
    EXPECT_FALSE(page_->nowIsDealingDoubleClick());
    playRow(2);
    LocalPlayBackShowImageView *tile = grid()->tileOfIndex(1);
    EXPECT_EQ(tile->totalTime, 5);
    ASSERT_TRUE(waitFor([&] { return idle(1); }));

    // No length: no early stop, the slider never moves.
    playRow(1);
    EXPECT_EQ(tile->totalTime, 0);
    ASSERT_TRUE(waitFor([&] { return tile->playTime >= 2; }));
    EXPECT_EQ(tile->progressPerc, 0);
    EXPECT_TRUE(tile->isPlaying);
    page_->stopAllLocalVideoPlay();
    ASSERT_TRUE(waitFor([&] { return idle(0) && idle(1); }));
}

TEST_F(LocalPlayersTest, ACorruptFileShowsItsNoticeAndReleasesTheStartLock) {
    addDevice(kUid);
    addRecording(RecordingKind::Live, "080000", "080010", FileKind::Corrupt);
    addRecording(RecordingKind::Live, "090000", "090010", FileKind::Mp4);
    openPage();
    searchDay(1);
    page_->tableViewDoubleClick(0);
    ASSERT_TRUE(waitFor([&] { return noticeText() == LocalPlayStatePart::failureNoticeText(); }));
    EXPECT_TRUE(page_->nowIsDealingDoubleClick());  // held while the notice shows
    page_->tableViewDoubleClick(1);                 // refused meanwhile
    ASSERT_TRUE(waitFor([&] { return !page_->nowIsDealingDoubleClick(); }, 5000));
    EXPECT_TRUE(idle(0));
    playRow(1);  // the list starts files again

    // A player that cannot make its decoder (-4, -5) ends its start the same way.
    for (int state : {int(kLocalPlayNoDecoder), -5}) {
        page_->stopAllLocalVideoPlay();
        ASSERT_TRUE(waitFor([&] { return idle(0); }));
        page_->statePart().lockStart(0);
        page_->statePart().receiver()->CallBackPlayLocalVideo(playerOf(0).get(), 160, 120, 4, 0, 0, state);
        ASSERT_TRUE(waitFor([&] { return !page_->nowIsDealingDoubleClick(); }, 5000)) << state;
    }
}

TEST_F(LocalPlayersTest, FourPlayersAtOnceAndLeavingThePageStopsThemAll) {
    addDevice(kUid);
    // Long enough that the first still plays when the last has started,
    // even on a slow (sanitizer) build of a loaded machine.
    addRecording(RecordingKind::Live, "080000", "080100", FileKind::Mp4, 120);
    addRecording(RecordingKind::Download, "090000", "090100", FileKind::Raw, 120);
    addRecording(RecordingKind::Download, "100000", "100100", FileKind::Avi, 120);
    addRecording(RecordingKind::Download, "110000", "110100", FileKind::Mp4, 120);
    openPage();
    searchDay(0);
    ASSERT_EQ(page_->localVideoArr().size(), 4u);
    for (int i = 0; i < 4; ++i) {
        selectTile(i);
        playRow(i);
    }
    ASSERT_TRUE(waitFor([&] {
        for (int i = 0; i < 4; ++i)
            if (drawn(i) < 1 || grid()->tileOfIndex(i)->showImgV()->isHidden()) return false;
        return true;
    }));
    // Only the selected (last started) tile has sound.
    for (int i = 0; i < 4; ++i) EXPECT_EQ(playerOf(i)->isPlayAudio(), i == 3) << i;

    // Into the background and back: a tile the user paused stays paused.
    selectTile(1);
    bar()->pauseOrPlayBtn()->click();
    ASSERT_TRUE(grid()->tileOfIndex(1)->isPaused);
    page_->pauseLocalPlayForIntoBackGround();
    for (int i = 0; i < 4; ++i) EXPECT_FALSE(playerOf(i)->isPlaying()) << i;
    page_->resumePlayLocalPlayForBecomeActive();
    for (int i = 0; i < 4; ++i) EXPECT_EQ(playerOf(i)->isPlaying(), i != 1) << i;

    // Auto adjust off on one tile; leaving the page turns it on again.
    grid()->tileOfIndex(1)->isAutoAdjust = false;
    page_->pageView()->hide();
    ASSERT_TRUE(waitFor([&] { return idle(0) && idle(1) && idle(2) && idle(3); }));
    for (int i = 0; i < 4; ++i) {
        EXPECT_FALSE(playerOf(i)->isPlayAudio()) << i;
        EXPECT_TRUE(grid()->tileOfIndex(i)->isAutoAdjust) << i;
    }
    EXPECT_TRUE(page_->localVideoArr().empty());
    EXPECT_EQ(page_->tableV(), nullptr);
    EXPECT_TRUE(waitFor([&] { return imageOf(bar()->ccloseAudioNumImgV()) == "barV_Voice_close"; }))
        << imageOf(bar()->ccloseAudioNumImgV()).toStdString();
}

TEST_F(LocalPlayersTest, ADoubleClickOnThePlayingTileStartsItsFileAgainFromTheStart) {
    addDevice(kUid);
    addRecording(RecordingKind::Live, "080000", "080100", FileKind::Mp4, 12);
    openPage();
    searchDay(1);
    LocalPlayBackShowImageView *tile = grid()->selectLiveShowV();
    playRow(0);
    ASSERT_TRUE(waitFor([&] { return tile->playTime >= 2; }));
    WzSubMTKView *view = playerOf(0)->mwzsubmtkview();
    playRow(0);
    ASSERT_TRUE(waitFor([&] { return tile->playTime < 2; }));
    // The player keeps its one video view.
    EXPECT_EQ(playerOf(0)->mwzsubmtkview(), view);
    ASSERT_TRUE(waitFor([&] { return drawn(0) > 0 && !tile->showImgV()->isHidden(); }));
}

// The OpenGL build's page: one player, given its tile's picture view when
// the page is made; a chosen file stops the one playing at once and starts
// half a second later, its pictures in that view.
class OpenGLLocalPlayers : public LocalPlayersTest {
protected:
    void SetUp() override {
        setClientVariant(kOpenGLBuild);
        installImageViewDisplayPath();
        LocalPlayersTest::SetUp();
    }
    void TearDown() override {
        LocalPlayersTest::TearDown();
        WzImageViewPath::setMaker(nullptr);
        setClientVariant(kNewerBuild);
    }
    WzImageView *imageView() {
        auto path = std::dynamic_pointer_cast<GlImageViewPath>(playerOf(0)->imageViewPath());
        return path ? path->m_showImg() : nullptr;
    }
};

TEST_F(OpenGLLocalPlayers, OnePlayerShowsItsFileInItsTileAndTheNextStartsAfterTheStop) {
    addDevice(kUid);
    addRecording(RecordingKind::Live, "080000", "080010", FileKind::Mp4, 8);
    addRecording(RecordingKind::Live, "090000", "090010", FileKind::Mp4, 8);
    openPage();
    ASSERT_EQ(grid()->players().size(), 1u);
    for (int i = 1; i < 4; ++i) EXPECT_FALSE(playerOf(i)) << i;
    LocalPlayBackShowImageView *tile = grid()->tileOfIndex(0);
    EXPECT_EQ(grid()->selectLiveShowV(), tile);
    ASSERT_TRUE(imageView());
    EXPECT_EQ(imageView()->parentWidget(), tile->showImgV());

    searchDay(0);
    ASSERT_EQ(page_->localVideoArr().size(), 2u);
    playRow(0);
    ASSERT_TRUE(waitFor([&] { return !imageView()->image().isNull() && !tile->showImgV()->isHidden(); }));
    // Sized to the picture area, inside the tile.
    const QRect area = imageView()->geometry();
    EXPECT_FALSE(area.isEmpty());
    EXPECT_TRUE(tile->showImgV()->rect().contains(area));

    const std::shared_ptr<LocalVideoItem> first = tile->localVidItem;
    QElapsedTimer sinceChoice;
    sinceChoice.start();
    page_->tableViewDoubleClick(1);
    EXPECT_FALSE(tile->localVidItem);  // the playing file stopped at once
    ASSERT_TRUE(waitFor([&] { return tile->localVidItem && tile->localVidItem != first; }));
    EXPECT_GE(sinceChoice.elapsed(), 500);
    ASSERT_TRUE(waitFor([&] { return tile->isPlaying && !tile->showImgV()->isHidden(); }));
    EXPECT_EQ(imageView()->parentWidget(), tile->showImgV());
    EXPECT_EQ(grid()->players().size(), 1u);
}

}  // namespace
