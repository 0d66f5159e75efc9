// Devices: add by UID (checked and put in canonical form), edit, and delete
// the ticked devices with their cameras; the delete confirmation and the
// double-click on a tree row.
#include "WZP2PForMac/database/DataBase.h"
#include "WZP2PForMac/database/DbSchema.h"
#include "WZP2PForMac/devicemanage/DeviceManageRules.h"
#include "WZP2PForMac/devicemanage/DeviceManageViewController.h"
#include "WZP2PForMac/devicemanage/DeviceManageTreeView.h"
#include "WZP2PForMac/shell/MessageWindows.h"
#include "WZP2PForMac/shell/QMRButton.h"
#include "WZP2PForMac/shell/QMRTextField.h"
#include "WZP2PForMac/shell/ShellStyle.h"
#include "WzP2PSDK/control/MyDefCamera.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>

using wz::shell::localizedString;
namespace dm = wz::devmanage;
namespace S = DbSchema;

namespace {

// True only for a region node whose name is dm::kRootRegion; a double-click on that row shows a
// notice instead of opening the region editor.
bool isRoot(const DevItem &node) { return node.isNodeAsRegion() && node.regionName == dm::kRootRegion; }

// The pop-up title of a region: the root in the user's language.
QString regionTitle(const QString &name) { return dm::localizedRegionName(name); }

// The six values that find a device's stored row.
SqlKeyValues editCondition(const DevItem &d) {
    // The condition is built from the row's current values. setInfosForDevice takes it before
    // overwriting any field, so the stored row is still found by its old UID and region after the
    // user changes them.
    return {{S::dev_uid, d.dev_uid},         {S::channel, d.channel},         {S::video_quality, d.video_quality},
            {S::regionName, d.regionName}, {S::isTheRegion, d.isTheRegion}, {S::isAutoSize, d.isAutoSize}};
}

}  // namespace

// addOneNewDevice accepts the typed UID only when this map's judgeType is the string "99", and
// then stores the UID taken from its tureUid entry, not the typed text.
QVariantMap DeviceManageViewController::JudgeInputUidMidlle(int middle, int bottom, const QString &all) {
    return DataBase::JudgeInputUidMidlle(middle, bottom, all);
}

bool DeviceManageViewController::isConrectTop(const QString &text) { return DataBase::isConrectTop(text); }

bool DeviceManageViewController::isABC(const QString &text) { return DataBase::isABC(text); }

// ---- add

void DeviceManageViewController::enterTheDeviceUID() { creatAnWindowForAddingDeviceAndEnterTheDeviceUID(); }

// The sure button is wired before the dialog runs, so addOneNewDevice runs while the dialog is
// still open. The region pop-up starts on the highlighted node only when that node is a region.
// presentModal returns once the dialog has closed.
void DeviceManageViewController::creatAnWindowForAddingDeviceAndEnterTheDeviceUID() {
    auto *w = new AddNewDeviceWindowController(window());
    addNewDev_windowC = w;
    connect(w->sureBtn(), &QPushButton::clicked, this, [this] { addOneNewDevice(); });
    w->setShow_RegsArr(tree_.regionsArr());
    if (nowHighLightItem && nowHighLightItem->isNodeAsRegion())
        w->selectRegionTitle(regionTitle(nowHighLightItem->regionName));
    w->password_TF()->setText(defaultCameraPassword());
    w->userName_TF()->setText(OneKeyLanAdd::kDefaultCameraUser);
    presentModal(w);
}

void DeviceManageViewController::addOneNewDevice() {
    // The QPointer becomes null once the dialog is destroyed, so a late click does nothing.
    AddNewDeviceWindowController *w = addNewDev_windowC;
    if (!w) return;
    if (w->devUID_TF()->text().isEmpty()) {
        showNoticeForWrongWithNoticeString(localizedString("IP或域名不能为空！"));
        return;
    }
    const QString region = w->chosenRegion();
    const QString password = w->password_TF()->text();
    const QString user = w->userName_TF()->text();
    const QString name = w->devName_TF()->text();
    // The typed text goes through keepUidCharacters and is then checked against the middle and
    // last part lengths from dm.
    const QVariantMap check = JudgeInputUidMidlle(dm::kUidMiddleLength, dm::kUidLastLength,
                                                  dm::keepUidCharacters(w->devUID_TF()->text()));
    if (check.value(QStringLiteral("judgeType")).toString() != QLatin1String("99")) {
        showNoticeForWrongWithNoticeString(localizedString("Unavailable UID"));
        return;
    }
    const QString uid = check.value(QStringLiteral("tureUid")).toString();
    // The duplicate test uses the UID the check returned, not the raw input.
    if (tree_.holdsDevice(uid)) {
        showLongLongNoticeForWrongWithNoticeString(uid + localizedString(" 设备已经存在！"));
        return;
    }
    const DevItem device = *DevItem::initWithdev_uid(uid, {}, name, password, user, password, {}, 1, {}, 0, region, 0);
    // When the insert fails or there is no store, the dialog stays open with its entries. The
    // refresh hook below runs in either case.
    if (store_ && store_->insertIntoDevicesListWithAnDevice(device)) {
        w->close();
        refreshTree();
        // The camera is made from the new row's values only after the tree has been rebuilt from
        // the store.
        makeCameraForDevice(device);
    }
    runRefreshHook();
}

