/*
 * Builds the live page's device tree from the data store and keeps it in step with the outline
 * view. getDatasFirstTime turns each stored row into a DevItem and places it after its parent
 * region in the flat list allDeviceListArr_. It gives each placed device one connection-state
 * child row, then hands the root to the model. collapse_Arr_ remembers collapsed nodes by region
 * name and UID rather than by pointer, so a rebuild can restore them through
 * makeOutLineViewExpand. The rest maps camera connect states to row states, texts and icons, and
 * builds and lays out the left panel and the panel above it.
 */
#include "WZP2PForMac/liveview/LiveDeviceTree.h"

#include "WZP2PForMac/database/DbSchema.h"
#include "WZP2PForMac/database/DeviceTreeModel.h"
#include "WZP2PForMac/liveview/LiveDeviceTreeModel.h"
#include "WZP2PForMac/liveview/LiveLookups.h"
#include "WZP2PForMac/liveview/LiveShowTempTwoBottomView.h"
#include "WZP2PForMac/liveview/LiveShowViewController.h"
#include "WZP2PForMac/liveview/LiveTotalView.h"
#include "WZP2PForMac/shell/ChangeColorScrollView.h"
#include "WZP2PForMac/shell/DeviceListOutlineView.h"
#include "WZP2PForMac/shell/Geometry.h"
#include "WZP2PForMac/shell/ShellStyle.h"
#include "WzP2PSDK/control/MyDefCamera.h"
#include "WzP2PSDK/tools/WzNSLog.h"
#include "platform/foundation/Dispatch.h"

#include <QHeaderView>

using namespace wz::liveview;
namespace S = DbSchema;

namespace {

// Width of the left area; leftAreaRight answers it while the panel is shown, else 0.
constexpr double kLeftWidth = 200;
const QString kRoot = DeviceTree::kRootRegionName;

// A node's identity across rebuilds: a fresh node read from the store matches a remembered one
// when both its region name and its UID agree.
bool sameKey(const DevItem &a, const DevItem &b) { return a.regionName == b.regionName && a.dev_uid == b.dev_uid; }

// Position of a node in a list by pointer identity, or -1 when absent.
int indexIn(const DevItemList &list, const DevItem *item) {
    for (int i = 0; i < list.size(); ++i)
        if (list[i].get() == item) return i;
    return -1;
}

}  // namespace

LiveDeviceTree::LiveDeviceTree(LiveShowViewController &page) : page_(page), model_(new LiveDeviceTreeModel(*this)) {}

LiveDeviceTree::~LiveDeviceTree() {
    // The view is detached from the model before the model is deleted, so it never keeps a deleted
    // model.
    if (outLineV_) outLineV_->setModel(nullptr);
    delete model_;
}

// ------------------------------------------------------------------ building

