// The login window, the users page and the logout and quit flows, driven
// offscreen through a modal session that returns at once, over a real
// database read back with the sqlite3 tool.
#include "WZP2PForMac/database/UserLoginCheck.h"
#include "WZP2PForMac/database/UserPassword.h"
#include "WZP2PForMac/shell/AddOrRemoveOneThinFilm.h"
#include "WZP2PForMac/shell/CustomTableView.h"
#include "WZP2PForMac/shell/LogoutQuit.h"
#include "WZP2PForMac/shell/MessageWindowHost.h"
#include "WZP2PForMac/shell/QMRButton.h"
#include "WZP2PForMac/shell/QMRTextField.h"
#include "WZP2PForMac/shell/UserLoginWindow.h"
#include "WZP2PForMac/shell/UserManagePage.h"
#include "platform/foundation/UserDefaults.h"
#include "tests/WZP2PForMac/database/SqliteOracle.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QTableView>

#include <gtest/gtest.h>

namespace {

// Shows the window and returns at once: the test clicks and closes it.
class InstantModalSession : public ModalSession {
public:
    // Shows the dialog and returns at once instead of blocking in a modal loop, so the presenter's
    // call comes back and the test can fill in and click the window itself; each dialog is also
    // kept in `shown`.
    void runModalForWindow(QDialog *window) override {
        window->show();
        shown.push_back(window);
    }
    // Only counts the calls, because no modal loop is running that could be stopped.
    void stopModal() override { ++stops; }
    std::vector<QDialog *> shown;
    int stops = 0;
};

// Base fixture for every test here: store_, path_ and dir_ come from dbtest::StoreTest, and a
// plain 1200×800 widget stands in for the main window that the login window and the film sit over.
class ShellFlows : public dbtest::StoreTest {
protected:
    void SetUp() override {
        StoreTest::SetUp();
        // When the base setup skipped the test, return before installing the session, so a skipped
        // test leaves no shared state behind.
        if (IsSkipped()) return;
        // From here on, code that asks ModalSession for the shared session gets session_, so every
        // modal window in these flows returns at once.
        ModalSession::setShared(&session_);
        // Keeps the user defaults in a file under the test's directory, so the flags and
        // remembered names these tests read and write stay out of any shared store.
        defaults_ = std::make_unique<wz::UserDefaults>(QString::fromStdString(dir_.str() + "/defaults.ini"));
        main_.resize(1200, 800);
    }
    // Clears the shared pointer, because session_ is destroyed with the fixture and a later test
    // must not reach it.
    void TearDown() override { ModalSession::setShared(nullptr); }

    void addAccount(const QString &name, const QString &password, const QString &role) {
        // An ASSERT in a void helper ends only this helper when it fails, not the calling test.
        ASSERT_TRUE(store_->insertIntoUsersListWithAnUser(UserInfoModel::initWithUserName(name, password, role)));
    }
    // Reads the table back through the sqlite3 tool as one line per row with columns joined by
    // '|', for example "admin|admin|0\n"; it gives "" when the table has no rows.
    std::string users() { return dbtest::sqlite(path_, "select userName, rootStr, oneNum from tab_Users;"); }

    InstantModalSession session_;
    std::unique_ptr<wz::UserDefaults> defaults_;
    QWidget main_;
};

// Gives an empty QString when the host has no window of that kind, so a comparison fails cleanly
// instead of dereferencing null.
QString noticeText(MessageWindowHost &host, MessageWindowKind kind) {
    MessageWindowController *w = host.window(kind);
    return w ? w->tipContentLabel()->text() : QString();
}

}  // namespace

// ---- login window -------------------------------------------------------

