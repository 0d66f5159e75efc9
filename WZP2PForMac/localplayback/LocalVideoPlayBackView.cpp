/*
 * Builds the local playback grid. It has four picture tiles, a title bar image with a name label,
 * and up to four players that share one clock. Layout runs through relayout: it picks the
 * single-tile or all-tile geometry, stores it in layout_, places the tiles and the bar, and
 * reframes each player's picture in its tile's box. The stored layout_ is also what clickAt
 * hit-tests against, so mouse handling depends on the last layout applied. selectLiveShowV_ is
 * shared state: clicks set it, the single-tile layout enlarges it, and a double click changes it
 * before toggling the mode.
 */
#include "WZP2PForMac/localplayback/LocalVideoPlayBackView.h"

#include "WZP2PForMac/localplayback/LocalPlayArt.h"
#include "WZP2PForMac/localplayback/LocalPlayBackShowImageView.h"
#include "WZP2PForMac/localplayback/LocalPlayTexts.h"
#include "WZP2PForMac/shell/Geometry.h"
#include "WzP2PSDK/imageview/WzImageViewPath.h"
#include "WzP2PSDK/metalview/WzSubMTKView.h"
#include "WzP2PSDK/tools/player/WzPlayer.h"
#include "glviews/WzClientVariant.h"

#include <QLabel>
#include <QMetaObject>
#include <QMouseEvent>
#include <QPointer>

using namespace wz::localplay;

LocalVideoPlayBackView::LocalVideoPlayBackView(const QRectF &frame, double voicePerc, QWidget *parent,
                                               std::shared_ptr<wzplayer::WzPlayerClock> playerClock)
    : QWidget(parent) {
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::black);
    setPalette(pal);
    wz::geo::setFrame(this, frame);

    // Tile i takes its tag, number, row and column from slot entry i, so array order is the slot
    // table's order, not the tile number.
    for (size_t i = 0; i < 4; ++i) {
        const TileSlot &s = tileSlots()[i];
        auto *tile = new LocalPlayBackShowImageView(s.tag, s.idexNum, s.row, s.column, voicePerc, this);
        tile->leftMouseDoubleClickBlock = [this](LocalPlayBackShowImageView *t) { tileDoubleClicked(t); };
        tiles_[i] = tile;
    }
    // The upper-left tile is selected first.
    selectLiveShowV_ = tiles_[size_t(slotOfIndex(0))];
    selectLiveShowV_->setIsSelected(true);
    // With one player (the OpenGL build) its tile is the only one shown.
    isBigShowState_ = clientVariant().localPlayers == 1;

    titleBar_ImgV_ = new QLabel(this);
    titleBar_ImgV_->setPixmap(imageNamed(QStringLiteral("titleBar_Image")));
    titleBar_ImgV_->setScaledContents(true);
    nameLabel_ = new QLabel(titleBar_ImgV_);
    nameLabel_->setTextFormat(Qt::PlainText);
    nameLabel_->setStyleSheet(QStringLiteral("color: rgb(204,204,204); background: transparent;"));
    nameLabel_->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    // Only the first localPlayers slots, capped at 4, get a player; the rest stay null, which
    // players() skips and playerOfIndex reports as null.
    for (int i = 0; i < clientVariant().localPlayers && i < 4; ++i) players_[size_t(i)] = WzPlayer::init(playerClock);
    setTitleWithChanelNum(1, std::nullopt, std::nullopt);
    relayout();
}

LocalVideoPlayBackView::~LocalVideoPlayBackView() {
    // Reports of a run still ending must find no page.
    for (const auto &player : players()) {
        player->setDelegate(nullptr);
        player->stopPlayLocalFile();
        player->SetDisable2CVPBR();
    }
}

// Matches on the tile's number, not its position in tiles_; null when no tile carries that number.
LocalPlayBackShowImageView *LocalVideoPlayBackView::tileOfIndex(int idexNum) const {
    for (LocalPlayBackShowImageView *t : tiles_) {
        if (t->idexNum() == idexNum) return t;
    }
    return nullptr;
}

std::vector<std::shared_ptr<WzPlayer>> LocalVideoPlayBackView::players() const {
    std::vector<std::shared_ptr<WzPlayer>> made;
    for (const auto &player : players_)
        if (player) made.push_back(player);
    return made;
}

std::shared_ptr<WzPlayer> LocalVideoPlayBackView::playerOfIndex(int idexNum) const {
    // Tile numbers index players_ directly, so anything outside 0 to 3 is refused before the array
    // access.
    if (idexNum < 0 || idexNum > 3) return nullptr;
    return players_[size_t(idexNum)];
}

int LocalVideoPlayBackView::indexOfPlayer(const WzPlayer *player) const {
    for (int i = 0; i < 4; ++i) {
        // A null argument never matches, even though unmade slots hold null.
        if (player && players_[size_t(i)].get() == player) return i;
    }
    return -1;
}

void LocalVideoPlayBackView::setIsFullScreen(bool v) {
    isFullScreen_ = v;
    relayout();
}

void LocalVideoPlayBackView::resizeEvent(QResizeEvent *e) {
    QWidget::resizeEvent(e);
    relayout();
}

void LocalVideoPlayBackView::relayout() {
    if (isBigShowState_) setTheAllViewsFrameToBigShowStateWithRect(QRectF());
    else setTheAllViewsFrameToSmallAllShowStateWithRect(QRectF());
}

void LocalVideoPlayBackView::setTheAllViewsFrameToSmallAllShowStateWithRect(const QRectF &rect) {
    // A null rectangle means the widget's current size; relayout always passes one.
    const QSizeF size = rect.isNull() ? QSizeF(this->size()) : rect.size();
    applyLayout(smallLayout(size, isFullScreen_), size);
}

