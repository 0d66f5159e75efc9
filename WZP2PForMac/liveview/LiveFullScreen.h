#pragma once
// The live page's window menu (a right click on a live window), its
// actions, the page's own full screen and the thin button that closes and
// opens the left panel. Full screen is shared with the shell: the page
// flips its flags and asks the shell, which hides its bars, moves the main
// window in or out of full screen and calls back
// showOrHideViewsOfLiveShowForFullScreenIsShow. Main thread.
#include <QPointF>
#include <QPointer>
#include <QSizeF>

class LiveShowSingleView;
class LiveShowViewController;
class QMenu;
class QMRButton;

class LiveFullScreen {
public:
    static constexpr double kButtonWidth = 6.25, kButtonHeight = 45;

    explicit LiveFullScreen(LiveShowViewController &page) : page_(page) {}

    // The grid's report of a click (kind 0) or right click (kind 1) at
    // `point` (grid points); `window` is null off every window.
    void windowClick(LiveShowSingleView *window, int kind, const QPointF &point);
    // The menu for the selected window as it stands (owned by the caller).
    QMenu *creatWindowMenu(LiveShowSingleView *clicked);
    // The last menu shown, while it is open.
    QMenu *shownMenu() const { return shownMenu_; }

    void clickFullScreenForLiveShowView();
    void autoSizeForLiveShowView();
    void stopAndRemoveForLiveShowView();
    void showStatusBarForLiveShowView();

    void showOrHideViewsOfLiveShowForFullScreenIsShow(bool show);
    void showOrHideLeftVForFullScreenIsShow(bool show);
    void showOrHideBottomVForFullScreenIsShow(bool show);
    void showOrHideTheBtnForCloseOrShowLeftVForFullScreenIsShow(bool show);
    void showOrHideTheLiveContBarVForFullScreenIsShow(bool show);
    void showTheOrignalStateForListOutlineVAndCloseShowLeftVBtn();

    void setUpCloseShowLeftViewsButton();
    void clickToCloseOrShowLeftTotalV();
    QMRButton *closeShowLeftV_Btn() const { return closeShowLeftV_Btn_; }
    // The button's flag: the left panel was closed with it.
    bool closeShowLeftVFlag() const;

    // Side parts as the full screen left them.
    bool leftVShown() const { return leftVShown_; }
    bool bottomVShown() const { return bottomVShown_; }
    // The width between the left area and the right area (the button's).
    double closeShowWidth() const { return buttonShown_ ? kButtonWidth : 0; }
    // Places the button at the left area's right edge, centred in height.
    void layoutButton(const QSizeF &root, double left);

private:
    LiveShowViewController &page_;
    QPointer<QMRButton> closeShowLeftV_Btn_;
    QPointer<QMenu> shownMenu_;
    bool leftVShown_ = true, bottomVShown_ = true, buttonShown_ = true;
};
