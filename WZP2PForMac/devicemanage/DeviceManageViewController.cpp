// The page as a whole: its parts and their frames, the nine buttons, the
// life cycle, the modal windows and the tree's view. The operations are in
// FoundCameraOperations.cpp, RegionOperations.cpp and DeviceOperations.cpp.
#include "WZP2PForMac/devicemanage/DeviceManageViewController.h"

#include "WZP2PForMac/database/DataBase.h"
#include "WZP2PForMac/devicemanage/DeviceManageTreeView.h"
#include "WZP2PForMac/shell/AddOrRemoveOneThinFilm.h"
#include "WZP2PForMac/shell/ButtonTitle.h"
#include "WZP2PForMac/shell/CustomTableView.h"
#include "WZP2PForMac/shell/Geometry.h"
#include "WZP2PForMac/shell/MessageWindowHost.h"
#include "WZP2PForMac/shell/MessageWindows.h"
#include "WZP2PForMac/shell/QMRButton.h"
#include "WZP2PForMac/shell/ShellStyle.h"
#include "WZP2PForMac/shell/images/ShellArt.h"
#include "WzP2PSDK/control/MyDefCamera.h"
#include "WzP2PSDK/tools/WzSearchSDK.h"
#include "platform/foundation/UserDefaults.h"

#include <QHeaderView>
#include <QPainterPath>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>

using wz::shell::localizedString;
namespace dm = wz::devmanage;

namespace {

// Lengths of the design divided by 1.8, in single precision.
constexpr float kMargin = 25 / 1.8f;        // 13.89
constexpr float kButtonHeight = 50 / 1.8f;  // 27.78
// kButtonStep is the pitch between buttons of one group and kGroupStep the pitch between groups;
// deviceManageLayout offsets each button by both, so neighbours in a group are 15/1.8 apart and
// groups are 230/1.8 apart.
constexpr float kButtonStep = 65 / 1.8f;    // 36.11
constexpr float kButtonWidth = 175 / 1.8f;  // 97.22
constexpr float kGroupStep = 280 / 1.8f;    // 155.56
constexpr float kRightWidth = 500 / 1.8f;   // 277.78
constexpr float kRightInset = 525 / 1.8f;   // 291.67
constexpr float kLeftInset = 750 / 1.8f;    // 416.67
constexpr float kTreeColumnMin = 464 / 1.8f;

// The page's own fill; the two panes paint over it with the list colour.
QColor pageBackground() { return QColor(33, 50, 62); }

// A container of one pane, with rounded corners that clip it.
QWidget *makeArea(QWidget *parent) {
    // Only the fill is set here; the rounded clip comes from roundCorners, which layOut applies
    // after each frame change.
    auto *area = new QWidget(parent);
    area->setAutoFillBackground(true);
    QPalette pal = area->palette();
    pal.setColor(QPalette::Window, wz::shell::listBackgroundColor());
    area->setPalette(pal);
    return area;
}

// The mask is a polygon of the current rect, so it is stale after any resize and must be rebuilt
// after setFrame. A widget mask is all-or-nothing per pixel, so the corners are not antialiased.
void roundCorners(QWidget *area) {
    QPainterPath path;
    path.addRoundedRect(QRectF(area->rect()), 5, 5);
    area->setMask(QRegion(path.toFillPolygon().toPolygon()));
}

}  // namespace

