// The left area: the LAN search, its list with ticks, and adding the ticked
// cameras to the highlighted region.
#include "WZP2PForMac/database/DataBase.h"
#include "WZP2PForMac/devicemanage/DeviceManageViewController.h"
#include "WZP2PForMac/devicemanage/DeviceManageTreeView.h"
#include "WZP2PForMac/shell/ChangeColorScrollView.h"
#include "WZP2PForMac/shell/CustomTableView.h"
#include "WZP2PForMac/shell/ShellStyle.h"
#include "WZP2PForMac/shell/TableCells.h"
#include "WzP2PSDK/tools/WzSearchSDK.h"
#include "platform/foundation/Dispatch.h"

#include <QHeaderView>
#include <QVBoxLayout>

using wz::shell::localizedString;
namespace dm = wz::devmanage;
using Model = dm::SearchDeviceTableModel;

namespace {

// The wait between the search button and the list being cleared and the search started.
constexpr std::chrono::milliseconds kSearchStartDelay{100};

QColor clickedRowColor() { return QColor(59, 149, 253); }

// Gives a cell widget an opaque background of `color`.
void setCellColor(QWidget *cell, const QColor &color) {
    cell->setBackgroundRole(QPalette::Window);  // not the table's base colour
    cell->setAutoFillBackground(true);
    QPalette pal = cell->palette();
    pal.setColor(QPalette::Window, color);
    cell->setPalette(pal);
}

}  // namespace

void DeviceManageViewController::setUpLeftSearchedDeviceListViews() {
    leftV_ = new QWidget(this);
    leftV_->setObjectName(QStringLiteral("leftV"));
    LeftSearchDevTabV_ = new CustomTableView(leftV_);
    LeftSearchDevTabV_->setObjectName(QStringLiteral("LeftSearchDevTabV"));
    // The model is a child of the page, so the page deletes it.
    searchModel_ = new Model(this);
    LeftSearchDevTabV_->setModel(searchModel_);
    // The view's own selection is off; reloadSearchList paints the clicked row itself.
    LeftSearchDevTabV_->setSelectionMode(QAbstractItemView::NoSelection);
    LeftSearchDevTabV_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    LeftSearchDevTabV_->verticalHeader()->hide();
    // Rows are fixed at 20 px, the height reloadSearchList gives each cell.
    LeftSearchDevTabV_->verticalHeader()->setDefaultSectionSize(20);
    LeftSearchDevTabV_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    QHeaderView *header = LeftSearchDevTabV_->horizontalHeader();
    header->setSectionsMovable(false);
    header->setStretchLastSection(false);
    header->setSectionResizeMode(QHeaderView::Interactive);
    for (int c = 0; c < Model::kColumnCount; ++c) header->resizeSection(c, Model::column(c).width);
    // each column keeps to its own bounds when the user drags it
    connect(header, &QHeaderView::sectionResized, this, [header](int c, int, int size) {
        const Model::ColumnSpec &spec = Model::column(c);
        // Example: for bounds 40 to 120, a drag to 150 is set back to 120. The resize this causes
        // emits 120 again, which is within bounds, so the recursion ends.
        const int bounded = std::clamp(size, spec.minWidth, spec.maxWidth);
        if (bounded != size) header->resizeSection(c, bounded);
    });
    // Queued so that the reload, which replaces every cell widget, runs after the press has been
    // handled.
    connect(LeftSearchDevTabV_, &QAbstractItemView::pressed, this,
            [this](const QModelIndex &index) { selectSearchRow(index.row()); }, Qt::QueuedConnection);
    auto *layout = new QVBoxLayout(leftV_);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(LeftSearchDevTabV_);
}

void DeviceManageViewController::setUpBlock() {
    // alive_ dies with the page, so a result that arrives after the page is gone finds the lock
    // failing and is dropped.
    std::weak_ptr<bool> alive = alive_;
    searchReceiver_->setRecSearchResultBlock(
        [this, alive](const char *uid, const char *ip, int port, const char *name, const char *version) {
            // Receiver thread: copy and check here; the list lives on the main thread.
            std::optional<SearchDeviceItem> item = SearchDeviceItem::checkedResult(uid, ip, port, name, version);
            // A result that fails the check never reaches the main thread.
            if (!item) return;
            wz::dispatchMain([this, alive, item = std::move(*item)] {
                if (alive.lock()) searchResultOnMainThread(item);
            });
        });
}

void DeviceManageViewController::receiveSearchResult(const char *uid, const char *ip, int port, const char *name,
                                                     const char *version) {
    // The block set in setUpBlock receives this, so setUpBlock must have run before any result
    // arrives.
    searchReceiver_->receiveSearchResult(uid, ip, port, name, version);
}

void DeviceManageViewController::searchResultOnMainThread(const SearchDeviceItem &item) {
    searchModel_->appendUnlessListed(item);
    // one reload for a burst of results
    if (reloadQueued_) return;
    // The first result of a burst queues one reload; later results only append until it runs.
    // Example: five results in one pass of the main loop cause a single reload.
    reloadQueued_ = true;
    std::weak_ptr<bool> alive = alive_;
    wz::dispatchMain([this, alive] {
        if (!alive.lock()) return;
        reloadQueued_ = false;
        reloadSearchList();
        // Re-enables the table that searchAllDevides disabled.
        LeftSearchDevTabV_->setEnabled(true);
    });
}