void LiveDeviceTree::getDatasFirstTime() {
    // Every call rebuilds all nodes from the store; only the collapse flag is carried over,
    // matched by key against collapse_Arr_.
    allItemArr_.clear();
    for (const QVariantMap &row : page_.store().showAllDeviceItem()) {
        auto node = DevItem::initWithNSDictionary(row);
        for (const auto &c : collapse_Arr_)
            if (sameKey(*c, *node)) node->isNeedCollapse = true;
        allItemArr_.append(node);
    }
    // The root region is the first entry of both the top-level list and the flat list, so every
    // chain of fatherRegion names ends there.
    auto root = DeviceTree::makeRootRegion();
    items_ = {root};
    allDeviceListArr_ = {root};

    // A copy, because devices without a region are removed from allItemArr_ inside the loop.
    const DevItemList all = allItemArr_;
    for (const auto &o : all) {
        const bool device = !o->isNodeAsRegion();
        for (const auto &p : all) {
            // p is a candidate parent: a region, other than o itself, whose name is o's
            // fatherRegion.
            if (!p->isNodeAsRegion() || p->regionName != o->fatherRegion || p == o) continue;
            // A node is placed only if its parent is already in the flat list, so store rows must
            // list a parent region before its sons.
            const int at = indexIn(allDeviceListArr_, p.get());
            if (at >= 0) {
                p->addSonItem(o);
                // Inserts after the parent and the rows counted below it, clamped to the list end;
                // a parent at 2 with a count of 3 puts o at 5.
                allDeviceListArr_.insert(qMin(at + p->getBelowSonArrayNumbers(), int(allDeviceListArr_.size())), o);
            } else {
                // A region whose chain of parents does not reach the root:
                // shown nowhere, and kept in the table (a rename half done
                // must never cost the user stored devices).
                WZ_CLIENT_NSLOG(Wz_NSLogEstr, QStringLiteral("tree: region without a placed parent, hidden: "), p->regionName, 1, 0);
            }
            // Runs for each matching region, whether or not the device was placed under it.
            if (device) linkCamera(*o);
        }
        // Nodes of the root go to the end of the flat list, behind everything placed so far.
        if (o->fatherRegion == kRoot) {
            root->addSonItem(o);
            allDeviceListArr_.append(o);
            if (device) linkCamera(*o);
        }
        if (!device) continue;
        // The parent counts as present if it is the root or any region with the device's
        // fatherRegion name, placed or not.
        bool parentExists = o->fatherRegion == kRoot;
        for (const auto &p : all) parentExists = parentExists || (p->isNodeAsRegion() && p->regionName == o->fatherRegion);
        if (parentExists) {
            // The state row's fatherRegion is the device's regionName, not the device's parent.
            auto stateRow = DevItem::initAsOneDeviceDeStateItem();
            stateRow->fatherRegion = o->regionName;
            o->addSonItem(stateRow);
        } else {
            WZ_CLIENT_NSLOG(Wz_NSLogEstr, QStringLiteral("tree: device without its region, hidden: "), o->dev_uid, 1, 0);
            // Dropped only from the in-memory list; the store row stays.
            allItemArr_.removeAll(o);
        }
    }
    // The model receives the root only after every node and state row is in place.
    model_->setRoot(root);
}

// Links the node to the page's camera of the same UID, if any, and copies the device name onto
// that camera's title.
void LiveDeviceTree::linkCamera(DevItem &item) {
    if (auto cam = cameraWithUid(page_.needConnectCameras(), item.dev_uid)) {
        item.myDefCam = cam;
        cam->devNameTitle = item.dev_name;
    }
}

// Deletes every descendant of a region from the store and from allItemArr_, region rows by name
// and device rows by UID; the region itself is skipped here. `all` stays the same snapshot through
// the recursion.
void LiveDeviceTree::deleteAllSonItemsWithTheItem(const std::shared_ptr<DevItem> &region, const DevItemList &all) {
    for (const auto &c : all) {
        if (c->fatherRegion != region->regionName || c == region) continue;
        if (c->isNodeAsRegion()) {
            {
                // The page's state lock is held only around each store call.
                std::lock_guard<std::mutex> g(page_.state().lock);
                page_.store().deleteOneDevItemOfOurDevicesListWithDeleteConditionDict({{S::regionName, c->regionName}});
            }
            allItemArr_.removeAll(c);
            // Recurses once into a sub-region that has at least one son; the break stops a second
            // call.
            for (const auto &n : all)
                if (n->fatherRegion == c->regionName) {
                    deleteAllSonItemsWithTheItem(c, all);
                    break;
                }
        } else {
            {
                std::lock_guard<std::mutex> g(page_.state().lock);
                page_.store().deleteOneDevItemOfOurDevicesListWithDeleteConditionDict({{S::dev_uid, c->dev_uid}});
            }
            allItemArr_.removeAll(c);
        }
    }
}

// ------------------------------------------------------------------ expansion

QModelIndex LiveDeviceTree::indexOf(const DevItem *item) const { return model_->indexOf(item); }

void LiveDeviceTree::makeOutLineViewExpand() {
    // Iterates a copy of the flat list. For each collapsed node, the remembered entry is replaced
    // by the current node, so later pointer comparisons see the rebuilt object.
    for (const auto &n : DevItemList(allDeviceListArr_)) {
        if (n->isNeedCollapse) {
            for (auto &entry : collapse_Arr_)
                if (sameKey(*entry, *n)) {
                    entry = n;
                    break;
                }
        }
        applyExpansion(n);
    }
}