// The first login asks for a new password of "admin" twice, by the password
// rule, and stores it hashed; a refusal empties both fields.
TEST_F(ShellFlows, FirstLoginSetsTheNewPasswordOfTheDefaultAccount) {
    UserLoginPresenter login(&main_, store_.get(), *defaults_);
    std::optional<bool> first;
    // The callback must never see a password, not even the new one. isFirst is recorded so the
    // test can tell the first-login path from the normal one.
    login.onLoggedIn = [&](const UserInfoModel &account, bool isFirst) {
        EXPECT_EQ(account.userName, "admin");
        EXPECT_TRUE(account.password.isEmpty());
        first = isFirst;
    };
    login.prensentToWindowForUserLogin();
    UserLoginWindowController *w = login.userLoginWindowC();
    ASSERT_TRUE(w);
    // The store has no rows yet (users() is "" below), so the window shows the first-login form,
    // offering only "admin" with the name popup locked.
    EXPECT_TRUE(w->isFirstLoginForm());
    EXPECT_EQ(w->userNameArr, QStringList{"admin"});
    EXPECT_EQ(w->popTitle(), "admin");
    EXPECT_FALSE(w->userNamePopBtn()->isEnabled());
    EXPECT_TRUE(w->passwordTF()->isEnabled());
    EXPECT_TRUE(w->surePwdTF()->isVisible());
    EXPECT_TRUE(w->passwordTF()->isSecure());
    EXPECT_TRUE(w->surePwdTF()->isSecure());
    EXPECT_EQ(w->focusWidget(), w->passwordTF());
    // While the login window is up, a film covers the main window; it must be gone again after a
    // successful login.
    EXPECT_TRUE(AddOrRemoveOneThinFilm::currentFilm());

    // "New1pass" is accepted below, so each refused pair breaks one rule. The empty pair and the
    // all-lowercase eight-character pair get the rule text, "New1pas" is one character short, and
    // the mismatch gets its own notice.
    const struct {
        const char *password, *confirm;
        QString notice;
    } refused[] = {
        {"", "", UserLoginPresenter::passwordRuleText()},
        {"New1pass", "New1pas", UserLoginPresenter::passwordsDifferText()},
        {"newpass1", "newpass1", UserLoginPresenter::passwordRuleText()},  // no capital letter
        {"New1pas", "New1pas", UserLoginPresenter::passwordRuleText()},    // seven characters
    };
    // Every refusal must clear both fields, keep the same window open, write no row and leave
    // UserHasLogined false.
    for (const auto &r : refused) {
        SCOPED_TRACE(r.password);
        w->passwordTF()->setText(r.password);
        w->surePwdTF()->setText(r.confirm);
        w->sureBtn()->click();
        EXPECT_EQ(noticeText(login.messageHost(), MessageWindowKind::TipOfDevManage), r.notice);
        EXPECT_TRUE(w->passwordTF()->text().isEmpty());
        EXPECT_TRUE(w->surePwdTF()->text().isEmpty());
        // The notice is closed before the focus check: focus must come back to the password field
        // once the notice goes away.
        login.messageHost().window(MessageWindowKind::TipOfDevManage)->close();
        EXPECT_EQ(w->focusWidget(), w->passwordTF());
        ASSERT_EQ(login.userLoginWindowC(), w);
        EXPECT_EQ(users(), "");
        EXPECT_FALSE(defaults_->boolForKey("UserHasLogined"));
    }

    // A valid matching pair ends the first login: the callback gets isFirst true, the window and
    // film close, and the row is written.
    w->passwordTF()->setText("New1pass");
    w->surePwdTF()->setText("New1pass");
    w->sureBtn()->click();
    EXPECT_EQ(first, true);
    EXPECT_FALSE(login.userLoginWindowC());
    EXPECT_FALSE(AddOrRemoveOneThinFilm::currentFilm());
    EXPECT_EQ(users(), "admin|admin|0\n");
    // The 14 characters checked are the scheme prefix "pbkdf2-sha256$", so the password is stored
    // hashed and not as typed.
    EXPECT_EQ(dbtest::sqlite(path_, "select substr(password, 1, 14) from tab_Users;"), "pbkdf2-sha256$\n");
    // trimmed() drops the newline the sqlite3 tool adds, which would otherwise spoil the hash
    // comparison.
    EXPECT_TRUE(UserPassword::verify(
                    QString::fromStdString(dbtest::sqlite(path_, "select password from tab_Users;")).trimmed(),
                    "New1pass") == UserPassword::Match::Yes);
    EXPECT_EQ(defaults_->stringForKey("DefaultUserInformation"), "admin");
    EXPECT_TRUE(defaults_->boolForKey("UserHasLogined"));

    // From now on the normal form: the new password, not an empty one.
    defaults_->setBool(false, "UserHasLogined");
    // With the flag cleared and an admin row now present, presenting again gives the normal form
    // without the confirm field.
    login.prensentToWindowForUserLogin();
    w = login.userLoginWindowC();
    ASSERT_TRUE(w);
    EXPECT_FALSE(w->isFirstLoginForm());
    EXPECT_FALSE(w->surePwdTF()->isVisible());
    // An empty password no longer passes, because the stored one is New1pass; the refusal uses the
    // wrong-password text.
    w->sureBtn()->click();
    EXPECT_EQ(noticeText(login.messageHost(), MessageWindowKind::TipOfDevManage),
              UserLoginPresenter::wrongPasswordText());
    login.messageHost().window(MessageWindowKind::TipOfDevManage)->close();
    w->passwordTF()->setText("New1pass");
    // Reset so the check below sees the value from this login and not the one left by the first
    // login.
    first.reset();
    w->sureBtn()->click();
    EXPECT_EQ(first, false);
}

