/*
 * Drives the parameters page, which has three columns. On appearance it builds the tree from the
 * store, fills the model, and makes the item buttons. It also makes one page per device slot,
 * shows the first item's page, and may listen for the login-info notice. Picking a tree row
 * highlights it, looks up its camera, and rebuilds the buttons and all pages. An item click only
 * switches between the pages already made, through transitionTo. transitionTo runs
 * viewWillDisappear and viewWillAppear around each swap. On disappearance everything is torn down,
 * and the next appearance builds it again from the store.
 */
#include "WZP2PForMac/settings/ParametersViewController.h"

#include "WZP2PForMac/database/DataBase.h"
#include "WZP2PForMac/settings/DeviceSettingsPage.h"
#include "WZP2PForMac/settings/SettingsCamera.h"
#include "WZP2PForMac/settings/SettingsWidgets.h"
#include "WZP2PForMac/shell/QMRButton.h"
#include "WZP2PForMac/shell/ShellStyle.h"
#include "WzP2PSDK/control/MyDefCamera.h"
#include "glviews/WzClientVariant.h"
#include "platform/foundation/Dispatch.h"

#include <QHeaderView>
#include <QResizeEvent>

using wz::shell::localizedString;

namespace {

// Layout constants in points: the outer inset, the width of the tree and item columns, the item
// button height, and the vertical step between buttons.
constexpr double kInset = 13.89;
constexpr double kTreeWidth = 277.78;
constexpr double kItemWidth = 88.89;
constexpr double kItemHeight = 28.44, kItemPitch = 36.11;
// The wait before the login-info page is shown after its button is switched on.
constexpr std::chrono::milliseconds kLoginInfosDelay{10};

}  // namespace

ParametersViewController::ParametersViewController(DataBase *store, wz::UserDefaults *defaults, QWidget *parent)
    : SettingsChildPage(parent), store_(store), defaults_(defaults) {
    getAllKindOfTheSettingItemArray();
    // The default lookup scans a snapshot of the store's cameras and converts the first one with a
    // matching UID. It returns null without a store or a match.
    cameraLookup_ = [this](const QString &uid) -> std::shared_ptr<SettingsCamera> {
        if (!store_) return nullptr;
        for (const std::shared_ptr<MyDefCamera> &camera : store_->cameras_QmrSet().snapshot())
            if (camera && camera->uid() == uid) return settingsCameraOf(camera);
        return nullptr;
    };
}

// Drops the notification observer and the right-click delegate, so neither can call back into a
// destroyed page.
ParametersViewController::~ParametersViewController() {
    if (loginInfosObserver_) wz::NotificationCenter::defaultCenter().removeObserver(loginInfosObserver_);
    if (outLineV_) outLineV_->setMouseRightDelegate(nullptr);
}

// ---------------------------------------------------------------- layout

QRectF ParametersViewController::treeColumnFrame(const QSizeF &size) {
    return QRectF(kInset, kInset, kTreeWidth, size.height() - 2 * kInset);
}

QRectF ParametersViewController::itemColumnFrame(const QSizeF &size) {
    const QRectF tree = treeColumnFrame(size);
    return QRectF(tree.right() + kInset, kInset, kItemWidth, size.height() - 2 * kInset);
}

QRectF ParametersViewController::pageAreaFrame(const QSizeF &size) {
    const QRectF items = itemColumnFrame(size);
    const double x = items.right() + kInset;
    // The page area takes whatever width is left after the two columns and the insets, never less
    // than zero. For example, a 600-wide page leaves 600 − 13.89·3 − 277.78 − 88.89 ≈ 191.7.
    return QRectF(x, items.top(), qMax(0.0, size.width() - x - kInset), items.height());
}

// Button frames are in the item column's coordinates. Button i starts at 36.11·i, so there are
// 7.67-point gaps between 28.44-tall buttons.
QRectF ParametersViewController::itemButtonFrame(int index) {
    return QRectF(0, kItemPitch * index, kItemWidth, kItemHeight);
}

// Re-places whichever columns exist. The shown device page is resized to fill the page area.
void ParametersViewController::resizeEvent(QResizeEvent *e) {
    SettingsChildPage::resizeEvent(e);
    const QSizeF size = e->size();
    if (leftV_) wz::settings::place(leftV_, treeColumnFrame(size));
    if (middleTotalV_) wz::settings::place(middleTotalV_, itemColumnFrame(size));
    if (rightV_) {
        wz::settings::place(rightV_, pageAreaFrame(size));
        if (currentVC_) currentVC_->setGeometry(rightV_->rect());
    }
}

// ---------------------------------------------------------------- appearance

