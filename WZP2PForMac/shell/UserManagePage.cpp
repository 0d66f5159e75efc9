/*
 * Implements the user management page: a list of accounts on the left, and beside it an info box
 * with four fields and five buttons. The widgets are built each time viewWillAppear runs and
 * deleted in viewWillDisappear, so most methods check their widget pointers before use.
 * allDataArr_ holds the accounts as read from the store, defaultUserInfoModel_ the logged-in
 * account and leftMouseUserInfo_ the one clicked in the list. dealUserType_ tells Save whether to
 * add (0) or modify (1). mayChange lets an admin change any account and others only their own.
 * After each attempted store change, reportChange runs the refresh callback.
 */
#include "WZP2PForMac/shell/UserManagePage.h"

#include "WZP2PForMac/database/DataBase.h"
#include "WZP2PForMac/database/DbSchema.h"
#include "WZP2PForMac/database/UserLoginCheck.h"
#include "WZP2PForMac/shell/AddProgressView.h"
#include "WZP2PForMac/shell/ButtonTitle.h"
#include "WZP2PForMac/shell/ChangeColorScrollView.h"
#include "WZP2PForMac/shell/CircleBorderView.h"
#include "WZP2PForMac/shell/CustomTableView.h"
#include "WZP2PForMac/shell/GeneralSetsSingleClass.h"
#include "WZP2PForMac/shell/Geometry.h"
#include "WZP2PForMac/shell/MessageWindowHost.h"
#include "WZP2PForMac/shell/QMRButton.h"
#include "WZP2PForMac/shell/QMRTextField.h"
#include "WZP2PForMac/shell/ShellStyle.h"
#include "WZP2PForMac/shell/images/ShellArt.h"
#include "platform/foundation/UserDefaults.h"

#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QStandardItemModel>

using wz::shell::localizedString;

namespace {

// kEdge is the margin around the page content, the list is kListWidth wide, and kGap separates the
// list from the info box.
constexpr double kEdge = 13.89;
constexpr double kListWidth = 277.78;
constexpr double kGap = 27.78;
// The info box never grows wider than this; at this width its height is fixed at 250.
constexpr double kBoxMaxWidth = 444.44;
// Space between neighbouring buttons in the button row.
constexpr double kButtonGap = 2.78;
// Longest user name the name field accepts.
constexpr int kNameMaxLength = 15;
// The role that may change every account and add new ones.
const QString kAdminRole = QStringLiteral("admin");

}  // namespace

// Only sets the background. No child widget exists until viewWillAppear calls buildViews.
UserManageViewController::UserManageViewController(DataBase *store, wz::UserDefaults &defaults, QWidget *parent)
    : QWidget(parent), store_(store), defaults_(defaults), messages_(std::make_unique<MessageWindowHost>(this)) {
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, wz::shell::windowBackgroundColor());
    setPalette(pal);
}

UserManageViewController::~UserManageViewController() = default;

// Shown whenever mayChange or the admin check refuses an action.
QString UserManageViewController::notOwnAccountText() { return localizedString("只能修改自己的密码！"); }

// The list runs the full page height inside the margin, clamped to zero for a page shorter than 2
// × kEdge.
QRectF UserManageViewController::listFrame(const QSizeF &page) {
    return QRectF(kEdge, kEdge, kListWidth, qMax(0.0, page.height() - 2 * kEdge));
}

// The box starts kGap right of the list and takes the remaining width up to kBoxMaxWidth, with a
// 9/16 height below that cap. A page 800 wide gives 800 − 291.67 − 27.78 − 13.89 = 466.66, capped
// at 444.44, so the height is 250. A page 700 wide gives 366.66 wide and about 206.25 high. y plus
// height equals the page height less kEdge.
QRectF UserManageViewController::infoBoxFrame(const QSizeF &page) {
    const double listRight = kEdge + kListWidth;
    const double width = qMax(0.0, qMin(kBoxMaxWidth, page.width() - listRight - kGap - kEdge));
    const double height = width >= kBoxMaxWidth ? 250 : width * 0.5625;
    return QRectF(listRight + kGap, page.height() - kEdge - height, width, height);
}