TEST_F(ShellFlows, NormalLoginChecksThePasswordOfTheChosenAccount) {
    // admin gets an empty password here; it is only a third account among the choices.
    addAccount("admin", "", "admin");
    addAccount("bob", "Secret", "user");
    addAccount("carol", "pw", "guest");
    // The remembered name picks the popup's starting entry, so "bob" is shown instead of the first
    // account.
    defaults_->setObject(QStringLiteral("bob"), "DefaultUserInformation");

    UserLoginPresenter login(&main_, store_.get(), *defaults_);
    QString loggedIn;
    login.onLoggedIn = [&](const UserInfoModel &account, bool isFirst) {
        EXPECT_FALSE(isFirst);
        EXPECT_TRUE(account.password.isEmpty());
        loggedIn = account.userName;
    };
    login.prensentToWindowForUserLogin();
    UserLoginWindowController *w = login.userLoginWindowC();
    ASSERT_TRUE(w);
    EXPECT_EQ(w->userNameArr, (QStringList{"admin", "bob", "carol"}));
    EXPECT_EQ(w->popTitle(), "bob");
    EXPECT_TRUE(w->passwordTF()->isEnabled());
    // Neither the field nor the account models handed to the window carry a stored password.
    EXPECT_TRUE(w->passwordTF()->text().isEmpty());  // nothing stored is ever put in the field
    EXPECT_EQ(w->passwordTF()->echoMode(), QLineEdit::Password);
    for (const UserInfoModel &account : w->allUsersArr) EXPECT_TRUE(account.password.isEmpty());

    // Refused: letter case, a trailing blank, another account's password. The
    // notice sits framed over the login window, the field is emptied and has
    // the cursor again.
    for (const char *typed : {"secret", "Secret ", "pw", ""}) {
        // Each attempt below fails on bob's stored "Secret": wrong letter case, a trailing blank,
        // carol's password, and nothing at all.
        w->passwordTF()->setText(typed);
        w->sureBtn()->click();
        EXPECT_EQ(noticeText(login.messageHost(), MessageWindowKind::TipOfDevManage),
                  UserLoginPresenter::wrongPasswordText())
            << typed;
        MessageWindowController *notice = login.messageHost().window(MessageWindowKind::TipOfDevManage);
        ASSERT_TRUE(notice);
        EXPECT_EQ(notice->parentWidget(), w);
        EXPECT_TRUE(notice->isFramed());
        // The notice is centred on the login window to within two pixels, measured as the
        // Manhattan distance between the two centres.
        EXPECT_LE((notice->geometry().center() - w->geometry().center()).manhattanLength(), 2);
        EXPECT_TRUE(w->passwordTF()->text().isEmpty());
        notice->close();
        EXPECT_EQ(w->focusWidget(), w->passwordTF());
        ASSERT_EQ(login.userLoginWindowC(), w) << typed;
        EXPECT_FALSE(defaults_->boolForKey("UserHasLogined"));
        EXPECT_TRUE(loggedIn.isEmpty());
    }
    // A refusal keeps the film over the main window.
    EXPECT_TRUE(AddOrRemoveOneThinFilm::currentFilm());  // still over the main window

    // Index 2 is "carol" in userNameArr's order, as checked above; the password is checked against
    // the chosen account, not the remembered one.
    w->userNamePopBtn()->setCurrentIndex(2);
    w->passwordTF()->setText("pw");
    w->sureBtn()->click();
    EXPECT_EQ(loggedIn, "carol");
    EXPECT_EQ(defaults_->stringForKey("DefaultUserInformation"), "carol");
    EXPECT_TRUE(defaults_->boolForKey("UserHasLogined"));
    // All three rows stay as inserted, and the login writes no other column read here.
    EXPECT_EQ(users(), "admin|admin|0\nbob|user|0\ncarol|guest|0\n");
}

