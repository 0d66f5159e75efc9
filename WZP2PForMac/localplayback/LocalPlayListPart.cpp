/*
 * Keeps the recordings found by a search in two parallel arrays, the items and their file paths,
 * and shows them through a table model built over the item array. `search` checks its input, locks
 * the panel, shows the wait box, empties the lists, and scans one or both kinds through
 * `LocalRecordingSearch`. It then queues `finishSearch`, which reloads the table and unlocks the
 * page after a settling delay. The part also builds and tears down the table in the left pane. It
 * also answers row selection and right clicks with a menu that reveals the selected file.
 */
#include "WZP2PForMac/localplayback/LocalPlayListPart.h"

#include "WZP2PForMac/localplayback/LocalFileReveal.h"
#include "WZP2PForMac/localplayback/LocalMenuPresenter.h"
#include "WZP2PForMac/localplayback/LocalPlayBackViewController.h"
#include "WZP2PForMac/localplayback/LocalPlayTexts.h"
#include "WZP2PForMac/localplayback/LocalRecordingSearch.h"
#include "WZP2PForMac/localplayback/LocalSearchBottomView.h"
#include "WZP2PForMac/localplayback/LocalVideoListModel.h"
#include "WZP2PForMac/shell/AddProgressView.h"
#include "WZP2PForMac/shell/ShellStyle.h"
#include "WzP2PSDK/control/LocalVideoItem.h"
#include "platform/foundation/Paths.h"

#include <QComboBox>
#include <QHeaderView>
#include <QMenu>
#include <QTimer>

using namespace wz::localplay;
using wz::shell::localizedString;

// The model is given `localVideoArr_`, and every change to that array is followed by `reloadData`.
LocalPlayListPart::LocalPlayListPart(LocalPlayBackViewController &page)
    : page_(page), model_(std::make_unique<LocalVideoListModel>(localVideoArr_)) {}

LocalPlayListPart::~LocalPlayListPart() = default;

// ---- the search ----------------------------------------------------------------

void LocalPlayListPart::search(const QString &day, const QString &start, const QString &end, int64_t,
                               int64_t deviceIndex) {
    LocalSearchBottomView *panel = page_.bottomV();
    const QStringList &uids = panel->deviceUIDArr();
    if (uids.isEmpty()) {
        page_.showNoticeForWrongWithNoticeString(localizedString("当前无设备"));
        return;
    }
    const QString uid = deviceIndex >= 0 && deviceIndex < uids.size() ? uids.at(deviceIndex) : uids.first();
    // The times are compared as text, not as parsed times.
    if (start > end) {
        page_.showNoticeForWrongWithNoticeString(localizedString("结束时间不能小于开始时间"));
        return;
    }
    // While this flag is set, right clicks open no menu; it is cleared only in `finishSearch`'s
    // delayed step.
    isInSearchState_ = true;
    panel->setSelfBottomViewEnable(false);
    AddProgressView::addProgressViewIsCanTouch(page_.noticeView(), false, localizedString("搜索中……"));
    emptyLists();
    // Index 2 scans downloads, 1 scans live recordings and 0 scans both. Any other index scans
    // nothing, but `finishSearch` still runs and leaves the list empty.
    switch (panel->videoType_PopUpBtn()->currentIndex()) {
    case 2: scanKind(RecordingKind::Download, uid, day, start, end); break;
    case 1: scanKind(RecordingKind::Live, uid, day, start, end); break;
    case 0:
        // Live recordings first, then the downloads, each in start order.
        QMetaObject::invokeMethod(
            this,
            [this, uid, day, start, end] {
                scanKind(RecordingKind::Live, uid, day, start, end);
                scanKind(RecordingKind::Download, uid, day, start, end);
            },
            Qt::QueuedConnection);
        break;
    default: break;
    }
    QMetaObject::invokeMethod(this, [this] { finishSearch(); }, Qt::QueuedConnection);
}

// With no store nothing is added. Each found item is appended with its row text and its path in
// step, so index i in both arrays names the same recording. Stale store rows for that kind, device
// and day are dropped after the folder has been read.
void LocalPlayListPart::scanKind(RecordingKind kind, const QString &uid, const QString &day, const QString &start,
                                 const QString &end) {
    DataBase *db = page_.dataBase();
    if (!db) return;
    const LocalRecordingSearch search(*db, wz::moviesFolder());
    for (FoundRecording &found : search.scanFolder(kind, uid, day, start, end)) {
        found.item->setShowStr(rowText(*found.item));
        localVideoArr_.push_back(std::move(found.item));
        realVideoArr_.append(found.path);
    }
    search.dropStaleRows(kind, uid, day);
}