// Five equal buttons and four kButtonGap gaps fill the box width; at full width each is (444.44 −
// 11.11) / 5 ≈ 86.67. Each button is 25 high, with y 50 less than the box's y, so a 25 gap
// separates the row from the box.
QRectF UserManageViewController::buttonFrame(const QSizeF &page, int index) {
    const QRectF box = infoBoxFrame(page);
    const double width = (box.width() - 11.11) / 5;
    return QRectF(box.x() + index * (width + kButtonGap), box.y() - 25 - 25, width, 25);
}

// Rebuilds the account list and finds the logged-in account by the name stored in the defaults.
// With no store or no remembered name, defaultUserInfoModel_ stays empty and mayChange refuses
// every account. If several rows bear the name, the last one wins.
void UserManageViewController::getDatasFirstTime() {
    const QString loggedIn = defaults_.stringForKey(UserLoginCheck::kDefaultUserInformation);
    allDataArr_.clear();
    defaultUserInfoModel_.reset();
    if (store_) {
        for (const QVariantMap &row : store_->showAllUserInfoModel()) {
            allDataArr_.append(UserInfoModel::initWithNSDictionary(row));
            if (!loggedIn.isEmpty() && allDataArr_.last().userName == loggedIn) defaultUserInfoModel_ = allDataArr_.last();
        }
    }
    // The role pop-up offers only these three roles; showAccount shows any other stored role as
    // edit text.
    rootsArr_ = {QStringLiteral("admin"), QStringLiteral("user"), QStringLiteral("guest")};
}

// Admins may change any account, other users only the account with their own name, and with no
// logged-in account nothing may be changed.
bool UserManageViewController::mayChange(const UserInfoModel &account) const {
    if (!defaultUserInfoModel_) return false;
    return defaultUserInfoModel_->rootStr == kAdminRole || defaultUserInfoModel_->userName == account.userName;
}

// Skipped while the page is miniaturized, as the teardown is, so the widgets stay as they are. The
// data is read before buildViews because the role pop-up is filled from rootsArr_.
void UserManageViewController::viewWillAppear() {
    if (GeneralSetsSingleClass::shareGeneralSetsSingleClass().isInMiniaturizeState()) return;
    getDatasFirstTime();
    buildViews();
    reloadList();
    leftMouseUserInfo_.reset();
    goIdle();
    emptyFields();
    // goIdle enabled all three list buttons. Add and delete are then disabled and hidden again,
    // leaving modify as the only one shown.
    addDeviceBtn_->setEnabled(false);
    addDeviceBtn_->hide();
    deleteDeviceBtn_->setEnabled(false);
    deleteDeviceBtn_->hide();
}

// Deletes every direct child and nulls the stored pointers, so later calls see the widgets as
// gone. The table, model, captions and fields are deleted along with their parents.
void UserManageViewController::viewWillDisappear() {
    if (GeneralSetsSingleClass::shareGeneralSetsSingleClass().isInMiniaturizeState()) return;
    for (QWidget *child : findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) delete child;
    leftV_ = nullptr;
    table_ = nullptr;
    model_ = nullptr;
    userInfosV_ = nullptr;
    userNameTF_ = passwordTF_ = surePwdTF_ = nullptr;
    rootPopBtn_ = nullptr;
    addDeviceBtn_ = modifyDeviceBtn_ = deleteDeviceBtn_ = saveBtn_ = cancelBtn_ = nullptr;
}

// Removes the focus from whichever child holds it.
void UserManageViewController::allTextFieldBecomeInValid() {
    if (QWidget *focus = focusWidget()) focus->clearFocus();
}