TEST_F(ShellFlows, UnknownRememberedNameShowsTheWrongPasswordNoticeAndCancelLogsNobodyIn) {
    addAccount("admin", "x", "admin");
    // "ghost" has no row. The popup still shows the remembered name, and even admin's password "x"
    // is refused for it.
    defaults_->setObject(QStringLiteral("ghost"), "DefaultUserInformation");
    UserLoginPresenter login(&main_, store_.get(), *defaults_);
    bool cancelled = false, loggedIn = false;
    login.onCancelled = [&] { cancelled = true; };
    login.onLoggedIn = [&](const UserInfoModel &, bool) { loggedIn = true; };
    login.prensentToWindowForUserLogin();
    UserLoginWindowController *w = login.userLoginWindowC();
    ASSERT_TRUE(w);
    EXPECT_EQ(w->popTitle(), "ghost");
    w->passwordTF()->setText("x");
    w->sureBtn()->click();
    EXPECT_EQ(noticeText(login.messageHost(), MessageWindowKind::TipOfDevManage),
              UserLoginPresenter::wrongPasswordText());
    login.messageHost().window(MessageWindowKind::TipOfDevManage)->close();

    // Cancel calls onCancelled, never onLoggedIn, removes the window and film, and leaves the flag
    // false.
    w->cancelBtn()->click();
    EXPECT_TRUE(cancelled);
    EXPECT_FALSE(loggedIn);
    EXPECT_FALSE(login.userLoginWindowC());
    EXPECT_FALSE(AddOrRemoveOneThinFilm::currentFilm());
    EXPECT_FALSE(defaults_->boolForKey("UserHasLogined"));

    // Escape is the cancel button too.
    cancelled = false;
    login.prensentToWindowForUserLogin();
    w = login.userLoginWindowC();
    ASSERT_TRUE(w);
    // sendEvent delivers synchronously, so the window has handled Escape by the next line.
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QCoreApplication::sendEvent(w, &escape);
    EXPECT_TRUE(cancelled);
    EXPECT_FALSE(login.userLoginWindowC());
    EXPECT_FALSE(AddOrRemoveOneThinFilm::currentFilm());
    EXPECT_FALSE(loggedIn);
    // Cancelling leaves the remembered name as it was.
    EXPECT_EQ(defaults_->stringForKey("DefaultUserInformation"), "ghost");
}

// ---- users page ---------------------------------------------------------

class UsersPage : public ShellFlows {
protected:
    // Every users-page test starts with admin ("old") and bob ("bobpw") stored, in that order.
    void SetUp() override {
        ShellFlows::SetUp();
        if (IsSkipped()) return;
        addAccount("admin", "old", "admin");
        addAccount("bob", "bobpw", "user");
    }
    // Sets who counts as logged in, builds the page over the store, counts each refresh-block call
    // in reports_, and calls viewWillAppear so the table is loaded.
    std::unique_ptr<UserManageViewController> show(const QString &loggedIn) {
        defaults_->setObject(loggedIn, "DefaultUserInformation");
        auto page = std::make_unique<UserManageViewController>(store_.get(), *defaults_);
        page->resize(1000, 700);
        page->setNeedLiveShowRefrenshDataBlock([this] { ++reports_; });
        page->viewWillAppear();
        return page;
    }
    // Closes the notice after reading it, so the next check cannot see a stale window of the same
    // kind.
    QString notice(UserManageViewController &page, MessageWindowKind kind) {
        const QString text = noticeText(page.messageHost(), kind);
        if (MessageWindowController *w = page.messageHost().window(kind)) w->close();
        return text;
    }
    // Checks a password through UserLoginCheck against the store directly, independently of the
    // page's own state.
    bool logsIn(const QString &name, const QString &password) {
        return UserLoginCheck::checkLogin(store_.get(), *defaults_, name, password).outcome ==
               UserLoginCheck::Outcome::LoggedIn;
    }
    int reports_ = 0;
};

