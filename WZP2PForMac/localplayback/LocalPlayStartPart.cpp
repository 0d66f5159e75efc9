/*
 * A double-click on a list row becomes a playback in the grid's selected tile.
 * tableViewDoubleClick checks the Metal setting and the start lock kept by LocalPlayStatePart.
 * startPlayLocalVideoWithLocalVideoItem then stops whatever the tile plays and schedules
 * startWhenIdle after the variant's start delay. startWhenIdle polls until the player is idle or
 * kPreviousRunWait has passed. startToken_ lets a newer start, or cancelPendingStart, turn every
 * older scheduled step into a no-op. Once the player is idle, playTheLocalVideoWithWzPlayer starts
 * the file and sets the speed, and a queued view setup hooks the player to the state part's
 * receiver.
 */
#include "WZP2PForMac/localplayback/LocalPlayStartPart.h"

#include "WZP2PForMac/localplayback/LocalPlayBackControlBarView.h"
#include "WZP2PForMac/localplayback/LocalPlayBackShowImageView.h"
#include "WZP2PForMac/localplayback/LocalPlayBackViewController.h"
#include "WZP2PForMac/localplayback/LocalPlayStatePart.h"
#include "WZP2PForMac/localplayback/LocalPlayTexts.h"
#include "WZP2PForMac/localplayback/LocalPlayerReceiver.h"
#include "WZP2PForMac/localplayback/LocalVideoPlayBackView.h"
#include "WZP2PForMac/shell/AddProgressView.h"
#include "WZP2PForMac/shell/GeneralSetsSingleClass.h"
#include "WZP2PForMac/shell/ShellStyle.h"
#include "WZP2PForMac/shell/UserDefaultsKeys.h"
#include "WzP2PSDK/control/LocalVideoItem.h"
#include "WzP2PSDK/metalview/WzSubMTKView.h"
#include "glviews/WzClientVariant.h"
#include "platform/foundation/UserDefaults.h"

#include <QComboBox>
#include <QFile>
#include <QGuiApplication>
#include <QScreen>
#include <QTimer>

using namespace wz::localplay;

namespace {

// The gap between two idle checks in startWhenIdle; against the 5000 ms kPreviousRunWait that is
// at most about 250 checks per start.
constexpr std::chrono::milliseconds kIdlePoll{20};

}  // namespace

void LocalPlayStartPart::tableViewDoubleClick(int row) {
    // A negative row (a double-click off the rows) starts nothing.
    if (row < 0) return;
    if (!page_.defaults().boolForKey(wz::keys::kIsSupportMetal)) {
        page_.showLongLongNoticeForWrongWithNoticeString(wz::shell::localizedString("当前配置不支持，请联系技术人员"));
        return;
    }
    LocalPlayStatePart &state = page_.statePart();
    // While a start is locked, further double-clicks are ignored, so two starts cannot compete for
    // one tile; the state part releases the lock on the first picture, a run end, a failure or
    // cancelPendingStart.
    if (state.nowIsDealingDoubleClick()) return;
    const auto &items = page_.localVideoArr();
    const QStringList &paths = page_.realVideoArr();
    if (items.empty() || paths.isEmpty()) return;
    // The lock is taken before anything is scheduled, so a double-click during the start delay is
    // already refused.
    state.lockStart(LocalPlayStatePart::kStartScheduled);
    // A row past the end of either list falls back to that list's first entry, e.g. row 7 of a
    // 5-item list plays items[0]; item and path are looked up separately by the same row.
    const auto &item = size_t(row) < items.size() ? items[size_t(row)] : items.front();
    const QString &path = row < paths.size() ? paths.at(row) : paths.first();
    startPlayLocalVideoWithLocalVideoItem(item, path);
}

