/*
 * Builds and carries out the live window's right-click menu, switches the page's full screen, and
 * runs the thin button that folds the left panel. windowClick checks login and pending work before
 * showing the menu. creatWindowMenu reads the selected and clicked windows' cameras to choose and
 * enable items, and each item calls back into the page. A full-screen switch flips LivePageState's
 * flag and calls the page's clickTheItemFullScreen. The button's closed state is stored as a
 * "closedFlag" property on the button itself.
 */
#include "WZP2PForMac/liveview/LiveFullScreen.h"

#include "WZP2PForMac/liveview/LiveArt.h"
#include "WZP2PForMac/liveview/LiveControlBarView.h"
#include "WZP2PForMac/liveview/LiveShowSingleView.h"
#include "WZP2PForMac/liveview/LiveShowViewController.h"
#include "WZP2PForMac/liveview/LiveTotalView.h"
#include "WZP2PForMac/shell/Geometry.h"
#include "WZP2PForMac/shell/QMRButton.h"
#include "WZP2PForMac/shell/ShellStyle.h"
#include "WZP2PForMac/shell/UserDefaultsKeys.h"
#include "WzP2PSDK/control/MyDefCamera.h"
#include "platform/foundation/UserDefaults.h"

#include <QCursor>
#include <QMenu>

namespace K = wz::keys;

namespace {

// True only for the three isAlertState values checked here. A null camera counts as none.
bool alertPending(const std::shared_ptr<MyDefCamera> &c) {
    const int a = c ? int(c->isAlertState) : 0;
    return a == 101 || a == 102 || a == 103;
}

// An item whose on state shows the "menu_Select" mark (and no mark when off).
QAction *addItem(QMenu *menu, const char *title, std::function<void()> action, bool enabled = true,
                 std::optional<bool> on = std::nullopt) {
    QAction *a = menu->addAction(wz::shell::localizedString(title));
    a->setEnabled(enabled);
    if (on) {
        a->setCheckable(true);
        a->setChecked(*on);
        // The mark is set only for an item that starts checked. The menu is rebuilt for each
        // click, so it never needs updating.
        if (*on) a->setIcon(QIcon(wz::liveart::imageNamed(QStringLiteral("menu_Select"))));
    }
    // The menu is the connection's context, so the connection goes away with the menu.
    QObject::connect(a, &QAction::triggered, menu, std::move(action));
    return a;
}

}  // namespace

// ------------------------------------------------------------------ the window menu

void LiveFullScreen::windowClick(LiveShowSingleView *v, int kind, const QPointF &) {
    LivePageState &st = page_.state();
    // The control bar is refreshed on every click, left or right, before the kind is checked.
    page_.checkAndRefrenshTheViewsOfBarV();
    if (kind != 1) return;
    // When no user is logged in, a right click asks for login only once the app is past launch.
    // Otherwise nothing happens.
    if (!page_.defaults().boolForKey(K::kUserHasLogined)) {
        if (st.isNotInAppLaunchState) page_.prensentToWindowForUserLogin();
        return;
    }
    // No menu shows while devices are waiting to disconnect or while the one-key add notice is up.
    if (st.needDisconnectDevices_Arr_QmrSet.count() > 0 || st.isShowingNoticeOfOnekeyAdd) return;
    // Any open menu is closed first. WA_DeleteOnClose frees it, and the QPointer shownMenu_ then
    // becomes null.
    if (shownMenu_) shownMenu_->close();
    QMenu *menu = creatWindowMenu(v);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    shownMenu_ = menu;
    menu->popup(QCursor::pos());
}

QMenu *LiveFullScreen::creatWindowMenu(LiveShowSingleView *v) {
    const LivePageState &st = page_.state();
    LiveTotalView *grid = page_.liveTotal_V();
    LiveShowSingleView *selected = grid ? grid->selectLiveShowV() : nullptr;
    const auto selCam = selected ? selected->camera() : nullptr;
    const auto vCam = v ? v->camera() : nullptr;
    // The live items depend on the selected window, while canShoot judges the clicked window.
    // These can be two different windows.
    const bool live = selected && selected->isNeedLiveShow;
    const bool fs = st.isFullScreenItemState;
    // Pictures and no restart pending, judged on the window clicked.
    const bool canShoot = vCam && vCam->isNowLiveShow && !alertPending(vCam);

    // Parented to the page's root view, so a menu that is never closed is freed with the page.
    auto *menu = new QMenu(wz::shell::localizedString("编辑直播视图"), page_.rootView());
    menu->setObjectName(QStringLiteral("liveWindowMenu"));
    LiveShowViewController *page = &page_;
    addItem(menu, "全屏", [page] { page->clickFullScreenForLiveShowView(); }, true, fs);
    if (live) {
        addItem(menu, "自动调整", [page] { page->autoSizeForLiveShowView(); }, true, selCam && selCam->isAutoSizeModel);
        addItem(menu, "抓拍", [page] { page->getSnapshotForLiveShowView(); }, canShoot);
        addItem(menu, "录像", [page] { page->recordVideoForLiveShowView(); }, canShoot, selCam && selCam->isRecording);
        // Stop is disabled in full screen while the clicked camera is changing quality.
        addItem(menu, "停止显示", [page] { page->stopAndRemoveForLiveShowView(); },
                !(fs && vCam && vCam->isChangeQuality));
    }
    if (fs) addItem(menu, "显示控制面板", [page] { page->showControlPanelForLiveShowView(); });
    // The check state comes from the stored setting, not from the grid.
    addItem(menu, "显示状态栏", [page] { page->showStatusBarForLiveShowView(); }, true,
            page_.defaults().boolForKey(K::kShowStatusBar));
    return menu;
}

