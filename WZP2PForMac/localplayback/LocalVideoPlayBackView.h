#pragma once
// The local player grid: four tiles in a 2 x 2 arrangement under a title
// bar, and the four local file players, one per tile (wzplayer1 plays in the
// tile whose idexNum is 0, and so on). A single or right click selects the
// tile under it and reports to the page; a double click shows that tile
// alone, or all four again.
#include "WZP2PForMac/localplayback/LocalPlayLayout.h"

#include <QPoint>
#include <QRectF>
#include <QString>
#include <QWidget>

#include <array>
#include <functional>
#include <memory>
#include <vector>
#include <optional>

class LocalPlayBackShowImageView;
class QLabel;
class WzPlayer;

namespace wzplayer {
class WzPlayerClock;
}

class LocalVideoPlayBackView : public QWidget {
    Q_OBJECT
public:
    // `frame` in the parent's bottom-left points; tiles start with the volume
    // `voicePerc`; `playerClock` paces the players (the monotonic clock when empty).
    LocalVideoPlayBackView(const QRectF &frame, double voicePerc, QWidget *parent = nullptr,
                           std::shared_ptr<wzplayer::WzPlayerClock> playerClock = {});
    ~LocalVideoPlayBackView() override;

    // The four tiles in creation order (tags 0, 1, 1000, 1001).
    const std::array<LocalPlayBackShowImageView *, 4> &allLiveShowV_Arr() const { return tiles_; }
    LocalPlayBackShowImageView *selectLiveShowV() const { return selectLiveShowV_; }
    void setSelectLiveShowV(LocalPlayBackShowImageView *tile) { selectLiveShowV_ = tile; }
    // The tile with that idexNum, or null.
    LocalPlayBackShowImageView *tileOfIndex(int idexNum) const;

    // The players, one per tile; the OpenGL build makes the first only.
    const std::shared_ptr<WzPlayer> &wzplayer1() const { return players_[0]; }
    const std::shared_ptr<WzPlayer> &wzplayer2() const { return players_[1]; }
    const std::shared_ptr<WzPlayer> &wzplayer3() const { return players_[2]; }
    const std::shared_ptr<WzPlayer> &wzplayer4() const { return players_[3]; }
    // The players made, in tile-number order.
    std::vector<std::shared_ptr<WzPlayer>> players() const;
    // The player of a tile number (0 to 3), or null.
    std::shared_ptr<WzPlayer> playerOfIndex(int idexNum) const;
    // A player's tile number, or -1 for any other object.
    int indexOfPlayer(const WzPlayer *player) const;

    bool isFullScreen() const { return isFullScreen_; }
    void setIsFullScreen(bool v);
    bool isBigShowState() const { return isBigShowState_; }
    bool isTitleBarShown() const { return titleBarShown_; }
    QLabel *nameLabel() const { return nameLabel_; }
    QLabel *titleBar_ImgV() const { return titleBar_ImgV_; }

    // Called first on every double click on a tile.
    std::function<void(LocalPlayBackShowImageView *)> leftMouseDoubleClickBlock;
    // (tile hit or null, right button, the global position), once per click.
    std::function<void(LocalPlayBackShowImageView *, bool rightButton, const QPoint &globalPos)>
        localVideoToClickOrRightMouseClickBlock;

    // The zero rectangle means the grid's own size.
    void setTheAllViewsFrameToSmallAllShowStateWithRect(const QRectF &rect);
    void setTheAllViewsFrameToBigShowStateWithRect(const QRectF &rect);
    void showTitleBarVForFullScreenIsShow(bool show);
    // Any thread: the text goes to the title on the main thread.
    void setTitleWithChanelNum(int channel, const std::optional<QString> &device, const std::optional<QString> &file);
    // Frames a tile's player picture in the tile's current picture box.
    void fitPictureOfTile(LocalPlayBackShowImageView *tile);

protected:
    void resizeEvent(QResizeEvent *e) override;
    void mousePressEvent(QMouseEvent *e) override;
    void mouseReleaseEvent(QMouseEvent *e) override;

private:
    void applyLayout(const wz::localplay::GridLayout &layout, const QSizeF &size);
    void relayout();
    void tileDoubleClicked(LocalPlayBackShowImageView *tile);
    void clickAt(const QPointF &qtPos, bool rightButton, const QPoint &globalPos);

    std::array<LocalPlayBackShowImageView *, 4> tiles_{};
    std::array<std::shared_ptr<WzPlayer>, 4> players_;
    LocalPlayBackShowImageView *selectLiveShowV_ = nullptr;
    QLabel *titleBar_ImgV_ = nullptr;
    QLabel *nameLabel_ = nullptr;
    bool titleBarShown_ = true;
    bool isFullScreen_ = false;
    bool isBigShowState_ = false;
    wz::localplay::GridLayout layout_;
};
