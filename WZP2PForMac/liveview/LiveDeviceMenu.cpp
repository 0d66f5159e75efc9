/*
 * Builds the device tree's right-click menu on the live page and runs the chosen item on one
 * device or on every device under a region. The tree first reports the clicked row through the
 * mouse-right delegate, which records and highlights the node; the viewport's event filter then
 * turns the context-menu event into rightMouseDown, which pops the menu only for a highlighted
 * live-page node and clears the recorded click. The chosen index is the same position in menuItems
 * and runItem. Connecting works on the page's need-connect camera set and need-connect table;
 * disconnecting fills the page state's disconnect set, which stops row reports and further
 * disconnects while non-empty.
 */
#include "WZP2PForMac/liveview/LiveDeviceMenu.h"

#include "WZP2PForMac/liveview/LiveLookups.h"
#include "WZP2PForMac/liveview/LiveShowViewController.h"
#include "WZP2PForMac/shell/AddProgressView.h"
#include "WZP2PForMac/shell/GeneralSetsSingleClass.h"
#include "WZP2PForMac/shell/ShellStyle.h"
#include "WZP2PForMac/shell/UserDefaultsKeys.h"
#include "WzP2PSDK/control/MyDefCamera.h"

#include <QContextMenuEvent>
#include <QLabel>
#include <QMenu>

using namespace wz::liveview;
using namespace std::chrono_literals;

namespace {

// Right clicks on the tree's rows, after the tree has told the page which
// row was clicked.
class ContextMenuFilter : public QObject {
public:
    ContextMenuFilter(QObject *parent, std::function<void(const QPoint &)> open)
        : QObject(parent), open_(std::move(open)) {}

protected:
    // Every context-menu event on the viewport is consumed and its global position passed on;
    // other events go through untouched.
    bool eventFilter(QObject *watched, QEvent *e) override {
        if (e->type() != QEvent::ContextMenu) return QObject::eventFilter(watched, e);
        open_(static_cast<QContextMenuEvent *>(e)->globalPos());
        return true;
    }

private:
    std::function<void(const QPoint &)> open_;
};

// Nothing but the items is added, so an action's index is the item's position in menuItems; a
// dismissed menu returns -1.
int popUpContextMenu(const QString &title, const QList<LiveDeviceMenu::Item> &items, const QPoint &global) {
    QMenu menu;
    menu.setTitle(wz::shell::localizedString(title.toUtf8().constData()));
    for (const auto &item : items) {
        QAction *a = menu.addAction(wz::shell::localizedString(item.title.toUtf8().constData()));
        // Only an item with on set gets a check mark; in the device list that is the current
        // quality.
        a->setCheckable(item.on);
        a->setChecked(item.on);
    }
    QAction *chosen = menu.exec(global);
    return chosen ? int(menu.actions().indexOf(chosen)) : -1;
}

// Alert states 101 to 103, or a quality change in progress, hold back the menu for that camera.
bool restartingOrSwitching(const MyDefCamera &c) {
    const int alert = c.isAlertState;
    return (alert >= 101 && alert <= 103) || c.isChangeQuality;
}

}  // namespace

LiveDeviceMenu::LiveDeviceMenu(LiveShowViewController &page) : page_(page), popUp_(popUpContextMenu) {}

LiveDeviceMenu::~LiveDeviceMenu() {
    // The delegate is cleared only if the tree still points at this menu.
    if (outline_ && outline_->mouseRightDelegate() == this) outline_->setMouseRightDelegate(nullptr);
}

// Positions 0 to 7 here are the positions runItem dispatches on, so the two lists must change
// together.
QList<LiveDeviceMenu::Item> LiveDeviceMenu::menuItems(const DevItem &node) {
    if (node.isNodeAsRegion())
        return {{QStringLiteral("全部连接")},          {QStringLiteral("全部断开")},
                {QStringLiteral("开始区域手动录像")},  {QStringLiteral("停止区域手动录像")},
                {QStringLiteral("画质:高清")},         {QStringLiteral("画质:流畅")},
                {QStringLiteral("全部自动调整画面")},  {QStringLiteral("全部满屏显示画面")}};
    // video_quality "0" is high definition, as in copyLoginAndSettings; any other value checks the
    // fluency item.
    const bool high = node.video_quality == QLatin1String("0");
    return {{QStringLiteral("连接设备")},         {QStringLiteral("断开设备")},
            {QStringLiteral("开始设备手动录像")}, {QStringLiteral("停止设备手动录像")},
            {QStringLiteral("画质:高清"), high},  {QStringLiteral("画质:流畅"), !high},
            {QStringLiteral("设备自动调整画面")}, {QStringLiteral("设备满屏显示画面")}};
}