// Worked example for 1000 × 700: leftV is (13.89, 13.89, 569.44, 672.22), rightV starts at x
// 708.33 and is 277.78 wide, leaving a right margin of 13.89. Both widths and heights clamp at
// zero in a small window.
DeviceManageLayout deviceManageLayout(const QSizeF &size) {
    const double W = size.width(), H = size.height();
    DeviceManageLayout l;
    const double areaHeight = std::max(0.0, H - 2 * double(kMargin));
    l.leftV = QRectF(kMargin, kMargin, std::max(0.0, W - double(kLeftInset) - double(kMargin)), areaHeight);
    l.rightV = QRectF(W - double(kRightInset), kMargin, kRightWidth, areaHeight);
    // The button column ends one margin before the right pane; at a width of 1000 it starts at
    // 597.22, one margin after the left pane's right edge at 583.33.
    const double x = l.rightV.x() - double(kMargin) - double(kButtonWidth);
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            // The offset is counted up from the bottom edge, so tag 0 sits lowest (y 658.33 at a
            // height of 700). j climbs within a group and i climbs by whole groups, which puts tag
            // 8 at the top.
            const double top = double(kMargin) + double(kButtonStep) * j + double(kGroupStep) * i;
            l.buttons[size_t(3 * i + j)] = QRectF(x, H - top - double(kButtonHeight), kButtonWidth, kButtonHeight);
        }
    }
    return l;
}

// The titles are in tag order and go through localizedString where the buttons are made. A tag
// outside 0..8 yields an empty title rather than an out-of-range read.
const char *DeviceManageViewController::buttonTitle(int tag) {
    static const char *const titles[9] = {"添加区域", "修改区域",   "删除区域", "输入设备UID", "修改设备",
                                          "删除设备", "添加",       "搜索",     "选择全部"};
    return tag >= 0 && tag < 9 ? titles[tag] : "";
}

// viewDidLoad runs inside the constructor, so every member it touches must already be set here.
// store_ may be null; getDatasFirstTime then builds a tree with only the root.
DeviceManageViewController::DeviceManageViewController(DataBase *store, wz::UserDefaults &defaults,
                                                       ModalSession &modal, QWidget *parent)
    : QWidget(parent),
      store_(store),
      defaults_(defaults),
      modal_(modal),
      searchReceiver_(std::make_shared<SearchResultBlockReceiver>()),
      sessionDelegate_(std::make_shared<CameraIOSessionProtocol>()) {
    setObjectName(QStringLiteral("DeviceManageViewController"));
    viewDidLoad();
}

// The result block is cleared first, so no search result reaches a page that is being torn down.
DeviceManageViewController::~DeviceManageViewController() {
    searchReceiver_->setRecSearchResultBlock({});
    if (wzSearch_) {
        wzSearch_->stop();
        wzSearch_->setDelegate({});
    }
    // The windows have the top-level window as parent, not the page, so the page deletes any that
    // are still open. A QPointer turns an already deleted window into null, and deleting null does
    // nothing.
    for (QPointer<QWidget> w : std::initializer_list<QPointer<QWidget>>{
             addNewReg_WindowC.data(), modifyReg_WindowC.data(), addNewDev_windowC.data(), modifyDev_WindowC.data(),
             tipDevMag_WindowC.data(), longTipDevMag_WindowC.data(), warnDevMag_WindowC.data()})
        delete w.data();
}

// The order matters: the tree is built before the views, setUpRightViews creates treeModel_ and
// outLineV_, which reloadTree needs, and the buttons must exist before layOut, which returns early
// without them.
void DeviceManageViewController::viewDidLoad() {
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, pageBackground());
    setPalette(pal);
    selectDevListArr_.setItemArray({});
    leftMouseDevItemListArr_.setItemArray({});
    getDatasFirstTime();
    setUpRightViews();
    setUpMiddileManageViews();
    setUpLeftSearchedDeviceListViews();
    reloadTree();
    makeOutLineViewExpand();
    layOut();
    // the buttons keep their size: their hover areas are set once
    for (QMRButton *b : buttons_) b->openMouseOverflowEvent();
}

// Each appearance starts with no ticks and an empty search list. The highlight is kept;
// refreshTreeCells finds it again by its four keys.
void DeviceManageViewController::viewWillAppear() {
    searchModel_->clear();
    selectDevListArr_.setItemArray({});
    leftMouseDevItemListArr_.setItemArray({});
    getDatasFirstTime();
    // The scroll position is read before reloadTree, because resetting the model loses it.
    const QPointF origin = treeScrollOrigin();
    reloadSearchList();
    reloadTree();
    makeOutLineViewExpandWithOffHeight(origin.y(), origin.x(), outLineV_);
    // A fresh search object is made for each appearance and dropped in viewWillDisappear.
    wzSearch_ = WzSearchSDK::init();
    wzSearch_->setDelegate(searchReceiver_);
    setUpBlock();
}

