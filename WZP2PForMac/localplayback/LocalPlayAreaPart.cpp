/*
 * Builds and wires the page's right side through the page controller: a black container, a control
 * bar whose slider, speed and button blocks forward to the state part, and a video grid whose
 * players report to the state part's receiver. A tile click updates the grid's title, may pop up
 * the tile menu through the shared presenter, and then has the page refresh the bar. The menu's
 * actions call back into the page or into the auto-fit toggle here, which flips the tile's flag
 * and has the grid refit its picture. setUpRightTotalViews has to run first, because the bar and
 * the grid are children of rightV.
 */
#include "WZP2PForMac/localplayback/LocalPlayAreaPart.h"

#include "WZP2PForMac/localplayback/LocalMenuPresenter.h"
#include "WZP2PForMac/localplayback/LocalPlayBackControlBarView.h"
#include "WZP2PForMac/localplayback/LocalPlayBackShowImageView.h"
#include "WZP2PForMac/localplayback/LocalPlayBackViewController.h"
#include "WZP2PForMac/localplayback/LocalPlayStatePart.h"
#include "WZP2PForMac/localplayback/LocalPlayerReceiver.h"
#include "WZP2PForMac/localplayback/LocalVideoPlayBackView.h"
#include "WZP2PForMac/shell/ShellStyle.h"
#include "WZP2PForMac/shell/UserDefaultsKeys.h"
#include "WzP2PSDK/control/LocalVideoItem.h"
#include "platform/foundation/UserDefaults.h"

#include <QMenu>
#include <QPainter>

using namespace wz::localplay;

namespace {

// The frame around the grid: black with a 1.5-point border in the lists' blue.
class GridBorderView : public QWidget {
public:
    explicit GridBorderView(QWidget *parent) : QWidget(parent) {}

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter p(this);
        p.fillRect(rect(), Qt::black);
        p.setPen(QPen(wz::shell::listBackgroundColor(), 1.5));
        // A pen is centred on its path, so insetting by half of its 1.5 width keeps the whole
        // border inside the widget.
        p.drawRect(QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75));
    }
};

}  // namespace

void LocalPlayAreaPart::setUpRightTotalViews() {
    LocalPlayViews &v = page_.views();
    v.rightV = new QWidget(v.view);
    v.rightV->setObjectName(QStringLiteral("rightV"));
    v.rightV->setAutoFillBackground(true);
    QPalette pal = v.rightV->palette();
    pal.setColor(QPalette::Window, Qt::black);
    v.rightV->setPalette(pal);
    v.constraints.rightLeftWide = true;
}

void LocalPlayAreaPart::setUpRightViews() {
    LocalPlayViews &v = page_.views();
    // The bar starts at y 0; makeGrid places the grid at kBarHeight, directly below it.
    auto *bar = new LocalPlayBackControlBarView(QRectF(0, 0, 500, kBarHeight), v.rightV);
    v.localPlayBackContBarV = bar;
    bar->setAutoFillBackground(true);
    QPalette pal = bar->palette();
    pal.setColor(QPalette::Window, QColor(33, 50, 62));
    bar->setPalette(pal);
    // Shows the saved volume; setDoubleValue sends no moved, so restoring it is not reported as a
    // user move.
    bar->voiceSlider()->setDoubleValue(page_.defaults().floatForKey(wz::keys::kLocalPlayVoiceNumber));
    LocalPlayStatePart &state = page_.statePart();
    // All three blocks capture the state part by reference, so it has to outlive the bar.
    bar->sendSliderValueBlock = [&state](int64_t index, float value) { state.sliderBlock(index, value); };
    bar->selectMenuItemBlock = [&state](int64_t item) { state.speedBlock(item); };
    bar->clickButtonBlock = [&state](int64_t index, bool flag) { state.buttonBlock(index, flag); };
}

