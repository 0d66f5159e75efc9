/*
 * Routes the shell's navigation buttons to pages, gating all pages except live show behind login.
 * A refused click remembers its page or one-key add, and userLoginSucceeded resumes it while
 * userLoginCancelled drops it. Every page change goes through switchTo, which calls the switchPage
 * hook and emits currentPageChanged. Leaving the online playback page while its searched list is
 * non-empty starts a hand-back: playback stops, live show restarts, and a blocking overlay
 * appears. A polling timer then waits until the list empties or handBackTimeout passes; after
 * handBackSettleDelay it removes the overlay and switches to the last requested page.
 */
#include "WZP2PForMac/shell/PageNavigation.h"

#include "WZP2PForMac/shell/ShellStyle.h"
#include "WZP2PForMac/shell/UserDefaultsKeys.h"
#include "platform/foundation/Dispatch.h"

#include <QPointer>

#include <atomic>
#include <utility>

namespace {

// These are process-wide atomics, so the setters affect every instance. The defaults are a 1.5 s
// settle delay and a 15 s timeout.
std::atomic<long long> g_settleMs{1500};
std::atomic<long long> g_handBackTimeoutMs{15000};

// The readiness poll's period: the single-precision value of 0.1 s.
constexpr std::chrono::milliseconds kPollInterval{100};

}  // namespace

std::chrono::milliseconds PageNavigation::handBackSettleDelay() { return std::chrono::milliseconds(g_settleMs.load()); }

void PageNavigation::setHandBackSettleDelay(std::chrono::milliseconds delay) { g_settleMs = delay.count(); }

std::chrono::milliseconds PageNavigation::handBackTimeout() { return std::chrono::milliseconds(g_handBackTimeoutMs.load()); }

void PageNavigation::setHandBackTimeout(std::chrono::milliseconds timeout) { g_handBackTimeoutMs = timeout.count(); }

PageNavigation::PageNavigation(ShellPages pages, wz::UserDefaults &defaults, Hooks hooks, QObject *parent)
    : QObject(parent), pages_(pages), defaults_(defaults), hooks_(std::move(hooks)) {}

// The poll timer is invalidated so it cannot fire into a destroyed object.
PageNavigation::~PageNavigation() { removeTheCouldPrensentOnlinePlayBackTimer(); }

void PageNavigation::setUpBottomTotalView() {
    // The callbacks hold the navigation weakly: pages outlive no window, but
    // a late call must not reach a destroyed controller.
    QPointer<PageNavigation> weak(this);
    // Each page callback is installed only when its page exists.
    if (pages_.liveShowVC) {
        pages_.liveShowVC->setLoginInSuccessBlock([weak](const QString &userName) {
            if (weak && weak->hooks_.setUserNameText)
                weak->hooks_.setUserNameText(wz::shell::localizedString("用户：") + userName);
        });
    }
    if (pages_.settingVC) {
        // The reload runs only when settings flagged it, and clearing the flag afterwards limits
        // it to one reload per flag.
        pages_.settingVC->setFinalNeedLiveShowRefrenshDataBlock([weak] {
            if (!weak) return;
            SettingPage *setting = weak->pages_.settingVC;
            if (!setting->isNeedLiveShowRefrenshData()) return;
            if (weak->pages_.liveShowVC) weak->pages_.liveShowVC->getDatasFirstTime();
            setting->setIsNeedLiveShowRefrenshData(false);
        });
    }
    // The start page is set without switchTo, so the switchPage hook is not called for it.
    currentVC_ = pages_.liveShowVC;
    emit currentPageChanged(currentVC_);
}

bool PageNavigation::userHasLogined() const { return defaults_.boolForKey(wz::keys::kUserHasLogined); }

void PageNavigation::setSelectedTag(int tag) {
    // Re-selecting the same tag emits nothing.
    if (selectedTag_ == tag) return;
    selectedTag_ = tag;
    emit selectedTagChanged(tag);
}