// Resetting wzSearch_ here means the destructor does not stop the same search a second time.
void DeviceManageViewController::viewWillDisappear() {
    if (wzSearch_) {
        wzSearch_->stop();
        wzSearch_->setDelegate({});
        wzSearch_.reset();
    }
    // The page's session delegate is removed from every camera in the store, so none calls back
    // while the page is hidden.
    if (store_) {
        for (const auto &camera : store_->cameras_QmrSet().snapshot())
            if (camera) camera->unregisterIOSessionDelegate(sessionDelegate_.get());
    }
    searchReceiver_->setRecSearchResultBlock({});
}

void DeviceManageViewController::resizeEvent(QResizeEvent *e) {
    QWidget::resizeEvent(e);
    layOut();
}

void DeviceManageViewController::layOut() {
    if (!leftV_ || !rightV_ || !buttons_[0]) return;  // still being built
    const DeviceManageLayout l = deviceManageLayout(QSizeF(size()));
    wz::geo::setFrame(leftV_, l.leftV);
    wz::geo::setFrame(rightV_, l.rightV);
    roundCorners(leftV_);
    roundCorners(rightV_);
    // Frames are set before the masks, because roundCorners reads each pane's new rect.
    for (int tag = 0; tag < 9; ++tag) wz::geo::setFrame(buttons_[size_t(tag)], l.buttons[size_t(tag)]);
}

// ---- the middle buttons

void DeviceManageViewController::setUpMiddileManageViews() {
    for (int tag = 0; tag < 9; ++tag) {
        auto *b = new QMRButton(localizedString(buttonTitle(tag)), this);
        b->setObjectName(QStringLiteral("manageButton%1").arg(tag));
        b->setProperty("tag", tag);
        b->setCheckable(true);  // a switch: on at each click until the handler puts it off
        b->setAutoDefault(false);
        b->setImage(wz::shell::imageNamed(QStringLiteral("DeviceManage_Button_nor")));
        b->setAlternateImage(wz::shell::imageNamed(QStringLiteral("DeviceManage_Button_sel")));
        wz::shell::setTitleColorToColor(b, Qt::black);
        connect(b, &QPushButton::clicked, this, [this, b] { clickToManageRegionOrDeviceByButton(b); });
        buttons_[size_t(tag)] = b;
    }
}

QMRButton *DeviceManageViewController::manageButton(int tag) const {
    return tag >= 0 && tag < 9 ? buttons_[size_t(tag)] : nullptr;
}

// The action is chosen by the button's "tag" property, which holds the index its title came from.
void DeviceManageViewController::clickToManageRegionOrDeviceByButton(QAbstractButton *sender) {
    if (!sender) return;
    sender->setChecked(false);
    switch (sender->property("tag").toInt()) {
    case kAddRegion: addNewRegion(); break;
    case kModifyRegion: modifyTheRegion(); break;
    case kDeleteRegion: deleteTheRegion(); break;
    case kEnterUid: enterTheDeviceUID(); break;
    case kModifyDevice: modifyTheDevice(); break;
    case kDeleteDevice: deleteTheDevice(); break;
    case kAddFound: addNewDevice(); break;
    case kSearch: searchAllDevides(); break;
    case kSelectAll: selectAllDevices(); break;
    default: break;
    }
}

// ---- modal windows

