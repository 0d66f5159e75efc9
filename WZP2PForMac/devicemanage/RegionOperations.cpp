// Regions: add under the highlighted region, rename (its children follow in
// the same transaction), and delete the ticked regions with their devices.
#include "WZP2PForMac/database/DataBase.h"
#include "WZP2PForMac/database/DbSchema.h"
#include "WZP2PForMac/devicemanage/DeviceManageRules.h"
#include "WZP2PForMac/devicemanage/DeviceManageViewController.h"
#include "WZP2PForMac/shell/MessageWindows.h"
#include "WZP2PForMac/shell/QMRButton.h"
#include "WZP2PForMac/shell/ShellStyle.h"
#include "WzP2PSDK/control/MyDefCamera.h"

#include <QLineEdit>

using wz::shell::localizedString;
namespace dm = wz::devmanage;
namespace S = DbSchema;

namespace {

// The name field cleaned of the forbidden characters, written back.
QString cleanedName(QLineEdit *field) {
    // Writes the cleaned text back so the field shows exactly the name that is checked and stored.
    // An input made only of forbidden characters becomes empty, which regionNameRefusal then
    // refuses.
    const QString name = dm::removeForbiddenCharacters(field->text());
    field->setText(name);
    return name;
}

// A device row carrying the root's name is not the root; the row must also be a region.
bool isRoot(const DevItem &node) { return node.isNodeAsRegion() && node.regionName == dm::kRootRegion; }

// A region name's refusal, or empty when the name may be used.
QString regionNameRefusal(const QString &name, const QList<dm::Node> &regions) {
    // The checks run in order (empty name, then a reserved name, then an exact match with any
    // listed region's name), and the first refusal found is returned.
    if (name.isEmpty()) return localizedString("区域名称不能为空！");
    if (name == dm::kRootRegion || name == localizedString("区域")) return localizedString("该名称不能使用！");
    for (const dm::Node &r : regions)
        if (r->regionName == name) return localizedString("区域名称已经存在！");
    return {};
}

}  // namespace

// Only a highlighted region can be a parent. A highlighted device, or no highlight at all, gets a
// notice instead of the window.
void DeviceManageViewController::addNewRegion() {
    if (nowHighLightItem && nowHighLightItem->isNodeAsRegion()) creatAnWindowForAddingNewRegion();
    else showNoticeForWrongWithNoticeString(localizedString("请选择父层区域！"));
}

void DeviceManageViewController::creatAnWindowForAddingNewRegion() {
    auto *w = new AddNewRegionWindowController(window());
    addNewReg_WindowC = w;
    // The parent is captured now. addOneNewRegion runs later, on the confirm click, and uses this
    // row even if the highlight has moved meanwhile.
    editedItem_ = nowHighLightItem;
    connect(w->sureBtn(), &QPushButton::clicked, this, [this] { addOneNewRegion(); });
    // The root is shown under its display name instead of its stored name, and that display name
    // is one of the names regionNameRefusal reserves.
    w->belongRegionTF()->setText(isRoot(*nowHighLightItem) ? localizedString("区域") : nowHighLightItem->regionName);
    presentModal(w);
}

void DeviceManageViewController::addOneNewRegion() {
    if (!addNewReg_WindowC || !editedItem_) return;
    const QString name = cleanedName(addNewReg_WindowC->regionNameTF());
    if (const QString refusal = regionNameRefusal(name, tree_.regionsArr()); !refusal.isEmpty()) {
        showNoticeForWrongWithNoticeString(refusal);
        return;
    }
    // The new row names editedItem_ as its parent. A missing store_ counts as a failed insert.
    const bool stored = store_ && store_->insertIntoDevicesListWithAnDevice(dm::regionRow(name, editedItem_->regionName));
    // On failure the window stays open with the cleaned name for another try. runRefreshHook runs
    // in both cases.
    if (stored) {
        addNewReg_WindowC->close();
        refreshTree();
    }
    runRefreshHook();
}

void DeviceManageViewController::modifyTheRegion() {
    if (!nowHighLightItem || !nowHighLightItem->isNodeAsRegion()) {
        showNoticeForWrongWithNoticeString(localizedString("请选择要修改的区域！"));
        return;
    }
    if (isRoot(*nowHighLightItem)) {
        showNoticeForWrongWithNoticeString(localizedString("该区域不能编辑！"));
        return;
    }
    creatAnWindowForSettingTheSelectRegion();
}