void PageNavigation::clickTheButton(int tag) {
    // Action buttons leave the selection unchanged. Tags outside kNavLiveShow..kNavQuit select
    // nothing and fall to default.
    const bool isAction = tag == kNavOneKeyAdd || tag == kNavLogout || tag == kNavQuit;
    // Page buttons take the selection before the login test, so a refused
    // page stays on until the login window ends.
    if (!isAction && tag >= kNavLiveShow && tag <= kNavQuit) setSelectedTag(tag);

    // When logged out, the page is remembered and the login window opens; the page is shown later
    // by userLoginSucceeded. Only the last refused page is kept.
    const auto gate = [this](ShellPage *page, void (PageNavigation::*show)()) {
        if (userHasLogined()) {
            (this->*show)();
            return;
        }
        if (page) ptesentToVC_ = page;
        if (hooks_.prensentToWindowForUserLogin) hooks_.prensentToWindowForUserLogin();
    };

    switch (tag) {
    case kNavLiveShow:
        prensentToLiveShowVC();
        break;
    case kNavOneKeyAdd:
        if (!userHasLogined()) {
            // The add runs once the login succeeds: one click is enough.
            oneKeyAddAfterLogin_ = true;
            if (hooks_.prensentToWindowForUserLogin) hooks_.prensentToWindowForUserLogin();
        } else if (hooks_.addAllDeivcesCanBeSearched) {
            hooks_.addAllDeivcesCanBeSearched();
        }
        break;
    case kNavLocalPlay:
        gate(pages_.localPlayVC, &PageNavigation::prensentToLocalPlayVC);
        break;
    case kNavOnlinePlay:
        gate(pages_.onlinePlayVC, &PageNavigation::prensentToOnlinePlayVC);
        break;
    case kNavSetting:
        gate(pages_.settingVC, &PageNavigation::prensentToSettingVC);
        break;
    case kNavLogout:
        // Logout while logged out opens the login window instead.
        if (!userHasLogined()) {
            if (hooks_.prensentToWindowForUserLogin) hooks_.prensentToWindowForUserLogin();
        } else if (hooks_.prensentToWindowForUserLogout) {
            hooks_.prensentToWindowForUserLogout();
        }
        break;
    case kNavQuit:
        if (hooks_.prensentToWindowForQuitApp) hooks_.prensentToWindowForQuitApp();
        break;
    default:
        break;
    }
}

void PageNavigation::userLoginSucceeded() {
    // The pending page is cleared before any present function runs, so a login started from that
    // step starts clean.
    ShellPage *page = ptesentToVC_;
    ptesentToVC_ = nullptr;
    const bool oneKeyAdd = std::exchange(oneKeyAddAfterLogin_, false);
    if (page == pages_.liveShowVC) prensentToLiveShowVC();
    else if (page == pages_.localPlayVC) prensentToLocalPlayVC();
    else if (page == pages_.onlinePlayVC) prensentToOnlinePlayVC();
    else if (page == pages_.settingVC) prensentToSettingVC();
    else if (page == pages_.devLogsVC) prensentToDevLogsVC();
    // The add runs after the page switch.
    if (oneKeyAdd && hooks_.addAllDeivcesCanBeSearched) hooks_.addAllDeivcesCanBeSearched();
}

void PageNavigation::userLoginCancelled() {
    ptesentToVC_ = nullptr;
    oneKeyAddAfterLogin_ = false;
    // Selection returns to live show, undoing the selection the refused click took.
    setSelectedTag(kNavLiveShow);
}

void PageNavigation::switchTo(ShellPage *page) {
    // A null page or the current page causes neither the hook call nor the signal.
    if (!page || page == currentVC_) return;
    ShellPage *from = currentVC_;
    if (hooks_.switchPage) hooks_.switchPage(from, page);
    currentVC_ = page;
    emit currentPageChanged(page);
}

void PageNavigation::prensentToLiveShowVC() {
    if (currentVC_ != pages_.liveShowVC) checkIfIsOnlineVCandChosePrensentToVC(pages_.liveShowVC);
}

void PageNavigation::prensentToLocalPlayVC() {
    if (currentVC_ != pages_.localPlayVC) checkIfIsOnlineVCandChosePrensentToVC(pages_.localPlayVC);
}

