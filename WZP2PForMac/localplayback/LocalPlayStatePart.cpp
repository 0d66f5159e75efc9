/*
 * Turns the players' reports into tile state and control-bar state. setUpBlock installs two
 * callbacks on the shared receiver. State reports and pictures arrive on player threads and are
 * queued to the main thread. There playStateOnMain dispatches each state to its handler, and
 * frameOnMain renders the picture. A generation counter drops state reports queued before
 * clearBlocks or a newer setUpBlock. The start lock (pendingStart_) that LocalPlayStartPart sets
 * is released here on the first picture, a run end or a failure. The bar's button, speed and
 * slider callbacks act on the selected tile's player, and refreshBar copies the selected tile's
 * remembered state back onto the bar.
 */
#include "WZP2PForMac/localplayback/LocalPlayStatePart.h"
#include "platform/foundation/QueuedCall.h"

#include "WZP2PForMac/localplayback/LocalPlayAreaPart.h"
#include "WZP2PForMac/localplayback/LocalPlayBackControlBarView.h"
#include "WZP2PForMac/localplayback/LocalPlayBackShowImageView.h"
#include "WZP2PForMac/localplayback/LocalPlayBackViewController.h"
#include "WZP2PForMac/localplayback/LocalPlayTexts.h"
#include "WZP2PForMac/localplayback/LocalPlayerReceiver.h"
#include "WZP2PForMac/localplayback/LocalVideoPlayBackView.h"
#include "WZP2PForMac/shell/AddProgressView.h"
#include "WZP2PForMac/shell/AppDelegate.h"
#include "WZP2PForMac/shell/GeneralSetsSingleClass.h"
#include "WZP2PForMac/shell/ShellStyle.h"
#include "WZP2PForMac/shell/UserDefaultsKeys.h"
#include "WzP2PSDK/control/LocalVideoItem.h"
#include "WzP2PSDK/metalview/WzRenderShared.h"
#include "WzP2PSDK/metalview/WzSubMTKView.h"
#include "platform/foundation/UserDefaults.h"

#include <QComboBox>
#include <QTimer>

using namespace wz::localplay;

namespace {

// The failure notice shows for 1.5 s, and runFailed keeps the start lock for the same time.
constexpr int kFailureNoticeMs = 1500;
// The pause between a speed change and the resume that follows it.
constexpr int kSpeedResumeMs = 100;

const QString kPlayPlay = QStringLiteral("playPlay");
const QString kPausePlay = QStringLiteral("pausePlay");
const QString kVoiceOpen = QStringLiteral("barV_Voice_open");
const QString kVoiceClose = QStringLiteral("barV_Voice_close");

// The render objects the live view made for every video view; until it has
// made them, ones of our own.
const std::shared_ptr<WzRenderShared> &renderObjects() {
    const std::shared_ptr<WzRenderShared> &shared = GeneralSetsSingleClass::shareGeneralSetsSingleClass().renderShared();
    if (shared) return shared;
    // Made once, on first need; the check above runs on every call, so the live view's objects are
    // used as soon as they exist.
    static const std::shared_ptr<WzRenderShared> own = WzRenderShared::create();
    return own;
}

void hideVideoView(const std::shared_ptr<WzPlayer> &player) {
    if (player && player->mwzsubmtkview()) player->mwzsubmtkview()->hide();
}

// The player told to stop; its frame path closes after its next picture.
void stopPlayer(const std::shared_ptr<WzPlayer> &player) {
    if (!player) return;
    // The flag is set before the stop so that the picture in flight is taken as the run's last
    // one.
    player->setIsCloseLocalPlay(true);
    hideVideoView(player);
    player->stopPlayLocalFile();
}

// The tile idle again: no picture, no recording, no sound.
void resetTile(LocalPlayBackShowImageView *tile) {
    tile->showImgV()->hide();
    tile->isPlaying = tile->isOpenVoce = tile->isShowOpenVoce = false;
    tile->localVidItem.reset();
}

}  // namespace