// Every frame is computed from the page size at the time of this call.
void UserManageViewController::buildViews() {
    const QSizeF page(size());
    leftV_ = new QWidget(this);
    wz::geo::setFrame(leftV_, listFrame(page));
    table_ = new CustomTableView(leftV_);
    table_->setGeometry(leftV_->rect());
    ChangeColorScrollView::applyListLook(table_);
    model_ = new QStandardItemModel(0, 2, table_);
    model_->setHorizontalHeaderLabels({localizedString("用户"), localizedString("权限")});
    // Each header's tooltip repeats its text, so a header cut short by its column width can still
    // be read.
    for (int c = 0; c < 2; ++c) model_->horizontalHeaderItem(c)->setToolTip(model_->horizontalHeaderItem(c)->text());
    table_->setModel(model_);
    // The list cannot be edited and selects one whole row at a time. A click, not a selection
    // change, reports the row.
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->setSelectionMode(QAbstractItemView::SingleSelection);
    table_->verticalHeader()->hide();
    table_->verticalHeader()->setDefaultSectionSize(20);
    table_->horizontalHeader()->setMinimumSectionSize(100);
    table_->horizontalHeader()->setMaximumSectionSize(150);
    table_->setColumnWidth(0, 100);
    table_->setColumnWidth(1, 100);
    connect(table_, &QAbstractItemView::clicked, this, [this](const QModelIndex &i) { tableViewShouldSelectRow(i.row()); });

    // The info box and its fields are placed in the box's own coordinates, from its size.
    userInfosV_ = new CircleBorderView(infoBoxFrame(page), this);
    userInfosV_->setLightTitle(localizedString("信息"));
    userInfosV_->setTotalBgColor(wz::shell::windowBackgroundColor());
    const QSizeF box = infoBoxFrame(page).size();
    const char *captions[] = {"用户：", "密码：", "确认密码：", "权限："};
    QWidget *controls[4];
    userNameTF_ = new QMRTextField(userInfosV_);
    userNameTF_->setObjectName(QStringLiteral("userNameTF"));
    userNameTF_->setMaxLength(kNameMaxLength);
    connect(userNameTF_, &QLineEdit::textChanged, this, &UserManageViewController::controlTextDidChange);
    passwordTF_ = new QMRTextField(userInfosV_);
    passwordTF_->setObjectName(QStringLiteral("passwordTF"));
    passwordTF_->setSecure(true);
    surePwdTF_ = new QMRTextField(userInfosV_);
    surePwdTF_->setObjectName(QStringLiteral("surePwdTF"));
    surePwdTF_->setSecure(true);
    rootPopBtn_ = new QComboBox(userInfosV_);
    rootPopBtn_->addItems(rootsArr_);
    controls[0] = userNameTF_;
    controls[1] = passwordTF_;
    controls[2] = surePwdTF_;
    controls[3] = rootPopBtn_;
    // The four rows share the box height less 40, one step each, with each 26-high row centred in
    // its step. For a 250-high box, step = 52.5, so the user row sits at 250 − 30 − 52.5 + 13.25 =
    // 180.75 and the role row at 23.25.
    const double rowH = 26, step = (box.height() - 40) / 4;
    for (int i = 0; i < 4; ++i) {
        const double y = box.height() - 30 - step * (i + 1) + (step - rowH) / 2;
        auto *caption = new QLabel(localizedString(captions[i]), userInfosV_);
        caption->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        QPalette pal = caption->palette();
        pal.setColor(QPalette::WindowText, wz::shell::lightGrayTextColor());
        caption->setPalette(pal);
        wz::geo::setFrame(caption, QRectF(box.width() * 0.05, y, box.width() * 0.25, rowH));
        wz::geo::setFrame(controls[i], QRectF(box.width() * 0.32, y, box.width() * 0.6, rowH));
    }

    const char *titles[] = {"添加", "修改", "删除", "保存", "取消"};
    QMRButton **buttons[] = {&addDeviceBtn_, &modifyDeviceBtn_, &deleteDeviceBtn_, &saveBtn_, &cancelBtn_};
    // Parallel tables of title, member to store the button in, and slot. Index i also picks the
    // button's frame from buttonFrame.
    void (UserManageViewController::*actions[])() = {
        &UserManageViewController::clickAddOneUserBtn, &UserManageViewController::clickModifyTheUserBtn,
        &UserManageViewController::clickDeleteTheUserBtn, &UserManageViewController::clickSaveBtn,
        &UserManageViewController::clickCancelBtn};
    for (int i = 0; i < 5; ++i) {
        auto *b = new QMRButton(localizedString(titles[i]), this);
        b->setImage(wz::shell::imageNamed(QStringLiteral("DeviceManage_Button_nor")));
        b->setAlternateImage(wz::shell::imageNamed(QStringLiteral("DeviceManage_Button_sel")));
        b->setAutoDefault(false);
        wz::shell::setTitleColorToColor(b, Qt::black, 13, false);
        wz::geo::setFrame(b, buttonFrame(page, i));
        connect(b, &QPushButton::clicked, this, actions[i]);
        *buttons[i] = b;
    }
    // Widgets created under a parent that is already visible stay hidden until shown, so each
    // direct child is shown here.
    for (QWidget *w : findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) w->show();
}