void LiveFullScreen::clickFullScreenForLiveShowView() {
    LivePageState &st = page_.state();
    // The flag flips before the page's handler is called, so the handler already sees the new
    // state.
    st.isFullScreenItemState = !st.isFullScreenItemState;
    if (!st.isFullScreenItemState) {
        // Leaving full screen closes the pan-tilt panel and reopens the left panel through the
        // button.
        page_.panTilt().closeControlPanelWindow();
        showTheOrignalStateForListOutlineVAndCloseShowLeftVBtn();
    }
    LiveRightArea &right = page_.rightArea();
    if (LiveControlBarView *bar = right.liveContBarV()) {
        // The window-count chooser is reset and closed on every switch, into or out of full
        // screen.
        bar->setButtonState(bar->chooseVideoNumBtn(), false);
    }
    right.closeChooser();
    if (page_.clickTheItemFullScreen) {
        // Marks that the full-screen handler is running before it is called.
        st.isDealingFullScreenBlock = true;
        page_.clickTheItemFullScreen();
    }
}

void LiveFullScreen::autoSizeForLiveShowView() {
    LiveTotalView *grid = page_.liveTotal_V();
    LiveShowSingleView *w = grid ? grid->selectLiveShowV() : nullptr;
    const auto c = w ? w->camera() : nullptr;
    // Acts only on a live camera in the selected window. Its DevItem is found by a linear search
    // on the UID.
    if (!c || !c->isLiveShow) return;
    std::shared_ptr<DevItem> d;
    for (const auto &item : page_.tree().allItemArr())
        if (item->dev_uid == c->uid()) {
            d = item;
            break;
        }
    if (!d) return;
    // The toggle follows the camera's fit, not the stored value.
    const bool fit = !c->isAutoSizeModel;
    // The row's values before the edit are the condition that finds the stored row. The values
    // after the edit are the change.
    const QVariantMap condition = d->rowValues();
    d->isAutoSize = fit ? QStringLiteral("1") : QStringLiteral("0");
    const QVariantMap change = d->rowValues();
    // If the first store refuses the edit, neither the camera nor the second store changes.
    if (!page_.store().editTheInfosOfSelectedDevItemWithChangeDict(change, condition)) return;
    c->isAutoSizeModel = fit;
    // The QPointer covers the window being deleted before the posted call runs.
    QPointer<LiveShowSingleView> window = w;
    page_.onMain([this, window] {
        if (window) page_.singleViewSetImgViewFrameToLiveShowForAutoSizeOrNotWithTheSingleV(window);
    });
    // The connect list's copy is updated with the same change and condition after the view update
    // is posted.
    page_.store().editTheOneNeedConnectedInfosOfSelectedDevItemWithChangeDict(change, condition);
}

void LiveFullScreen::stopAndRemoveForLiveShowView() {
    LiveTotalView *grid = page_.liveTotal_V();
    LiveShowSingleView *w = grid ? grid->selectLiveShowV() : nullptr;
    const auto c = w ? w->camera() : nullptr;
    if (!c) return;
    // The order is: stop the stream, delete the stored row by UID, post a tree reload, then clear
    // the window.
    page_.stopLiveShowForOneLiveShowSingleView(w);
    page_.refrenshAndDeleteOneDevNeedInLiveShowViewFromDevicesListWithDeleteConditionDict(
        {{QStringLiteral("dev_uid"), c->uid()}});
    page_.onMain([this] { page_.reloadTree(); });
    w->liveShowImgV()->hide();
    c->isInOnlinePlay = false;
    // Only the window lets go of the camera. The camera object stays in the page's lists.
    w->setCamera(nullptr);
    w->isNeedLiveShow = false;
}