LocalPlayStatePart::LocalPlayStatePart(LocalPlayBackViewController &page)
    : page_(page), receiver_(std::make_shared<LocalPlayerReceiver>()) {}

// Clearing the callbacks here means no player thread can reach this part once it is gone.
LocalPlayStatePart::~LocalPlayStatePart() { clearBlocks(); }

QString LocalPlayStatePart::failureNoticeText() { return wz::shell::localizedString("文件有故障，播放失败！"); }

// ---- blocks ------------------------------------------------------------------

void LocalPlayStatePart::setUpBlock() {
    // Each setup gets a new generation; a report queued under an older one is dropped when it
    // runs.
    const uint64_t generation = ++generation_;
    // The blocks run on player threads; the receiver's lock keeps this part
    // alive while one runs, and clearBlocks ends them before it goes. The
    // grid and its players outlive the blocks and never change.
    const LocalVideoPlayBackView *grid = page_.localVideoPlayBackV();
    auto state = [this, generation, grid](WzPlayer *player, int width, int height, int total, uint64_t curMs, int,
                                    int st) {
        wz::invokeQueued(this, [this, generation, grid, player, width, height, total, curMs, st] {
            if (generation != generation_) return;  // a report for a page no longer shown
            // The player pointer is mapped back to a grid index on the main thread; a player not
            // in the grid reports nothing.
            const int index = grid->indexOfPlayer(player);
            if (index >= 0) playStateOnMain(index, width, height, total, curMs, st);
        });
    };
    auto frame = [this, grid](const std::shared_ptr<WzPlayer> &player, const CVPixelBufferRef &buffer, int, int) {
        // One picture per player on its way to the main thread; the others are dropped.
        if (player->mDisplay() || !player->isInLocalPlay()) return;
        player->setMDisplay(true);
        const int index = grid->indexOfPlayer(player.get());
        wz::invokeQueued(this, [this, index, buffer] { frameOnMain(index, buffer); });
    };
    // Replaces any callbacks set before.
    receiver_->setBlocks(std::move(state), std::move(frame));
}

void LocalPlayStatePart::clearBlocks() {
    // The generation is bumped first, so reports already queued fail their check even though they
    // still run.
    ++generation_;
    receiver_->setBlocks({}, {});
}

void LocalPlayStatePart::lockStart(int playerIndex) {
    // Any value other than kNoStart (a player index or kStartScheduled) refuses double-clicks, and
    // kNoStart allows them again; pendingStart_ also records which player's events may release the
    // lock.
    nowIsDealingDoubleClick_ = playerIndex != kNoStart;
    pendingStart_ = playerIndex;
}

// ---- reports -----------------------------------------------------------------

void LocalPlayStatePart::playStateOnMain(int index, int width, int height, int total, uint64_t curMs, int state) {
    switch (state) {
    case kLocalPlayOpened: fileOpened(index); break;
    case kLocalPlayFirstFrame: firstPicture(index, width, height); break;
    case kLocalPlayPictureSize: pictureSize(index, width, height); break;
    case kLocalPlayFrame: pictureShown(index, total, curMs); break;
    case kLocalPlayEnded:
    case kLocalPlayStopped: runEnded(index); break;
    case kLocalPlayFailed:
    case kLocalPlayNoDecoder:
    case -5:  // no decoder of another kind: the run is over as for a file that will not open
        runFailed(index);
        break;
    default: break;  // the conversion states
    }
}

void LocalPlayStatePart::fileOpened(int index) {
    LocalPlayBackShowImageView *tile = tileOfPlayer(index);
    // A new run starts with no seek tracking left over from the last file.
    shownMs_[size_t(index)].reset();
    seekOnItsWay_[size_t(index)].reset();
    tile->isFirstPlayTime = true;
    // With no item the length is 0, which timeStep treats as unknown.
    tile->totalTime = tile->localVidItem ? recordingLength(*tile->localVidItem) : 0;
    soundAsTheBarShows(player(index));
}