void DeviceManageViewController::presentModal(TitledDialog *w) {
    // The dialog is centred on the page's top-level window, and that window gets the film before
    // the modal run starts. The connection made here is removed in windowWillClose.
    QWidget *own = window();
    connect(w, &TitledDialog::dialogWillClose, this, [this](TitledDialog *d) { windowWillClose(d); });
    const QRectF frame = wz::geo::centered(QRectF(own->geometry()), QSizeF(w->size()));
    w->move(wz::geo::toPixels(frame).topLeft());
    AddOrRemoveOneThinFilm::addOneThinFilm(own);
    modal_.runModalForWindow(w);
}

// The object name is the notice's class name. Only the long kind fits its text field, and it does
// so before presentModal reads the window's size.
void DeviceManageViewController::showNotice(MessageWindowController *notice, const QString &text) {
    notice->setObjectName(QString::fromLatin1(notice->metaObject()->className()));
    notice->setTipText(text);
    if (notice->kind() == MessageWindowKind::LongTipOfDevManage) notice->fitTextFieldToText();
    presentModal(notice);
}

void DeviceManageViewController::showNoticeForWrongWithNoticeString(const QString &text) {
    tipDevMag_WindowC = new TipOfDevManageWindowController(window());
    showNotice(tipDevMag_WindowC, text);
}

void DeviceManageViewController::showLongLongNoticeForWrongWithNoticeString(const QString &text) {
    longTipDevMag_WindowC = new LongTipOfDevManageWindowController(window());
    showNotice(longTipDevMag_WindowC, text);
}

// This is called from the closing dialog's own signal, so it uses deleteLater and not delete. A
// window outside the known list is not freed, but it still ends the modal run and clears
// clickManageDevItem.
void DeviceManageViewController::windowWillClose(QDialog *window) {
    const std::initializer_list<QObject *> known{addNewReg_WindowC,     warnDevMag_WindowC, addNewDev_windowC,
                                                 longTipDevMag_WindowC, tipDevMag_WindowC,  modifyReg_WindowC,
                                                 modifyDev_WindowC};
    if (std::find(known.begin(), known.end(), window) != known.end()) {
        disconnect(window, nullptr, this, nullptr);
        window->deleteLater();
        if (window == addNewReg_WindowC) addNewReg_WindowC = nullptr;
        else if (window == warnDevMag_WindowC) warnDevMag_WindowC = nullptr;
        else if (window == addNewDev_windowC) addNewDev_windowC = nullptr;
        else if (window == longTipDevMag_WindowC) longTipDevMag_WindowC = nullptr;
        else if (window == tipDevMag_WindowC) tipDevMag_WindowC = nullptr;
        else if (window == modifyReg_WindowC) modifyReg_WindowC = nullptr;
        else if (window == modifyDev_WindowC) modifyDev_WindowC = nullptr;
    }
    // editedItem_ survives while any form is still open, so a notice closing over a form leaves
    // the form's node in place.
    const bool formOpen = addNewReg_WindowC || modifyReg_WindowC || addNewDev_windowC || modifyDev_WindowC;
    if (!formOpen) editedItem_.reset();
    // A notice over a form or over the delete confirmation leaves the film
    // to the window still open under it; that window takes it when it closes.
    if (!formOpen && !warnDevMag_WindowC) AddOrRemoveOneThinFilm::removeTheThinFilm(this->window());
    // Every close ends the modal run, including a notice that sits over a form.
    modal_.stopModal();
    clickManageDevItem.reset();
}

void DeviceManageViewController::runRefreshHook() {
    if (needLiveShowRefrenshDataBlock) needLiveShowRefrenshDataBlock();
}

// Falls back to the built-in default only when the key was never stored; a stored value is
// returned whatever it holds.
QString DeviceManageViewController::defaultCameraPassword() const {
    const QVariant stored = defaults_.objectForKey(OneKeyLanAdd::kDefaultCameraPasswordKey);
    return stored.isValid() ? stored.toString() : OneKeyLanAdd::kDefaultCameraPassword;
}

// ---- the tree

