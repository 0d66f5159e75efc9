/*
 * Installs the login, logout/quit and one-key-add flows on a ViewController. The three flow
 * objects are owned here, and the view controller's presenter callbacks call into them. The
 * lambdas hold references to vc, its navigation and its pages, plus the store pointer, so this
 * object must not outlive vc. Every store use is null-checked.
 */
#include "WZP2PForMac/shell/ViewControllerFlows.h"

#include "WZP2PForMac/shell/CameraAdapters.h"
#include "WZP2PForMac/shell/LogoutQuit.h"
#include "WZP2PForMac/shell/OneKeyLanAdd.h"
#include "WZP2PForMac/shell/ShellStyle.h"
#include "WZP2PForMac/shell/TopBar.h"
#include "WZP2PForMac/shell/UserLoginWindow.h"
#include "WZP2PForMac/shell/ViewController.h"

#include <QCoreApplication>

ViewControllerFlows::ViewControllerFlows(ViewController &vc, DataBase *store, wz::UserDefaults &defaults)
    : QObject(nullptr) {
    PageNavigation &nav = vc.navigation();
    const ShellPages &pages = vc.pages();
    // The live view loads with the window: one camera object per stored
    // device, none connected yet.
    if (store) store->connectCameras();

    login_ = std::make_unique<UserLoginPresenter>(&vc, store, defaults);
    // The top bar names the user at once, after the first login too.
    login_->onLoggedIn = [&vc, &nav](const UserInfoModel &account, bool) {
        // The second argument of onLoggedIn is ignored. The top bar shows the localized prefix
        // plus the account name before the navigation hears of the login.
        vc.topV()->setUserNameText(wz::shell::localizedString("用户：") + account.userName);
        nav.userLoginSucceeded();
    };
    login_->onCancelled = [&nav] { nav.userLoginCancelled(); };
    vc.userLoginPresenter = [this] { login_->prensentToWindowForUserLogin(); };

    LogoutQuitController::Host host;
    // The setting page pointer is checked, since pages_ may hold a null setting page.
    host.resignAllSettingVCTextFieldToBecomeInValid = [&pages] {
        if (pages.settingVC) pages.settingVC->resignAllSettingVCTextFieldToBecomeInValid();
    };
    host.isLiveViewCurrent = [&nav] { return nav.isLiveViewCurrent(); };
    host.prensentToLiveShowVC = [&nav] { nav.prensentToLiveShowVC(); };
    host.switchStraightToLiveView = [&nav] { nav.switchStraightToLiveView(); };
    host.setUserNameText = [&vc](const QString &text) { vc.topV()->setUserNameText(text); };
    host.selectTopBarButton = [&nav](int tag) { nav.setSelectedTag(tag); };
    host.showLaunchImgVIfIsStart = [&vc](bool starting) { vc.showLaunchImgVIfIsStart(starting); };
    // The store's need-connect cameras; none without a store.
    host.cameras = [store] { return store ? wz::shell::quitCamerasOf(store->cameras_QmrSet()) : QuitCameras(); };
    host.terminate = [] { QCoreApplication::quit(); };
    logoutQuit_ = std::make_unique<LogoutQuitController>(&vc, defaults, std::move(host));
    vc.userLogoutPresenter = [this] { logoutQuit_->prensentToWindowForUserLogout(); };
    vc.quitAppPresenter = [this] { logoutQuit_->prensentToWindowForQuitApp(); };

    OneKeyLanAdd::LiveView live;
    // The live page pointer is read once here, so these hooks keep calling the page that existed
    // at construction.
    LiveShowPage *liveShow = pages.liveShowVC;
    live.setIsShowingNoticeOfOnekeyAdd = [liveShow](bool v) { liveShow->setIsShowingNoticeOfOnekeyAdd(v); };
    live.setIsOneKeyAdding = [liveShow](bool v) { liveShow->setIsOneKeyAdding(v); };
    live.isCurrentPage = [&nav] { return nav.isLiveViewCurrent(); };
    live.setIsNeedToRefrenshViews = [liveShow](bool v) { liveShow->setIsNeedToRefrenshViews(v); };
    live.viewRefrenshAllViewByAddingAllDevicesIsInLiveShowVC = [liveShow, store](bool v) {
        // The store makes the cameras of the devices just added before the
        // live view takes them in.
        if (store) store->refrenshByAddingAllDevices();
        // The store refreshes its cameras first, then the live page redraws.
        liveShow->viewRefrenshAllViewByAddingAllDevicesIsInLiveShowVC(v);
    };
    oneKeyAdd_ = std::make_unique<OneKeyLanAdd>(&vc, store, defaults, std::move(live), nullptr);
    vc.oneKeyAddAction = [this] { oneKeyAdd_->addAllDeivcesCanBeSearched(); };
}

ViewControllerFlows::~ViewControllerFlows() = default;