void LocalPlayStatePart::pictureSize(int index, int width, int height) {
    LocalPlayBackShowImageView *tile = tileOfPlayer(index);
    // A size of zero or less is ignored and keeps the tile's last size.
    if (!tile || width <= 0 || height <= 0) return;
    tile->u32VideoWidth = uint32_t(width);
    tile->u32VideoHeight = uint32_t(height);
    page_.areaPart().setImgVFrameWithPlayLocalVideoWithWzplayer(player(index), tile);
}

void LocalPlayStatePart::firstPicture(int index, int width, int height) {
    LocalPlayBackControlBarView *bar = page_.localPlayBackContBarV();
    const bool selected = judgeIfIsTheNowShowImgViewWithPlayer(index);
    const std::shared_ptr<WzPlayer> p = player(index);
    LocalPlayBackShowImageView *tile = tileOfPlayer(index);
    if (selected) {
        bar->setPlayButton(true, kPausePlay);
        tile->progressPerc = bar->progressSlider()->minValue();
    }
    // From now on the frame callback lets this player's pictures through.
    p->setIsInLocalPlay(true);
    // A new recording plays with sound, and only it.
    for (LocalPlayBackShowImageView *t : page_.localVideoPlayBackV()->allLiveShowV_Arr()) {
        if (t == tile) {
            t->u32VideoWidth = uint32_t(width);
            t->u32VideoHeight = uint32_t(height);
            page_.areaPart().setImgVFrameWithPlayLocalVideoWithWzplayer(p, t);
            t->isOpenVoce = t->isShowOpenVoce = true;
        } else {
            t->isOpenVoce = false;
        }
    }
    pauseSoundOfOthers(p);
    p->ResumePlayAudio();
    if (selected) bar->setSoundButton(false, kVoiceOpen);
    tile->isPlaying = true;
    // Only this player's own start is released; a start locked for another player keeps its lock.
    if (pendingStart_ == index) lockStart(kNoStart);
}

void LocalPlayStatePart::pictureShown(int index, int total, uint64_t curMs) {
    LocalPlayBackShowImageView *tile = tileOfPlayer(index);
    // The first picture's time becomes the zero point, and all later elapsed times are measured
    // from it.
    if (tile->isFirstPlayTime) {
        tile->firstPlayTime = int64_t(curMs);
        tile->isFirstPlayTime = false;
        tile->endShowStr = lengthText(tile->totalTime);
        tile->devTrans_TotalTime = total;
        LocalBarSlider *progress = page_.localPlayBackContBarV()->progressSlider();
        progress->setMinValue(0);
        progress->setMaxValue(100);
    }
    const int32_t shown = elapsedMs(curMs, tile->firstPlayTime);
    std::optional<SeekOnItsWay> &seek = seekOnItsWay_[size_t(index)];
    // Once the pictures show that the seek has landed, the slider may follow the pictures again.
    if (seek && seekHasLanded(*seek, shownMs_[size_t(index)], shown)) seek.reset();
    // Kept for the next landing check and as the starting point recorded with the next seek.
    shownMs_[size_t(index)] = shown;
    const Elapsed e = elapsedSince(curMs, tile->firstPlayTime);
    timeStep(index, e.hours, e.minutes, e.seconds, curMs, tile->firstPlayTime);
}