void LiveDeviceMenu::attachTo(DeviceListOutlineView *outline) {
    // A null tree is ignored; the filter is parented to the tree and installed on its viewport,
    // where the right clicks arrive.
    if (!outline) return;
    outline_ = outline;
    outline->setMouseRightDelegate(this);
    filter_ = new ContextMenuFilter(outline, [this](const QPoint &global) { rightMouseDown(global); });
    outline->viewport()->installEventFilter(filter_);
}

// ------------------------------------------------------------------ the menu

void LiveDeviceMenu::outlineView(DeviceListOutlineView *, const wz::shell::IndexSet &rows) {
    // Only the first selected row counts; no row gives -1.
    outlineViewMouseRightToMenuForRows(rows.isEmpty() ? -1 : rows.first());
}

void LiveDeviceMenu::outlineViewMouseRightToMenuForRows(int row) {
    // While a disconnect is pending or the one-key-add notice is shown, the click is not recorded.
    if (page_.state().needDisconnectDevices_Arr_QmrSet.count() > 0) return;
    if (page_.state().isShowingNoticeOfOnekeyAdd) return;
    const auto node = page_.tree().nodeAtRow(row);
    page_.tree().setRightMouseClickItem(node);
    // Only a node of the live page becomes the highlighted item, and the tree is reloaded to show
    // it.
    if (node && node->isNodeInLiveShowVC()) {
        page_.tree().setNowHighLightItem(node);
        page_.reloadTree();
    }
}

void LiveDeviceMenu::rightMouseDown(const QPoint &global) {
    const auto clicked = page_.tree().rightMouseClickItem();
    // Both the highlight and the recorded click are needed; the recorded click is cleared either
    // way, so each menu needs a fresh row report.
    if (page_.tree().nowHighLightItem() && clicked && clicked->isNodeInLiveShowVC())
        creatAnMenuForDeviceListWithEvent(global);
    page_.tree().setRightMouseClickItem(nullptr);
}

void LiveDeviceMenu::creatAnMenuForDeviceListWithEvent(const QPoint &global) {
    // A logged-out user gets no menu, only the login window, and that only once the app is past
    // launch.
    if (!page_.defaults().boolForKey(wz::keys::kUserHasLogined)) {
        if (page_.state().isNotInAppLaunchState) page_.prensentToWindowForUserLogin();
        return;
    }
    const auto node = page_.tree().nowHighLightItem();
    if (!node) return;
    // A camera restarting or changing quality gets no menu; a node with no need-connect camera
    // still gets one.
    if (const auto c = cameraWithUid(page_.needConnectCameras(), node->dev_uid); c && restartingOrSwitching(*c)) return;
    const bool region = node->isNodeAsRegion();
    const int chosen = popUp_(region ? QStringLiteral("编辑区域") : QStringLiteral("编辑设备"), menuItems(*node), global);
    // -1, a dismissed menu, runs nothing.
    if (chosen >= 0) runItem(chosen, region);
}

void LiveDeviceMenu::runItem(int position, bool region) {
    switch (position) {
    // Each position runs the region form or the single-device form.
    case 0: return region ? connectAllDevice() : connectDevice();
    case 1: return region ? disConnectAllDevice() : disConnectDevice();
    case 2: return region ? startAllRecordTheVideo() : page_.startRecordTheVideo();
    case 3: return region ? stopAllRecordTheVideo() : page_.stopRecordTheVideo();
    case 4: return region ? changeAllQualityToHighDefinition() : page_.changeQualityToHighDefinition();
    case 5: return region ? changeAllQualityToFluency() : page_.changeQualityToFluency();
    case 6: return region ? adjustsAllEquipmentScreenAutomatically() : page_.adjustsEquipmentScreenAutomatically();
    case 7: return region ? adjustsAllEquipmentScreenFull() : page_.adjustsEquipmentScreenFull();
    default: return;
    }
}