void LocalPlayStartPart::startPlayLocalVideoWithLocalVideoItem(const std::shared_ptr<LocalVideoItem> &item,
                                                               const QString &path) {
    page_.checkTheStatesForLocalBarV();
    LocalVideoPlayBackView *grid = page_.localVideoPlayBackV();
    LocalPlayBackShowImageView *tile = grid->selectLiveShowV();
    const int n = tile->idexNum();
    const std::shared_ptr<WzPlayer> player = grid->playerOfIndex(n);
    if (!player) return;
    // Whatever the tile plays (or is still starting) gives way.
    if (tile->isPlaying || !player->isIdle()) {
        // The close flag marks the picture now in flight as the run's last one, which frameOnMain
        // uses to end the frame path.
        player->setIsCloseLocalPlay(true);
        // The video view is hidden from the event loop, after the current call has finished, not
        // inside it.
        QMetaObject::invokeMethod(
            this,
            [player] {
                if (player->mwzsubmtkview()) player->mwzsubmtkview()->hide();
            },
            Qt::QueuedConnection);
        player->stopPlayLocalFile();
        tile->showImgV()->hide();
        tile->localVidItem.reset();
        grid->setTitleWithChanelNum(n + 1, std::nullopt, std::nullopt);
    }
    // Every start bumps the token, and each scheduled step compares against it, so after three
    // quick double-clicks only the third reaches the player.
    const uint64_t token = ++startToken_;
    const std::chrono::milliseconds startDelay{clientVariant().localPlayStartDelayMs};
    QTimer::singleShot(startDelay, this, [this, player, path, item, token] {
        // The 5 s deadline starts counting when the start delay ends, so the longest wait is the
        // start delay plus 5 s.
        startWhenIdle(player, path, item, token, std::chrono::steady_clock::now() + kPreviousRunWait);
    });
    QTimer::singleShot(kTitleDelay, this, [this, n, item] {
        LocalVideoPlayBackView *g = page_.localVideoPlayBackV();
        // The title is set only if the same tile is still selected 150 ms later, so picking
        // another tile meanwhile leaves that tile's title alone.
        if (g->selectLiveShowV()->idexNum() == n) g->setTitleWithChanelNum(n + 1, item->uidStr(), item->showStr());
        GeneralSetsSingleClass::shareGeneralSetsSingleClass().setHasLocalVideoPlayBack(true);
    });
}

void LocalPlayStartPart::startWhenIdle(const std::shared_ptr<WzPlayer> &player, const QString &path,
                                       const std::shared_ptr<LocalVideoItem> &item, uint64_t token,
                                       std::chrono::steady_clock::time_point deadline) {
    // A newer start or cancelPendingStart has bumped the token: this chain of polls ends here.
    if (token != startToken_) return;
    if (player->isIdle()) {
        // Queued once more, so that the last reports of the previous run,
        // posted before its threads ended, are handled before this start.
        QMetaObject::invokeMethod(
            this,
            [this, player, path, item, token] {
                if (token == startToken_) playTheLocalVideoWithWzPlayer(player, path, item);
            },
            Qt::QueuedConnection);
        return;
    }
    if (std::chrono::steady_clock::now() >= deadline) {
        // The previous run never let go: this start cannot be made.
        page_.statePart().lockStart(LocalPlayStatePart::kNoStart);
        AddProgressView::addProgressViewWithTime(page_.noticeView(), 1.5, false, LocalPlayStatePart::failureNoticeText());
        return;
    }
    QTimer::singleShot(kIdlePoll, this, [this, player, path, item, token, deadline] {
        startWhenIdle(player, path, item, token, deadline);
    });
}

