/*
 * Declares the live page's controller as a facade. The shell drives it only through the
 * LiveShowPage overrides, and nearly every other public member is a one-line forwarder that hands
 * its arguments to the one part owning that concern, so behaviour lives in the parts and the
 * controller adds nothing on the way. Page-wide flags sit in a single LivePageState: the shell's
 * setters write it and any holder of the controller reads it through state(). The store, user
 * defaults and camera call queues come from the LiveShowServices passed at construction. The
 * accessors return references to members, never copies, so a caller holding the controller can
 * reach any part or the shared state directly.
 */
#pragma once
// The live page: stored cameras connected at start, the device tree, the grid
// of live windows with its control bar, and every camera's state followed
// there. This class is a thin facade: it keeps the page's life (load, appear,
// disappear) and the page-wide state (LivePageState), and each concern is a
// part of its own, in files of its own, owning its state:
//
//   LiveCameraLinks     connecting, the page's camera observers, placing video
//                       views, the frame hand-off (LiveFrameHandoff), restarts
//   LiveWindowsStarter  starting every saved window, decoding, fish-eye rule
//   LiveSessionStates   connect states: tree rows, reconnects, login starts
//   LiveReplies         start/stop/video-parameter replies, play states
//   LiveAlarms          alarm periods and the event table
//   LiveDeviceTree      the left panel: tree, highlight, collapse, row states
//   LiveOneWindow       tree double-click start, one-window stop, assignments
//   LiveRightArea       grid, control bar and event area; bar refresh and
//                       the bar's handlers (LiveBarHandlers.cpp)
//   LiveFullScreen      the window menu, full screen, the left-panel button
//   LivePanTilt         pan-tilt and preset commands, the control window
//   LiveLayouts         the layout chooser's handler, single-window mode
//   LiveSupportRules    video and density support: the machine probes and the
//                       model and version rules
//   LiveDialogs         login and notice windows, camera password change
//   LiveDeviceMenu      the tree's menu, device and region connect/disconnect
//   LiveRecording       recordings in segments, snapshots
//   LiveQuality         stream quality and picture fit
//
// Threads: everything runs on the main thread. Camera reports are copied on
// the camera's thread and handled here; pictures come on the frame bridges'
// render threads and only reach LiveFrameHandoff. Camera calls go through
// LiveCameraCalls (one serial queue per camera).
#include <QPointF>
#include <QPointer>
#include <QString>
#include <QVariantMap>

#include <chrono>
#include <functional>
#include <memory>

#include "WZP2PForMac/database/DataBase.h"
#include "WZP2PForMac/liveview/LiveAlarms.h"
#include "WZP2PForMac/liveview/LiveCameraLinks.h"
#include "WZP2PForMac/liveview/LiveDeviceMenu.h"
#include "WZP2PForMac/liveview/LiveDeviceTree.h"
#include "WZP2PForMac/liveview/LiveFullScreen.h"
#include "WZP2PForMac/liveview/LiveDialogs.h"
#include "WZP2PForMac/liveview/LiveLayouts.h"
#include "WZP2PForMac/liveview/LiveOneWindow.h"
#include "WZP2PForMac/liveview/LivePageState.h"
#include "WZP2PForMac/liveview/LivePanTilt.h"
#include "WZP2PForMac/liveview/LiveQuality.h"
#include "WZP2PForMac/liveview/LiveRecording.h"
#include "WZP2PForMac/liveview/LiveReplies.h"
#include "WZP2PForMac/liveview/LiveRightArea.h"
#include "WZP2PForMac/liveview/LiveServices.h"
#include "WZP2PForMac/liveview/LiveSessionStates.h"
#include "WZP2PForMac/liveview/LiveWindowsStarter.h"
#include "WZP2PForMac/shell/PageNavigation.h"

// Forward declarations are enough here because these types appear only behind pointers, references
// and shared_ptr in this header, so including it does not pull in the view or camera definitions.
class LiveShowSingleView;
class LiveTotalView;
class MyDefCamera;
class QWidget;