void LocalPlayStatePart::timeStep(int index, int hours, int minutes, int seconds, uint64_t curMs, int64_t firstMs) {
    LocalPlayBackControlBarView *bar = page_.localPlayBackContBarV();
    LocalPlayBackShowImageView *tile = tileOfPlayer(index);
    // For example, 1 h 2 min 5 s gives 3725 seconds.
    const int secs = hours * 3600 + minutes * 60 + seconds;
    tile->playTime = secs;
    const bool selected = judgeIfIsTheNowShowImgViewWithPlayer(index);
    // A length not known (0 or less) never ends the file early and moves no slider.
    const int64_t length = tile->totalTime;
    // With a length of 600, second 600 still shows, and second 601 ends the file.
    if (length <= 0 || length >= secs) {
        // A tile that is not selected only updates playTime; the bar belongs to the selected tile.
        if (!selected) return;
        const QString text = timeLabelText(hours, minutes, seconds, tile->endShowStr);
        bar->setTimeText(text);
        tile->timeLabelStr = text;
        // Neither a drag nor the pictures queued before a seek move the handle.
        const std::optional<double> value = progressValue(curMs, firstMs, length);
        if (value && !bar->isProgressSliderMoving() && !seekOnItsWay_[size_t(index)]) {
            bar->progressSlider()->setDoubleValue(*value);
            tile->progressPerc = bar->progressSlider()->doubleValue();
        }
        return;
    }
    // More seconds shown than the recording lasts: the selected tile stops;
    // another tile plays on to its end.
    if (!selected) return;
    // closeTile clears the tile's state, hides its picture and stops its player.
    closeTile(index);
    bar->setPlayImage(kPlayPlay);
    bar->setTimeText(idleTimeText());
    tile->timeLabelStr = idleTimeText();
}

void LocalPlayStatePart::runEnded(int index) {
    // The bar is reset only when the ended run belongs to the selected tile; the tile is closed
    // either way.
    if (judgeIfIsTheNowShowImgViewWithPlayer(index)) {
        page_.localPlayBackContBarV()->setPlayImage(kPlayPlay);
        resetBarTime(selectedTile());
    }
    closeTile(index);
    // A stop, or an end before the first picture, lets the list start again.
    if (pendingStart_ == index) lockStart(kNoStart);
}

void LocalPlayStatePart::runFailed(int index) {
    // The sound is set to match the bar's button before the failed run is closed.
    soundAsTheBarShows(player(index));
    closeTile(index);
    AddProgressView::addProgressViewWithTime(page_.noticeView(), kFailureNoticeMs / 1000.0, false,
                                             failureNoticeText());
    // The lock is held for as long as the notice shows, then released only if the failed player
    // still owns it, so a start made in between keeps its lock.
    if (pendingStart_ != index) return;
    QTimer::singleShot(kFailureNoticeMs, this, [this, index] {
        if (pendingStart_ == index) lockStart(kNoStart);
    });
}

void LocalPlayStatePart::closeTile(int index) {
    // The tile state is cleared and a bar refresh queued first; then the picture is hidden and the
    // player stopped.
    stopThePlayBackWithWzplayer(index);
    tileOfPlayer(index)->showImgV()->hide();
    stopPlayer(player(index));
}

void LocalPlayStatePart::soundAsTheBarShows(const std::shared_ptr<WzPlayer> &p) {
    // The sound button's flag is YES while the bar shows the sound off.
    if (page_.localPlayBackContBarV()->closeAudioNumBtn()->isAccessibilitySelected()) p->PausePlayAudio();
    else p->ResumePlayAudio();
}

void LocalPlayStatePart::resetBarTime(LocalPlayBackShowImageView *tile) {
    LocalPlayBackControlBarView *bar = page_.localPlayBackContBarV();
    bar->setTimeText(idleTimeText());
    tile->timeLabelStr = idleTimeText();
    // The slider and the tile's remembered position both go back to the slider's minimum.
    bar->progressSlider()->setDoubleValue(bar->progressSlider()->minValue());
    tile->progressPerc = bar->progressSlider()->minValue();
}

// ---- pictures ----------------------------------------------------------------