TEST_F(UsersPage, ShowsTheAccountsIdleWithOnlyModifySaveAndCancel) {
    auto page = show("admin");
    ASSERT_TRUE(page->LeftSearchDevTabV());
    QAbstractItemModel *model = page->LeftSearchDevTabV()->model();
    ASSERT_EQ(model->rowCount(), 2);
    EXPECT_EQ(model->index(0, 0).data().toString(), "admin");
    EXPECT_EQ(model->index(1, 0).data().toString(), "bob");
    EXPECT_EQ(model->index(1, 1).data().toString(), "user");
    EXPECT_EQ(model->headerData(1, Qt::Horizontal).toString(), "权限");
    // Nothing is selected on first showing: every field is disabled and the name field is empty.
    EXPECT_FALSE(page->leftMouseUserInfo());
    for (QWidget *f : {static_cast<QWidget *>(page->userNameTF()), static_cast<QWidget *>(page->passwordTF()),
                       static_cast<QWidget *>(page->surePwdTF()), static_cast<QWidget *>(page->rootPopBtn())})
        EXPECT_FALSE(f->isEnabled());
    EXPECT_TRUE(page->userNameTF()->text().isEmpty());
    EXPECT_EQ(page->rootPopBtn()->currentText(), "admin");
    EXPECT_TRUE(page->passwordTF()->isSecure());
    EXPECT_TRUE(page->surePwdTF()->isSecure());
    EXPECT_TRUE(page->addDeviceBtn()->isHidden());
    EXPECT_TRUE(page->deleteDeviceBtn()->isHidden());
    EXPECT_FALSE(page->modifyDeviceBtn()->isHidden());
    EXPECT_FALSE(page->saveBtn()->isEnabled());
    EXPECT_FALSE(page->cancelBtn()->isEnabled());
    // Five buttons exactly as wide as the box.
    const QRectF box = UserManageViewController::infoBoxFrame(QSizeF(1000, 700));
    EXPECT_NEAR(box.width(), 444.44, 0.01);
    EXPECT_NEAR(UserManageViewController::buttonFrame(QSizeF(1000, 700), 4).right(), box.right(), 0.01);
    EXPECT_NEAR(UserManageViewController::buttonFrame(QSizeF(1000, 700), 0).width(), 86.67, 0.01);

    // Modify without a selected row gives a notice and does not enter editing.
    page->clickModifyTheUserBtn();
    EXPECT_EQ(notice(*page, MessageWindowKind::TipOfDevManage), "请选择用户！");
    EXPECT_FALSE(page->saveBtn()->isEnabled());
}