// ---- edit

void DeviceManageViewController::modifyTheDevice() {
    // The edit button works only on a highlighted device; a highlighted region or no highlight
    // gets the notice.
    if (nowHighLightItem && !nowHighLightItem->isNodeAsRegion()) creatAnWindowForSettingTheSelectDevice();
    else showLongLongNoticeForWrongWithNoticeString(localizedString("请选择要修改的设备！"));
}

void DeviceManageViewController::outLineViewDoubleClick(const QModelIndex &index) {
    // A double-click on empty space yields a null node. Clearing clickManageDevItem then makes a
    // later edit fall back to the highlight.
    const Node node = treeModel_->nodeAt(index);
    if (!node) {
        clickManageDevItem.reset();
        return;
    }
    clickManageDevItem = node;
    if (!node->isNodeAsRegion()) creatAnWindowForSettingTheSelectDevice();
    else if (isRoot(*node)) showNoticeForWrongWithNoticeString(localizedString("该区域不能编辑！"));
    else creatAnWindowForSettingTheSelectRegion();
}

void DeviceManageViewController::creatAnWindowForSettingTheSelectDevice() {
    // A double-clicked device takes precedence over the highlight. If the last double-click was on
    // a region, the highlighted node is edited.
    const Node device =
        clickManageDevItem && !clickManageDevItem->isNodeAsRegion() ? clickManageDevItem : nowHighLightItem;
    if (!device) return;
    auto *w = new ModifyDeviceWindowController(window());
    modifyDev_WindowC = w;
    // editedItem_ shares the tree's node, so setInfosForDevice writes the dialog's values into
    // that node itself.
    editedItem_ = device;
    connect(w->sureBtn(), &QPushButton::clicked, this, [this] { setInfosForDevice(); });
    w->setShow_RegsArr(tree_.regionsArr());
    w->password_TF()->setText(device->dev_pwd);
    w->userName_TF()->setText(device->view_acc);
    w->devName_TF()->setText(device->dev_name);
    w->devUID_TF()->setText(device->dev_uid);
    w->selectRegionTitle(regionTitle(device->fatherRegion));
    const std::shared_ptr<MyDefCamera> camera = connectCamera(device->dev_uid);
    // While the camera is logged in, the password field is read-only and greyed.
    if (camera && camera->getConnectState() == WZ_CONNECT_STATE_LOGGED_IN) {
        // the camera logged in with this password: it changes on the camera first
        w->password_TF()->setReadOnly(true);
        QPalette pal = w->password_TF()->palette();
        pal.setColor(QPalette::Text, wz::shell::lightGrayTextColor());
        w->password_TF()->setPalette(pal);
    }
    presentModal(w);
}

void DeviceManageViewController::setInfosForDevice() {
    ModifyDeviceWindowController *w = modifyDev_WindowC;
    if (!w || !editedItem_) return;
    DevItem &row = *editedItem_;
    const SqlKeyValues condition = editCondition(row);
    row.fatherRegion = w->chosenRegion();
    row.dev_pwd = w->password_TF()->text();
    row.view_acc = w->userName_TF()->text();
    row.dev_name = w->devName_TF()->text();
    row.dev_uid = w->devUID_TF()->text();
    const SqlKeyValues change = row.rowValues();
    // The change carries the row's new values, and the condition finds the row by its old ones.
    if (store_ && store_->editTheInfosOfSelectedDevItemWithChangeDict(change, condition)) {
        w->close();
        refreshTree();
        // The need-connect table gets the same change only after the device list accepted it. Its
        // result is not checked.
        store_->editTheOneNeedConnectedInfosOfSelectedDevItemWithChangeDict(change, condition);
    }
    runRefreshHook();
}

// ---- delete

void DeviceManageViewController::deleteTheDevice() { createAnWindowForDeletingAreaOrDeviceisArea(false); }

void DeviceManageViewController::createAnWindowForDeletingAreaOrDeviceisArea(bool isArea) {
    auto *w = new WarnOfDevManageWindowController(window());
    w->setObjectName(QStringLiteral("WarnOfDevManageWindowController"));
    warnDevMag_WindowC = w;
    w->setTipText(localizedString("您确定删除？"));
    // the action is chosen as the window opens
    std::function<void()> action;
    // The Sure action is fixed now. A region delete needs any ticked node, and a device delete
    // needs at least one ticked device. Otherwise Sure only dismisses the window.
    if (isArea) {
        if (leftMouseDevItemListArr_.count() > 0) action = [this] { deleteTheRegionReally(); };
    } else if (!getTheLeftMouseSelectDevicesArray().isEmpty()) {
        action = [this] { deleteTheDeviceReally(); };
    }
    if (!action) action = [this] { dismissTheDeleteRegionOrDeviceView(); };
    connect(w->sureBtn(), &QPushButton::clicked, this, action);
    presentModal(w);
}

