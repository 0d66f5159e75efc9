#pragma once
// The login window: pick one of the client's accounts and type its password
// (masked). The window only collects the input; UserLoginPresenter opens it
// over the main window, runs the login check on OK and reports the outcome.
#include "WZP2PForMac/database/UserInfoModel.h"

#include <QDialog>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QStringList>

#include <functional>
#include <memory>

class DataBase;
class QComboBox;
class QLabel;
class QMRButton;
class QMRTextField;
class MessageWindowHost;

namespace wz {
class UserDefaults;
}

class UserLoginWindowController : public QDialog {
    Q_OBJECT
public:
    // Reads the accounts from `store` (null: the default account alone).
    explicit UserLoginWindowController(DataBase *store, QWidget *parent = nullptr);

    // Names and accounts in tab_Users order (entry i names account i); the
    // accounts carry no password.
    QStringList userNameArr;
    QList<UserInfoModel> allUsersArr;

    QComboBox *userNamePopBtn() const { return userNamePopBtn_; }
    QMRTextField *passwordTF() const { return passwordTF_; }
    QMRButton *sureBtn() const { return sureBtn_; }
    QMRButton *cancelBtn() const { return cancelBtn_; }

    void getTheUsersArr();
    // Selects the name; a name not listed stays the title but matches no account.
    void setPopTitle(const QString &name);
    QString popTitle() const;

    void done(int result) override;

signals:
    void windowWillClose(UserLoginWindowController *window);

private:
    void setUpAllViews();

    DataBase *store_;
    QLabel *userNameLabel_ = nullptr;
    QLabel *passWordLabel_ = nullptr;
    QComboBox *userNamePopBtn_ = nullptr;
    QMRTextField *passwordTF_ = nullptr;
    QMRButton *sureBtn_ = nullptr;
    QMRButton *cancelBtn_ = nullptr;
    bool closing_ = false;
};

// Opens the login window over the main window and applies the login check.
class UserLoginPresenter : public QObject {
    Q_OBJECT
public:
    UserLoginPresenter(QWidget *mainWindow, DataBase *store, wz::UserDefaults &defaults);
    ~UserLoginPresenter() override;

    // After a successful login, once the window has closed: the account (no
    // password) and whether it was the first-login form. The opener shows
    // "用户：" + name for a normal login and goes to the page asked for.
    std::function<void(const UserInfoModel &account, bool firstLogin)> onLoggedIn;
    // After cancel, once the window has closed.
    std::function<void()> onCancelled;

    void prensentToWindowForUserLogin();
    void clickForUserToLogin();
    void clickCancelForUserLogin();

    UserLoginWindowController *userLoginWindowC() const { return userLoginWindowC_.data(); }
    MessageWindowHost &messageHost() { return *messages_; }

    // Shown for a wrong password and for a name no account bears.
    static QString wrongPasswordText();
    // Shown when the database cannot be read.
    static QString noStoreText();

private:
    void windowWillClose(UserLoginWindowController *window);
    void showNotice(const QString &text);

    QWidget *mainWindow_;
    DataBase *store_;
    wz::UserDefaults &defaults_;
    std::unique_ptr<MessageWindowHost> messages_;
    QPointer<UserLoginWindowController> userLoginWindowC_;
};
