/*
 * Holds the sizes the main window takes for the splash and for work, and the full-screen and
 * miniaturise handshake between the window, the pages and the chrome. The window's state reports,
 * the title-bar buttons and the pages' requests each ask currentPage_ which page is on show and
 * tell that page through its own setters; effects on the window go out through Hooks, and every
 * hook is skipped when empty. The three flags carry what one call needs from an earlier one, such
 * as whether full screen came from the window or from a page's item. Delayed steps are posted with
 * dispatchMainAfter and hold a weak_ptr to alive_, so they do nothing once this object is gone.
 */
#include "WZP2PForMac/shell/MainWindowState.h"

#include "WZP2PForMac/shell/Geometry.h"
#include "platform/foundation/Dispatch.h"

#include <memory>

namespace wz::mainwindow {

// The product is taken in float and widened back: a 1440 x 900 visible frame gives about 1368 x
// 855, which the window then rounds to whole pixels.
QSizeF workingSize(const QSizeF &visible) {
    const float k = 0.95f;
    return QSizeF(float(visible.width()) * k, float(visible.height()) * k);
}

// The rect starts at the origin, so the frame's position is relative to the visible frame and not
// to the screen.
QRectF workingFrame(const QSizeF &visible) { return geo::centered(QRectF(QPointF(0, 0), visible), workingSize(visible)); }

QSizeF minimumWorkingSize() { return QSizeF(1200, 800); }

// For a 1440 x 900 visible frame the window may grow to 1540 x 1000.
QSizeF maximumWorkingSize(const QSizeF &visible) { return QSizeF(visible.width() + 100, visible.height() + 100); }

// A 1440-wide visible frame gives a 480 x 288 splash; the height follows the width alone, so the
// splash keeps a 5:3 shape on any screen.
QSizeF splashSize(const QSizeF &visible) {
    const double w = visible.width() / 3;
    return QSizeF(w, 0.6 * w);
}

QRectF splashFrame(const QSizeF &visible) { return geo::centered(QRectF(QPointF(0, 0), visible), splashSize(visible)); }

// Both label frames scale with the splash width against a 93-unit base. At w = 480 the details
// label sits at (25.8, 15.5) and is 232.3 x 18.1, while the version label starts at 263.2 and is
// 196.1 wide, leaving one unit between them and four at the right edge.
QRectF detailsLabelFrame(double w) { return QRectF(5 / 93.0 * w, 3 / 93.0 * w, 45 / 93.0 * w, 3.5 / 93.0 * w); }

QRectF versionLabelFrame(double w) { return QRectF(51 / 93.0 * w, 3 / 93.0 * w, 38 / 93.0 * w, 3.5 / 93.0 * w); }

}  // namespace wz::mainwindow

std::chrono::milliseconds MainWindowState::miniaturizeDelay() { return std::chrono::milliseconds(1000); }

std::chrono::milliseconds MainWindowState::localRequestDelay() { return std::chrono::milliseconds(10); }

// The current page is asked afresh on every call, so this state follows page switches without
// being told of them; pages_ keeps its own copy of the page set.
MainWindowState::MainWindowState(const ShellPages &pages, std::function<ShellPage *()> currentPage, Hooks hooks)
    : pages_(pages), currentPage_(std::move(currentPage)), hooks_(std::move(hooks)) {}

void MainWindowState::showOrHideLiveShowViewFullScreenIsShow(bool show) {
    ShellPage *current = currentPage_();
    if (current == nullptr || (current != pages_.liveShowVC && current != pages_.localPlayVC)) return;
    if (hooks_.showChrome) hooks_.showChrome(show);
}

void MainWindowState::windowWillEnterFullScreen() {
    isFullScreen_ = true;
    ShellPage *current = currentPage_();
    if (LiveShowPage *live = pages_.liveShowVC; live && current == live) {
        // A pending full-screen block means the live view started this full screen from its own
        // item, so its chrome and views hide, the block is cleared and the item state is set.
        // Otherwise the window entered it alone, and isFullScreenFromButton_ makes
        // liveShowRequestedFullScreen leave the window in full screen later.
        if (!live->isDealingFullScreenBlock()) {
            isFullScreenFromButton_ = true;
        } else {
            showOrHideLiveShowViewFullScreenIsShow(false);
            live->showOrHideViewsOfLiveShowForFullScreenIsShow(false);
            live->setIsDealingFullScreenBlock(false);
            live->setIsFullScreenItemState(true);
        }
    } else if (LocalPlayBackPage *local = pages_.localPlayVC; local && current == local) {
        // Local playback records the item state only when it started the entry itself; an entry
        // from the window leaves its item state as it was.
        if (local->isDealingFullScreenBlock()) {
            local->setIsFullScreenItemState(true);
            local->setIsDealingFullScreenBlock(false);
        }
    }
    // The title shows in full screen whatever page is current; the exit below hides it again.
    if (hooks_.setTitleVisible) hooks_.setTitleVisible(true);
}

void MainWindowState::windowWillExitFullScreen() {
    isFullScreen_ = false;
    // Cleared on every exit, so the next entry decides afresh whether it came from the window.
    isFullScreenFromButton_ = false;
    ShellPage *current = currentPage_();
    if (LiveShowPage *live = pages_.liveShowVC; live && current == live) {
        if (live->isDealingFullScreenBlock()) live->setIsDealingFullScreenBlock(false);
        live->setIsFullScreenItemState(false);
        live->setIsFullScreenFromItem(false);
        live->closeControlPanelWindow();
        showOrHideLiveShowViewFullScreenIsShow(true);
        live->showOrHideViewsOfLiveShowForFullScreenIsShow(true);
    } else if (LocalPlayBackPage *local = pages_.localPlayVC; local && current == local) {
        showOrHideLiveShowViewFullScreenIsShow(true);
        local->setIsFullScreenItemState(false);
        local->setIsDealingFullScreenBlock(false);
        local->showOrHideViewsOfLiveShowForFullScreenIsShow(true);
    }
    if (hooks_.setTitleVisible) hooks_.setTitleVisible(false);
}