// ------------------------------------------------------------------ region lists

QList<std::shared_ptr<DevItem>> LiveDeviceMenu::getDevItemListArrForSelectOneRegionWithDevItem(
    const std::shared_ptr<DevItem> &region) {
    // Depth first: each child, then its subtree when it is itself a region, so region nodes are in
    // the list too; a null region gives an empty list.
    QList<std::shared_ptr<DevItem>> all;
    if (!region) return all;
    for (const auto &child : region->getBelowSonArray()) {
        all.append(child);
        if (child->isNodeAsRegion()) all.append(getDevItemListArrForSelectOneRegionWithDevItem(child));
    }
    return all;
}

QList<std::shared_ptr<DevItem>> LiveDeviceMenu::getAllDeviceItemsOfTheRegionItem(const std::shared_ptr<DevItem> &region) {
    QList<std::shared_ptr<DevItem>> devices;
    for (const auto &n : getDevItemListArrForSelectOneRegionWithDevItem(region))
        if (!n->isNodeAsRegion() && n->isNodeInLiveShowVC()) devices.append(n);
    return devices;
}

QList<std::shared_ptr<MyDefCamera>> LiveDeviceMenu::getAllDevicesCameraOfTheRegionItem(
    const std::shared_ptr<DevItem> &region) {
    QList<std::shared_ptr<MyDefCamera>> cameras;
    CameraQmrSet &all = page_.store().allCameras_QmrSet();
    for (const auto &node : getAllDeviceItemsOfTheRegionItem(region)) {
        // The need-connect set is searched first, then the store's set of all cameras; a found
        // camera takes the node's login.
        auto c = cameraWithUid(page_.needConnectCameras(), node->dev_uid);
        if (!c) c = cameraWithUid(all, node->dev_uid);
        if (c) {
            c->setUsername(node->view_acc);
            c->setPassword(node->dev_pwd);
        } else {
            // Otherwise a camera is built from the node's row, added to the all-cameras set and
            // given the page's observers; a row that builds nothing is passed over.
            c = page_.store().cameraFromRow(node->rowValues());
            if (!c) continue;
            all.addObjectForItemArrayObject(c);
            page_.setAllCamerasBlocksAndMutableArr({c});
        }
        cameras.append(c);
    }
    return cameras;
}

// ------------------------------------------------------------------ connect

std::shared_ptr<DevItem> LiveDeviceMenu::firstNodeOfUid(const QString &uid) const {
    // The first node in the page's list with this uid that belongs to the live page, or null.
    for (const auto &n : page_.allDeviceListArr())
        if (n->dev_uid == uid && n->isNodeInLiveShowVC()) return n;
    return nullptr;
}

void LiveDeviceMenu::insertNeedConnectUnlessPresent(const DevItem &item) {
    DataBase &store = page_.store();
    // Keyed on uid, so repeated connects leave one row.
    if (!store.isExistObjectInNeedConnectDevices_TableForTheCondition({{DbSchema::dev_uid, item.dev_uid}}))
        store.insertIntoNeedConnectedDevicesListWithAnDevice(item);
}

void LiveDeviceMenu::copyLoginAndSettings(MyDefCamera &camera, const DevItem &node) {
    camera.setUsername(node.view_acc);
    camera.setPassword(node.dev_pwd);
    // Quality "0" is high definition and isAutoSize "1" the auto-fit mode; any other value turns
    // each off.
    camera.isHighDefinition = node.video_quality == QLatin1String("0");
    camera.isAutoSizeModel = node.isAutoSize == QLatin1String("1");
}