void PageNavigation::prensentToSettingVC() {
    if (currentVC_ != pages_.settingVC) checkIfIsOnlineVCandChosePrensentToVC(pages_.settingVC);
}

void PageNavigation::prensentToDevLogsVC() {
    if (currentVC_ != pages_.devLogsVC) checkIfIsOnlineVCandChosePrensentToVC(pages_.devLogsVC);
}

void PageNavigation::prensentToOnlinePlayVC() {
    // Nothing is handed back here: the remote page is not the one being left.
    switchTo(pages_.onlinePlayVC);
}

void PageNavigation::checkIfIsOnlineVCandChosePrensentToVC(ShellPage *page) {
    OnlinePlayBackPage *online = pages_.onlinePlayVC;
    // A hand-back is needed only when leaving the online page.
    if (!online || currentVC_ != online) {
        switchTo(page);
        return;
    }
    // If the list is empty after this call, the switch happens at once with no overlay.
    online->setAllCameraIfIsOnLinePlayingBack();
    if (online->searchedArrIsEmpty()) {
        switchTo(page);
        return;
    }
    // A hand-back is already under way: only the destination changes.
    if (needPresentToVC_) {
        needPresentToVC_ = page;
        return;
    }
    QPointer<PageNavigation> weak(this);
    wz::dispatchMain([weak] {
        if (!weak) return;
        if (weak->hooks_.deleteOnlinePageProgress) weak->hooks_.deleteOnlinePageProgress();
        if (weak->pages_.onlinePlayVC) weak->pages_.onlinePlayVC->setCanRightMouseDown(false);
        if (weak->hooks_.addBlockingOverlay)
            weak->hooks_.addBlockingOverlay(wz::shell::localizedString("正在停止回放，请稍候……"));
    });
    online->stopNowDevicePlayBack();
    online->startAllDevicesLiveShow();
    needPresentToVC_ = page;
    setUpCouldPrensentOnlinePlayBackTimer();
}

void PageNavigation::setUpCouldPrensentOnlinePlayBackTimer() {
    if (couldPrensentOnlinePlayBackTimer_) return;
    // The timeout is measured from here.
    handBackStarted_ = std::chrono::steady_clock::now();
    QPointer<PageNavigation> weak(this);
    couldPrensentOnlinePlayBackTimer_ = wz::RunLoopTimer::scheduled(kPollInterval, true, [weak](wz::RunLoopTimer &) {
        if (weak) weak->repeatCouldPrensentOnlinePlayBack();
    });
    // The first poll runs at once instead of 100 ms later.
    couldPrensentOnlinePlayBackTimer_->setFireDate(std::chrono::milliseconds(0));
}

void PageNavigation::repeatCouldPrensentOnlinePlayBack() {
    // A page that never gives its cameras back must not hold the window on it.
    const bool timedOut = std::chrono::steady_clock::now() - handBackStarted_ >= handBackTimeout();
    // Polling stops when the online page is gone, its list is empty, or the timeout has passed.
    if (pages_.onlinePlayVC && !pages_.onlinePlayVC->searchedArrIsEmpty() && !timedOut) return;
    QPointer<PageNavigation> weak(this);
    // needPresentToVC_ stays set until the delayed switch, so clicks in that window only change
    // the destination. If the list empties at 2.3 s, the overlay goes and the switch happens at
    // about 3.8 s.
    wz::dispatchMain([weak] {
        wz::dispatchMainAfter(handBackSettleDelay(), [weak] {
            if (!weak) return;
            if (weak->hooks_.deleteBlockingOverlay) weak->hooks_.deleteBlockingOverlay();
            ShellPage *target = weak->needPresentToVC_;
            weak->needPresentToVC_ = nullptr;
            weak->switchTo(target);
        });
    });
    // The timer is removed straight after the switch is scheduled, so the completion runs once.
    removeTheCouldPrensentOnlinePlayBackTimer();
}

void PageNavigation::removeTheCouldPrensentOnlinePlayBackTimer() {
    // This does nothing when no timer exists.
    if (couldPrensentOnlinePlayBackTimer_) couldPrensentOnlinePlayBackTimer_->invalidate();
    couldPrensentOnlinePlayBackTimer_.reset();
}