void DeviceManageViewController::searchAllDevides() {
    // isSearching_ is true only during the start delay. A second click in that time is ignored,
    // and selectSearchRow refuses rows.
    if (isSearching_) return;
    isSearching_ = true;
    std::weak_ptr<bool> alive = alive_;
    wz::dispatchMainAfter(kSearchStartDelay, [this, alive] {
        if (!alive.lock()) return;
        // The list and the ticks are emptied before search2 starts, so results come into an empty
        // list.
        searchModel_->clear();
        selectDevListArr_.setItemArray({});
        LeftSearchDevTabV_->setEnabled(false);
        if (wzSearch_) wzSearch_->search2();
        isSearching_ = false;
    });
}

bool DeviceManageViewController::selectSearchRow(int row) {
    if (isSearching_) return false;
    selectTabVRow_ = row;
    reloadSearchList();
    return true;
}

DevListTabVCellView *DeviceManageViewController::searchCell(int row, int column) const {
    // Null when the index has no widget or the widget is not a DevListTabVCellView.
    return qobject_cast<DevListTabVCellView *>(LeftSearchDevTabV_->indexWidget(searchModel_->index(row, column)));
}

void DeviceManageViewController::reloadSearchList() {
    searchModel_->reload();
    // Every reload makes new cell widgets for every row and column.
    for (int row = 0; row < searchModel_->rowCount(); ++row) {
        const dm::FoundCamera camera = searchModel_->cameraAt(row);
        for (int column = 0; column < Model::kColumnCount; ++column) {
            auto *cell = new DevListTabVCellView;
            cell->label()->setTextFormat(Qt::PlainText);  // camera texts are never markup
            // a clicked row shows highlighted once, in the reload its click causes
            if (selectTabVRow_ && *selectTabVRow_ == row) {
                setCellColor(cell, clickedRowColor());
                // The row mark is cleared when the port column is built, so the next reload paints
                // the row normally.
                if (column == Model::kPort) selectTabVRow_.reset();
            } else {
                setCellColor(cell, wz::shell::listBackgroundColor());
            }
            // The row is captured by value; it matches the model until the next reload replaces
            // the cells.
            cell->clickSelectButtonBlock = [this, row](DevListTabVCellView *c) { tickFoundCamera(c, row); };
            cell->resize(Model::column(column).maxWidth, 20);
            if (column == Model::kTick) {
                cell->setCellToCountButton();
                bool ticked = false;
                // A row counts as ticked by UID, so a camera found again as a new object keeps its
                // tick.
                for (const dm::FoundCamera &t : selectDevListArr_.snapshot()) ticked = ticked || t->uid == camera->uid;
                cell->setIsSelected(ticked);
            } else {
                cell->setString(Model::cellText(*camera, row, column));
            }
            LeftSearchDevTabV_->setIndexWidget(searchModel_->index(row, column), cell);
        }
    }
}

void DeviceManageViewController::tickFoundCamera(DevListTabVCellView *cell, int row) {
    const dm::FoundCamera camera = searchModel_->cameraAt(row);
    if (!camera) return;
    // The cell's tick state after the click decides whether the camera is added or removed.
    if (cell->isTicked()) selectDevListArr_.addObjectForItemArrayObject(camera);
    else selectDevListArr_.removeObjectForItemArrayObject(camera);
}

void DeviceManageViewController::selectAllDevices() {
    // Works as a toggle by count. Example: with 3 found and 1 ticked, all 3 become ticked; with
    // all 3 ticked, none remain.
    const qsizetype ticked = selectDevListArr_.count(), found = searchModel_->deviceListArr().size();
    selectDevListArr_.setItemArray({});
    if (ticked != found) {
        for (const dm::FoundCamera &camera : searchModel_->deviceListArr())
            selectDevListArr_.addObjectForItemArrayObject(camera);
    }
    reloadSearchList();
}

void DeviceManageViewController::addNewDevice() {
    // Found cameras go only into a highlighted region.
    if (!nowHighLightItem || !nowHighLightItem->isNodeAsRegion()) {
        showNoticeForWrongWithNoticeString(localizedString("请选择要添加的区域！"));
        return;
    }
    const QList<dm::FoundCamera> ticked = selectDevListArr_.snapshot();
    if (ticked.isEmpty()) return;
    for (const dm::FoundCamera &s : ticked) {
        // Each duplicate gets a notice and is skipped; the other ticked cameras are still added.
        if (tree_.holdsDevice(s->uid)) {
            showLongLongNoticeForWrongWithNoticeString(s->uid + localizedString(" 设备已经存在！"));
            continue;
        }
        // Falls back to the root region when the highlighted region's name is empty.
        QString region = dm::kRootRegion;
        if (nowHighLightItem && nowHighLightItem->isNodeAsRegion() && !nowHighLightItem->regionName.isEmpty())
            region = nowHighLightItem->regionName;
        const QString password = defaultCameraPassword();
        const DevItem device = *DevItem::initWithdev_uid(s->uid, {}, {}, password, OneKeyLanAdd::kDefaultCameraUser,
                                                         password, {}, 1, {}, 0, region, 0);
        if (!store_ || !store_->insertIntoDevicesListWithAnDevice(device)) continue;
        refreshTree();
        // The ticks are cleared after the first successful insert. The loop walks the snapshot
        // taken earlier, so the remaining ticked cameras are still added.
        selectDevListArr_.setItemArray({});
        reloadSearchList();
        makeCameraForDevice(device);
    }
    runRefreshHook();
}

void DeviceManageViewController::makeCameraForDevice(const DevItem &device) {
    if (!store_) return;
    // The camera is made from the stored row's values and joins the all-cameras set unless a
    // camera with that UID is already there.
    if (std::shared_ptr<MyDefCamera> camera = store_->cameraFromRow(device.rowValues()))
        DataBase::addUnlessUidPresent(store_->allCameras_QmrSet(), camera);
}