LocalVideoPlayBackView *LocalPlayAreaPart::makeGrid() {
    LocalPlayViews &v = page_.views();
    // The grid takes rightV's size less the bar, each side passed through evenWhole; when rightV
    // is shorter than the bar, the negative height becomes 0.
    const double w = evenWhole(v.rightV->width());
    const double h = evenWhole(v.rightV->height() - kBarHeight);
    const QRectF frame(0, kBarHeight, std::max(0.0, w), std::max(0.0, h));
    // Created before the grid under the same parent, so the border is stacked beneath the grid.
    v.border_localVideoPlayBackV = new GridBorderView(v.rightV);
    auto *grid = new LocalVideoPlayBackView(frame, page_.defaults().floatForKey(wz::keys::kLocalPlayVoiceNumber),
                                            v.rightV, page_.playerClock());
    v.localVideoPlayBackV = grid;
    grid->localVideoToClickOrRightMouseClickBlock = [this](LocalPlayBackShowImageView *tile, bool right,
                                                           const QPoint &at) { tileClicked(tile, right, at); };
    // The grid switches between one tile and four by itself.
    grid->leftMouseDoubleClickBlock = [](LocalPlayBackShowImageView *) {};
    // Each player is set to local playback and reports to the state part's receiver before
    // anything plays.
    for (const std::shared_ptr<WzPlayer> &player : grid->players()) {
        player->setIsCloseLocalPlay(false);
        player->SetEnable2CVPBR();
        player->setDelegate(page_.statePart().receiver());
        // The OpenGL build's player shows its pictures in its tile's picture
        // view from the start.
        if (player->imageViewPath()) player->SetImgview(grid->tileOfIndex(grid->indexOfPlayer(player.get()))->showImgV());
    }
    return grid;
}

void LocalPlayAreaPart::tileClicked(LocalPlayBackShowImageView *tile, bool rightButton, const QPoint &globalPos) {
    LocalVideoPlayBackView *grid = page_.localVideoPlayBackV();
    // A tile holding a file gets its channel number (index plus one) and the item's two texts in
    // the title; an empty tile gets only its number, and a miss gets channel 1.
    if (tile && tile->localVidItem)
        grid->setTitleWithChanelNum(tile->idexNum() + 1, tile->localVidItem->uidStr(), tile->localVidItem->showStr());
    else grid->setTitleWithChanelNum(tile ? tile->idexNum() + 1 : 1, std::nullopt, std::nullopt);
    // No menu while the page is searching; the unique_ptr frees the menu once popUp returns, after
    // any chosen action has run.
    if (rightButton && !page_.isInSearchState()) {
        std::unique_ptr<QMenu> menu(makeTileMenu());
        LocalMenuPresenter::shared().popUp(*menu, globalPos);
    }
    // The bar shows the tile now selected, and only its player keeps sound.
    page_.checkTheStatesForLocalBarV();
}

QMenu *LocalPlayAreaPart::makeTileMenu() {
    using wz::shell::localizedString;
    // The selected tile is used without a null check, so a tile has to be selected whenever the
    // menu is built.
    LocalPlayBackShowImageView *selected = page_.localVideoPlayBackV()->selectLiveShowV();
    auto *menu = new QMenu(localizedString("处理播放视图"));
    // Passing this as the context ties each action's connection to this part's lifetime.
    QAction *full = menu->addAction(localizedString("全屏"), this, [this] { page_.clickFullScreenForLocalVideoPlay(); });
    full->setCheckable(true);
    full->setChecked(page_.isFullScreenItemState());
    QAction *fit = menu->addAction(localizedString("自动调整"), this, [this] { autoSizeForJustOneLocalVideoPlay(); });
    fit->setCheckable(true);
    // Auto-fit shows as checked only for a tile that holds a file and has its flag on, and it is
    // disabled on empty tiles.
    fit->setChecked(selected->isAutoAdjust && selected->localVidItem);
    fit->setEnabled(selected->localVidItem != nullptr);
    menu->addAction(localizedString("抓拍"), this, [this] { page_.takePhoto(); });
    menu->addAction(localizedString("停止播放"), this, [this] { page_.stopJustOneLocalVideoPlay(); });
    menu->addAction(localizedString("所有停止播放"), this, [this] { page_.stopAllLocalVideoPlay(); });
    return menu;
}

void LocalPlayAreaPart::autoSizeForJustOneLocalVideoPlay() {
    LocalVideoPlayBackView *grid = page_.localVideoPlayBackV();
    LocalPlayBackShowImageView *tile = grid->selectLiveShowV();
    // Flips the tile's flag and refits at once; the player passed is the one at the tile's own
    // index.
    tile->isAutoAdjust = !tile->isAutoAdjust;
    setImgVFrameWithPlayLocalVideoWithWzplayer(grid->playerOfIndex(tile->idexNum()), tile);
}

void LocalPlayAreaPart::setImgVFrameWithPlayLocalVideoWithWzplayer(const std::shared_ptr<WzPlayer> &,
                                                                   LocalPlayBackShowImageView *tile) {
    // The tile's player is its picture's player: the grid fits it.
    page_.localVideoPlayBackV()->fitPictureOfTile(tile);
}