TEST_F(UsersPage, AdminChangesAPasswordWithoutSeeingTheStoredOne) {
    auto page = show("admin");
    // Selecting a row fills in the name and role, but never the password fields.
    page->tableViewShouldSelectRow(1);
    EXPECT_EQ(page->userNameTF()->text(), "bob");
    EXPECT_EQ(page->rootPopBtn()->currentText(), "user");
    EXPECT_TRUE(page->passwordTF()->text().isEmpty());
    EXPECT_TRUE(page->surePwdTF()->text().isEmpty());

    // dealUserType 1 is the modify mode: only the password fields open, while the name stays
    // read-only and the role locked.
    page->clickModifyTheUserBtn();
    EXPECT_EQ(page->dealUserType(), 1);
    EXPECT_TRUE(page->passwordTF()->isEnabled());
    EXPECT_TRUE(page->userNameTF()->isReadOnly());
    EXPECT_FALSE(page->rootPopBtn()->isEnabled());
    EXPECT_FALSE(page->modifyDeviceBtn()->isEnabled());

    // Mismatched passwords give the long notice, keep the page in modify mode and write nothing;
    // bob's old password still works.
    page->passwordTF()->setText("new1");
    page->surePwdTF()->setText("new2");
    page->clickSaveBtn();
    EXPECT_EQ(notice(*page, MessageWindowKind::LongTipOfDevManage), "两次输入的密码不一致！");
    EXPECT_TRUE(page->saveBtn()->isEnabled());  // still modifying
    EXPECT_EQ(reports_, 0);
    EXPECT_TRUE(logsIn("bob", "bobpw"));

    // Once the pair matches, the save reports once, returns the page to idle with the fields
    // cleared, and stores the hash without touching the role.
    page->surePwdTF()->setText("new1");
    page->clickSaveBtn();
    EXPECT_EQ(reports_, 1);
    EXPECT_FALSE(page->saveBtn()->isEnabled());
    EXPECT_TRUE(page->modifyDeviceBtn()->isEnabled());
    EXPECT_FALSE(page->passwordTF()->isEnabled());
    EXPECT_TRUE(page->passwordTF()->text().isEmpty());
    EXPECT_FALSE(logsIn("bob", "bobpw"));
    EXPECT_TRUE(logsIn("bob", "new1"));
    EXPECT_EQ(dbtest::sqlite(path_, "select count(*) from tab_Users where userName = 'bob' and "
                                    "password like 'pbkdf2-sha256$%' and rootStr = 'user';"),
              "1\n");

    // Cancel after typing: the fields are emptied again, nothing written.
    page->clickModifyTheUserBtn();
    // Cancel discards what was typed and writes nothing; bob's password is still new1.
    page->passwordTF()->setText("typed");
    page->surePwdTF()->setText("typed");
    page->clickCancelBtn();
    EXPECT_TRUE(page->passwordTF()->text().isEmpty());
    EXPECT_FALSE(page->saveBtn()->isEnabled());
    EXPECT_TRUE(logsIn("bob", "new1"));

    // Both fields empty: accepted, the account gets an empty password.
    page->clickModifyTheUserBtn();
    page->clickSaveBtn();
    EXPECT_EQ(reports_, 2);
    EXPECT_TRUE(logsIn("bob", ""));
}

TEST_F(UsersPage, AnAccountOtherThanAdminChangesOnlyItsOwnPassword) {
    // Logged in as bob, selecting admin's row and pressing modify is refused with the
    // not-own-account text.
    auto page = show("bob");
    page->tableViewShouldSelectRow(0);
    page->clickModifyTheUserBtn();
    EXPECT_EQ(notice(*page, MessageWindowKind::TipOfDevManage), UserManageViewController::notOwnAccountText());
    EXPECT_FALSE(page->saveBtn()->isEnabled());

    // Selecting admin while modifying its own row does not let the save through.
    page->tableViewShouldSelectRow(1);
    page->clickModifyTheUserBtn();
    ASSERT_TRUE(page->saveBtn()->isEnabled());
    page->tableViewShouldSelectRow(0);
    page->passwordTF()->setText("hijack");
    page->surePwdTF()->setText("hijack");
    page->clickSaveBtn();
    EXPECT_EQ(notice(*page, MessageWindowKind::TipOfDevManage), UserManageViewController::notOwnAccountText());
    EXPECT_TRUE(logsIn("admin", "old"));
    EXPECT_EQ(reports_, 0);

    // Switching back to bob's own row lets the same edit save.
    page->tableViewShouldSelectRow(1);
    page->passwordTF()->setText("mine");
    page->surePwdTF()->setText("mine");
    page->clickSaveBtn();
    EXPECT_TRUE(logsIn("bob", "mine"));
    EXPECT_EQ(reports_, 1);
}