void DeviceManageViewController::setUpRightViews() {
    rightV_ = makeArea(this);
    rightV_->setObjectName(QStringLiteral("rightV"));
    outLineV_ = new DeviceListOutlineView(rightV_);
    outLineV_->setObjectName(QStringLiteral("outLineV"));
    treeModel_ = new dm::DevManageTreeModel(this);
    outLineV_->setModel(treeModel_);
    outLineV_->setMouseRightDelegate(this);
    outLineV_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    outLineV_->setUniformRowHeights(true);
    outLineV_->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    outLineV_->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    // The column fills the pane rather than outgrowing it: a name too long
    // for it is elided with the whole name as the row's tool tip.
    outLineV_->header()->setStretchLastSection(true);
    outLineV_->header()->setSectionResizeMode(QHeaderView::Interactive);
    // With the minimum of 464/1.8 = 257.78, rounding gives 258, so the stretched column never
    // shrinks below 258 pixels.
    outLineV_->header()->setMinimumSectionSize(qRound(kTreeColumnMin));
    auto *layout = new QVBoxLayout(rightV_);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(outLineV_);
    // the tree takes right presses itself (outlineView below)
    connect(outLineV_, &QAbstractItemView::pressed, this,
            [this](const QModelIndex &index) { outlineViewShouldSelectItem(treeModel_->nodeAt(index)); });
    // A press already made the row the highlight; the double click goes to its own handler.
    connect(outLineV_, &QAbstractItemView::doubleClicked, this,
            [this](const QModelIndex &index) { outLineViewDoubleClick(index); });
}

void DeviceManageViewController::getDatasFirstTime() {
    // The tick set goes along, so the build can swap in the new node object of each ticked member.
    tree_.getDatasFirstTime(store_ ? store_->showAllDeviceItem() : SqlRows(), leftMouseDevItemListArr_);
}

// setRoot resets the model, so every shown row needs a new cell. The walk takes children from the
// end of the stack, but order is irrelevant here because every row gets one cell.
void DeviceManageViewController::reloadTree() {
    treeModel_->setRoot(tree_.root());
    // one cell per shown row, depth first
    QList<QModelIndex> pending{treeModel_->index(0, 0)};
    while (!pending.isEmpty()) {
        const QModelIndex index = pending.takeLast();
        if (!index.isValid()) continue;
        // The cell is made without a parent; setIndexWidget places it in the view.
        auto *cell = new DevMangeListItemCellView;
        cell->setDevItem(treeModel_->nodeAt(index));
        cell->clickSelectButtonBlock = [this](DevMangeListItemCellView *c) { tickClicked(c); };
        outLineV_->setIndexWidget(index, cell);
        for (int r = 0; r < treeModel_->rowCount(index); ++r) pending.append(treeModel_->index(r, 0, index));
    }
    // Cells start unticked and unhighlighted; this pass gives them their real state.
    refreshTreeCells();
}

// Only the cells' looks change; nothing is rebuilt. Ticks are matched by the four keys, so a node
// shown under two regions has the same tick in both rows.
void DeviceManageViewController::refreshTreeCells() {
    QList<QModelIndex> pending{treeModel_->index(0, 0)};
    while (!pending.isEmpty()) {
        const QModelIndex index = pending.takeLast();
        if (!index.isValid()) continue;
        if (auto *cell = qobject_cast<DevMangeListItemCellView *>(outLineV_->indexWidget(index))) {
            const Node node = treeModel_->nodeAt(index);
            cell->setIsSelected(dm::holdsSameNode(leftMouseDevItemListArr_, node.get()));
            cell->setHighlighted(dm::sameNode(nowHighLightItem, node));
        }
        for (int r = 0; r < treeModel_->rowCount(index); ++r) pending.append(treeModel_->index(r, 0, index));
    }
}

// This is breadth first, so the first match is the shallowest row, and for a node under two
// regions the one reached first. It returns an invalid index when no row matches.
QModelIndex DeviceManageViewController::treeIndex(const Node &node) const {
    QList<QModelIndex> pending{treeModel_->index(0, 0)};
    while (!pending.isEmpty()) {
        const QModelIndex index = pending.takeFirst();
        if (!index.isValid()) continue;
        if (dm::sameNode(treeModel_->nodeAt(index), node)) return index;
        for (int r = 0; r < treeModel_->rowCount(index); ++r) pending.append(treeModel_->index(r, 0, index));
    }
    return {};
}

