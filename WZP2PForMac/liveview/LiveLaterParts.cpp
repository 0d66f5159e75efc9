// The bodies of the parts whose own work comes later: each does the least
// the page's other parts rely on now, and nothing more.
#include "WZP2PForMac/liveview/LiveLaterParts.h"

#include "WZP2PForMac/liveview/LiveShowSingleView.h"
#include "WZP2PForMac/liveview/LiveShowViewController.h"

// ------------------------------------------------------------------ full screen and the window menu

// A click selects its window (the grid did); the bar follows the selection.
void LiveFullScreen::windowClick(LiveShowSingleView *, int, const QPointF &) { page_.checkAndRefrenshTheViewsOfBarV(); }
void LiveFullScreen::clickFullScreenForLiveShowView() {}
void LiveFullScreen::autoSizeForLiveShowView() {}
void LiveFullScreen::stopAndRemoveForLiveShowView() {}
void LiveFullScreen::showStatusBarForLiveShowView() {}
void LiveFullScreen::showOrHideViewsOfLiveShowForFullScreenIsShow(bool) {}
void LiveFullScreen::showOrHideLeftVForFullScreenIsShow(bool) {}
void LiveFullScreen::showOrHideBottomVForFullScreenIsShow(bool) {}
void LiveFullScreen::showOrHideTheBtnForCloseOrShowLeftVForFullScreenIsShow(bool) {}
void LiveFullScreen::showOrHideTheLiveContBarVForFullScreenIsShow(bool) {}
void LiveFullScreen::showTheOrignalStateForListOutlineVAndCloseShowLeftVBtn() {}
void LiveFullScreen::setUpCloseShowLeftViewsButton() {}
void LiveFullScreen::clickToCloseOrShowLeftTotalV() {}

// ------------------------------------------------------------------ pan-tilt

void LivePanTilt::showControlPanelForLiveShowView() {}
void LivePanTilt::closeControlPanelWindow() {}
void LivePanTilt::directionNineButton(int, QPushButton *) {}
void LivePanTilt::functionButton(int) {}
void LivePanTilt::callsOfPrePostion(int, int) {}

// ------------------------------------------------------------------ layouts

void LiveLayouts::choseWinNumMode(int) {}
void LiveLayouts::leftMouseDoubleClick(LiveShowSingleView *) {}