void LiveDeviceMenu::connectDevice() {
    const auto item = page_.tree().nowHighLightItem();
    // Only a device node of the live page is connected.
    if (!item || item->isNodeAsRegion() || !item->isNodeInLiveShowVC()) return;
    CameraQmrSet &needConnect = page_.needConnectCameras();
    // A camera already waiting to connect: the node's own camera is preferred, takes the login and
    // settings, and inherits isLiveShow from the set's camera.
    if (const auto known = cameraWithUid(needConnect, item->dev_uid)) {
        const auto node = firstNodeOfUid(item->dev_uid);
        if (!node) return;
        const auto cam = node->myDefCam ? node->myDefCam : known;
        copyLoginAndSettings(*cam, *item);
        cam->isLiveShow = known->isLiveShow.load();
        // An already logged-in camera is left alone, and no table row is added for it.
        if (cam->getConnectState() == WZ_CONNECT_STATE_LOGGED_IN) return;
        page_.setAllCamerasBlocksAndMutableArr({cam});
        page_.links().registerPage(cam);
        page_.calls().connect(cam);
        insertNeedConnectUnlessPresent(*item);
        return;
    }
    // Otherwise the camera comes from the all-cameras set or is built from the node's row.
    CameraQmrSet &all = page_.store().allCameras_QmrSet();
    auto cam = cameraWithUid(all, item->dev_uid);
    if (!cam) {
        cam = page_.store().cameraFromRow(item->rowValues());
        if (!cam) return;
        all.addObjectForItemArrayObject(cam);
    }
    copyLoginAndSettings(*cam, *item);
    page_.setAllCamerasBlocksAndMutableArr({cam});
    page_.links().registerPage(cam);
    insertNeedConnectUnlessPresent(*item);
    // When addUnlessUidPresent returns true, the node is linked to this camera and the camera
    // takes the node's name as its title.
    if (DataBase::addUnlessUidPresent(needConnect, cam)) {
        if (const auto node = firstNodeOfUid(item->dev_uid)) {
            node->myDefCam = cam;
            cam->devNameTitle = node->dev_name;
        }
    }
    // The connect is asked for even when no node was linked.
    page_.calls().connect(cam);
}

void LiveDeviceMenu::connectAllDevice() {
    const auto region = page_.tree().nowHighLightItem();
    CameraQmrSet &needConnect = page_.needConnectCameras();
    for (const auto &c : getAllDevicesCameraOfTheRegionItem(region)) {
        // Online cameras and cameras without a live-page node are skipped.
        if (c->isOnLine) continue;
        const auto node = firstNodeOfUid(c->uid());
        if (!node) continue;
        // Joins the need-connect set, with observers, unless held there by pointer or by uid.
        if (!setHolds(needConnect, c.get()) && !cameraWithUid(needConnect, c->uid())) {
            page_.setAllCamerasBlocksAndMutableArr({c});
            needConnect.addObjectForItemArrayObject(c);
        }
        // The node keeps any camera it already has; login, settings and title go onto that camera,
        // which may be another object than c.
        if (!node->myDefCam) node->myDefCam = c;
        const auto cam = node->myDefCam;
        copyLoginAndSettings(*cam, *node);
        cam->devNameTitle = node->dev_name;
        cam->isLiveShow = c->isLiveShow.load();
        if (cam->getConnectState() == WZ_CONNECT_STATE_LOGGED_IN) continue;
        page_.links().registerPage(c);
        // Each connect runs 100 ms later on the main thread; the lambda holds its own copy of c.
        page_.afterMain(100ms, [this, c] { page_.calls().connect(c); });
        insertNeedConnectUnlessPresent(*node);
    }
}

// ------------------------------------------------------------------ disconnect

QString LiveDeviceMenu::disconnectNoticeText() { return wz::shell::localizedString("正在断开连接设备，请稍后……"); }

void LiveDeviceMenu::showDisconnectNotice() {
    // Shown over the root view's window with the second argument false; with no root view there is
    // no notice.
    if (QWidget *root = page_.rootView())
        AddProgressView::addProgressViewIsCanTouch(root->window(), false, disconnectNoticeText());
}

void LiveDeviceMenu::removeDisconnectNotice() {
    const auto *text = qobject_cast<const QLabel *>(AddProgressView::noticeText());
    // Removed only while the current notice shows the disconnect text, so a different notice
    // stays.
    if (!text || text->text() != disconnectNoticeText()) return;
    if (QWidget *root = page_.rootView()) AddProgressView::deleteProgressViewIsCanTouch(root->window(), false);
}