// With no matching row the index is invalid, so the view gives no widget and the result is null.
DevMangeListItemCellView *DeviceManageViewController::treeCell(const Node &node) const {
    return qobject_cast<DevMangeListItemCellView *>(outLineV_->indexWidget(treeIndex(node)));
}

// x is the horizontal offset and y the vertical one; callers pass y as offHeight.
QPointF DeviceManageViewController::treeScrollOrigin() const {
    return QPointF(outLineV_->horizontalScrollBar()->value(), outLineV_->verticalScrollBar()->value());
}

void DeviceManageViewController::makeOutLineViewExpand() { outLineV_->expandAll(); }

// A vertical offset of zero skips restoring both offsets, the horizontal one included.
void DeviceManageViewController::makeOutLineViewExpandWithOffHeight(double offHeight, double offWidth,
                                                                    QAbstractScrollArea *scrollView) {
    makeOutLineViewExpand();
    if (offHeight != 0) setScrollView(scrollView, offHeight, offWidth);
}

void DeviceManageViewController::setScrollView(QAbstractScrollArea *scrollView, double offHeight, double offWidth) {
    if (!scrollView) return;
    // the rows' layout is lazy: lay them out first, so the range holds the offset
    if (auto *view = qobject_cast<QAbstractItemView *>(scrollView)) view->doItemsLayout();
    scrollView->horizontalScrollBar()->setValue(qRound(offWidth));
    scrollView->verticalScrollBar()->setValue(qRound(offHeight));
}

// Cells are only restyled, not replaced, but the scroll position is still put back afterwards.
void DeviceManageViewController::reloadTreeKeepingScroll() {
    const QPointF origin = treeScrollOrigin();
    refreshTreeCells();
    setScrollView(outLineV_, origin.y(), origin.x());
}

// The store is reread before the origin is read, but the origin is still taken before reloadTree
// resets the model.
void DeviceManageViewController::refreshTree() {
    getDatasFirstTime();
    const QPointF origin = treeScrollOrigin();
    reloadTree();
    makeOutLineViewExpandWithOffHeight(origin.y(), origin.x(), outLineV_);
}

QList<DeviceManageViewController::Node>
DeviceManageViewController::getLeftMouseDevItemListArrForSelectOneRegionWithDevItem(const Node &node) const {
    return dm::DeviceManageTree::getLeftMouseDevItemListArrForSelectOneRegionWithDevItem(node);
}

// The highlight holds the model's node object; refreshTreeCells compares it by keys, so it stays
// valid across rebuilds.
bool DeviceManageViewController::outlineViewShouldSelectItem(const Node &node) {
    if (!node) return false;
    nowHighLightItem = node;
    reloadTreeKeepingScroll();
    return true;
}

// Only the first row of the set is used.
void DeviceManageViewController::outlineView(DeviceListOutlineView *outline, const wz::shell::IndexSet &rows) {
    if (rows.isEmpty() || !outline) return;
    outlineViewShouldSelectItem(treeModel_->nodeAt(outline->itemAtRow(rows.first())));
}

void DeviceManageViewController::tickClicked(DevMangeListItemCellView *cell) {
    // clickSelectBoutton has already flipped the cell, so isSelected is the new state.
    tree_.tickClicked(cell->devItem(), cell->isSelected(), nowHighLightItem, leftMouseDevItemListArr_);
    // Every tick reloads the tree from the store; the ticks and the highlight come through by
    // their four keys, and the scroll position is kept.
    refreshTree();
}

void DeviceManageViewController::highlightRegionNamed(const QString &name) {
    // The first region with that name wins; when none matches, the highlight stays as it was.
    if (Node region = tree_.regionNamed(name)) nowHighLightItem = region;
}