void LocalPlayListPart::finishSearch() {
    model_->reloadData();
    // The panel, the search flag and the wait box are released only after `kSearchSettle`, not at
    // the reload.
    QTimer::singleShot(kSearchSettle, this, [this] {
        isInSearchState_ = false;
        page_.bottomV()->setSelfBottomViewEnable(true);
        AddProgressView::deleteProgressViewIsCanTouch(page_.noticeView(), false);
    });
}

void LocalPlayListPart::emptyLists() {
    localVideoArr_.clear();
    realVideoArr_.clear();
    model_->reloadData();
}

// ---- the table -----------------------------------------------------------------

void LocalPlayListPart::setUpLeftViews() {
    // The table takes the pane's rect as it is now; later resizes of the pane do not reach this
    // frame. Rows are a fixed 20 high, and the first column starts at 200 within 180 to 250. A
    // double click on no valid index passes row -1 to the page.
    LocalPlayViews &v = page_.views();
    // The table scrolls itself: it is the list's scroll view as well.
    auto *table = new VideoListTableView(v.leftV);
    table->setObjectName(QStringLiteral("localVideoTable"));
    table->setModel(model_.get());
    table->setSelectionMode(QAbstractItemView::SingleSelection);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setTextElideMode(Qt::ElideRight);
    table->verticalHeader()->setDefaultSectionSize(20);
    table->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    QHeaderView *header = table->horizontalHeader();
    header->setMinimumSectionSize(180);
    header->setMaximumSectionSize(250);
    header->resizeSection(0, 200);
    table->setMouseRightDelegate(this);
    connect(table, &QAbstractItemView::doubleClicked, this,
            [this](const QModelIndex &index) { page_.tableViewDoubleClick(index.isValid() ? index.row() : -1); });
    table->setGeometry(v.leftV->rect());
    table->show();
    v.tableV = table;
}

// The delegate and the model are detached before the deferred delete, so the dying table no longer
// calls back or reads the arrays. With no table, a call does nothing.
void LocalPlayListPart::removeLeftViewsSubViews() {
    LocalPlayViews &v = page_.views();
    if (!v.tableV) return;
    v.tableV->setMouseRightDelegate(nullptr);
    v.tableV->setModel(nullptr);
    v.tableV->hide();
    v.tableV->deleteLater();
    v.tableV = nullptr;
}

// An empty selection picks row 0, and a row outside the paths falls back to the first path. An
// empty list leaves the table's selected path as it was.
void LocalPlayListPart::tableView(VideoListTableView *table, const wz::shell::IndexSet &rows) {
    if (realVideoArr_.isEmpty()) return;
    const int row = rows.isEmpty() ? 0 : rows.first();
    table->setSelectFilePath(row >= 0 && row < realVideoArr_.size() ? realVideoArr_.at(row) : realVideoArr_.first());
}

// No menu opens without a table, without a selected path, or while a search runs.
void LocalPlayListPart::rightMouseDown(const QPoint &globalPos) {
    VideoListTableView *table = page_.tableV();
    if (!table || table->selectFilePath().isEmpty() || isInSearchState_) return;
    // The menu is owned here and deleted when this call returns.
    std::unique_ptr<QMenu> menu(makeFileMenu());
    LocalMenuPresenter::shared().popUp(*menu, globalPos);
}

QMenu *LocalPlayListPart::makeFileMenu() {
    auto *menu = new QMenu(localizedString("处理本地文件"));
    menu->addAction(localizedString("Show in Finder"), this, [this] { creatWindowForOpenFolder(); });
    return menu;
}

// The path is read from the table when the action fires, not when the menu was built.
void LocalPlayListPart::creatWindowForOpenFolder() {
    if (VideoListTableView *table = page_.tableV()) openFolderWithFilePath(table->selectFilePath());
}

// An empty path is ignored.
void LocalPlayListPart::openFolderWithFilePath(const QString &path) {
    if (!path.isEmpty()) showFileInFileManager(path);
}