// Derives from LiveShowPage, so members marked override are what the shell can call without
// knowing the concrete class; everything else is for the parts and for code that holds the
// concrete type.
class LiveShowViewController : public LiveShowPage {
public:
    // Takes the services by value and keeps them in services_. store() and defaults() later
    // dereference pointers inside it without a check, so both must be non-null for the
    // controller's whole life.
    LiveShowViewController(LiveShowServices services, QWidget *parent = nullptr);
    ~LiveShowViewController() override;

    // ---- the shell's page interface
    QWidget *pageView() override;
    void viewWillAppear() override;
    void viewDidAppear() override;
    void viewWillDisappear() override;
    // These inline accessors read and write LivePageState fields directly, with no side effect. A
    // part that later reads state().isDealingFullScreenBlock sees exactly the value the shell last
    // set, and setting the same value twice changes nothing.
    bool isDealingFullScreenBlock() const override { return state_.isDealingFullScreenBlock; }
    void setIsDealingFullScreenBlock(bool v) override { state_.isDealingFullScreenBlock = v; }
    bool isFullScreenItemState() const override { return state_.isFullScreenItemState; }
    void setIsFullScreenItemState(bool v) override { state_.isFullScreenItemState = v; }
    // Moves the request into the public clickTheItemFullScreen field, replacing any earlier one.
    // Until the shell sets it the std::function is empty, and calling an empty std::function
    // throws std::bad_function_call.
    void setClickTheItemFullScreen(std::function<void()> request) override { clickTheItemFullScreen = std::move(request); }
    // These shell entry points do no work of their own: full-screen view changes go to
    // fullScreen_, the control-panel close goes to panTilt_ and the first data load goes to tree_.
    void showOrHideViewsOfLiveShowForFullScreenIsShow(bool show) override { fullScreen_.showOrHideViewsOfLiveShowForFullScreenIsShow(show); }
    void setIsFullScreenFromItem(bool v) override { state_.isFullScreenFromItem = v; }
    void closeControlPanelWindow() override { panTilt_.closeControlPanelWindow(); }
    void getDatasFirstTime() override { tree_.getDatasFirstTime(); }
    void setIsNotInAppLaunchState(bool v) override { state_.isNotInAppLaunchState = v; }
    // Moves the block into loginInSuccessBlock, replacing any previous one; the shell sets it
    // through this override, and the field itself is public.
    void setLoginInSuccessBlock(std::function<void(const QString &)> block) override { loginInSuccessBlock = std::move(block); }
    void setIsNeedToRefrenshViews(bool v) override { state_.isNeedToRefrenshViews = v; }
    void setIsOneKeyAdding(bool v) override { state_.isOneKeyAdding = v; }
    void setIsShowingNoticeOfOnekeyAdd(bool v) override { state_.isShowingNoticeOfOnekeyAdd = v; }
    void viewRefrenshAllViewByAddingAllDevicesIsInLiveShowVC(bool isInLiveShowVC) override;

    // Public so parts can invoke it directly; it is empty until setLoginInSuccessBlock runs, so a
    // caller has to test it before calling.
    std::function<void(const QString &userName)> loginInSuccessBlock;
    std::function<void()> clickTheItemFullScreen;

    // ---- the page's life
    void viewDidLoad();
    // Reports loaded_, which is false from construction, so this header alone gives no sign that
    // the view exists until that flag changes.
    bool isViewLoaded() const { return loaded_; }
    void saveTheLiveShowPictureNumMode();
    // Static, so it reads only its argument and works without a page instance.
    static int getTheSavePictureModNumByPictrueMod(int mode);
    // Lays the left and right areas out in the root view.
    void layoutPageAreas();