void DeviceManageViewController::creatAnWindowForSettingTheSelectRegion() {
    // A region clicked in the manage list takes precedence over the highlight. A clicked device
    // falls back to the highlighted row.
    const Node region =
        clickManageDevItem && clickManageDevItem->isNodeAsRegion() ? clickManageDevItem : nowHighLightItem;
    if (!region) return;
    auto *w = new ModifyRegionWindowController(window());
    modifyReg_WindowC = w;
    editedItem_ = region;
    connect(w->sureBtn(), &QPushButton::clicked, this, [this] { setInfosForRegion(); });
    w->regionNameTF()->setText(region->regionName);
    w->belongRegionTF()->setText(region->fatherRegion == dm::kRootRegion ? localizedString("区域")
                                                                        : region->fatherRegion);
    presentModal(w);
}

void DeviceManageViewController::setInfosForRegion() {
    if (!modifyReg_WindowC || !editedItem_) return;
    const QString name = cleanedName(modifyReg_WindowC->regionNameTF());
    if (const QString refusal = regionNameRefusal(name, tree_.regionsArr()); !refusal.isEmpty()) {
        showNoticeForWrongWithNoticeString(refusal);
        return;
    }
    // The region and its children move in one transaction: the children
    // never end up under a name no region bears.
    if (store_ && store_->renameTheRegionAndItsChildren(*editedItem_, name)) {
        modifyReg_WindowC->close();
        refreshTree();
    }
    runRefreshHook();
}

void DeviceManageViewController::deleteTheRegion() {
    // true asks for the region form of the delete confirmation.
    if (nowHighLightItem && nowHighLightItem->isNodeAsRegion()) createAnWindowForDeletingAreaOrDeviceisArea(true);
    else showNoticeForWrongWithNoticeString(localizedString("请选择要删除的区域！"));
}

void DeviceManageViewController::dismissTheDeleteRegionOrDeviceView() { closeConfirmation(); }

void DeviceManageViewController::closeConfirmation() {
    // Does nothing when no confirmation window exists, so it may be called repeatedly.
    if (warnDevMag_WindowC) warnDevMag_WindowC->close();
}