void ParametersViewController::getAllKindOfTheSettingItemArray() {
    QStringList items;
    for (int tag = 0; tag < settingItemCount(); ++tag) items << localizedString(settingItemTitle(tag));
    // All three item lists start as the same full list of translated titles, one per tag.
    totalSettingItemArr_ = noMoveDetetion_totalSettingItemArr_ = offLineSettingItemArr_ = items;
}

void ParametersViewController::viewWillAppear() {
    // The shown_ flag makes a second appearance without a disappearance do nothing. Miniaturized
    // states are ignored both ways.
    if (isInMiniaturizeState() || shown_) return;
    shown_ = true;
    getDatasFirstTime();
    setUpLeftViews();
    makeOutLineViewExpand();
    setUpMiddileTotalV();
    setUpMiddileManageViews();
    setUpRightSettingViews();
    // Only the factory-password lock asks for the camera login page.
    if (!clientVariant().factoryPasswordLock) return;
    loginInfosObserver_ = wz::NotificationCenter::defaultCenter().addObserver(
        DeviceSettingsPage::loginInfosNotificationName(),
        [self = QPointer<ParametersViewController>(this)](const wz::Notification &) {
            if (self) self->delayToLoginInfosVCForSetPwd();
        });
}

void ParametersViewController::viewWillDisappear() {
    if (isInMiniaturizeState() || !shown_) return;
    shown_ = false;
    // The highlight is cleared, so the next appearance starts with no device and no camera.
    nowHighLightItem_.reset();
    if (outLineV_) outLineV_->setMouseRightDelegate(nullptr);
    dropPages();
    wz::settings::removeAllSubviews(this);
    // model_ is a raw pointer to a model parented to the outline, so it is cleared along with the
    // views.
    model_ = nullptr;
    if (loginInfosObserver_) wz::NotificationCenter::defaultCenter().removeObserver(loginInfosObserver_);
    loginInfosObserver_ = 0;
}

void ParametersViewController::getDatasFirstTime() {
    tree_ = buildParametersTree(store_ ? store_->showAllDeviceItem() : SqlRows());
}

void ParametersViewController::setUpLeftViews() {
    auto *column = new QWidget(this);
    leftV_ = column;
    wz::settings::place(column, treeColumnFrame(size()));
    auto *outline = new DeviceListOutlineView(column);
    outLineV_ = outline;
    outline->setGeometry(column->rect());
    outline->setAttribute(Qt::WA_NoSystemBackground);
    model_ = new ParametersTreeModel(outline);
    model_->setTree(tree_);
    // Re-applies the stored highlight to the fresh rows, since setTree builds items without one.
    model_->setHighlighted(nowHighLightItem_);
    outline->setModel(model_);
    outline->setIconSize(QSize(20, 20));
    // Keeps the single column at least 258 wide, then sets it to the full tree width.
    outline->header()->setMinimumSectionSize(258);
    outline->header()->resizeSection(0, int(kTreeWidth));
    outline->setMouseRightDelegate(this);
    connect(outline, &QTreeView::pressed, this, [this](const QModelIndex &index) {
        if (model_) outlineViewShouldSelectItem(model_->nodeAt(index));
    });
    column->show();
}

void ParametersViewController::makeOutLineViewExpand() {
    if (outLineV_) outLineV_->expandAll();
}

void ParametersViewController::setUpMiddileTotalV() {
    auto *column = new QWidget(this);
    middleTotalV_ = column;
    wz::settings::place(column, itemColumnFrame(size()));
    column->show();
}

void ParametersViewController::setUpMiddileManageViews() {
    filtrateSettingArr_ = totalSettingItemArr_;
    // Without a highlighted device there is no camera. The item list is total only for a camera
    // whose connect state is 4, otherwise the offline list.
    select_Cam_ = nowHighLightItem_ ? cameraOf(nowHighLightItem_->dev_uid) : nullptr;
    if (select_Cam_ && select_Cam_->getConnectState() == 4) hasLogined_ = true;
    else filtrateSettingArr_ = offLineSettingItemArr_;

    wz::settings::removeAllSubviews(middleTotalV_);
    for (int i = 0; i < filtrateSettingArr_.size(); ++i) {
        // Each button's tag is its index in filtrateSettingArr_. Only the first starts switched
        // on, matching the page setUpRightSettingViews shows.
        QMRButton *b = wz::settings::makeMenuButton(middleTotalV_, filtrateSettingArr_[i], i, itemButtonFrame(i));
        b->setChecked(i == 0);
        connect(b, &QPushButton::clicked, this, [this, i] { clickToChoseTheSettingItemByButton(i); });
        b->show();
    }
}

QList<QMRButton *> ParametersViewController::settingItemButtons() const {
    QList<QMRButton *> buttons;
    if (!middleTotalV_) return buttons;
    for (QMRButton *b : middleTotalV_->findChildren<QMRButton *>(Qt::FindDirectChildrenOnly))
        buttons << b;
    // Sorted by tag, because findChildren does not promise creation order and callers match
    // buttons to tags.
    std::sort(buttons.begin(), buttons.end(),
              [](QMRButton *a, QMRButton *b) { return wz::settings::tagOf(a) < wz::settings::tagOf(b); });
    return buttons;
}

