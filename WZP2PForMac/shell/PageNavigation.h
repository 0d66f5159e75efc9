#pragma once
// The main window's pages and the rules for moving between them: which
// navigation button is on, which page is shown, the client-login gate with
// the page remembered for after the login, and the hand-back of cameras when
// the remote playback page is left. The widgets only forward clicks here and
// show the state, so the rules run without pixels.
#include "platform/foundation/RunLoopTimer.h"

#include <QObject>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>

class QWidget;

namespace wz {
class UserDefaults;
}

// What the shell needs of every page: its view, and the calls around its
// showing. The shell calls viewWillAppear before the page's view is shown
// (and viewDidAppear after), viewWillDisappear before another page replaces
// it; around miniaturising it makes the same calls with the app-wide
// isInMiniaturizeState set, so a page can tell the two apart.
class ShellPage {
public:
    virtual ~ShellPage() = default;
    virtual QWidget *pageView() = 0;
    virtual void viewWillAppear() {}
    virtual void viewDidAppear() {}
    virtual void viewWillDisappear() {}
};

// A page that can ask the main window for full screen.
class FullScreenPage : public ShellPage {
public:
    virtual bool isDealingFullScreenBlock() const = 0;
    virtual void setIsDealingFullScreenBlock(bool v) = 0;
    virtual bool isFullScreenItemState() const = 0;
    virtual void setIsFullScreenItemState(bool v) = 0;
    virtual void setClickTheItemFullScreen(std::function<void()> request) = 0;
    virtual void showOrHideViewsOfLiveShowForFullScreenIsShow(bool show) = 0;
    // The page's own full-screen item (its menu's "全屏"): toggles the page's
    // full screen and asks the window to follow.
    virtual void clickFullScreenItem() = 0;
};

class LiveShowPage : public FullScreenPage {
public:
    virtual void setIsFullScreenFromItem(bool v) = 0;
    // Closes the pan-tilt control-panel window, if one is open, and forgets it.
    virtual void closeControlPanelWindow() = 0;
    virtual void getDatasFirstTime() = 0;
    virtual void setIsNotInAppLaunchState(bool v) = 0;
    virtual void setLoginInSuccessBlock(std::function<void(const QString &userName)> block) = 0;
    virtual void setIsNeedToRefrenshViews(bool v) = 0;
    virtual void setIsOneKeyAdding(bool v) = 0;
    virtual void setIsShowingNoticeOfOnekeyAdd(bool v) = 0;
    virtual void viewRefrenshAllViewByAddingAllDevicesIsInLiveShowVC(bool isInLiveShowVC) = 0;
};

class LocalPlayBackPage : public FullScreenPage {
public:
    virtual void pauseLocalPlayForIntoBackGround() = 0;
    virtual void resumePlayLocalPlayForBecomeActive() = 0;
};

class OnlinePlayBackPage : public ShellPage {
public:
    virtual void pauseLocalPlayForIntoBackGround() = 0;
    virtual void resumePlayLocalPlayForBecomeActive() = 0;
    // Whether the page holds cameras whose live video it stopped.
    virtual bool searchedArrIsEmpty() const = 0;
    virtual void setAllCameraIfIsOnLinePlayingBack() = 0;
    virtual void setCanRightMouseDown(bool v) = 0;
    virtual void startAllDevicesLiveShow() = 0;
    virtual void stopNowDevicePlayBack() = 0;
};

class SettingPage : public ShellPage {
public:
    virtual bool isNeedLiveShowRefrenshData() const = 0;
    virtual void setIsNeedLiveShowRefrenshData(bool v) = 0;
    virtual void setFinalNeedLiveShowRefrenshDataBlock(std::function<void()> block) = 0;
    virtual void resignAllSettingVCTextFieldToBecomeInValid() = 0;
};

// The five pages, owned elsewhere for the life of the window.
struct ShellPages {
    LiveShowPage *liveShowVC = nullptr;
    LocalPlayBackPage *localPlayVC = nullptr;
    OnlinePlayBackPage *onlinePlayVC = nullptr;
    SettingPage *settingVC = nullptr;
    ShellPage *devLogsVC = nullptr;
};