void DeviceManageViewController::deleteTheRegionReally() {
    // Works on a snapshot, so the removals from leftMouseDevItemListArr_ in step 3 change neither
    // this loop nor isTicked.
    const QList<Node> ticked = leftMouseDevItemListArr_.snapshot();
    const auto isTicked = [&ticked](const QString &uid) {
        for (const Node &t : ticked)
            if (t->dev_uid == uid) return true;
        return false;
    };
    // Returning refuse() from a check abandons the whole delete before any row is removed.
    const auto refuse = [this] {
        showLongLongNoticeForWrongWithNoticeString(localizedString("区域有通道正在使用，关闭通道后再删除"));
        closeConfirmation();
    };

    // 1: what to delete; nothing is deleted unless every check passes
    QList<Node> doomed;
    const auto listed = [&doomed](const QString &regionName) {
        for (const Node &d : doomed)
            if (d->isNodeAsRegion() && d->regionName == regionName) return true;
        return false;
    };
    // Leaves (devices and empty regions) are doomed unless the device's camera is in use. A device
    // with children, or a region holding sub-regions, is skipped. A region holding only devices is
    // doomed only if every one of them is idle and also ticked. Example: ticked {R, A, B} with A
    // and B under R and idle gives doomed {R, A, B}.
    for (const Node &t : ticked) {
        const QList<Node> children = t->getBelowSonArray();
        if (children.isEmpty()) {
            if (!t->isNodeAsRegion() && isInUse(connectCamera(t->dev_uid))) return refuse();
            doomed.append(t);
            continue;
        }
        if (!t->isNodeAsRegion()) continue;
        const bool holdsRegion =
            std::any_of(children.begin(), children.end(), [](const Node &c) { return c->isNodeAsRegion(); });
        if (holdsRegion) continue;  // its sub-regions go first, in a delete of their own
        for (const Node &c : children) {
            if (isInUse(connectCamera(c->dev_uid))) return refuse();
            // A region with an unticked device cancels everything silently.
            if (!isTicked(c->dev_uid)) return closeConfirmation();
        }
        // An empty root can still reach doomed through the leaf branch above, which is why step 2
        // exists.
        if (!isRoot(*t) && !listed(t->regionName)) doomed.append(t);
    }

    // 2: the root is never deleted
    const auto root = std::find_if(doomed.begin(), doomed.end(), [](const Node &d) { return isRoot(*d); });
    if (root != doomed.end()) {
        if (doomed.size() == 1) return closeConfirmation();
        doomed.erase(root);
    }
    if (doomed.isEmpty()) return closeConfirmation();

    // 3: delete
    const Node highlightAtStart = nowHighLightItem;
    Node chosen;
    bool lastDeleteSucceeded = false;
    // lastDeleteSucceeded holds only the most recent attempt, so the final refresh depends on the
    // last row tried.
    const auto deleteDeviceRow = [&](const Node &device) {
        const SqlKeyValues byUid{{S::dev_uid, device->dev_uid}};
        const bool ok = store_ && store_->deleteOneDevItemOfOurDevicesListWithDeleteConditionDict(byUid);
        lastDeleteSucceeded = ok;
        if (ok) {
            leftMouseDevItemListArr_.removeObjectForItemArrayObject(device);
            store_->deleteTheOneNeedConnectedDevItemOfOurDevicesListWithDeleteConditionDict(byUid);
        }
        return ok;
    };
    const auto deleteRegionRow = [&](const Node &region) {
        const bool ok = store_ && store_->deleteOneDevItemOfOurDevicesListWithDeleteConditionDict(
                                      {{S::regionName, region->regionName}, {S::isTheRegion, "1"}});
        lastDeleteSucceeded = ok;
        if (ok) leftMouseDevItemListArr_.removeObjectForItemArrayObject(region);
    };
    // After a device or an empty region: its parent among the ticked rows,
    // the first one found, or the one of the row highlighted at the start.
    const auto chooseHighlight = [&](const Node &x) {
        for (const Node &t : leftMouseDevItemListArr_.snapshot()) {
            if (t->regionName != x->fatherRegion) continue;
            // The row highlighted at the start overrides an earlier choice; otherwise the first
            // parent found is kept. Example: devices A then B under ticked R, with B highlighted
            // at the start: A sets R, and B sets R again.
            if (dm::sameNode(x, highlightAtStart) || !chosen) chosen = t;
            return;
        }
    };
    for (const Node &x : doomed) {
        if (!x->isNodeAsRegion()) {
            // The tree highlight moves to the device's parent only when no region is highlighted
            // now.
            if (deleteDeviceRow(x) && !(nowHighLightItem && nowHighLightItem->isNodeAsRegion()))
                highlightRegionNamed(x->fatherRegion);
            dropCameraOfDeletedDevice(x->dev_uid);
            chooseHighlight(x);
        } else if (x->getBelowSonArrayNumbers() == 0) {
            deleteRegionRow(x);
            chooseHighlight(x);
        } else {
            bool keepRegion = false;
            for (const Node &c : x->getBelowSonArray()) {
                if (!deleteDeviceRow(c)) keepRegion = true;
                else highlightRegionNamed(c->fatherRegion);
                // A failed row delete or camera drop for any child keeps the region row.
                if (!dropCameraOfDeletedDevice(c->dev_uid)) keepRegion = true;
            }
            // devices of a deleted region go with it, never elsewhere
            if (!keepRegion) deleteRegionRow(x);
        }
    }
    // Fallback: the root among the remaining ticked rows, the last one found if there are several.
    if (!chosen) {
        for (const Node &t : leftMouseDevItemListArr_.snapshot())
            if (isRoot(*t)) chosen = t;
    }
    if (lastDeleteSucceeded) {
        nowHighLightItem = chosen;
        // A chosen row already removed from the ticked list clears the highlight instead.
        if (chosen && !leftMouseDevItemListArr_.snapshot().contains(chosen)) nowHighLightItem.reset();
        closeConfirmation();
        refreshTree();
    }
    runRefreshHook();
}