// Rebuilds the rows from allDataArr_ in order, so row i maps to allDataArr_[i] in
// tableViewShouldSelectRow. The selection is cleared, but leftMouseUserInfo_ is left to the
// caller.
void UserManageViewController::reloadList() {
    if (!model_) return;
    model_->setRowCount(0);
    for (const UserInfoModel &account : allDataArr_) {
        auto *name = new QStandardItem(account.userName);
        auto *role = new QStandardItem(account.rootStr);
        model_->appendRow({name, role});
    }
    table_->clearSelection();
}

// Skips any pointer that is null after teardown.
void UserManageViewController::setFieldsEnabled(bool enabled) {
    for (QWidget *w : {static_cast<QWidget *>(userNameTF_), static_cast<QWidget *>(passwordTF_),
                       static_cast<QWidget *>(surePwdTF_), static_cast<QWidget *>(rootPopBtn_)})
        if (w) w->setEnabled(enabled);
}

// The idle state: save and cancel off, the three list buttons on, all fields disabled, and the
// name field writable again for a later add.
void UserManageViewController::goIdle() {
    if (!saveBtn_) return;
    saveBtn_->setEnabled(false);
    cancelBtn_->setEnabled(false);
    addDeviceBtn_->setEnabled(true);
    modifyDeviceBtn_->setEnabled(true);
    deleteDeviceBtn_->setEnabled(true);
    userNameTF_->setReadOnly(false);
    setFieldsEnabled(false);
}

// Empties the three text fields and selects the first role.
void UserManageViewController::emptyFields() {
    if (!userNameTF_) return;
    userNameTF_->clear();
    passwordTF_->clear();
    surePwdTF_->clear();
    rootPopBtn_->setCurrentIndex(0);
}

// An empty optional clears the fields instead of showing an account.
void UserManageViewController::showAccount(const std::optional<UserInfoModel> &account) {
    if (!userNameTF_) return;
    if (!account) {
        emptyFields();
        return;
    }
    userNameTF_->setText(account->userName);
    // The stored value is a hash: the password fields are for a new password only.
    passwordTF_->clear();
    surePwdTF_->clear();
    // A role outside rootsArr_ makes the pop-up editable so the stored text can still be shown.
    const int role = rootsArr_.indexOf(account->rootStr);
    if (role >= 0) {
        rootPopBtn_->setCurrentIndex(role);
    } else {
        rootPopBtn_->setEditable(true);
        rootPopBtn_->setEditText(account->rootStr);
    }
}

// Maps a clicked row to allDataArr_; a row out of range falls back to row 0, and an empty list
// selects nothing. It always returns true.
bool UserManageViewController::tableViewShouldSelectRow(int row) {
    if (allDataArr_.isEmpty()) return true;
    if (row < 0 || row >= allDataArr_.size()) row = 0;
    leftMouseUserInfo_ = allDataArr_.at(row);
    showAccount(leftMouseUserInfo_);
    return true;
}

// Trims the name to kNameMaxLength characters; 18 characters become the first 15. setText sends
// textChanged again, but the second pass finds the length within the limit and stops.
void UserManageViewController::controlTextDidChange() {
    if (userNameTF_ && userNameTF_->text().size() > kNameMaxLength)
        userNameTF_->setText(userNameTF_->text().left(kNameMaxLength));
}