void LocalPlayStatePart::frameOnMain(int index, const CVPixelBufferRef &buffer) {
    const std::shared_ptr<WzPlayer> p = player(index);
    // A picture for an index with no player is dropped.
    if (!p) return;
    // Rendered with the shared render objects, or with this file's own until the live view has
    // made them.
    if (WzSubMTKView *view = p->mwzsubmtkview()) view->WzrenderWithPixelBuffer(buffer, renderObjects());
    if (p->isCloseLocalPlay()) {
        // A stop was asked for: this was the last picture of the run.
        p->SetDisable2CVPBR();
        p->setIsCloseLocalPlay(false);
        p->setIsInLocalPlay(false);
    }
    // Cleared after rendering, so the frame callback can queue the next picture.
    p->setMDisplay(false);
    LocalPlayBackShowImageView *tile = tileOfPlayer(index);
    // The picture area comes back for a running player; after a last picture isInLocalPlay was
    // just cleared, so the area stays hidden.
    if (tile && tile->showImgV()->isHidden() && p->isInLocalPlay()) tile->showImgV()->show();
}

// ---- the bar's blocks ----------------------------------------------------------

void LocalPlayStatePart::buttonBlock(int64_t index, bool flagBefore) {
    LocalPlayBackControlBarView *bar = page_.localPlayBackContBarV();
    LocalPlayBackShowImageView *tile = selectedTile();
    const std::shared_ptr<WzPlayer> p = selectedPlayer();
    switch (index) {
    case 0:  // play/pause: the flag is YES while a file plays
        if (!tile->isPlaying || !p) {
            bar->pauseOrPlayBtn()->setAccessibilitySelected(true);
        } else if (flagBefore) {
            p->PlayLocal_pause();
            tile->isPaused = true;
        } else {
            p->PlayLocal_Resume();
            tile->isPaused = false;
        }
        break;
    case 1:  // stop
        // A stop with no file playing is ignored.
        if (tile->isPlaying && p) stopJustOneLocalVideoPlay();
        break;
    case 3: page_.takePhoto(); break;
    case 5: page_.resToFullScreenIsBecomeToFullScreen(true); break;
    case 6:  // sound: the flag is YES while the sound is off
        if (!tile->isPlaying || !p) {
            bar->closeAudioNumBtn()->setAccessibilitySelected(false);
        } else if (flagBefore) {
            // Turning the sound on silences the other players, and this tile is marked as the only
            // one with sound.
            pauseSoundOfOthers(p);
            p->ResumePlayAudio();
            for (LocalPlayBackShowImageView *t : page_.localVideoPlayBackV()->allLiveShowV_Arr())
                t->isOpenVoce = t == tile;
            tile->isShowOpenVoce = true;
        } else {
            p->PausePlayAudio();
            tile->isOpenVoce = tile->isShowOpenVoce = false;
        }
        break;
    default: break;  // next frame and scale change nothing
    }
}

void LocalPlayStatePart::speedBlock(int64_t item) {
    LocalPlayBackShowImageView *tile = selectedTile();
    const std::shared_ptr<WzPlayer> p = selectedPlayer();
    // A new speed is sent only to a playing tile, and only when the choice changed; the choice is
    // stored either way so refreshBar can show it.
    if (tile->isPlaying && p && tile->speedSelectItem != item) {
        playBySelectSpeedItemWithWzplayer(p, item);
        page_.localPlayBackContBarV()->setPlayButton(true, kPausePlay);
    }
    tile->speedSelectItem = item;
}

void LocalPlayStatePart::playBySelectSpeedItemWithWzplayer(const std::shared_ptr<WzPlayer> &p, int64_t item) {
    // The player is paused during the change and resumed kSpeedResumeMs later.
    p->PlayLocal_pause();
    if (const std::optional<SpeedSetting> speed = speedForItem(item)) {
        p->PlayLocal_Speed(speed->code, speed->intervalMs);
        // Back to normal speed from where the picture is now.
        if (item == 0) {
            const LocalPlayBackShowImageView *tile = tileOfPlayer(page_.localVideoPlayBackV()->indexOfPlayer(p.get()));
            // The seek goes to the tile's last shown second, or second 0 when no tile is found.
            p->PlayLocal_Seek(float(tile ? tile->playTime : 0), false);
        }
    }
    std::weak_ptr<WzPlayer> weak = p;
    // The timer holds only a weak pointer, so it neither keeps the player alive nor resumes one
    // that is gone.
    QTimer::singleShot(kSpeedResumeMs, this, [weak] {
        if (auto player = weak.lock()) player->PlayLocal_Resume();
    });
}