    // ---- state and services the parts share
    LivePageState &state() { return state_; }
    const LivePageState &state() const { return state_; }
    // Dereferences services_.store on every call with no null check, and returns a reference, so
    // callers share the one store rather than a copy.
    DataBase &store() { return *services_.store; }
    wz::UserDefaults &defaults() { return *services_.defaults; }
    const LiveCameraCalls &calls() const { return services_.calls; }
    const LiveShowServices &services() const { return services_; }
    // Returns a reference into the store's own camera set, so anything added or removed through it
    // changes the store's set, not a local copy.
    CameraQmrSet &needConnectCameras() { return store().cameras_QmrSet(); }
    // root_ is a QPointer, so this returns null once the widget it pointed to has been deleted;
    // callers must handle null.
    QWidget *rootView() const { return root_; }
    // These three read straight through to the right area, the one-window part and the tree; the
    // returned references stay valid only while that part (and so this controller) lives.
    LiveTotalView *liveTotal_V() const { return right_.liveTotal_V(); }
    const SqlRows &needLiveShowDev_Arr() const { return oneWindow_.needLiveShowDev_Arr(); }
    const DevItemList &allDeviceListArr() const { return tree_.allDeviceListArr(); }
    // Queued on the main thread, dropped once the page is gone.
    void onMain(std::function<void()> step);
    // The delay is a std::chrono::milliseconds, so std::chrono::seconds(1) converts implicitly to
    // 1000 ms, and a literal like 500ms is accepted as is.
    void afterMain(std::chrono::milliseconds delay, std::function<void()> step);
    // Whether a camera is on its factory password (its window then shows
    // the notice instead of video).
    static bool isOnFactoryPassword(const std::shared_ptr<MyDefCamera> &camera);
    static QString factoryPasswordText();

    // ---- the parts
    LiveCameraLinks &links() { return links_; }
    LiveWindowsStarter &starter() { return starter_; }
    LiveSessionStates &sessions() { return sessions_; }
    LiveReplies &replies() { return replies_; }
    LiveAlarms &alarms() { return alarms_; }
    LiveDeviceTree &tree() { return tree_; }
    LiveOneWindow &oneWindow() { return oneWindow_; }
    LiveRightArea &rightArea() { return right_; }
    LiveDialogs &dialogs() { return dialogs_; }
    LiveDeviceMenu &deviceMenu() { return deviceMenu_; }
    LiveRecording &recording() { return recording_; }
    LiveQuality &quality() { return quality_; }
    LiveFullScreen &fullScreen() { return fullScreen_; }
    LivePanTilt &panTilt() { return panTilt_; }
    LiveLayouts &layouts() { return layouts_; }

    // ---- connecting and placing cameras
    void addAllNeedConnectToSingleArrayAndConnect() { links_.addAllNeedConnectToSingleArrayAndConnect(); }
    void connectAllCameras() { links_.connectAllCameras(); }
    void connectAllOffLineCameras() { links_.connectAllOffLineCameras(); }
    void connectAllOffLineCamerasByKeyAdd() { links_.connectAllOffLineCamerasByKeyAdd(); }
    void refrenshTheInfosOfDevItem(DevItem &item) { links_.refrenshTheInfosOfDevItem(item); }
    void setAllCamerasBlocksAndMutableArr(const QList<std::shared_ptr<MyDefCamera>> &c) { links_.setAllCamerasBlocksAndMutableArr(c); }
    void setUpEveryTimeBlocks() { links_.setUpEveryTimeBlocks(); }
    void deleteEveryTimeBlocks() { links_.deleteEveryTimeBlocks(); }
    void setPlayImgViewWithCameraAndSingleView(const std::shared_ptr<MyDefCamera> &c, LiveShowSingleView *w) { links_.setPlayImgViewWithCameraAndSingleView(c, w); }
    void setPlayImgViewWithCameraAndLiveShowImgView(const std::shared_ptr<MyDefCamera> &c, QWidget *host) { links_.setPlayImgViewWithCameraAndLiveShowImgView(c, host); }
    void startPlayAllChangedPwdCameras() { links_.startPlayAllChangedPwdCameras(); }
    void startPlayAllOnlineSearchedCameras() { links_.startPlayAllOnlineSearchedCameras(); }

    // ---- video and density support
    static bool checkIsSupportTheMetalWithDevTypeStr(const QString &model, const QString &systemVersion);
    static bool checkIsSupportRitinaWithDevTypeStr(const QString &model, bool retinaScreen);
    static bool compareVersionStr(const QString &version, const QString &base);
    static bool biggerCompareTheDevTypeStr(const QString &number, const QString &base);