void LiveDeviceMenu::disConnectDevice() {
    LivePageState &st = page_.state();
    // One disconnect at a time: while the disconnect set is non-empty nothing starts.
    if (st.needDisconnectDevices_Arr_QmrSet.count() > 0) return;
    const auto item = page_.tree().nowHighLightItem();
    if (!item) return;
    const auto c = cameraWithUid(page_.needConnectCameras(), item->dev_uid);
    if (!c) return;
    // An offline camera is skipped unless the single view still wants it live.
    if (c->getConnectState() == WZ_CONNECT_STATE_OFFLINE && !c->nowSingleShowViewNeedLiveShow) return;
    // The single view lets go of the camera being disconnected.
    if (sameUid(st.singleLiveShowViewCam, c->uid())) st.singleLiveShowViewCam.reset();
    // The set holds just this camera; the notice is queued to the main thread.
    st.needDisconnectDevices_Arr_QmrSet.setItemArray({c});
    page_.onMain([this] { showDisconnectNotice(); });
    page_.setAllCamerasBlocksAndMutableArr({c});
    cameraDown(c);
}

void LiveDeviceMenu::disConnectAllDevice() {
    const auto cameras = getAllDevicesCameraOfTheRegionItem(page_.tree().nowHighLightItem());
    LivePageState &st = page_.state();
    CameraQmrSet &asked = st.needDisconnectDevices_Arr_QmrSet;
    if (asked.count() > 0) return;
    // The set starts as the region's cameras and loses those already offline; if it ends up empty,
    // the loop below does nothing and no notice appears.
    asked.setItemArray(cameras);
    for (const auto &c : cameras)
        if (c->getConnectState() == WZ_CONNECT_STATE_OFFLINE) asked.removeObjectForItemArrayObject(c);
    // Reset so that only the first queued task shows the notice.
    noticeShown_ = false;
    for (const auto &c : asked.snapshot()) {
        if (sameUid(st.singleLiveShowViewCam, c->uid())) st.singleLiveShowViewCam.reset();
        page_.onMain([this] {
            if (!noticeShown_) {
                noticeShown_ = true;
                showDisconnectNotice();
            }
            // Each queued task checks the set when it runs; once it is empty, the notice is taken
            // away 500 ms later.
            if (page_.state().needDisconnectDevices_Arr_QmrSet.count() == 0)
                page_.afterMain(500ms, [this] { removeDisconnectNotice(); });
        });
        cameraDown(c);
    }
}

void LiveDeviceMenu::cameraDown(const std::shared_ptr<MyDefCamera> &c) {
    const QString uid = c->uid();
    // The first live-page node of the uid is shown as not connected (0).
    if (const auto node = firstNodeOfUid(uid)) node->devConctState = 0;
    c->isCloseOnlinePlay = true;
    c->manualCloseLiveShow = true;
    // View removal is queued to the main thread; the flag and stream changes go ahead here.
    page_.onMain([this, c] { page_.links().removeVideoView(c); });
    c->isInChannelLiveShow = false;
    page_.calls().stopLiveShow(c);
    c->isLiveShow = false;
    c->isNowLiveShow = false;
    // Disconnects without a reconnect.
    disConnectTheDeviceCameraIfNeedReConnect(c, false);
    page_.onMain([this] { page_.reloadTree(); });
    CameraQmrSet &needConnect = page_.needConnectCameras();
    // The camera leaves the need-connect set and its table row; the row is deleted under the page
    // state's lock.
    if (setHolds(needConnect, c.get())) needConnect.removeObjectForItemArrayObject(c);
    {
        std::lock_guard<std::mutex> g(page_.state().lock);
        page_.store().deleteTheOneNeedConnectedDevItemOfOurDevicesListWithDeleteConditionDict({{DbSchema::dev_uid, uid}});
    }
    // With no grid there is no window to empty.
    if (!page_.liveTotal_V()) return;
    for (LiveShowSingleView *w : page_.liveTotal_V()->allLiveShowV_Arr()) {
        // Checked on each window until the one showing the camera is reached.
        if (rowsHoldUid(page_.needLiveShowDev_Arr(), uid))
            page_.refrenshAndDeleteOneDevNeedInLiveShowViewFromDevicesListWithDeleteConditionDict({{DbSchema::dev_uid, uid}});
        // Only the first window showing the camera is emptied; the loop stops there.
        if (sameUid(w->camera(), uid)) {
            windowDown(w);
            break;
        }
    }
}