void LocalPlayStatePart::sliderBlock(int64_t index, float value) {
    LocalPlayBackControlBarView *bar = page_.localPlayBackContBarV();
    LocalPlayBackShowImageView *tile = selectedTile();
    const std::shared_ptr<WzPlayer> p = selectedPlayer();
    if (index == 0) {
        tile->voicePerc = value;
        if (tile->isPlaying && !tile->isPaused) {
            // The system volume and the stored setting change only while a file plays unpaused;
            // otherwise only the tile remembers the value.
            GetAndSetSystemVoice::setSystemVolumeValue(value);
            page_.defaults().setFloat(value, wz::keys::kLocalPlayVoiceNumber);
        }
    } else if (index == 1) {
        LocalBarSlider *progress = bar->progressSlider();
        if (tile->isPlaying && p) {
            // seekTarget maps the slider value within its min and max onto the file's total time
            // reported by the player.
            const std::optional<double> target =
                seekTarget(value, progress->minValue(), progress->maxValue(), tile->devTrans_TotalTime);
            std::optional<SeekOnItsWay> &seek = seekOnItsWay_[size_t(tile->idexNum())];
            // A seek to the second already on its way is not sent again (second
            // 0 always goes); once the pictures show it, the same second is a new seek.
            const bool onItsWay = target && seek && DragTime_ == int32_t(*target) && seek->second == DragTime_;
            if (target && !(*target != 0 && onItsWay)) {
                DragTime_ = int32_t(*target);
                p->PlayLocal_Seek(float(DragTime_), false);
                // The seek second is recorded with the time shown when it was sent, so
                // pictureShown can tell when the pictures have reached it.
                seek = SeekOnItsWay{DragTime_, shownMs_[size_t(tile->idexNum())]};
            }
            // The tile keeps the handle where the user left it, for a bar refresh meanwhile.
            tile->progressPerc = progress->doubleValue();
        } else {
            // With nothing playing, the handle goes back to the start.
            progress->setDoubleValue(progress->minValue());
            tile->progressPerc = progress->minValue();
        }
    }
    // Both moving flags are cleared after any slider call, so timeStep moves the handles again.
    bar->setIsVoiceSliderMoving(false);
    bar->setIsProgressSliderMoving(false);
}

// ---- the bar from the selected tile --------------------------------------------

void LocalPlayStatePart::checkTheStatesForLocalBarV() {
    // Queued, so the refresh sees the state as it is after the current event has finished.
    QMetaObject::invokeMethod(this, [this] { refreshBar(); }, Qt::QueuedConnection);
}

void LocalPlayStatePart::refreshBar() {
    LocalPlayBackControlBarView *bar = page_.localPlayBackContBarV();
    LocalPlayBackShowImageView *tile = selectedTile();
    const std::shared_ptr<WzPlayer> p = selectedPlayer();
    LocalBarSlider *progress = bar->progressSlider();
    if (tile->isPlaying) {
        bar->setPlayButton(!tile->isPaused, tile->isPaused ? kPlayPlay : kPausePlay);
    } else {
        progress->setDoubleValue(progress->minValue());
        tile->timeLabelStr = idleTimeText();
        tile->progressPerc = progress->minValue();
        bar->setPlayButton(false, kPlayPlay);
    }
    // An empty label falls back to the idle time text.
    bar->setTimeText(tile->timeLabelStr.isEmpty() ? idleTimeText() : tile->timeLabelStr);
    // The bar's speed choice follows the tile's stored choice.
    bar->speedPopBtn()->setCurrentIndex(int(tile->speedSelectItem));
    // Only the selected tile's player may keep its sound.
    pauseSoundOfOthers(p);
    if (tile->isShowOpenVoce) {
        bar->setSoundButton(false, kVoiceOpen);
        if (p) p->ResumePlayAudio();
        tile->isOpenVoce = true;
    } else {
        bar->setSoundButton(true, kVoiceClose);
    }
    bar->voiceSlider()->setDoubleValue(tile->voicePerc);
    // The system volume follows the tile's slider only while it plays unpaused.
    if (tile->isPlaying && !tile->isPaused) GetAndSetSystemVoice::setSystemVolumeValue(float(bar->voiceSlider()->doubleValue()));
    progress->setDoubleValue(tile->progressPerc);
}