std::shared_ptr<SettingsCamera> ParametersViewController::cameraOf(const QString &uid) const {
    return cameraLookup_ ? cameraLookup_(uid) : nullptr;
}

// The old pages go: the shown one runs its disappearance first.
void ParametersViewController::dropPages() {
    // The shown page gets viewWillDisappear before the pages are dropped.
    if (currentVC_) currentVC_->viewWillDisappear();
    currentVC_ = nullptr;
    for (auto &p : pages_) p = nullptr;
    if (rightV_) {
        rightV_->hide();
        rightV_->deleteLater();
        // Detaching at once takes the old area out of the page's children before deleteLater
        // destroys it on the event loop.
        rightV_->setParent(nullptr);
    }
    rightV_ = nullptr;
}

void ParametersViewController::setUpRightSettingViews() {
    dropPages();
    auto *area = new QWidget(this);
    rightV_ = area;
    wz::settings::place(area, pageAreaFrame(size()));
    const DevicePageContext context{defaults_, store_};
    // One page per slot is made, hidden and parented to the new area. The area's deletion in
    // dropPages takes them down with it.
    for (int s = 0; s < kDeviceSlotCount; ++s) {
        std::unique_ptr<CameraSettingsPage> made = makeDevicePage(DeviceSlot(s), context);
        CameraSettingsPage *page = made.release();
        page->setParent(area);
        page->hide();
        pages_[size_t(s)] = page;
    }
    area->show();
    // The first item's page, which its button (switched on) names.
    CameraSettingsPage *first = pages_[size_t(slotOfSettingItem(0))];
    first->setMyCamera(select_Cam_);
    transitionTo(first);
}

void ParametersViewController::transitionTo(CameraSettingsPage *page) {
    // Re-picking the shown page is a no-op, so its viewWillAppear does not run twice.
    if (!page || page == currentVC_ || !rightV_) return;
    if (currentVC_) {
        currentVC_->viewWillDisappear();
        currentVC_->hide();
    }
    currentVC_ = page;
    page->setGeometry(rightV_->rect());
    page->viewWillAppear();
    page->show();
}

// ---------------------------------------------------------------- tree

bool ParametersViewController::outlineViewShouldSelectItem(const std::shared_ptr<DevItem> &node) {
    // A null node leaves everything as it was but still allows the selection.
    if (!node) return true;
    nowHighLightItem_ = node;
    if (model_) model_->setHighlighted(node);
    setUpMiddileManageViews();
    setUpRightSettingViews();
    return true;
}

void ParametersViewController::outlineView(DeviceListOutlineView *outline, const wz::shell::IndexSet &rows) {
    if (!outline || rows.isEmpty() || !model_) return;
    // Only the first right-clicked row counts. The camera, items and page are not rebuilt.
    const std::shared_ptr<DevItem> node = model_->nodeAt(outline->itemAtRow(rows.first()));
    if (!node) return;
    nowHighLightItem_ = node;
    model_->setHighlighted(node);
}

// ---------------------------------------------------------------- items

void ParametersViewController::clickToChoseTheSettingItemByButton(int tag) {
    // Buttons are switched by tag before the range check, so an out-of-range tag turns them all
    // off.
    for (QMRButton *b : settingItemButtons()) b->setChecked(wz::settings::tagOf(b) == tag);
    if (tag < 0 || tag >= filtrateSettingArr_.size()) return;
    showDevicePage(slotOfSettingItem(tag));
}

void ParametersViewController::showDevicePage(DeviceSlot slot) {
    CameraSettingsPage *page = pages_[size_t(slot)];
    if (!page) return;
    page->setMyCamera(select_Cam_);
    transitionTo(page);
}

void ParametersViewController::delayToLoginInfosVCForSetPwd() {
    const QString title = localizedString(settingItemTitle(settingItemTagOf(DeviceSlot::LoginInInfo)));
    // Buttons are matched by title here, not by tag.
    for (QMRButton *b : settingItemButtons()) b->setChecked(b->text() == title);
    QPointer<ParametersViewController> self(this);
    // The page may be hidden or gone within the delay. The check skips showing the login page
    // then.
    wz::dispatchMainAfter(kLoginInfosDelay, [self] {
        if (self && self->shown_) self->creatTheLoginInInfosSettingViews();
    });
}

void ParametersViewController::resignAllParamsVCTextFieldToBecomeInValid() {
    // Only the shown page is asked. Hidden pages keep their text fields as they are.
    if (currentVC_) currentVC_->allTextFieldBecomeInValid();
}