TEST_F(UsersPage, HiddenAddKeepsFifteenCharactersAndRefusesDuplicates) {
    auto page = show("admin");
    // dealUserType 0 is the add mode, reached here only through clickAddOneUserBtn because the add
    // button is hidden.
    page->clickAddOneUserBtn();
    EXPECT_EQ(page->dealUserType(), 0);
    // Twenty letters are cut to the first 15, "abcdefghijklmno".
    page->userNameTF()->setText("abcdefghijklmnopqrst");
    EXPECT_EQ(page->userNameTF()->text(), "abcdefghijklmno");
    page->clickSaveBtn();
    EXPECT_EQ(reports_, 1);
    // The new row takes the role shown in the popup, which defaults to "admin", and is added after
    // the existing rows.
    EXPECT_EQ(users(), "admin|admin|0\nbob|user|0\nabcdefghijklmno|admin|0\n");

    // An empty name and an existing name ("bob") are both refused with notices, and neither save
    // reports.
    page->clickAddOneUserBtn();
    page->clickSaveBtn();
    EXPECT_EQ(notice(*page, MessageWindowKind::TipOfDevManage), "用户名不能为空！");
    page->userNameTF()->setText("bob");
    page->clickSaveBtn();
    EXPECT_EQ(notice(*page, MessageWindowKind::TipOfDevManage), "用户已经存在！");
    EXPECT_EQ(reports_, 1);
}

// ---- logout and quit ----------------------------------------------------

namespace {

// A camera with a fixed connect state that writes "finish <name>" into the shared log, so its
// place among the host's steps can be checked.
class FakeCamera : public QuitCamera {
public:
    FakeCamera(int state, std::vector<std::string> &log, std::string name)
        : state_(state), log_(log), name_(std::move(name)) {}
    int getConnectState() const override { return state_; }
    void finishRecordings(std::chrono::milliseconds) override { log_.push_back("finish " + name_); }

private:
    int state_;
    // A reference to the fixture's log_. log_ is declared before cameras_, so the fixture destroys
    // the cameras first.
    std::vector<std::string> &log_;
    std::string name_;
};

// One task handed to the fake scheduler: kept with its delay instead of being run on a timer.
struct Scheduled {
    std::chrono::milliseconds delay;
    std::function<void()> task;
};

}  // namespace

class LogoutQuit : public ShellFlows {
protected:
    // Each callback appends a tag to log_, so a test checks both which steps ran and their order.
    // isLiveViewCurrent and cameras answer from liveCurrent_ and cameras_.
    LogoutQuitController::Host host() {
        LogoutQuitController::Host h;
        h.resignAllSettingVCTextFieldToBecomeInValid = [this] { log_.push_back("resign"); };
        h.isLiveViewCurrent = [this] { return liveCurrent_; };
        h.prensentToLiveShowVC = [this] { log_.push_back("live via hand-over"); };
        h.switchStraightToLiveView = [this] { log_.push_back("live straight"); };
        h.setUserNameText = [this](const QString &t) { log_.push_back("label " + t.toStdString()); };
        h.selectTopBarButton = [this](int tag) { log_.push_back("button " + std::to_string(tag)); };
        h.showLaunchImgVIfIsStart = [this](bool starting) { log_.push_back(starting ? "splash start" : "splash exit"); };
        h.cameras = [this] { return cameras_; };
        h.terminate = [this] { log_.push_back("terminate"); };
        return h;
    }
    // Only records; nothing runs until runScheduled, so a test can see what happens before any
    // delay passes.
    LogoutQuitController::Scheduler scheduler() {
        return [this](std::chrono::milliseconds d, std::function<void()> t) { scheduled_.push_back({d, std::move(t)}); };
    }
    // Indexes rather than iterators, and reads size() on every pass, so a task that schedules
    // another does not invalidate the loop and the new task runs too.
    void runScheduled() {
        for (size_t i = 0; i < scheduled_.size(); ++i) scheduled_[i].task();
    }
    std::vector<std::string> log_;
    std::vector<Scheduled> scheduled_;
    QuitCameras cameras_;
    bool liveCurrent_ = true;
};