// ---- stops -------------------------------------------------------------------

void LocalPlayStatePart::stopThePlayBackWithWzplayer(int index) {
    // A missing tile is skipped, but the bar refresh is still queued.
    if (LocalPlayBackShowImageView *tile = tileOfPlayer(index)) {
        tile->isPlaying = tile->isOpenVoce = tile->isShowOpenVoce = false;
        tile->localVidItem.reset();  // the picture stays until the caller hides it
        if (tile == selectedTile()) {
            gridTitleIdle(tile);
            tile->isPaused = false;
        }
    }
    checkTheStatesForLocalBarV();
}

void LocalPlayStatePart::stopJustOneLocalVideoPlay() {
    LocalPlayBackShowImageView *tile = selectedTile();
    // The player is stopped before the tile is reset, so the close flag is set before the tile
    // forgets its recording.
    stopPlayer(selectedPlayer());
    resetTile(tile);
    checkTheStatesForLocalBarV();
    gridTitleIdle(tile);
}

void LocalPlayStatePart::stopAllLocalVideoPlayAndCloseTheVoice(bool closeVoice) {
    // The players are copied once, and that copy is used for both the stop pass and the sound
    // pass.
    const auto players = page_.localVideoPlayBackV()->players();
    for (const auto &q : players) stopPlayer(q);
    // Without closeVoice, the players are stopped without pausing their audio.
    if (closeVoice) {
        for (const auto &q : players) q->PausePlayAudio();
    }
    for (LocalPlayBackShowImageView *tile : page_.localVideoPlayBackV()->allLiveShowV_Arr()) {
        resetTile(tile);
        // Only the selected tile's title is reset; the other tiles keep theirs.
        if (tile == selectedTile()) gridTitleIdle(tile);
    }
    checkTheStatesForLocalBarV();
}

// ---- lookups -------------------------------------------------------------------

void LocalPlayStatePart::gridTitleIdle(LocalPlayBackShowImageView *tile) {
    page_.localVideoPlayBackV()->setTitleWithChanelNum(tile->idexNum() + 1, std::nullopt, std::nullopt);
}

LocalPlayBackShowImageView *LocalPlayStatePart::tileOfPlayer(int index) const {
    return page_.localVideoPlayBackV()->tileOfIndex(index);
}

LocalPlayBackShowImageView *LocalPlayStatePart::selectedTile() const {
    return page_.localVideoPlayBackV()->selectLiveShowV();
}

void LocalPlayStatePart::pauseSoundOfOthers(const std::shared_ptr<WzPlayer> &keep) const {
    for (const auto &q : page_.localVideoPlayBackV()->players())
        if (q != keep) q->PausePlayAudio();
}

std::shared_ptr<WzPlayer> LocalPlayStatePart::player(int index) const {
    return page_.localVideoPlayBackV()->playerOfIndex(index);
}

std::shared_ptr<WzPlayer> LocalPlayStatePart::selectedPlayer() const { return player(selectedTile()->idexNum()); }

bool LocalPlayStatePart::judgeIfIsTheNowShowImgViewWithPlayer(int index) const {
    // An index of -1 (a player not in the grid) never counts as selected.
    return index >= 0 && index == selectedTile()->idexNum();
}