void LocalPlayStartPart::playTheLocalVideoWithWzPlayer(const std::shared_ptr<WzPlayer> &player, const QString &path,
                                                       const std::shared_ptr<LocalVideoItem> &item) {
    LocalVideoPlayBackView *grid = page_.localVideoPlayBackV();
    // The tile is looked up from the player again, because the selection may have changed during
    // the delay; if the player is not in the grid, the selected tile is used and the lock keeps
    // kStartScheduled.
    const int index = grid->indexOfPlayer(player.get());
    LocalPlayBackShowImageView *tile = grid->tileOfIndex(index);
    if (!tile) tile = grid->selectLiveShowV();
    // The view setup is queued, so it runs after startPlayLocalFile below has been called.
    QMetaObject::invokeMethod(
        this, [this, player, tile, item] { setLocalPlayImgViewWithWzplayer(player, tile, item); },
        Qt::QueuedConnection);
    // encodeName gives the path in the local file-system encoding for the player's std::string
    // argument.
    player->startPlayLocalFile(QFile::encodeName(path).toStdString());
    // The lock now names this player, and the state part's first-picture, end and failure handlers
    // release it only for the same index.
    if (index >= 0) page_.statePart().lockStart(index);
    // The speed follows the bar's current choice; when speedForItem gives none, no speed call is
    // made.
    if (const std::optional<SpeedSetting> speed =
            speedForItem(page_.localPlayBackContBarV()->speedPopBtn()->currentIndex()))
        player->PlayLocal_Speed(speed->code, speed->intervalMs);
    // fileOpened reads the recording's length from this item.
    tile->localVidItem = item;
    tile->lastUidStr = item->uidStr();
}

void LocalPlayStartPart::setLocalPlayImgViewWithWzplayer(const std::shared_ptr<WzPlayer> &player,
                                                         LocalPlayBackShowImageView *tile,
                                                         const std::shared_ptr<LocalVideoItem> &item) {
    if (player->imageViewPath()) {
        // The OpenGL build: the player's image view, given its tile when the
        // grid was made, sized to the picture area; black until the first
        // picture.
        player->SetImgviewFrame(QRectF(0, 0, tile->showImgV()->width(), tile->showImgV()->height()));
        tile->showImgV()->show();
        // Cleared so that frameOnMain does not take the next picture as the last of a stopped run.
        player->setIsCloseLocalPlay(false);
        // From here on, state reports and pictures go to the receiver, whose callbacks setUpBlock
        // installs.
        player->setDelegate(page_.statePart().receiver());
        return;
    }
    const bool retina = page_.defaults().boolForKey(wz::keys::kIsSupportRetina);
    WzSubMTKView *view = player->mwzsubmtkview();
    if (!view) {
        // One view per player, large enough for any tile, kept for its life.
        const QScreen *screen = QGuiApplication::primaryScreen();
        // With no primary screen a 1920×1080 area is assumed; a 1440×900 screen gives a 1540×1000
        // view.
        const QSizeF visible = screen ? QSizeF(screen->availableGeometry().size()) : QSizeF(1920, 1080);
        view = new WzSubMTKView(QRectF(0, 0, visible.width() + 100, visible.height() + 100), item->uidStr(),
                                tile->showImgV());
        player->setMwzsubmtkview(view);
        view->setAutoFillBackground(true);
        QPalette pal = view->palette();
        pal.setColor(QPalette::Window, Qt::black);
        view->setPalette(pal);
    }
    // Set on every start, so a changed Retina setting takes effect on the next file.
    view->setISRetina(retina);
    // The view is moved into this tile's picture area and sized to it on the following lines.
    tile->showImgV()->adopt(view);
    view->show();
    view->SetImgviewFrame(QRectF(0, 0, tile->showImgV()->width(), tile->showImgV()->height()));
    player->setIsCloseLocalPlay(false);
    // frameOnMain calls SetDisable2CVPBR on the run's last picture, so the two calls come in
    // pairs, one pair per run.
    player->SetEnable2CVPBR();
    player->setDelegate(page_.statePart().receiver());
}

void LocalPlayStartPart::cancelPendingStart() {
    // The bumped token makes any scheduled startWhenIdle or queued play return; a file already
    // started keeps playing.
    ++startToken_;
    page_.statePart().lockStart(LocalPlayStatePart::kNoStart);
}