void LiveDeviceMenu::windowDown(LiveShowSingleView *v) {
    const auto w = v->camera();
    // Uses the window's own camera, which may be another object than the one being disconnected.
    page_.stopLiveShowForTheCamera(w);
    // With this general setting on, the camera is not kept for a later restart.
    if (GeneralSetsSingleClass::shareGeneralSetsSingleClass().needStopLiveShowWhenDoubleClick())
        w->isNeedToKeepCameraToReLiveShow = false;
    w->isCloseOnlinePlay = true;
    w->manualCloseLiveShow = true;
    page_.onMain([this, w] { page_.links().removeVideoView(w); });
    w->isInChannelLiveShow = false;
    page_.calls().stopLiveShow(w);
    w->isLiveShow = false;
    w->isNowLiveShow = false;
    v->isNeedLiveShow = false;
    w->nowSingleShowViewNeedLiveShow = false;
    w->isOnLine = false;
    QPointer<LiveShowSingleView> window(v);
    // The last step is queued; the QPointer drops it if the window is gone, and the grid's
    // selected window lets go of the camera when it shows the same uid.
    page_.onMain([this, window, w] {
        if (!window) return;
        w->hasHiddenLiveShowImgV = true;
        LiveTotalView *grid = page_.liveTotal_V();
        if (grid && grid->selectLiveShowV() && sameUid(grid->selectLiveShowV()->camera(), w->uid()))
            grid->selectLiveShowV()->setCamera(nullptr);
        page_.sessions().emptyWindow(window);
    });
}

void LiveDeviceMenu::disConnectTheDeviceCameraIfNeedReConnect(const std::shared_ptr<MyDefCamera> &c, bool reconnect) {
    if (!c) return;
    c->isNowLiveShow = false;
    // A null camera is ignored; without reconnect the camera also loses isLiveShow and its judge
    // timer, so it stays down.
    if (!reconnect) {
        c->isLiveShow = false;
        c->deleteJudgeTimer();
    }
    page_.calls().disconnect(c);
    // Marked offline as soon as the disconnect is asked, whatever its outcome.
    c->isOnLine = false;
    // Queued behind the close on the camera's own queue, at least 1 s later.
    if (reconnect) page_.afterMain(1000ms, [this, c] { page_.calls().reconnect(c); });
}

// ------------------------------------------------------------------ region actions

void LiveDeviceMenu::startAllRecordTheVideo() {
    for (const auto &c : getAllDevicesCameraOfTheRegionItem(page_.tree().nowHighLightItem()))
        page_.startRecordVideoWithTheDeviceItemUID(c->uid());
    // The bar is refreshed once, after every camera, to match the new recording states.
    page_.checkAndRefrenshTheViewsOfBarV();
}

void LiveDeviceMenu::stopAllRecordTheVideo() {
    for (const auto &c : getAllDevicesCameraOfTheRegionItem(page_.tree().nowHighLightItem()))
        page_.stopRecordVideoWithTheDeviceItemUID(c->uid());
    page_.checkAndRefrenshTheViewsOfBarV();
}

void LiveDeviceMenu::changeAllQualityToHighDefinition() {
    // Quality changes go per device node, not per camera.
    for (const auto &n : getAllDeviceItemsOfTheRegionItem(page_.tree().nowHighLightItem()))
        page_.changeQualityToHighDefinitionWithTheDeviceItem(n);
}

void LiveDeviceMenu::changeAllQualityToFluency() {
    for (const auto &n : getAllDeviceItemsOfTheRegionItem(page_.tree().nowHighLightItem()))
        page_.changeQualityToFluencyWithTheDeviceItem(n);
}

void LiveDeviceMenu::adjustsAllEquipmentScreenAutomatically() { fitAll(true); }
void LiveDeviceMenu::adjustsAllEquipmentScreenFull() { fitAll(false); }

// Each camera of the region through its first stored node; a camera without
// one is passed over.
void LiveDeviceMenu::fitAll(bool autoSize) {
    for (const auto &c : getAllDevicesCameraOfTheRegionItem(page_.tree().nowHighLightItem())) {
        for (const auto &n : page_.tree().allItemArr()) {
            if (n->dev_uid != c->uid()) continue;
            if (autoSize) page_.adjustsEquipmentScreenAutomaticallyWithTheDeviceItem(n);
            else page_.adjustsEquipmentScreenFullWithTheDeviceItem(n);
            break;
        }
    }
}