QList<DeviceManageViewController::Node> DeviceManageViewController::getTheLeftMouseSelectDevicesArray() {
    QList<Node> devices;
    // Splits the ticked nodes by kind; the order is that of the tick set's snapshot.
    for (const Node &n : leftMouseDevItemListArr_.snapshot())
        if (!n->isNodeAsRegion()) devices.append(n);
    return devices;
}

QList<DeviceManageViewController::Node> DeviceManageViewController::getTheLeftMouseSelectRegionsArray() {
    QList<Node> regions;
    for (const Node &n : leftMouseDevItemListArr_.snapshot())
        if (n->isNodeAsRegion()) regions.append(n);
    return regions;
}

std::shared_ptr<MyDefCamera> DeviceManageViewController::connectCamera(const QString &uid) const {
    // With no store there is never a camera, so isInUse is false and dropCameraOfDeletedDevice
    // finds none.
    return store_ ? DataBase::cameraWithUid(store_->cameras_QmrSet(), uid) : nullptr;
}

bool DeviceManageViewController::isInUse(const std::shared_ptr<MyDefCamera> &camera) {
    // A device counts as in use when its camera is logged in or shown in a live channel.
    // deleteTheDeviceReally skips such devices.
    return camera && (camera->getConnectState() == WZ_CONNECT_STATE_LOGGED_IN || camera->isInChannelLiveShow.load());
}

bool DeviceManageViewController::dropCameraOfDeletedDevice(const QString &uid) {
    // With no store there is nothing to drop, and this counts as success.
    if (!store_) return true;
    const std::shared_ptr<MyDefCamera> camera = connectCamera(uid);
    if (camera) {
        camera->registerIOSessionDelegate(sessionDelegate_);
        camera->disconnect();
        // The camera leaves the connect set only after it was disconnected.
        store_->cameras_QmrSet().removeObjectForItemArrayObject(camera);
    }
    // Every object of the UID goes, also one made for the device that was
    // never put in the connect set, so a later add of the UID starts afresh.
    for (CameraQmrSet *set : {&store_->allCameras_QmrSet(), &store_->LiveShowCameras_QmrSet()}) {
        for (const auto &c : set->snapshot())
            if (c && c->uid() == uid) set->removeObjectForItemArrayObject(c);
    }
    // Without a connected camera the need-connect and live-view rows are left alone and the result
    // is true.
    if (!camera) return true;
    const SqlKeyValues byUid{{S::dev_uid, uid}};
    // Both deletes run before their results are combined, so a failure of the first does not skip
    // the second.
    const bool needConnectGone = store_->deleteTheOneNeedConnectedDevItemOfOurDevicesListWithDeleteConditionDict(byUid);
    const bool liveShowGone = store_->deleteDeviceInLiveShowViewOfOurDevicesListWithDeleteConditionDict(byUid);
    return needConnectGone && liveShowGone;
}

void DeviceManageViewController::deleteTheDeviceReally() {
    for (const Node &d : getTheLeftMouseSelectDevicesArray()) {
        // Each in-use device gets its own notice and is skipped; the other ticked devices are
        // still processed.
        if (isInUse(connectCamera(d->dev_uid))) {
            showLongLongNoticeForWrongWithNoticeString(localizedString("区域有通道正在使用，关闭通道后再删除"));
            continue;
        }
        const SqlKeyValues byUid{{S::dev_uid, d->dev_uid}};
        if (store_ && store_->deleteOneDevItemOfOurDevicesListWithDeleteConditionDict(byUid)) {
            // If the highlight was not a region, the deleted device's parent region becomes the
            // highlight. The device is then unticked.
            if (!(nowHighLightItem && nowHighLightItem->isNodeAsRegion())) highlightRegionNamed(d->fatherRegion);
            leftMouseDevItemListArr_.removeObjectForItemArrayObject(d);
            store_->deleteTheOneNeedConnectedDevItemOfOurDevicesListWithDeleteConditionDict(byUid);
        }
        // Runs even when the store delete failed; its result is ignored.
        dropCameraOfDeletedDevice(d->dev_uid);
    }
    // The highlight survives only if it is itself still ticked. Example: devices A and B of region
    // R are ticked and A is highlighted. Deleting A highlights R, but R is not ticked, so the
    // highlight is cleared here.
    if (!dm::holdsSameNode(leftMouseDevItemListArr_, nowHighLightItem.get())) nowHighLightItem.reset();
    closeConfirmation();
    refreshTree();
    runRefreshHook();
}