void LiveDeviceTree::applyExpansion(const std::shared_ptr<DevItem> &n) {
    // Does nothing before the view exists or for nodes the model does not show.
    if (!outLineV_) return;
    const QModelIndex i = indexOf(n.get());
    if (!i.isValid()) return;
    if (n->isNeedCollapse) outLineV_->collapse(i);
    else outLineV_->expand(i);
}

void LiveDeviceTree::outlineViewItemDidCollapse(const std::shared_ptr<DevItem> &item) {
    item->isNeedCollapse = true;
    // Stored once per pointer; after a rebuild, makeOutLineViewExpand swaps in the new pointers.
    if (!collapse_Arr_.contains(item)) collapse_Arr_.append(item);
}

void LiveDeviceTree::outlineViewItemDidExpand(const std::shared_ptr<DevItem> &item) {
    item->isNeedCollapse = false;
    // Removes only the first entry with the same key.
    for (int i = 0; i < collapse_Arr_.size(); ++i)
        if (sameKey(*collapse_Arr_[i], *item)) {
            collapse_Arr_.removeAt(i);
            break;
        }
}

// ------------------------------------------------------------------ rows

int LiveDeviceTree::rowStateForConnectState(int s, bool hasAssignmentRow, bool hasCamera) {
    // Gives an index into stateRowText's table, or -1 to keep the row as it is. For example, 0 or
    // 5 gives 5 with an assignment row and 0 without; 1 gives 4 only if a camera exists; 2 and
    // unknown values give -1.
    switch (s) {
    case 0:
    case 5: return hasAssignmentRow ? 5 : 0;
    case 1: return hasCamera ? 4 : -1;
    case 3: return 3;
    case 4: return 1;
    case -7: return 6;
    case -8: return 7;
    default: return -1;
    }
}

int LiveDeviceTree::shownStateForCameraState(int s) {
    // Unlike rowStateForConnectState, this never answers -1: 1 gives 4 with no camera check, and
    // 0, 5 and unknown values give 0.
    switch (s) {
    case 1: return 4;
    case 3: return 3;
    case 4: return 1;
    case -8: return 7;
    case -7: return 6;
    default: return 0;
    }
}

void LiveDeviceTree::refrenshListOfOutlineVWithCamUIDAndShouldBeStatus(const QString &uid, int s) {
    // Sets the device row and its first son, which is the state row added at build, to the same
    // state. The view is repainted even when the UID is unknown or the state is kept.
    if (const auto node = deviceItemOfUid(uid)) {
        const int v = rowStateForConnectState(s, rowsHoldUid(page_.needLiveShowDev_Arr(), uid),
                                              cameraWithUid(page_.needConnectCameras(), uid) != nullptr);
        if (v >= 0) {
            node->devConctState = v;
            const DevItemList sons = node->getBelowSonArray();
            if (!sons.isEmpty()) sons.first()->devConctState = v;
        }
    }
    reloadData();
}

std::shared_ptr<DevItem> LiveDeviceTree::deviceItemOfUid(const QString &uid) const {
    // The first match in flat-list order, so duplicates of a UID in other regions are not reached.
    for (const auto &n : allDeviceListArr_)
        if (!n->isNodeAsRegion() && n->dev_uid == uid) return n;
    return nullptr;
}

QString LiveDeviceTree::rowText(const DevItem &item) {
    // The root region shows a translated label, and a device without a name shows its UID.
    if (item.isNodeAsRegion())
        return item.regionName == kRoot ? wz::shell::localizedString("区域") : item.regionName;
    return item.dev_name.isEmpty() ? item.dev_uid : item.dev_name;
}

QString LiveDeviceTree::stateRowText(int state) {
    static const char *const kKeys[] = {"未连接", "在线", "连接失败!", "密码错误!", "连接中…", "离线", "无效UID!", "错误UID!"};
    // States outside 0..7 show the same text as state 5.
    const char *key = state >= 0 && state <= 7 ? kKeys[state] : "离线";
    return QStringLiteral("[ %1 ]").arg(wz::shell::localizedString(key));
}

