#pragma once
// The login window: pick one of the client's accounts and type its password
// (masked). In the first-login form, while no account exists, it asks for the
// new password of "admin" and its confirmation instead. The window only
// collects the input; UserLoginPresenter opens it over the main window, runs
// the login check on OK and reports the outcome. Escape, like the window's
// cancel button, cancels.
#include "WZP2PForMac/database/UserInfoModel.h"

#include <QDialog>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QRectF>
#include <QSize>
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

namespace wz::login {

// The login window's frames in its own points (bottom-left origin).
struct Layout {
    QSize size;
    QRectF nameLabel, namePopUp, passwordLabel, passwordField, confirmLabel, confirmField;
    QRectF sureBtn, cancelBtn, titleStrip;
};
// The normal form, or the first-login form with its third row.
Layout layout(bool firstLoginForm);

}  // namespace wz::login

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
    // The confirmation of the new password; shown in the first-login form only.
    QMRTextField *surePwdTF() const { return surePwdTF_; }
    QMRButton *sureBtn() const { return sureBtn_; }
    QMRButton *cancelBtn() const { return cancelBtn_; }

    void getTheUsersArr();
    // Selects the name; a name not listed stays the title but matches no account.
    void setPopTitle(const QString &name);
    QString popTitle() const;

    // The first-login form: "admin" fixed, a new password and its confirmation.
    void setFirstLoginForm(bool on);
    bool isFirstLoginForm() const { return firstLoginForm_; }
    // Empties the password fields and puts the cursor in the first.
    void clearPasswordAndFocus();

    // Every way of leaving but OK (the cancel button, Escape, closing the
    // window) ends with a result other than Accepted, which the opener takes
    // as cancel.
    void done(int result) override;

signals:
    // Sent as the window starts to close; its result is already set.
    void windowWillClose(UserLoginWindowController *window);

protected:
    void showEvent(QShowEvent *e) override;

private:
    void setUpAllViews();
    void layoutControls();

    DataBase *store_;
    QLabel *userNameLabel_ = nullptr;
    QLabel *passWordLabel_ = nullptr;
    QLabel *surePwdLabel_ = nullptr;
    QLabel *titleStrip_ = nullptr;
    QLabel *titleLabel_ = nullptr;
    QComboBox *userNamePopBtn_ = nullptr;
    QMRTextField *passwordTF_ = nullptr;
    QMRTextField *surePwdTF_ = nullptr;
    QMRButton *sureBtn_ = nullptr;
    QMRButton *cancelBtn_ = nullptr;
    bool closing_ = false;
    bool firstLoginForm_ = false;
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
    // First-login form: the two new passwords differ; the new password breaks
    // the password rule.
    static QString passwordsDifferText();
    static QString passwordRuleText();

private:
    void windowWillClose(UserLoginWindowController *window);
    // Shows the notice over the login window; the password fields are
    // emptied first and take the cursor again when it closes.
    void refuse(const QString &text);

    QWidget *mainWindow_;
    DataBase *store_;
    wz::UserDefaults &defaults_;
    std::unique_ptr<MessageWindowHost> messages_;
    QPointer<UserLoginWindowController> userLoginWindowC_;
};