    // ---- all windows
    void startPlayWithLittleDelayZeroPointZeroFiveSecWithPictureNumStyle(int s) { starter_.startPlayWithLittleDelayZeroPointZeroFiveSecWithPictureNumStyle(s); }
    void startPlayLiveShowForAllDevicesWithPictureNumStyle(int s) { starter_.startPlayLiveShowForAllDevicesWithPictureNumStyle(s); }
    void stopOrStartGetDataDecodeForCamerasIsDecode(bool d, const std::shared_ptr<MyDefCamera> &c) { starter_.stopOrStartGetDataDecodeForCamerasIsDecode(d, c); }
    void stopAllCamerasTalkListening() { starter_.stopAllCamerasTalkListening(); }
    void makeFishDevToHighDefinitionByCheckingIfFishCamera(const std::shared_ptr<MyDefCamera> &c) { starter_.makeFishDevToHighDefinitionByCheckingIfFishCamera(c); }

    // ---- session states, replies, alarms
    void dealDisconnectWithCamera(const std::shared_ptr<MyDefCamera> &c) { sessions_.dealDisconnectWithCamera(c); }
    void dealConnectingWithCamera(const std::shared_ptr<MyDefCamera> &c) { sessions_.dealConnectingWithCamera(c); }
    void dealWrongPasswordWithCamera(const std::shared_ptr<MyDefCamera> &c) { sessions_.dealWrongPasswordWithCamera(c); }
    void dealLoginedWithConnectCamera(const std::shared_ptr<MyDefCamera> &c, int status) { sessions_.dealLoginedWithConnectCamera(c, status); }
    void dealChannelStreamErrorWithCamera(const std::shared_ptr<MyDefCamera> &c) { sessions_.dealChannelStreamErrorWithCamera(c); }
    void dealSetStreamWithCamera(const std::shared_ptr<MyDefCamera> &c, int status) { replies_.dealSetStreamWithCamera(c, status); }
    // The reply's bytes, its size and the two status values are passed through unchanged and
    // unchecked. Any agreement between size and data.size() has to be handled in replies_.
    void dealStartLiveResponseWithCamera(const std::shared_ptr<MyDefCamera> &c, const QByteArray &data, int size, int status, bool isGoke) { replies_.dealStartLiveResponseWithCamera(c, data, size, status, isGoke); }
    void dealStopLiveResponseWithCamera(const std::shared_ptr<MyDefCamera> &c, int status) { replies_.dealStopLiveResponseWithCamera(c, status); }
    void dealPlayStateStartWithCamera(const std::shared_ptr<MyDefCamera> &c) { replies_.dealPlayStateStartWithCamera(c); }
    void dealRecordErrorWithCamera(const std::shared_ptr<MyDefCamera> &c) { replies_.dealRecordErrorWithCamera(c); }
    void dealInitFailedWithCamera(const std::shared_ptr<MyDefCamera> &c) { replies_.dealInitFailedWithCamera(c); }
    void dealAlarmEventWithData(const QByteArray &data, const std::shared_ptr<MyDefCamera> &c) { alarms_.dealAlarmEventWithData(data, c); }
    void makeTheAlarmMessageForLiveShowViewToShowAlert(bool show, const QString &uid) { alarms_.makeTheAlarmMessageForLiveShowViewToShowAlert(show, uid); }

    // ---- the device tree
    void makeOutLineViewExpand() { tree_.makeOutLineViewExpand(); }
    void deleteAllSonItemsWithTheItem(const std::shared_ptr<DevItem> &r, const DevItemList &all) { tree_.deleteAllSonItemsWithTheItem(r, all); }
    void refrenshListOfOutlineVWithCamUIDAndShouldBeStatus(const QString &uid, int s) { tree_.refrenshListOfOutlineVWithCamUIDAndShouldBeStatus(uid, s); }
    void setUpLeftTotalViews() { tree_.setUpLeftTotalViews(); }
    void setUpLeftViews() { tree_.setUpLeftViews(); }
    void hideLeftTotalView() { tree_.hideLeftTotalView(); }
    void showLeftTotalView() { tree_.showLeftTotalView(); }
    void reloadTree() { tree_.reloadData(); }