TEST_F(LogoutQuit, LogoutAfterConfirmationOnly) {
    defaults_->setBool(true, "UserHasLogined");
    LogoutQuitController c(&main_, *defaults_, host(), scheduler());
    c.prensentToWindowForUserLogout();
    ASSERT_TRUE(c.userLogoutWindowC());
    EXPECT_EQ(c.userLogoutWindowC()->tipContentLabel()->text(), "你确定要注销用户？");
    // Cancelling the logout confirmation runs no host step and keeps the login flag.
    c.userLogoutWindowC()->cancelBtn()->click();
    EXPECT_FALSE(c.userLogoutWindowC());
    EXPECT_TRUE(log_.empty());
    EXPECT_TRUE(defaults_->boolForKey("UserHasLogined"));

    c.prensentToWindowForUserLogout();
    // Confirming clears the flag and removes the film. It then goes to the live view through the
    // hand-over, sets the label, selects button 1000, and schedules nothing.
    c.userLogoutWindowC()->sureBtn()->click();
    EXPECT_FALSE(c.userLogoutWindowC());
    EXPECT_FALSE(AddOrRemoveOneThinFilm::currentFilm());
    EXPECT_FALSE(defaults_->boolForKey("UserHasLogined"));
    EXPECT_EQ(log_, (std::vector<std::string>{"live via hand-over", "label 用户：无", "button 1000"}));
    EXPECT_TRUE(scheduled_.empty());
}

TEST_F(LogoutQuit, QuitDelayFollowsTheCamerasAndRecordingsFinishBeforeTheEnd) {
    struct Case {
        std::vector<int> states;
        int delayMs;
    } cases[] = {{{}, 1500}, {{0, 2, 5}, 1500}, {{2, 4}, 50}, {{4}, 50}};
    for (const Case &k : cases) {
        log_.clear();
        scheduled_.clear();
        cameras_.clear();
        for (size_t i = 0; i < k.states.size(); ++i)
            cameras_.append(std::make_shared<FakeCamera>(k.states[i], log_, std::to_string(i)));
        LogoutQuitController c(&main_, *defaults_, host(), scheduler());
        c.prensentToWindowForQuitApp();
        ASSERT_TRUE(c.quitAppNoticWindowC());
        EXPECT_EQ(c.quitAppNoticWindowC()->tipContentLabel()->text(), "你确定要退出系统？");
        c.quitAppNoticWindowC()->sureBtn()->click();
        EXPECT_FALSE(c.quitAppNoticWindowC());
        // Confirming schedules exactly two tasks, the first with no delay. Until they run, only
        // the resign step has happened.
        ASSERT_EQ(scheduled_.size(), 2u);
        EXPECT_EQ(scheduled_[0].delay.count(), 0);
        EXPECT_EQ(scheduled_[1].delay.count(), k.delayMs) << k.states.size();
        EXPECT_EQ(log_, std::vector<std::string>{"resign"});  // nothing ends before its time
        runScheduled();
        // After both tasks run: the exit splash, each camera finishing its recordings in list
        // order, then terminate last.
        std::vector<std::string> expected{"resign", "splash exit"};
        for (size_t i = 0; i < k.states.size(); ++i) expected.push_back("finish " + std::to_string(i));
        expected.push_back("terminate");
        EXPECT_EQ(log_, expected);
    }
}

TEST_F(LogoutQuit, QuitFromAnotherPageSwitchesStraightToTheLiveViewAndCancelChangesNothing) {
    // With another page current, quitting must not use the live-view hand-over.
    liveCurrent_ = false;
    LogoutQuitController c(&main_, *defaults_, host(), scheduler());
    c.prensentToWindowForQuitApp();
    c.quitAppNoticWindowC()->cancelBtn()->click();
    // Resign happens as soon as the quit window is presented, so cancelling still logs it but
    // schedules nothing.
    EXPECT_EQ(log_, std::vector<std::string>{"resign"});
    EXPECT_TRUE(scheduled_.empty());

    c.prensentToWindowForQuitApp();
    c.quitAppNoticWindowC()->sureBtn()->click();
    // Confirming logs a second resign, then switches straight to the live view; the scheduled
    // tasks have not been run.
    EXPECT_EQ(log_, (std::vector<std::string>{"resign", "resign", "live straight"}));
}
