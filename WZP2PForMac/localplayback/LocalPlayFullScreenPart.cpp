/*
 * Switches the page between full screen and the normal page, and takes snapshots of the selected
 * tile. A toggle records the new state, brings the left pane back when leaving full screen, and
 * then asks the window through `clickTheItemFullScreen`. The window answers through
 * `showOrHideViewsOfLiveShowForFullScreenIsShow`, which switches the page's alternative
 * constraints and lays the page out again. `takePhoto` reads the selected tile's player and writes
 * the picture to the path from `getTheTakePhotoSavePicturePath`, which uses one folder per device
 * and day.
 */
#include "WZP2PForMac/localplayback/LocalPlayFullScreenPart.h"

#include "WZP2PForMac/localplayback/LocalPlayBackShowImageView.h"
#include "WZP2PForMac/localplayback/LocalPlayBackViewController.h"
#include "WZP2PForMac/localplayback/LocalSnapshot.h"
#include "WZP2PForMac/localplayback/LocalVideoPlayBackView.h"
#include "WZP2PForMac/shell/AddProgressView.h"
#include "WZP2PForMac/shell/FileDeal.h"
#include "WZP2PForMac/shell/UserDefaultsKeys.h"
#include "WzP2PSDK/control/LocalVideoItem.h"
#include "WzP2PSDK/tools/player/WzPlayer.h"
#include "platform/foundation/UserDefaults.h"

#include <QPushButton>

using namespace wz::localplay;

namespace {

// How long, in seconds, the one-time notice stays up on the first snapshot.
constexpr double kFirstSnapshotNoticeSeconds = 3.5;

}  // namespace

// The state is stored before the window is asked, because the window's answer reads
// `isFullScreenItemState` when it lays the grid out.
void LocalPlayFullScreenPart::resToFullScreenIsBecomeToFullScreen(bool become) {
    isFullScreenItemState = become;
    if (!become) showTheOrignalStateForListOutlineVAndCloseShowLeftVBtn();
    // With no request installed, only the flag and the pane change; the window is never asked.
    if (clickTheItemFullScreen) {
        isDealingFullScreenBlock = true;
        clickTheItemFullScreen();
    }
}

void LocalPlayFullScreenPart::showTheOrignalStateForListOutlineVAndCloseShowLeftVBtn() {
    // Marked hidden, so the button's action shows the pane again.
    page_.views().closeShowLeftVHidden = true;
    page_.clickToCloseOrShowLeftTotalV();
}

// `show` true is the normal page: the pane at 200, the 6.25-wide button and its gap. `show` false
// leaves the right area alone from x = 0, because `pageFrames` then adds neither the panel's width
// nor the gap.
void LocalPlayFullScreenPart::showOrHideViewsOfLiveShowForFullScreenIsShow(bool show) {
    if (show) showTheOrignalStateForListOutlineVAndCloseShowLeftVBtn();
    LocalPlayViews &v = page_.views();
    v.constraints.leftVShown = show;
    v.bottomVWidth = show ? kLeftPaneWidth : 0;
    v.constraints.closeShowWide = show;
    v.constraints.rightLeftWide = show;
    LocalVideoPlayBackView *grid = page_.localVideoPlayBackV();
    grid->showTitleBarVForFullScreenIsShow(show);
    // This takes the stored state, not `show`, so `resToFullScreenIsBecomeToFullScreen` must set
    // it before the window calls here.
    grid->setIsFullScreen(isFullScreenItemState);
    // In full screen the grid covers the bar's strip.
    v.constraints.gridAboveBar = show;
    page_.layoutPage();
}

void LocalPlayFullScreenPart::takePhoto() {
    LocalVideoPlayBackView *grid = page_.localVideoPlayBackV();
    LocalPlayBackShowImageView *tile = grid->selectLiveShowV();
    // A tile that is not playing gives no snapshot, and the first-time notice is not spent on it.
    if (!tile->isPlaying) return;
    wz::UserDefaults &defaults = page_.defaults();
    // The notice shows once: the flag is written right after it, so later snapshots skip it.
    if (!defaults.boolForKey(wz::keys::kNotFirstTime_SnapShot_LocalPlay)) {
        AddProgressView::addProgressViewWithTime(page_.noticeView(), kFirstSnapshotNoticeSeconds, true,
                                                 snapshotNoticeText());
        defaults.setBool(true, wz::keys::kNotFirstTime_SnapShot_LocalPlay);
    }
    // An empty tile has no player, so nothing is written.
    const std::shared_ptr<WzPlayer> player = grid->playerOfIndex(tile->idexNum());
    if (!player) return;
    // Mode 0: the picture at the size it was decoded (640 x 352 is not used).
    const RgbImage picture = player->getSnapshot_EXT(0, 640, 352);
    const QString path = getTheTakePhotoSavePicturePath();
    // A picture that failed or a path that could not be built writes no file.
    if (!picture.isNull() && !path.isEmpty()) writeSnapshot(picture, path);
}

QString LocalPlayFullScreenPart::getTheTakePhotoSavePicturePath() {
    LocalPlayBackShowImageView *tile = page_.localVideoPlayBackV()->selectLiveShowV();
    // A tile whose item is gone still files the picture under the device it played last.
    const QString uid = tile->localVidItem ? tile->localVidItem->uidStr() : tile->lastUidStr;
    const QString folder = snapshotFolder(uid, QDate::currentDate());
    // An empty folder means no path, which `takePhoto` treats as no save.
    if (folder.isEmpty()) return {};
    if (!FileDeal::fileIsExistOfPath(folder)) FileDeal::creatDirectoryWithPath(folder);
    return snapshotFilePath(folder, QDateTime::currentDateTime());
}