    // ---- one window
    void outLineViewDoubleClick() { oneWindow_.outLineViewDoubleClick(); }
    void doubleClickToStartPlayDeviceForLiveShow() { oneWindow_.doubleClickToStartPlayDeviceForLiveShow(); }
    void stopLiveShowForTheCamera(const std::shared_ptr<MyDefCamera> &c) { oneWindow_.stopLiveShowForTheCamera(c); }
    void stopLiveShowForOneLiveShowSingleView(LiveShowSingleView *w) { oneWindow_.stopLiveShowForOneLiveShowSingleView(w); }
    void refrenshAndDeleteOneDevNeedInLiveShowViewFromDevicesListWithDeleteConditionDict(const SqlKeyValues &c) { oneWindow_.refrenshAndDeleteOneDevNeedInLiveShowViewFromDevicesListWithDeleteConditionDict(c); }
    void dealWhenStartLiveshowForLiveShowSingleViewWithDoubleClickCameraUID(LiveShowSingleView *w, const QString &uid) { oneWindow_.dealWhenStartLiveshowForLiveShowSingleViewWithDoubleClickCameraUID(w, uid); }
    void setTheUIDLabelForTheSingleViewWithCameraUIDStr(LiveShowSingleView *w, const QString &uid) { oneWindow_.setTheUIDLabelForTheSingleViewWithCameraUIDStr(w, uid); }

    // ---- dialogs and password change
    void prensentToWindowForUserLogin() { dialogs_.prensentToWindowForUserLogin(); }
    void clickForUserToLogin() { dialogs_.clickForUserToLogin(); }
    void clickCancelForUserLogin() { dialogs_.clickCancelForUserLogin(); }
    void showNoticeForWrongWithNoticeString(const QString &t) { dialogs_.showNoticeForWrongWithNoticeString(t); }
    void showLongLongNoticeForWrongWithNoticeString(const QString &t) { dialogs_.showLongLongNoticeForWrongWithNoticeString(t); }
    void showLongWarningForWrongWithNoticeString(const QString &t) { dialogs_.showLongWarningForWrongWithNoticeString(t); }
    void windowWillClose() { dialogs_.windowWillClose(); }
    void clickToChangePassword() { dialogs_.clickToChangePassword(); }
    void creatAnWindowToChangePasswordForSettingTheSelectDeviceAndDelegate(const std::shared_ptr<MyDefCamera> &c) { dialogs_.creatAnWindowToChangePasswordForSettingTheSelectDeviceAndDelegate(c); }
    void setInfosToChangePasswordForDevice() { dialogs_.setInfosToChangePasswordForDevice(); }
    void changePwdDismissAndShowNoticeAndShowchangePwdByNotice(const QString &m) { dialogs_.changePwdDismissAndShowNoticeAndShowchangePwdByNotice(m); }
    void setUpCameraWithNewUserNameNewPassword(const std::shared_ptr<MyDefCamera> &c, const QString &u, const QString &p) { dialogs_.setUpCameraWithNewUserNameNewPassword(c, u, p); }

