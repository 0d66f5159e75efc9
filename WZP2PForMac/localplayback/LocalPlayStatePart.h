#pragma once
// The local playback page's players after a start: their reports and
// pictures, each tile's play state (time, progress, speed, sound), the
// control bar's actions on the selected tile, the bar's refresh from it, and
// the stops. Reports arrive on player threads and are handled, in order, on
// the main thread; a report of a run the page has already let go is dropped.
#include <QObject>
#include <QString>

#include <array>
#include <cstdint>
#include <memory>
#include <optional>

#include "WZP2PForMac/localplayback/LocalPlayTexts.h"
#include "platform/corevideo/CVPixelBuffer.h"

class LocalPlayBackShowImageView;
class LocalPlayBackViewController;
class LocalPlayerReceiver;
class WzPlayer;

class LocalPlayStatePart : public QObject {
    Q_OBJECT
public:
    explicit LocalPlayStatePart(LocalPlayBackViewController &page);
    ~LocalPlayStatePart() override;

    const std::shared_ptr<LocalPlayerReceiver> &receiver() const { return receiver_; }
    // Installs / drops the play-state and frame blocks.
    void setUpBlock();
    void clearBlocks();

    // The start lock of the list: set by a start, released by its first
    // picture, a stop, an end before any picture, or 1.5 s after a failure.
    bool nowIsDealingDoubleClick() const { return nowIsDealingDoubleClick_; }
    static constexpr int kNoStart = -1;
    static constexpr int kStartScheduled = -2;  // held, the player not yet told
    // kNoStart releases the lock; a player index or kStartScheduled holds it.
    void lockStart(int playerIndex);
    int pendingStart() const { return pendingStart_; }
    int32_t dragTime() const { return DragTime_; }

    // The bar's three blocks.
    void buttonBlock(int64_t index, bool flagBefore);
    void speedBlock(int64_t item);
    void sliderBlock(int64_t index, float value);

    void playBySelectSpeedItemWithWzplayer(const std::shared_ptr<WzPlayer> &player, int64_t item);
    void checkTheStatesForLocalBarV();
    void stopThePlayBackWithWzplayer(int playerIndex);
    void stopJustOneLocalVideoPlay();
    void stopAllLocalVideoPlayAndCloseTheVoice(bool closeVoice);

    // The selected tile's player, or null.
    std::shared_ptr<WzPlayer> selectedPlayer() const;
    bool judgeIfIsTheNowShowImgViewWithPlayer(int playerIndex) const;

    // The failure notice and how long the start lock outlives it (1.5 s).
    static QString failureNoticeText();

private:
    void playStateOnMain(int playerIndex, int width, int height, int total, uint64_t curMs, int state);
    void frameOnMain(int playerIndex, const CVPixelBufferRef &buffer);
    void fileOpened(int playerIndex);
    void firstPicture(int playerIndex, int width, int height);
    // The player's pictures decode at width x height: its tile fits them.
    void pictureSize(int playerIndex, int width, int height);
    void pictureShown(int playerIndex, int total, uint64_t curMs);
    void timeStep(int playerIndex, int hours, int minutes, int seconds, uint64_t curMs, int64_t firstMs);
    void runEnded(int playerIndex);
    void runFailed(int playerIndex);
    // The tile's picture hidden and its player told to stop, its frame path
    // closed after the next picture.
    void closeTile(int playerIndex);
    void soundAsTheBarShows(const std::shared_ptr<WzPlayer> &player);
    void resetBarTime(LocalPlayBackShowImageView *tile);
    void refreshBar();
    void gridTitleIdle(LocalPlayBackShowImageView *tile);
    LocalPlayBackShowImageView *tileOfPlayer(int playerIndex) const;
    LocalPlayBackShowImageView *selectedTile() const;
    std::shared_ptr<WzPlayer> player(int index) const;
    // Every player but `keep` falls silent.
    void pauseSoundOfOthers(const std::shared_ptr<WzPlayer> &keep) const;

    LocalPlayBackViewController &page_;
    std::shared_ptr<LocalPlayerReceiver> receiver_;
    bool nowIsDealingDoubleClick_ = false;
    int pendingStart_ = -1;  // the player a held start waits for
    int32_t DragTime_ = 0;
    // Per player: the picture shown last (ms since the first) and a seek
    // its pictures do not show yet, which holds the progress handle where
    // the user put it.
    std::array<std::optional<int32_t>, 4> shownMs_;
    std::array<std::optional<wz::localplay::SeekOnItsWay>, 4> seekOnItsWay_;
    uint64_t generation_ = 0;  // bumped whenever the blocks change
};
