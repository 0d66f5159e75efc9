#pragma once
// The live page's remaining concerns, each a part of its own with the
// operations the page names, so that the page and its other parts already
// call them by those names. What each does now is the least the parts built
// so far rely on; each part's own work replaces its body here (move a part
// to files of its own when it grows).
#include <QPointF>
#include <QString>

#include <memory>


class LiveShowSingleView;
class LiveShowViewController;
class QPushButton;

// Full screen, the window menu and the left panel's button.
class LiveFullScreen {
public:
    explicit LiveFullScreen(LiveShowViewController &page) : page_(page) {}
    void windowClick(LiveShowSingleView *window, int kind, const QPointF &point);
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

private:
    LiveShowViewController &page_;
};

// Pan-tilt, lens and preset commands and the control-panel window.
class LivePanTilt {
public:
    explicit LivePanTilt(LiveShowViewController &page) : page_(page) {}
    void showControlPanelForLiveShowView();
    void closeControlPanelWindow();
    void directionNineButton(int number, QPushButton *sender);
    void functionButton(int number);
    void callsOfPrePostion(int action, int selectRowNum);

private:
    LiveShowViewController &page_;
};

// The layout chooser's handler and single-window mode.
class LiveLayouts {
public:
    explicit LiveLayouts(LiveShowViewController &page) : page_(page) {}
    void choseWinNumMode(int layout);
    void leftMouseDoubleClick(LiveShowSingleView *window);

private:
    LiveShowViewController &page_;
};
