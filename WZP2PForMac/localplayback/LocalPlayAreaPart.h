#pragma once
// The right area of the local playback page: the control bar along its foot,
// the 2 x 2 grid with its border above it, the players' set-up, the clicks on
// the tiles with the tile menu, and the fitting of a picture to its tile.
#include <QObject>
#include <QPoint>

#include <memory>

class LocalPlayBackShowImageView;
class LocalPlayBackViewController;
class LocalVideoPlayBackView;
class QMenu;
class WzPlayer;

class LocalPlayAreaPart : public QObject {
    Q_OBJECT
public:
    explicit LocalPlayAreaPart(LocalPlayBackViewController &page) : page_(page) {}

    void setUpRightTotalViews();
    void setUpRightViews();
    // The grid with its border, its blocks and its players ready.
    LocalVideoPlayBackView *makeGrid();

    // The grid's click block: the tile hit (or null), the right button, where.
    void tileClicked(LocalPlayBackShowImageView *tile, bool rightButton, const QPoint &globalPos);
    // The tile menu "处理播放视图", filled for the selected tile (the caller owns it).
    QMenu *makeTileMenu();
    void autoSizeForJustOneLocalVideoPlay();
    void setImgVFrameWithPlayLocalVideoWithWzplayer(const std::shared_ptr<WzPlayer> &player,
                                                    LocalPlayBackShowImageView *tile);

private:
    LocalPlayBackViewController &page_;
};
