#pragma once
// The settings page of the client's own accounts: the list of tab_Users with
// roles, the selected account in an information box, and changing its
// password (modify, save, cancel; add and delete stay hidden). Stored
// passwords are hashes and are never put into a field: the password fields
// start empty. Only an account of role "admin" changes another account;
// every other account changes its own password alone. Main thread only.
#include "WZP2PForMac/database/UserInfoModel.h"

#include <QList>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class CircleBorderView;
class CustomTableView;
class DataBase;
class MessageWindowHost;
class QComboBox;
class QLineEdit;
class QMRButton;
class QMRTextField;
class QStandardItemModel;

namespace wz {
class UserDefaults;
}

class UserManageViewController : public QWidget {
    Q_OBJECT
public:
    UserManageViewController(DataBase *store, wz::UserDefaults &defaults, QWidget *parent = nullptr);
    ~UserManageViewController() override;

    std::function<void()> needLiveShowRefrenshDataBlock;
    void setNeedLiveShowRefrenshDataBlock(std::function<void()> block) {
        needLiveShowRefrenshDataBlock = std::move(block);
    }

    void viewWillAppear();
    void viewWillDisappear();
    void allTextFieldBecomeInValid();
    void getDatasFirstTime();

    // Selecting a row (past the end: row 0); always allowed.
    bool tableViewShouldSelectRow(int row);
    void controlTextDidChange();

    void clickAddOneUserBtn();
    void clickModifyTheUserBtn();
    void clickDeleteTheUserBtn();
    void clickSaveBtn();
    void clickCancelBtn();

    // Whether the logged-in account may change `account`.
    bool mayChange(const UserInfoModel &account) const;

    const QList<UserInfoModel> &allDataArr() const { return allDataArr_; }
    const QStringList &rootsArr() const { return rootsArr_; }
    const std::optional<UserInfoModel> &leftMouseUserInfo() const { return leftMouseUserInfo_; }
    const std::optional<UserInfoModel> &defaultUserInfoModel() const { return defaultUserInfoModel_; }
    int dealUserType() const { return dealUserType_; }
    void setDealUserType(int type) { dealUserType_ = type; }

    // Null while the page is not shown.
    CustomTableView *LeftSearchDevTabV() const { return table_; }
    CircleBorderView *userInfosV() const { return userInfosV_; }
    QMRTextField *userNameTF() const { return userNameTF_; }
    QMRTextField *passwordTF() const { return passwordTF_; }
    QMRTextField *surePwdTF() const { return surePwdTF_; }
    QComboBox *rootPopBtn() const { return rootPopBtn_; }
    QMRButton *addDeviceBtn() const { return addDeviceBtn_; }
    QMRButton *modifyDeviceBtn() const { return modifyDeviceBtn_; }
    QMRButton *deleteDeviceBtn() const { return deleteDeviceBtn_; }
    QMRButton *saveBtn() const { return saveBtn_; }
    QMRButton *cancelBtn() const { return cancelBtn_; }
    MessageWindowHost &messageHost() { return *messages_; }

    // Layout, bottom-left points, for a page of `size`.
    static QRectF listFrame(const QSizeF &page);
    static QRectF infoBoxFrame(const QSizeF &page);
    static QRectF buttonFrame(const QSizeF &page, int index);

    // Refused when a non-admin account selects another one.
    static QString notOwnAccountText();

private:
    void buildViews();
    void reloadList();
    void goIdle();
    void showAccount(const std::optional<UserInfoModel> &account);
    void emptyFields();
    void setFieldsEnabled(bool enabled);
    void saveModification();
    void saveNewAccount();
    void deleteSelected();
    void reportChange();

    DataBase *store_;
    wz::UserDefaults &defaults_;
    std::unique_ptr<MessageWindowHost> messages_;
    QList<UserInfoModel> allDataArr_;
    QStringList rootsArr_;
    std::optional<UserInfoModel> leftMouseUserInfo_;
    std::optional<UserInfoModel> defaultUserInfoModel_;
    int dealUserType_ = 0;

    QWidget *leftV_ = nullptr;
    CustomTableView *table_ = nullptr;
    QStandardItemModel *model_ = nullptr;
    CircleBorderView *userInfosV_ = nullptr;
    QMRTextField *userNameTF_ = nullptr;
    QMRTextField *passwordTF_ = nullptr;
    QMRTextField *surePwdTF_ = nullptr;
    QComboBox *rootPopBtn_ = nullptr;
    QMRButton *addDeviceBtn_ = nullptr;
    QMRButton *modifyDeviceBtn_ = nullptr;
    QMRButton *deleteDeviceBtn_ = nullptr;
    QMRButton *saveBtn_ = nullptr;
    QMRButton *cancelBtn_ = nullptr;
};