void LiveFullScreen::showStatusBarForLiveShowView() {
    const bool shown = page_.defaults().boolForKey(K::kShowStatusBar);
    // The grid is reshaped for the opposite of the stored value, then the stored value is flipped,
    // so the two agree.
    if (LiveTotalView *grid = page_.liveTotal_V()) grid->creatNewShapeWithShowStatusBar(!shown);
    page_.defaults().setBool(!shown, K::kShowStatusBar);
}

// ------------------------------------------------------------------ full screen

void LiveFullScreen::showOrHideViewsOfLiveShowForFullScreenIsShow(bool show) {
    // Showing the views again starts by reopening the left panel through the button.
    if (show) showTheOrignalStateForListOutlineVAndCloseShowLeftVBtn();
    showOrHideLeftVForFullScreenIsShow(show);
    showOrHideBottomVForFullScreenIsShow(show);
    showOrHideTheBtnForCloseOrShowLeftVForFullScreenIsShow(show);
    showOrHideTheLiveContBarVForFullScreenIsShow(show);
    // Relayout runs once, after every flag is set.
    page_.layoutPageAreas();
}

void LiveFullScreen::showOrHideLeftVForFullScreenIsShow(bool show) {
    leftVShown_ = show;
    // The tree's side parts show only while both the left and the bottom views are shown.
    page_.tree().setSidePartsShown(leftVShown_ && bottomVShown_);
}

void LiveFullScreen::showOrHideBottomVForFullScreenIsShow(bool show) {
    bottomVShown_ = show;
    page_.tree().setSidePartsShown(leftVShown_ && bottomVShown_);
}

void LiveFullScreen::showOrHideTheBtnForCloseOrShowLeftVForFullScreenIsShow(bool show) {
    buttonShown_ = show;
    if (closeShowLeftV_Btn_) closeShowLeftV_Btn_->setVisible(show);
}

void LiveFullScreen::showOrHideTheLiveContBarVForFullScreenIsShow(bool show) { page_.rightArea().setBarShown(show); }

void LiveFullScreen::showTheOrignalStateForListOutlineVAndCloseShowLeftVBtn() {
    // Without the button, the left panel is simply shown.
    if (!closeShowLeftV_Btn_) {
        page_.showLeftTotalView();
        return;
    }
    // Forcing the flag to closed makes the toggle below open the panel, whatever state it was in.
    closeShowLeftV_Btn_->setProperty("closedFlag", true);
    clickToCloseOrShowLeftTotalV();
}

// ------------------------------------------------------------------ the left-panel button

void LiveFullScreen::setUpCloseShowLeftViewsButton() {
    auto *b = new QMRButton(page_.rootView());
    b->setObjectName(QStringLiteral("closeShowLeftV_Btn"));
    b->setFocusPolicy(Qt::NoFocus);
    b->setCheckable(true);
    b->setImage(wz::liveart::imageNamed(QStringLiteral("closeShowLeftV_Btn_open")));
    b->setAlternateImage(wz::liveart::imageNamed(QStringLiteral("closeShowLeftV_Btn_close")));
    // Checked means open. The button starts open, with closedFlag false.
    b->setChecked(true);
    b->setProperty("closedFlag", false);
    QObject::connect(b, &QPushButton::clicked, b, [this] { clickToCloseOrShowLeftTotalV(); });
    // Visibility follows any full-screen hide that ran before the button existed.
    b->setVisible(buttonShown_);
    closeShowLeftV_Btn_ = b;
}

bool LiveFullScreen::closeShowLeftVFlag() const {
    return closeShowLeftV_Btn_ && closeShowLeftV_Btn_->property("closedFlag").toBool();
}

void LiveFullScreen::clickToCloseOrShowLeftTotalV() {
    QMRButton *b = closeShowLeftV_Btn_;
    if (!b) return;
    // Example: a flag of true shows the panel, checks the button, calls setIsUnfold(false) on the
    // grid and stores false.
    const bool closed = b->property("closedFlag").toBool();
    if (LiveTotalView *grid = page_.liveTotal_V()) grid->setIsUnfold(!closed);
    if (closed) {
        page_.showLeftTotalView();
        b->setChecked(true);
    } else {
        page_.hideLeftTotalView();
        b->setChecked(false);
    }
    b->setProperty("closedFlag", !closed);
}

void LiveFullScreen::layoutButton(const QSizeF &root, double left) {
    if (!closeShowLeftV_Btn_) return;
    const double w = closeShowWidth();
    // Example: a 600-point-tall root puts the 45-point button at y 277.5. Its width is 0 while the
    // button is hidden.
    wz::geo::setFrame(closeShowLeftV_Btn_, QRectF(left, (root.height() - kButtonHeight) / 2, w, kButtonHeight));
    closeShowLeftV_Btn_->raise();
}