// Tags of the top bar's navigation buttons.
enum NavTag : int {
    kNavLiveShow = 1000,
    kNavOneKeyAdd = 1001,
    kNavLocalPlay = 1002,
    kNavOnlinePlay = 1003,
    kNavSetting = 1004,
    kNavLogout = 1005,
    kNavQuit = 1006,
};

class PageNavigation : public QObject {
    Q_OBJECT
public:
    // What the navigation asks of the window around it.
    struct Hooks {
        // Puts `to`'s view in the page area in place of `from`'s.
        std::function<void(ShellPage *from, ShellPage *to)> switchPage;
        std::function<void()> prensentToWindowForUserLogin;
        std::function<void()> addAllDeivcesCanBeSearched;
        std::function<void()> prensentToWindowForUserLogout;
        std::function<void()> prensentToWindowForQuitApp;
        // The blocking overlay over the main window's content (text) and its removal.
        std::function<void(const QString &text)> addBlockingOverlay;
        std::function<void()> deleteBlockingOverlay;
        // The remote page's own wait notice goes before the main window's overlay.
        std::function<void()> deleteOnlinePageProgress;
        // "用户：<name>" into the top bar.
        std::function<void(const QString &text)> setUserNameText;
    };

    PageNavigation(ShellPages pages, wz::UserDefaults &defaults, Hooks hooks, QObject *parent = nullptr);
    ~PageNavigation() override;

    // Installs the pages' callbacks and makes the live view current.
    void setUpBottomTotalView();

    void clickTheButton(int tag);

    void prensentToLiveShowVC();
    void prensentToLocalPlayVC();
    void prensentToOnlinePlayVC();
    void prensentToSettingVC();
    void prensentToDevLogsVC();
    void checkIfIsOnlineVCandChosePrensentToVC(ShellPage *page);
    // The live view at once, without the remote page's hand-back (quitting).
    void switchStraightToLiveView() { switchTo(pages_.liveShowVC); }
    bool isLiveViewCurrent() const { return currentVC_ == pages_.liveShowVC; }

    // The login window's outcome: open the remembered page (or run the
    // one-key add that asked for the login), or, when the login was
    // cancelled, put "预览" back on and forget both.
    void userLoginSucceeded();
    void userLoginCancelled();
    bool oneKeyAddAfterLogin() const { return oneKeyAddAfterLogin_; }

    ShellPage *currentVC() const { return currentVC_; }
    ShellPage *ptesentToVC() const { return ptesentToVC_; }
    ShellPage *needPresentToVC() const { return needPresentToVC_; }
    int selectedTag() const { return selectedTag_; }
    void setSelectedTag(int tag);
    bool isHandingBack() const { return needPresentToVC_ != nullptr; }
    const ShellPages &pages() const { return pages_; }

    // How long the overlay stays after the remote page gave its cameras back.
    static std::chrono::milliseconds handBackSettleDelay();
    static void setHandBackSettleDelay(std::chrono::milliseconds delay);
    // How long the poll waits for the remote page to give its cameras back
    // before the switch goes ahead anyway (15 s).
    static std::chrono::milliseconds handBackTimeout();
    static void setHandBackTimeout(std::chrono::milliseconds timeout);

signals:
    void selectedTagChanged(int tag);
    void currentPageChanged(ShellPage *page);

private:
    bool userHasLogined() const;
    void switchTo(ShellPage *page);
    void setUpCouldPrensentOnlinePlayBackTimer();
    void repeatCouldPrensentOnlinePlayBack();
    void removeTheCouldPrensentOnlinePlayBackTimer();

    ShellPages pages_;
    wz::UserDefaults &defaults_;
    Hooks hooks_;
    ShellPage *currentVC_ = nullptr;
    ShellPage *ptesentToVC_ = nullptr;
    bool oneKeyAddAfterLogin_ = false;
    ShellPage *needPresentToVC_ = nullptr;
    int selectedTag_ = kNavLiveShow;
    std::shared_ptr<wz::RunLoopTimer> couldPrensentOnlinePlayBackTimer_;
    std::chrono::steady_clock::time_point handBackStarted_;
};