// Enters the modify state only for a selected account that mayChange allows. The name is shown
// read-only, the role is locked, and only the password fields take new input. dealUserType_ = 1
// makes Save call saveModification.
void UserManageViewController::clickModifyTheUserBtn() {
    if (modifyDeviceBtn_) modifyDeviceBtn_->setDown(false);
    if (!leftMouseUserInfo_) {
        messages_->showNoticeForWrongWithNoticeString(localizedString("请选择用户！"));
        return;
    }
    if (!mayChange(*leftMouseUserInfo_)) {
        messages_->showNoticeForWrongWithNoticeString(notOwnAccountText());
        return;
    }
    if (!saveBtn_) return;
    saveBtn_->setEnabled(true);
    cancelBtn_->setEnabled(true);
    modifyDeviceBtn_->setEnabled(false);
    passwordTF_->setEnabled(true);
    surePwdTF_->setEnabled(true);
    userNameTF_->setEnabled(true);
    userNameTF_->setReadOnly(true);
    rootPopBtn_->setEnabled(false);
    passwordTF_->setFocus();
    // Redisplays the selection so both password fields start empty.
    showAccount(leftMouseUserInfo_);
    dealUserType_ = 1;
}

// Dispatches on the state set by the add or modify button; any other value does nothing.
void UserManageViewController::clickSaveBtn() {
    if (saveBtn_) saveBtn_->setDown(false);
    if (dealUserType_ == 1) saveModification();
    else if (dealUserType_ == 0) saveNewAccount();
}

void UserManageViewController::saveModification() {
    if (!leftMouseUserInfo_ || !userNameTF_) return;
    if (passwordTF_->text() != surePwdTF_->text()) {
        messages_->showLongLongNoticeForWrongWithNoticeString(localizedString("两次输入的密码不一致！"));
        return;
    }
    // Checked again: another row may have been selected in the modify state.
    if (!mayChange(*leftMouseUserInfo_)) {
        messages_->showNoticeForWrongWithNoticeString(notOwnAccountText());
        return;
    }
    const UserInfoModel old = *leftMouseUserInfo_;
    const QString newName = userNameTF_->text();
    // The first map holds the values to write and the second the account's current values, with
    // oneNum in both. With no store, the save counts as failed.
    const bool ok = store_ && store_->editTheInfosOfSelectedUserInfoModelWithChangeDict(
                                  {{DbSchema::userName, newName},
                                   {DbSchema::password, passwordTF_->text()},
                                   {DbSchema::rootStr, rootPopBtn_->currentText()},
                                   {DbSchema::oneNum, old.oneNum}},
                                  {{DbSchema::userName, old.userName},
                                   {DbSchema::password, old.password},
                                   {DbSchema::rootStr, old.rootStr},
                                   {DbSchema::oneNum, old.oneNum}});
    // On success the list is read again and the account found by its new name, so it stays
    // selected and shown in the idle state. On failure the page stays in the modify state.
    if (ok) {
        getDatasFirstTime();
        reloadList();
        leftMouseUserInfo_.reset();
        for (const UserInfoModel &account : allDataArr_)
            if (account.userName == newName) leftMouseUserInfo_ = account;
        goIdle();
        showAccount(leftMouseUserInfo_);
        AddProgressView::addProgressViewWithTime(this, 1.5, true, localizedString("用户信息编辑成功！"));
    }
    // The refresh callback runs whether or not the store accepted the change.
    reportChange();
}

// Discards the edits by returning to idle and showing the selected account again, or empty fields
// if none is selected.
void UserManageViewController::clickCancelBtn() {
    if (cancelBtn_) cancelBtn_->setDown(false);
    goIdle();
    showAccount(leftMouseUserInfo_);
}

