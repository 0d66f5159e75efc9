/*
 * Placeholder implementations of the shell's page interfaces. Each stores what the shell sets in
 * public fields and flags, and answers queries from them. FullScreenFlags adds the full-screen
 * state shared by the live and local pages. PlaceholderView owns each page's widget through a
 * QPointer, so deleting the page and deleting the parent widget can happen in either order.
 */
#pragma once
// Stand-in pages the main window shows until the real pages take their
// place: each keeps the flags and callbacks the shell sets and answers what
// the shell asks, with an empty dark view.
#include "WZP2PForMac/shell/PageNavigation.h"

#include <QPointer>
#include <QStringList>
#include <QWidget>

class PlaceholderPageView : public QWidget {
    Q_OBJECT
public:
    explicit PlaceholderPageView(const QString &name, QWidget *parent = nullptr);
};

// Owns its view unless a parent widget has deleted it first.
class PlaceholderView {
public:
    explicit PlaceholderView(QWidget *view) : view_(view) {}
    // QPointer turns null once Qt deletes the widget through its parent, and deleting a null
    // pointer does nothing.
    ~PlaceholderView() { delete view_.data(); }
    // A copy would delete the same widget twice.
    PlaceholderView(const PlaceholderView &) = delete;
    PlaceholderView &operator=(const PlaceholderView &) = delete;
    QWidget *get() const { return view_.data(); }

private:
    QPointer<QWidget> view_;
};

// The flags of a page with a full-screen request.
template <typename Base>
class FullScreenFlags : public Base {
public:
    bool isDealingFullScreenBlock() const override { return dealing_; }
    void setIsDealingFullScreenBlock(bool v) override { dealing_ = v; }
    bool isFullScreenItemState() const override { return itemState_; }
    void setIsFullScreenItemState(bool v) override { itemState_ = v; }
    void setClickTheItemFullScreen(std::function<void()> request) override { clickTheItemFullScreen = std::move(request); }
    void showOrHideViewsOfLiveShowForFullScreenIsShow(bool show) override { sidePartsShown = show; }
    // The item state toggles even without a request callback. Only when a callback is set does
    // dealing_ become true before the call, and it stays true until setIsDealingFullScreenBlock
    // clears it.
    void clickFullScreenItem() override {
        itemState_ = !itemState_;
        if (!clickTheItemFullScreen) return;
        dealing_ = true;
        clickTheItemFullScreen();
    }

    std::function<void()> clickTheItemFullScreen;
    bool sidePartsShown = true;

private:
    bool dealing_ = false;
    bool itemState_ = false;
};

class PlaceholderLiveShowPage : public FullScreenFlags<LiveShowPage> {
public:
    explicit PlaceholderLiveShowPage(QWidget *parent = nullptr);
    QWidget *pageView() override { return view_.get(); }
    void setIsFullScreenFromItem(bool v) override { isFullScreenFromItem = v; }
    void closeControlPanelWindow() override {}
    // Counts the calls, so the number of data reloads can be read back.
    void getDatasFirstTime() override { ++treeReloads; }
    void setIsNotInAppLaunchState(bool v) override { isNotInAppLaunchState = v; }
    void setLoginInSuccessBlock(std::function<void(const QString &)> block) override { loginInSuccessBlock = std::move(block); }
    void setIsNeedToRefrenshViews(bool v) override { isNeedToRefrenshViews = v; }
    void setIsOneKeyAdding(bool v) override { isOneKeyAdding = v; }
    void setIsShowingNoticeOfOnekeyAdd(bool v) override { isShowingNoticeOfOnekeyAdd = v; }
    void viewRefrenshAllViewByAddingAllDevicesIsInLiveShowVC(bool) override {}

    bool isFullScreenFromItem = false;
    bool isNotInAppLaunchState = false;
    bool isNeedToRefrenshViews = false;
    bool isOneKeyAdding = false;
    bool isShowingNoticeOfOnekeyAdd = false;
    int treeReloads = 0;
    std::function<void(const QString &)> loginInSuccessBlock;

private:
    PlaceholderView view_;
};

class PlaceholderLocalPlayBackPage : public FullScreenFlags<LocalPlayBackPage> {
public:
    explicit PlaceholderLocalPlayBackPage(QWidget *parent = nullptr);
    QWidget *pageView() override { return view_.get(); }
    void pauseLocalPlayForIntoBackGround() override { paused = true; }
    void resumePlayLocalPlayForBecomeActive() override { paused = false; }
    bool paused = false;

private:
    PlaceholderView view_;
};

class PlaceholderOnlinePlayBackPage : public OnlinePlayBackPage {
public:
    explicit PlaceholderOnlinePlayBackPage(QWidget *parent = nullptr);
    QWidget *pageView() override { return view_.get(); }
    void pauseLocalPlayForIntoBackGround() override { paused = true; }
    void resumePlayLocalPlayForBecomeActive() override { paused = false; }
    // Empty after startAllDevicesLiveShow, which clears the list.
    bool searchedArrIsEmpty() const override { return searchedArr.isEmpty(); }
    void setAllCameraIfIsOnLinePlayingBack() override {}
    void setCanRightMouseDown(bool v) override { canRightMouseDown = v; }
    void startAllDevicesLiveShow() override { searchedArr.clear(); }
    void stopNowDevicePlayBack() override {}

    QStringList searchedArr;  // UIDs of the cameras whose live video the page stopped
    bool paused = false;
    bool canRightMouseDown = true;

private:
    PlaceholderView view_;
};

class PlaceholderSettingPage : public SettingPage {
public:
    explicit PlaceholderSettingPage(QWidget *parent = nullptr);
    QWidget *pageView() override { return view_.get(); }
    // The flag is only stored, and finalBlock is kept but never called in this class.
    bool isNeedLiveShowRefrenshData() const override { return needRefresh_; }
    void setIsNeedLiveShowRefrenshData(bool v) override { needRefresh_ = v; }
    void setFinalNeedLiveShowRefrenshDataBlock(std::function<void()> block) override { finalBlock = std::move(block); }
    void resignAllSettingVCTextFieldToBecomeInValid() override {}

    std::function<void()> finalBlock;

private:
    PlaceholderView view_;
    bool needRefresh_ = false;
};

// The logs page implements only pageView. The appear calls fall to the ShellPage defaults.
class PlaceholderDevLogsPage : public ShellPage {
public:
    explicit PlaceholderDevLogsPage(QWidget *parent = nullptr);
    QWidget *pageView() override { return view_.get(); }

private:
    PlaceholderView view_;
};