void LocalVideoPlayBackView::setTheAllViewsFrameToBigShowStateWithRect(const QRectF &rect) {
    const QSizeF size = rect.isNull() ? QSizeF(this->size()) : rect.size();
    // Position in tiles_ of the selected tile; it stays 0 when the selection is not among the
    // tiles.
    int selected = 0;
    for (int i = 0; i < 4; ++i) {
        if (tiles_[size_t(i)] == selectLiveShowV_) selected = i;
    }
    applyLayout(bigLayout(size, isFullScreen_, selected), size);
}

void LocalVideoPlayBackView::applyLayout(const GridLayout &layout, const QSizeF &size) {
    // Stored first, because fitPictureOfTile below and later hit tests read layout_.
    layout_ = layout;
    for (size_t i = 0; i < 4; ++i) {
        wz::geo::setFrame(tiles_[i], layout.tiles[i]);
        fitPictureOfTile(tiles_[i]);
    }
    const QRectF bar = titleBarFrame(layout, size, titleBarShown_);
    wz::geo::setFrame(titleBar_ImgV_, bar);
    // The bar is hidden, not just squeezed, whenever the layout gives it no height.
    titleBar_ImgV_->setVisible(bar.height() > 0);
    // The text sits 7 below the bar's top and 3 in from its left.
    nameLabel_->setGeometry(3, 7, qMax(0, titleBar_ImgV_->width() - 3), qMax(0, titleBar_ImgV_->height() - 7));
}

void LocalVideoPlayBackView::fitPictureOfTile(LocalPlayBackShowImageView *tile) {
    const int slot = slotOfIndex(tile->idexNum());
    const std::shared_ptr<WzPlayer> player = playerOfIndex(tile->idexNum());
    if (slot < 0 || !player) return;
    // The picture box is chosen by the tile's slot, and fitted to the tile's video size and its
    // auto-adjust setting.
    const QRectF fit = fitPicture(layout_.boxes[size_t(slot)], tile->u32VideoWidth, tile->u32VideoHeight, tile->isAutoAdjust);
    // A player with an image-view path is framed only when this tile's view belongs to that path;
    // otherwise the frame goes to its metal sub-view, if it has one.
    if (const auto &path = player->imageViewPath()) {
        if (path->isImgviewIn(tile->showImgV())) player->SetImgviewFrame(fit);
        return;
    }
    if (!player->mwzsubmtkview()) return;
    player->mwzsubmtkview()->SetImgviewFrame(fit);
}

void LocalVideoPlayBackView::showTitleBarVForFullScreenIsShow(bool show) {
    titleBarShown_ = show;
    relayout();
}

void LocalVideoPlayBackView::setTitleWithChanelNum(int channel, const std::optional<QString> &device,
                                                   const std::optional<QString> &file) {
    // Null pointers stand for absent device and file names.
    const QString text = titleText(channel, device ? &*device : nullptr, file ? &*file : nullptr);
    // The guarded pointer lets a queued update find the label gone instead of touching a deleted
    // widget.
    QPointer<QLabel> label = nameLabel_;
    QMetaObject::invokeMethod(
        this, [label, text] { if (label) label->setText(text); }, Qt::QueuedConnection);
}

void LocalVideoPlayBackView::tileDoubleClicked(LocalPlayBackShowImageView *tile) {
    if (leftMouseDoubleClickBlock) leftMouseDoubleClickBlock(tile);
    // With a single player the grid never leaves single-tile mode; the double click is only
    // reported.
    if (clientVariant().localPlayers == 1) return;
    // The selection changes before the layout call, because the single-tile layout enlarges
    // whichever tile is selected.
    selectLiveShowV_ = tile;
    // The opposite layout is applied first and the flag is flipped after, so later relayouts keep
    // the mode just shown.
    if (isBigShowState_) setTheAllViewsFrameToSmallAllShowStateWithRect(QRectF());
    else setTheAllViewsFrameToBigShowStateWithRect(QRectF());
    isBigShowState_ = !isBigShowState_;
}

void LocalVideoPlayBackView::mousePressEvent(QMouseEvent *e) {
    if (e->button() == Qt::RightButton) {
        // Right-button clicks are handled on press, left-button ones on release.
        clickAt(e->position(), true, e->globalPosition().toPoint());
        e->accept();
        return;
    }
    // Taken so that the release comes here.
    e->accept();
}

void LocalVideoPlayBackView::mouseReleaseEvent(QMouseEvent *e) {
    if (e->button() == Qt::LeftButton) clickAt(e->position(), false, e->globalPosition().toPoint());
    e->accept();
}

void LocalVideoPlayBackView::clickAt(const QPointF &qtPos, bool rightButton, const QPoint &globalPos) {
    // Turns Qt's top-down y into the layout's bottom-up y: in a 400-high grid a click at y 100 is
    // tested at y 300.
    const int hit = hitTile(layout_, QPointF(qtPos.x(), height() - qtPos.y()));
    LocalPlayBackShowImageView *tile = nullptr;
    for (int i = 0; i < 4; ++i) {
        const bool isHit = i == hit;
        tiles_[size_t(i)]->setIsSelected(isHit);
        // Only a hit tile becomes selected; a click on no tile clears every tile's highlight but
        // leaves selectLiveShowV_ as it was.
        if (isHit) tile = selectLiveShowV_ = tiles_[size_t(i)];
    }
    // A click on no tile still reports, with a null tile.
    if (localVideoToClickOrRightMouseClickBlock) localVideoToClickOrRightMouseClickBlock(tile, rightButton, globalPos);
}