    // ---- device menu and actions
    void outlineViewMouseRightToMenuForRows(int row) { deviceMenu_.outlineViewMouseRightToMenuForRows(row); }
    void rightMouseDown(const QPoint &p) { deviceMenu_.rightMouseDown(p); }
    void creatAnMenuForDeviceListWithEvent(const QPoint &p) { deviceMenu_.creatAnMenuForDeviceListWithEvent(p); }
    void connectDevice() { deviceMenu_.connectDevice(); }
    void disConnectDevice() { deviceMenu_.disConnectDevice(); }
    void connectAllDevice() { deviceMenu_.connectAllDevice(); }
    void disConnectAllDevice() { deviceMenu_.disConnectAllDevice(); }
    void startAllRecordTheVideo() { deviceMenu_.startAllRecordTheVideo(); }
    void stopAllRecordTheVideo() { deviceMenu_.stopAllRecordTheVideo(); }
    void changeAllQualityToHighDefinition() { deviceMenu_.changeAllQualityToHighDefinition(); }
    void changeAllQualityToFluency() { deviceMenu_.changeAllQualityToFluency(); }
    void adjustsAllEquipmentScreenAutomatically() { deviceMenu_.adjustsAllEquipmentScreenAutomatically(); }
    void adjustsAllEquipmentScreenFull() { deviceMenu_.adjustsAllEquipmentScreenFull(); }
    void disConnectTheDeviceCameraIfNeedReConnect(const std::shared_ptr<MyDefCamera> &c, bool r) { deviceMenu_.disConnectTheDeviceCameraIfNeedReConnect(c, r); }
    // These three return lists by value, so the caller gets its own list and later tree changes do
    // not alter it.
    DevItemList getDevItemListArrForSelectOneRegionWithDevItem(const std::shared_ptr<DevItem> &r) { return deviceMenu_.getDevItemListArrForSelectOneRegionWithDevItem(r); }
    DevItemList getAllDeviceItemsOfTheRegionItem(const std::shared_ptr<DevItem> &r) { return deviceMenu_.getAllDeviceItemsOfTheRegionItem(r); }
    QList<std::shared_ptr<MyDefCamera>> getAllDevicesCameraOfTheRegionItem(const std::shared_ptr<DevItem> &r) { return deviceMenu_.getAllDevicesCameraOfTheRegionItem(r); }

    // ---- recording and snapshots
    QString getTheRecordSaveVideoPathWithUIDStr(const QString &uid) { return recording_.getTheRecordSaveVideoPathWithUIDStr(uid); }
    QString getTheTakePhotoSavePicturePath() { return recording_.getTheTakePhotoSavePicturePath(); }
    bool shouldSaveRecordWithTheCamera(const std::shared_ptr<MyDefCamera> &c) { return recording_.shouldSaveRecordWithTheCamera(c); }
    void startRecordWithTheCameraAndSingleView(const std::shared_ptr<MyDefCamera> &c, LiveShowSingleView *w) { recording_.startRecordWithTheCameraAndSingleView(c, w); }
    void stopRecordingForTheCamera(const std::shared_ptr<MyDefCamera> &c) { recording_.stopRecordingForTheCamera(c); }
    void stopRecordToSaveVideoItemInfoWithCamera(const std::shared_ptr<MyDefCamera> &c) { recording_.stopRecordToSaveVideoItemInfoWithCamera(c); }
    void showNoticeForRecordingForTheFirstTime() { recording_.showNoticeForRecordingForTheFirstTime(); }
    void recordVideoForLiveShowView() { recording_.recordVideoForLiveShowView(); }
    void startRecordVideoWithTheDeviceItemUID(const QString &uid) { recording_.startRecordVideoWithTheDeviceItemUID(uid); }
    void stopRecordVideoWithTheDeviceItemUID(const QString &uid) { recording_.stopRecordVideoWithTheDeviceItemUID(uid); }
    void startRecordTheVideo() { recording_.startRecordTheVideo(); }
    void stopRecordTheVideo() { recording_.stopRecordTheVideo(); }
    void takePhoto() { recording_.takePhoto(); }
    void getSnapshotForLiveShowView() { recording_.getSnapshotForLiveShowView(); }

    // ---- quality and fit
    void changeQualityToHighDefinitionWithTheDeviceItem(const std::shared_ptr<DevItem> &i) { quality_.changeQualityToHighDefinitionWithTheDeviceItem(i); }
    void changeQualityToFluencyWithTheDeviceItem(const std::shared_ptr<DevItem> &i) { quality_.changeQualityToFluencyWithTheDeviceItem(i); }
    void changeQualityToHighDefinition() { quality_.changeQualityToHighDefinition(); }
    void changeQualityToFluency() { quality_.changeQualityToFluency(); }
    void adjustsEquipmentScreenAutomaticallyWithTheDeviceItem(const std::shared_ptr<DevItem> &i) { quality_.adjustsEquipmentScreenAutomaticallyWithTheDeviceItem(i); }
    void adjustsEquipmentScreenFullWithTheDeviceItem(const std::shared_ptr<DevItem> &i) { quality_.adjustsEquipmentScreenFullWithTheDeviceItem(i); }
    void adjustsEquipmentScreenAutomatically() { quality_.adjustsEquipmentScreenAutomatically(); }
    void adjustsEquipmentScreenFull() { quality_.adjustsEquipmentScreenFull(); }
    void singleViewSetImgViewFrameToLiveShowForAutoSizeOrNotWithTheSingleV(LiveShowSingleView *w) { quality_.singleViewSetImgViewFrameToLiveShowForAutoSizeOrNotWithTheSingleV(w); }