QString LiveDeviceTree::deviceIcon(const DevItem &item) {
    // Only state 1 looks at the camera: alarm and recording together pick the combined icon before
    // either alone. Unknown states give an empty name.
    switch (item.devConctState) {
    case 0:
    case 4:
    case 5:
    case 6:
    case 7: return QStringLiteral("dev_stateNotConnect");
    case 2: return QStringLiteral("dev_stateConnectFail");
    case 3: return QStringLiteral("dev_stateWrongPassword");
    case 1: {
        const auto &c = item.myDefCam;
        if (!c || !c->isLiveShow) return QStringLiteral("dev_stateNormal");
        if (c->isRecording && c->isDeviceAlarmMessageState) return QStringLiteral("dev_stateRecordAndAlert");
        if (c->isDeviceAlarmMessageState) return QStringLiteral("dev_stateAlert");
        if (c->isRecording) return QStringLiteral("dev_stateRecord");
        return QStringLiteral("dev_stateLiveShow");
    }
    default: return {};
    }
}

bool LiveDeviceTree::isHighlighted(const DevItem &item) const {
    const auto &h = nowHighLightItem_;
    // Compares by field values rather than pointer, so the highlight survives a rebuild; state
    // rows are never highlighted.
    return h && !item.isDevConctStateItem && item.dev_uid == h->dev_uid && item.regionName == h->regionName &&
           item.fatherRegion == h->fatherRegion && item.isTheRegion == h->isTheRegion;
}

bool LiveDeviceTree::shouldSelectItem(const std::shared_ptr<DevItem> &item) {
    // Null and state rows are refused and leave the highlight as it was.
    if (!item || item->isDevConctStateItem) return false;
    nowHighLightItem_ = item;
    reloadData();
    return true;
}

void LiveDeviceTree::reloadData() {
    // Only repaints the viewport. The QPointer makes a queued repaint a no-op if the view is gone
    // by then.
    QPointer<DeviceListOutlineView> view = outLineV_;
    const auto reload = [view] {
        if (view) view->viewport()->update();
    };
    if (wz::isMainThread()) reload();
    else wz::dispatchMain(reload);
}

std::shared_ptr<DevItem> LiveDeviceTree::selectedItem() const {
    if (!outLineV_) return nullptr;
    const DevItem *item = model_->itemAt(outLineV_->currentIndex());
    if (!item) return nullptr;
    // First looks among the flat list's nodes, then among each node's state rows.
    for (const auto &n : allDeviceListArr_)
        if (n.get() == item) return n;
    // A state row is no node of the flat list: find it under its device.
    for (const auto &n : allDeviceListArr_)
        for (const auto &s : n->getBelowSonArray())
            if (s.get() == item) return s;
    return nullptr;
}

// ------------------------------------------------------------------ the panel

void LiveDeviceTree::setUpLeftTotalViews() {
    // Must run before setUpLeftViews, which parents the outline view to leftV_.
    QWidget *root = page_.rootView();
    bottomV_ = new LiveShowTempTwoBottomView(QRectF(0, 0, kLeftWidth, 40), root);
    // The callbacks capture the page's address, so the page must outlive the bottom panel.
    LiveShowViewController *page = &page_;
    // The tree follows the panel's top edge as it folds and unfolds.
    bottomV_->editStateBlock = [page](bool) { page->layoutPageAreas(); };
    bottomV_->directionNineButtonBlock = [page](int n, QAbstractButton *sender) {
        page->panTilt().directionNineButton(n, sender);
    };
    bottomV_->functionButtonBlock = [page](int n) { page->panTilt().functionButton(n); };
    bottomV_->CallsOfPrePostionBlock = [page](int a, int row) { page->panTilt().callsOfPrePostion(a, row); };
    bottomV_->show();
    leftV_ = new QWidget(root);
    leftV_->setObjectName(QStringLiteral("leftV"));
    leftV_->setAutoFillBackground(true);
    QPalette pal = leftV_->palette();
    pal.setColor(QPalette::Window, Qt::cyan);
    leftV_->setPalette(pal);
    // Keeps any hide or show done before the panel existed.
    leftV_->setVisible(leftShown_);
}

