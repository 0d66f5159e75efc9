#pragma once
// Starting a recording from the list: a double-click plays the row's file in
// the selected tile, at the speed the bar shows, after whatever that tile
// played has been stopped, a moment later (0.2 s; 0.5 s in the OpenGL
// build). The new file starts once the tile's player has let go of the
// previous one, so the file started is always the one asked for.
#include <QObject>
#include <QString>

#include <chrono>
#include <cstdint>
#include <memory>

class LocalPlayBackShowImageView;
class LocalPlayBackViewController;
class LocalVideoItem;
class WzPlayer;

class LocalPlayStartPart : public QObject {
    Q_OBJECT
public:
    explicit LocalPlayStartPart(LocalPlayBackViewController &page) : page_(page) {}

    void tableViewDoubleClick(int row);
    void startPlayLocalVideoWithLocalVideoItem(const std::shared_ptr<LocalVideoItem> &item, const QString &path);
    void playTheLocalVideoWithWzPlayer(const std::shared_ptr<WzPlayer> &player, const QString &path,
                                       const std::shared_ptr<LocalVideoItem> &item);
    void setLocalPlayImgViewWithWzplayer(const std::shared_ptr<WzPlayer> &player, LocalPlayBackShowImageView *tile,
                                         const std::shared_ptr<LocalVideoItem> &item);
    // Drops a start that has not reached its player yet, and releases the
    // start lock (all players are being stopped).
    void cancelPendingStart();

    static constexpr std::chrono::milliseconds kTitleDelay{150};
    // How long a start waits for the player's previous run to end.
    static constexpr std::chrono::milliseconds kPreviousRunWait{5000};

private:
    void startWhenIdle(const std::shared_ptr<WzPlayer> &player, const QString &path,
                       const std::shared_ptr<LocalVideoItem> &item, uint64_t token,
                       std::chrono::steady_clock::time_point deadline);

    LocalPlayBackViewController &page_;
    uint64_t startToken_ = 0;  // the start now under way; bumped to cancel it
};