    // ---- full screen and the window menu
    void clickFullScreenForLiveShowView() { fullScreen_.clickFullScreenForLiveShowView(); }
    // The shell's full-screen item and the page's own full-screen command both end in
    // fullScreen_.clickFullScreenForLiveShowView, so any change there affects both routes.
    void clickFullScreenItem() override { clickFullScreenForLiveShowView(); }
    void autoSizeForLiveShowView() { fullScreen_.autoSizeForLiveShowView(); }
    void stopAndRemoveForLiveShowView() { fullScreen_.stopAndRemoveForLiveShowView(); }
    void showStatusBarForLiveShowView() { fullScreen_.showStatusBarForLiveShowView(); }
    void showOrHideLeftVForFullScreenIsShow(bool s) { fullScreen_.showOrHideLeftVForFullScreenIsShow(s); }
    void showOrHideBottomVForFullScreenIsShow(bool s) { fullScreen_.showOrHideBottomVForFullScreenIsShow(s); }
    void showOrHideTheBtnForCloseOrShowLeftVForFullScreenIsShow(bool s) { fullScreen_.showOrHideTheBtnForCloseOrShowLeftVForFullScreenIsShow(s); }
    void showOrHideTheLiveContBarVForFullScreenIsShow(bool s) { fullScreen_.showOrHideTheLiveContBarVForFullScreenIsShow(s); }
    void showTheOrignalStateForListOutlineVAndCloseShowLeftVBtn() { fullScreen_.showTheOrignalStateForListOutlineVAndCloseShowLeftVBtn(); }
    void setUpCloseShowLeftViewsButton() { fullScreen_.setUpCloseShowLeftViewsButton(); }
    void clickToCloseOrShowLeftTotalV() { fullScreen_.clickToCloseOrShowLeftTotalV(); }

    // ---- right area, talk, listen, layouts, pan-tilt
    void setUpRightTotalViews() { right_.setUpRightTotalViews(); }
    void setUpRightViews() { right_.setUpRightViews(); }
    void getTheLiveShowPictureNumMode() { right_.getTheLiveShowPictureNumMode(); }
    void checkAndRefrenshTheViewsOfBarV() { right_.checkAndRefrenshTheViewsOfBarV(); }
    void showControlPanelForLiveShowView() { panTilt_.showControlPanelForLiveShowView(); }

private:
    // Declared first, so it is built before every part and destroyed after all of them.
    LiveShowServices services_;
    LivePageState state_;
    // A QPointer rather than a raw pointer, so a widget deleted elsewhere shows up here as null
    // instead of a dangling address.
    QPointer<QWidget> root_;
    bool loaded_ = false;
    // Held in a shared_ptr and starting true, so a copy of it can outlive the controller and still
    // be read safely after the controller is gone.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);

    // Members are built in the order they are declared and destroyed in reverse. That means
    // services_, state_ and root_ exist before any part and outlive every part, and links_ is
    // built first and destroyed last among the parts. Reordering these lines changes what each
    // part can safely reach in its constructor and destructor.
    LiveCameraLinks links_;
    LiveWindowsStarter starter_;
    LiveSessionStates sessions_;
    LiveReplies replies_;
    LiveAlarms alarms_;
    LiveDeviceTree tree_;
    LiveOneWindow oneWindow_;
    LiveRightArea right_;
    LiveDialogs dialogs_;
    LiveDeviceMenu deviceMenu_;
    LiveRecording recording_;
    LiveQuality quality_;
    LiveFullScreen fullScreen_;
    LivePanTilt panTilt_;
    LiveLayouts layouts_;
};