void LiveDeviceTree::setUpLeftViews() {
    outLineV_ = new DeviceListOutlineView(leftV_);
    outLineV_->setObjectName(QStringLiteral("outLineV"));
    outLineV_->setModel(model_);
    outLineV_->setExpandsOnDoubleClick(false);
    outLineV_->setHeaderHidden(false);
    outLineV_->header()->setMinimumSectionSize(180);
    // The column fills the 200-point panel rather than outgrowing it (a
    // scroll bar under a short tree scrolls to nothing); a name too long for
    // it is elided with the whole name as tool tip, and a user who widens the
    // column gets the scroll bar.
    outLineV_->header()->setStretchLastSection(true);
    ChangeColorScrollView::applyListLook(outLineV_);
    // Each connection uses the view as context, so it ends when the view is deleted.
    QObject::connect(outLineV_, &QTreeView::doubleClicked, outLineV_, [this](const QModelIndex &) {
        page_.outLineViewDoubleClick();
    });
    QObject::connect(outLineV_, &QTreeView::pressed, outLineV_, [this](const QModelIndex &i) {
        shouldSelectItem(nodeAt(i));
    });
    QObject::connect(outLineV_, &QTreeView::expanded, outLineV_, [this](const QModelIndex &i) {
        if (auto n = nodeAt(i)) outlineViewItemDidExpand(n);
    });
    QObject::connect(outLineV_, &QTreeView::collapsed, outLineV_, [this](const QModelIndex &i) {
        if (auto n = nodeAt(i)) outlineViewItemDidCollapse(n);
    });
    page_.deviceMenu().attachTo(outLineV_);
    outLineV_->show();
}

std::shared_ptr<DevItem> LiveDeviceTree::nodeAtRow(int row) const {
    // A negative row, or a call before the view exists, gives null.
    return outLineV_ && row >= 0 ? nodeAt(outLineV_->itemAtRow(row)) : nullptr;
}

std::shared_ptr<DevItem> LiveDeviceTree::nodeAt(const QModelIndex &index) const {
    const DevItem *item = model_->itemAt(index);
    if (!item) return nullptr;
    // Looks for the flat-list node or one of its state rows in a single pass.
    for (const auto &n : allDeviceListArr_) {
        if (n.get() == item) return n;
        for (const auto &s : n->getBelowSonArray())
            if (s.get() == item) return s;
    }
    return nullptr;
}

void LiveDeviceTree::hideLeftTotalView() {
    leftShown_ = false;
    if (leftV_) leftV_->hide();
    page_.layoutPageAreas();
    // After 100 ms the page relayouts each live window's image to the new width; the grid is
    // looked up again then and may be absent.
    page_.afterMain(std::chrono::milliseconds(100), [this] {
        if (LiveTotalView *grid = page_.liveTotal_V())
            for (auto *w : grid->allLiveShowV_Arr()) page_.singleViewSetImgViewFrameToLiveShowForAutoSizeOrNotWithTheSingleV(w);
    });
}

void LiveDeviceTree::showLeftTotalView() {
    leftShown_ = true;
    if (leftV_) leftV_->show();
    page_.layoutPageAreas();
    page_.afterMain(std::chrono::milliseconds(100), [this] {
        if (LiveTotalView *grid = page_.liveTotal_V())
            for (auto *w : grid->allLiveShowV_Arr()) page_.singleViewSetImgViewFrameToLiveShowForAutoSizeOrNotWithTheSingleV(w);
    });
}

// Returns 0 when hidden by either flag, so the layout shrinks the left area to zero width.
double LiveDeviceTree::leftAreaRight() const { return leftShown_ && sidePartsShown_ ? kLeftWidth : 0; }

void LiveDeviceTree::layoutLeftArea(const QSizeF &root) {
    const double w = leftAreaRight();
    double bottomHeight = 40;
    if (bottomV_) {
        // The bottom panel is 167.5 high while editing and 40 otherwise; leftV_ takes the rest.
        // Editing in a 600-high root gives leftV_ a y of 167.5 and a height of 432.5, and qMax
        // keeps that height at 0 or more when the root is shorter.
        bottomHeight = bottomV_->isEditingState() ? 167.5 : 40;
        wz::geo::setFrame(bottomV_, QRectF(0, 0, w, bottomHeight));
    }
    if (leftV_) {
        wz::geo::setFrame(leftV_, QRectF(0, bottomHeight, w, qMax(0.0, root.height() - bottomHeight)));
        if (outLineV_) outLineV_->setGeometry(leftV_->rect());
    }
}