void MainWindowState::windowWillMiniaturize() {
    if (hooks_.setIsInMiniaturizeState) hooks_.setIsInMiniaturizeState(true);
    ShellPage *current = currentPage_();
    // The page hears of it with the miniaturised state already set.
    if (current) current->viewWillDisappear();
    // Playback on the local or online page pauses while the window is miniaturised;
    // windowDidDeminiaturize resumes the same page.
    if (pages_.localPlayVC && current == pages_.localPlayVC) pages_.localPlayVC->pauseLocalPlayForIntoBackGround();
    else if (pages_.onlinePlayVC && current == pages_.onlinePlayVC) pages_.onlinePlayVC->pauseLocalPlayForIntoBackGround();
}

void MainWindowState::windowDidDeminiaturize() {
    ShellPage *current = currentPage_();
    // The page comes back from the Dock: it hears of it while the
    // miniaturised state still holds.
    if (current) {
        current->viewWillAppear();
        current->viewDidAppear();
    }
    if (hooks_.setIsInMiniaturizeState) hooks_.setIsInMiniaturizeState(false);
    if (pages_.localPlayVC && current == pages_.localPlayVC) pages_.localPlayVC->resumePlayLocalPlayForBecomeActive();
    else if (pages_.onlinePlayVC && current == pages_.onlinePlayVC)
        pages_.onlinePlayVC->resumePlayLocalPlayForBecomeActive();
    // A miniaturise from full screen first left full screen (clickCustomMiniaturizeBtn), so coming
    // back re-enters it. The flag is cleared either way, so a later de-miniaturise does not repeat
    // the toggle.
    if (needBecomeFullScreenWhenLeaveMiniaturize_) call(hooks_.toggleFullScreen);
    needBecomeFullScreenWhenLeaveMiniaturize_ = false;
}

void MainWindowState::escapeFullScreen() {
    // The check uses this object's own flag, which changes only when the window reports.
    if (!isFullScreen_) return;
    ShellPage *current = currentPage_();
    FullScreenPage *page = nullptr;
    if (pages_.liveShowVC && current == pages_.liveShowVC) page = pages_.liveShowVC;
    else if (pages_.localPlayVC && current == pages_.localPlayVC) page = pages_.localPlayVC;
    if (page && page->isFullScreenItemState()) {
        page->clickFullScreenItem();
        return;
    }
    call(hooks_.toggleFullScreen);
}

void MainWindowState::clickCustomZoomBtn() { call(hooks_.toggleFullScreen); }

void MainWindowState::clickCustomMiniaturizeBtn() {
    if (!isFullScreen_) {
        call(hooks_.miniaturize);
        return;
    }
    // From full screen the window first leaves it and miniaturises miniaturizeDelay later. The
    // hook is copied into the lambda and alive_ is checked, so the delayed call is skipped once
    // this object is destroyed.
    needBecomeFullScreenWhenLeaveMiniaturize_ = true;
    call(hooks_.toggleFullScreen);
    std::weak_ptr<bool> alive = alive_;
    auto miniaturize = hooks_.miniaturize;
    wz::dispatchMainAfter(miniaturizeDelay(), [alive, miniaturize] {
        if (alive.lock() && miniaturize) miniaturize();
    });
}

void MainWindowState::liveShowRequestedFullScreen() {
    LiveShowPage *live = pages_.liveShowVC;
    if (!live) return;
    // The page's item state gives the direction. Set means the page wants full screen: its chrome
    // and views hide, and the window enters full screen unless it is already there. Clear means
    // the page left it: everything shows again.
    if (live->isFullScreenItemState()) {
        live->setIsFullScreenFromItem(true);
        showOrHideLiveShowViewFullScreenIsShow(false);
        live->showOrHideViewsOfLiveShowForFullScreenIsShow(false);
        if (!isFullScreen_) call(hooks_.toggleFullScreen);
    } else {
        showOrHideLiveShowViewFullScreenIsShow(true);
        live->showOrHideViewsOfLiveShowForFullScreenIsShow(true);
        // A full screen the user entered from the window stays.
        if (isFullScreen_ && !isFullScreenFromButton_) call(hooks_.toggleFullScreen);
    }
}

void MainWindowState::localPlayRequestedFullScreen() {
    if (!pages_.localPlayVC) return;
    call(hooks_.clearKeyboardFocus);
    std::weak_ptr<bool> alive = alive_;
    // The rest runs localRequestDelay later, after focus is cleared. The lambda uses this only
    // after alive_ confirms the object still exists. For example, with the item state true while
    // the window is normal, the chrome hides and the window toggles into full screen; with it
    // false while in full screen, the chrome shows and the window toggles out.
    wz::dispatchMainAfter(localRequestDelay(), [this, alive] {
        if (!alive.lock()) return;
        LocalPlayBackPage *local = pages_.localPlayVC;
        const bool s = local->isFullScreenItemState();
        showOrHideLiveShowViewFullScreenIsShow(!s);
        local->showOrHideViewsOfLiveShowForFullScreenIsShow(!s);
        if (!isFullScreen_ && local->isFullScreenItemState()) call(hooks_.toggleFullScreen);
        if (isFullScreen_ && !local->isFullScreenItemState()) call(hooks_.toggleFullScreen);
    });
}