// Enters the add state: all list buttons off, every field on and empty, and the cursor in the name
// field. dealUserType_ = 0 makes Save call saveNewAccount.
void UserManageViewController::clickAddOneUserBtn() {
    if (addDeviceBtn_) addDeviceBtn_->setDown(false);
    if (!saveBtn_) return;
    saveBtn_->setEnabled(true);
    cancelBtn_->setEnabled(true);
    addDeviceBtn_->setEnabled(false);
    modifyDeviceBtn_->setEnabled(false);
    deleteDeviceBtn_->setEnabled(false);
    setFieldsEnabled(true);
    userNameTF_->setReadOnly(false);
    userNameTF_->setFocus();
    emptyFields();
    dealUserType_ = 0;
}

// Checks run in order: a non-empty name, matching passwords, a name not yet listed, then an admin
// logged in. The first failure shows its notice and stops.
void UserManageViewController::saveNewAccount() {
    if (!userNameTF_) return;
    const QString name = userNameTF_->text();
    if (name.isEmpty()) {
        messages_->showNoticeForWrongWithNoticeString(localizedString("用户名不能为空！"));
        return;
    }
    if (passwordTF_->text() != surePwdTF_->text()) {
        messages_->showLongLongNoticeForWrongWithNoticeString(localizedString("两次输入的密码不一致！"));
        return;
    }
    for (const UserInfoModel &account : allDataArr_) {
        if (account.userName == name) {
            messages_->showNoticeForWrongWithNoticeString(localizedString("用户已经存在！"));
            return;
        }
    }
    if (!defaultUserInfoModel_ || defaultUserInfoModel_->rootStr != kAdminRole) {
        messages_->showNoticeForWrongWithNoticeString(notOwnAccountText());
        return;
    }
    // The account is stored with the fields' name, password and role, and "0" as its fourth value.
    const bool ok = store_ && store_->insertIntoUsersListWithAnUser(UserInfoModel::initWithUserName(
                                  name, passwordTF_->text(), rootPopBtn_->currentText(), QStringLiteral("0")));
    // On success the page returns to idle with no selection. On failure it stays in the add state
    // and keeps the input.
    if (ok) {
        getDatasFirstTime();
        reloadList();
        leftMouseUserInfo_.reset();
        goIdle();
        emptyFields();
    }
    reportChange();
}

// Refuses when nothing is selected, when the selection is the logged-in account, or when mayChange
// forbids it; only then is the confirmation shown.
void UserManageViewController::clickDeleteTheUserBtn() {
    if (deleteDeviceBtn_) deleteDeviceBtn_->setDown(false);
    if (!leftMouseUserInfo_) {
        messages_->showNoticeForWrongWithNoticeString(localizedString("请选择用户！"));
        return;
    }
    if (defaultUserInfoModel_ && leftMouseUserInfo_->userName == defaultUserInfoModel_->userName) {
        messages_->showNoticeForWrongWithNoticeString(localizedString("不能删除自己！"));
        return;
    }
    if (!mayChange(*leftMouseUserInfo_)) {
        messages_->showNoticeForWrongWithNoticeString(notOwnAccountText());
        return;
    }
    // Puts the selected name into the name field, which deleteSelected reads once the user
    // confirms.
    showAccount(leftMouseUserInfo_);
    messages_->present(MessageWindowKind::WarnOfDevManage, localizedString("您确定删除？"), [this] { deleteSelected(); });
}

// Deletes the row whose name matches the name field. With no store, the delete counts as failed.
void UserManageViewController::deleteSelected() {
    if (!userNameTF_) return;
    const bool ok = store_ && store_->deleteOneUserOfOurUsersListWithDeleteConditionDict(
                                  {{DbSchema::userName, userNameTF_->text()}});
    // On success the list is read again and the page is left with no selection, empty disabled
    // fields and save and cancel off.
    if (ok) {
        saveBtn_->setEnabled(false);
        cancelBtn_->setEnabled(false);
        setFieldsEnabled(false);
        getDatasFirstTime();
        reloadList();
        leftMouseUserInfo_.reset();
        emptyFields();
    }
    reportChange();
}

// Tells whoever set needLiveShowRefrenshDataBlock that the accounts may have changed; does nothing
// if it is unset.
void UserManageViewController::reportChange() {
    if (needLiveShowRefrenshDataBlock) needLiveShowRefrenshDataBlock();
}
