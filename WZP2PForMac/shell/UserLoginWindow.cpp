/*
 * Builds the frameless login dialog and the presenter that drives it. wz::login::layout computes
 * every frame from the form kind, and the controller places its widgets from that on creation and
 * whenever setFirstLoginForm switches the form. UserLoginPresenter creates one controller at a
 * time, connects its OK and cancel buttons to itself, covers the main window with a film and runs
 * the dialog modally. OK runs the first-login checks and then UserLoginCheck::checkLogin. Every
 * way the dialog closes passes through done, which emits windowWillClose once; the presenter then
 * removes the film, schedules the dialog's deletion, stops the modal session and reports a cancel.
 */
#include "WZP2PForMac/shell/UserLoginWindow.h"

#include "WZP2PForMac/database/UserLoginCheck.h"
#include "WZP2PForMac/shell/AddOrRemoveOneThinFilm.h"
#include "WZP2PForMac/shell/ButtonTitle.h"
#include "WZP2PForMac/shell/Geometry.h"
#include "WZP2PForMac/shell/MessageWindowHost.h"
#include "WZP2PForMac/shell/QMRButton.h"
#include "WZP2PForMac/shell/QMRTextField.h"
#include "WZP2PForMac/shell/ShellStyle.h"
#include "WZP2PForMac/shell/TextChecks.h"
#include "WZP2PForMac/shell/images/ShellArt.h"
#include "platform/foundation/UserDefaults.h"

#include <QComboBox>
#include <QLabel>

using wz::shell::localizedString;

namespace {

// The normal form's size. Every vertical position in layout is measured from this height: the
// rows, the buttons and the title strip. Changing it therefore moves all of them.
constexpr QSize kWindowSize(360, 220);
// The first-login form has a third row, for the confirmation.
constexpr QSize kFirstLoginWindowSize(360, 260);
// Height of the strip along the top edge that holds the title image and title text; the name row
// sits 46 below it.
constexpr double kTitleStripHeight = 27;
// Height shared by every caption and field row.
constexpr double kRowHeight = 26;

// Builds a right-aligned row caption in the 15-point system font and light gray, so its text ends
// next to the field it names.
QLabel *makeCaption(const char *text, QWidget *parent) {
    auto *l = new QLabel(localizedString(text), parent);
    l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    l->setFont(wz::shell::systemFont(15));
    QPalette pal = l->palette();
    pal.setColor(QPalette::WindowText, wz::shell::lightGrayTextColor());
    l->setPalette(pal);
    return l;
}

}  // namespace

namespace wz::login {

// Works in bottom-left coordinates. The name row is placed first, under the title strip, and each
// further row is rowGap lower. For the normal 360×220 form, nameY = 220 − 27 − 46 − 26 = 121, so
// the password row sits at 82 and the confirmation row at 43. For the 360×260 first-login form the
// three rows are at 161, 122 and 83.
Layout layout(bool firstLoginForm) {
    Layout l;
    l.size = firstLoginForm ? kFirstLoginWindowSize : kWindowSize;
    const double w = l.size.width(), h = l.size.height();
    // Rows from the top down: name, password and, in the first-login form,
    // the confirmation.
    const double rowGap = 39;
    const double nameY = h - kTitleStripHeight - 46 - kRowHeight;
    // Captions take 28% of the width from 2% in, and fields take 55% from 33% in. At width 360
    // that gives a caption at 7.2, 100.8 wide, and a field at 118.8, 198 wide.
    auto row = [&](int i, QRectF *label, QRectF *field) {
        const double y = nameY - i * rowGap;
        *label = QRectF(w * 0.02, y, w * 0.28, kRowHeight);
        *field = QRectF(w * 0.33, y, w * 0.55, kRowHeight);
    };
    row(0, &l.nameLabel, &l.namePopUp);
    row(1, &l.passwordLabel, &l.passwordField);
    // The confirmation row is computed in both forms; layoutControls only hides it in the normal
    // form.
    row(2, &l.confirmLabel, &l.confirmField);
    // The two buttons are each a quarter of the width and sit 10 either side of the centre, at 12%
    // of the height. At 360 wide, OK spans 80–170 and cancel spans 190–280.
    l.sureBtn = QRectF(w * 0.5 - w * 0.25 - 10, h * 0.12, w * 0.25, 30);
    l.cancelBtn = QRectF(w * 0.5 + 10, h * 0.12, w * 0.25, 30);
    // The strip spans the full width; its y is the height minus its own height, so it runs along
    // the top edge.
    l.titleStrip = QRectF(0, h - kTitleStripHeight, w, kTitleStripHeight);
    return l;
}

}  // namespace wz::login

// Frameless, so the title strip and title label built in setUpAllViews take the place of the
// system title bar. The accounts must be read before the views are built, because setUpAllViews
// fills the name pop-up from userNameArr.
UserLoginWindowController::UserLoginWindowController(DataBase *store, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint), store_(store) {
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, wz::shell::windowBackgroundColor());
    setPalette(pal);
    setWindowTitle(localizedString("登录"));
    getTheUsersArr();
    setUpAllViews();
}

// Refills both lists from the store in the same order. Entry i of userNameArr therefore names
// entry i of allUsersArr, and the index that setPopTitle finds lines up with the accounts.
void UserLoginWindowController::getTheUsersArr() {
    userNameArr.clear();
    allUsersArr.clear();
    for (const UserInfoModel &account : UserLoginCheck::accountsToOffer(store_)) {
        userNameArr.append(account.userName);
        allUsersArr.append(account);
    }
    // With nothing to offer, the default account name is listed alone. It is built with an empty
    // second argument and the role "admin", so the pop-up is never empty.
    if (userNameArr.isEmpty()) {
        userNameArr.append(UserLoginCheck::kDefaultAccountName);
        allUsersArr.append(UserInfoModel::initWithUserName(UserLoginCheck::kDefaultAccountName, QString(),
                                                           QStringLiteral("admin")));
    }
}

// Creates every child once; afterwards only layoutControls moves the children or hides the
// confirmation row.
void UserLoginWindowController::setUpAllViews() {
    userNameLabel_ = makeCaption("用户名：", this);
    passWordLabel_ = makeCaption("密码：", this);
    surePwdLabel_ = makeCaption("确认密码：", this);

    userNamePopBtn_ = new QComboBox(this);
    userNamePopBtn_->setObjectName(QStringLiteral("userNamePopBtn"));
    userNamePopBtn_->addItems(userNameArr);

    passwordTF_ = new QMRTextField(this);
    passwordTF_->setObjectName(QStringLiteral("passwordTF"));
    passwordTF_->setSecure(true);  // never shown as typed, never in a hover label
    surePwdTF_ = new QMRTextField(this);
    surePwdTF_->setObjectName(QStringLiteral("surePwdTF"));
    surePwdTF_->setSecure(true);

    // Both buttons share the normal and pressed images. autoDefault is turned off so that focus
    // landing on cancel does not make cancel the Return target.
    auto makeButton = [&](const char *title) {
        auto *b = new QMRButton(localizedString(title), this);
        b->setImage(wz::shell::imageNamed(QStringLiteral("DeviceManage_Button_nor")));
        b->setAlternateImage(wz::shell::imageNamed(QStringLiteral("DeviceManage_Button_sel")));
        b->setAutoDefault(false);
        wz::shell::setTitleColorToColor(b, Qt::black, 15, false);
        return b;
    };
    sureBtn_ = makeButton("确定");
    sureBtn_->setObjectName(QStringLiteral("sureBtn"));
    sureBtn_->setDefault(true);  // Return confirms
    cancelBtn_ = makeButton("取消");
    cancelBtn_->setObjectName(QStringLiteral("cancelBtn"));
    // Tab runs name, password, confirmation, OK, cancel. The confirmation field takes no focus
    // while it is hidden in the normal form.
    setTabOrder(userNamePopBtn_, passwordTF_);
    setTabOrder(passwordTF_, surePwdTF_);
    setTabOrder(surePwdTF_, sureBtn_);
    setTabOrder(sureBtn_, cancelBtn_);

    // The title image is scaled to fill the strip. titleLabel_ gets the same frame and, being
    // created later, draws over the image.
    titleStrip_ = new QLabel(this);
    titleStrip_->setScaledContents(true);
    titleStrip_->setPixmap(wz::shell::imageNamed(QStringLiteral("titleBar_Image")));
    titleLabel_ = new QLabel(localizedString("登录"), this);
    titleLabel_->setObjectName(QStringLiteral("titleLabel"));
    titleLabel_->setAlignment(Qt::AlignCenter);
    titleLabel_->setFont(wz::shell::systemFont(13, true));
    QPalette pal = titleLabel_->palette();
    pal.setColor(QPalette::WindowText, wz::shell::gridColor());
    titleLabel_->setPalette(pal);
    // Frames can only be applied once every widget exists, so layout runs last.
    layoutControls();
}

// Applies the frames for the current form and fixes the dialog to the matching size. Called after
// firstLoginForm_ changes, it grows or shrinks the window by 40.
void UserLoginWindowController::layoutControls() {
    const wz::login::Layout l = wz::login::layout(firstLoginForm_);
    setFixedSize(l.size);
    wz::geo::setFrame(userNameLabel_, l.nameLabel);
    wz::geo::setFrame(userNamePopBtn_, l.namePopUp);
    wz::geo::setFrame(passWordLabel_, l.passwordLabel);
    wz::geo::setFrame(passwordTF_, l.passwordField);
    wz::geo::setFrame(surePwdLabel_, l.confirmLabel);
    wz::geo::setFrame(surePwdTF_, l.confirmField);
    // Only the confirmation row changes visibility here; its frame is set in either form.
    surePwdLabel_->setVisible(firstLoginForm_);
    surePwdTF_->setVisible(firstLoginForm_);
    wz::geo::setFrame(sureBtn_, l.sureBtn);
    wz::geo::setFrame(cancelBtn_, l.cancelBtn);
    wz::geo::setFrame(titleStrip_, l.titleStrip);
    wz::geo::setFrame(titleLabel_, l.titleStrip);
}

// Selects the default account name before locking the pop-up, so popTitle returns that name when
// OK is clicked. The new size takes effect through layoutControls.
void UserLoginWindowController::setFirstLoginForm(bool on) {
    firstLoginForm_ = on;
    if (on) setPopTitle(UserLoginCheck::kDefaultAccountName);
    userNamePopBtn_->setEnabled(!on);  // the first login is always "admin"
    passwordTF_->setEnabled(true);
    layoutControls();
}

// Runs after a refused attempt: both fields are emptied so nothing typed survives, and the cursor
// returns to the first field.
void UserLoginWindowController::clearPasswordAndFocus() {
    passwordTF_->clear();
    surePwdTF_->clear();
    passwordTF_->setFocus();
}

// Puts the cursor in the password field as the dialog appears; a disabled field is left alone.
void UserLoginWindowController::showEvent(QShowEvent *e) {
    QDialog::showEvent(e);
    if (passwordTF_->isEnabled()) passwordTF_->setFocus();
}

// A listed name selects its row and turns editing off again, undoing an earlier unlisted name.
void UserLoginWindowController::setPopTitle(const QString &name) {
    const int index = userNameArr.indexOf(name);
    if (index >= 0) {
        userNamePopBtn_->setEditable(false);
        userNamePopBtn_->setCurrentIndex(index);
    } else {
        // A remembered name the table no longer holds shows as the title alone.
        userNamePopBtn_->setEditable(true);
        // Index −1 clears the selection, so currentText, and popTitle with it, returns the edit
        // text set next. The read-only line edit then shows the name without letting it be
        // changed.
        userNamePopBtn_->setCurrentIndex(-1);
        userNamePopBtn_->setEditText(name);
        userNamePopBtn_->lineEdit()->setReadOnly(true);
    }
}

QString UserLoginWindowController::popTitle() const { return userNamePopBtn_->currentText(); }

// closing_ makes sure the result is set and windowWillClose is sent only once per dialog, even if
// done is reached again. QDialog::done still runs on every call to hide the dialog and record the
// result.
void UserLoginWindowController::done(int result) {
    if (!closing_) {
        closing_ = true;
        setResult(result);
        emit windowWillClose(this);
    }
    QDialog::done(result);
}

// Parented to the main window, so the presenter is destroyed with it. The message host starts over
// the main window and is later stacked over the login dialog.
UserLoginPresenter::UserLoginPresenter(QWidget *mainWindow, DataBase *store, wz::UserDefaults &defaults)
    : QObject(mainWindow),
      mainWindow_(mainWindow),
      store_(store),
      defaults_(defaults),
      messages_(std::make_unique<MessageWindowHost>(mainWindow)) {}

// The QPointer is null once the dialog is gone, so this deletes only a dialog that is still alive;
// deleting null does nothing.
UserLoginPresenter::~UserLoginPresenter() { delete userLoginWindowC_.data(); }

QString UserLoginPresenter::wrongPasswordText() { return localizedString("密码输入错误！"); }
QString UserLoginPresenter::noStoreText() { return localizedString("数据库无法使用，无法读取用户信息！"); }
QString UserLoginPresenter::passwordsDifferText() { return localizedString("两次输入的密码不一致！"); }
QString UserLoginPresenter::passwordRuleText() { return localizedString("密码必须同时包含8位以上的大小写字母和数字"); }

// Does nothing while a login dialog is open, so only one exists at a time. The dialog is parented
// to the main window's top-level window and centred on it.
void UserLoginPresenter::prensentToWindowForUserLogin() {
    if (userLoginWindowC_) return;
    QWidget *window = mainWindow_->window();
    auto *w = new UserLoginWindowController(store_, window);
    userLoginWindowC_ = w;
    // The presenter acts on both buttons itself: OK runs the checks, and cancel calls reject.
    // Every close is reported back through windowWillClose.
    connect(w, &UserLoginWindowController::windowWillClose, this, &UserLoginPresenter::windowWillClose);
    connect(w->sureBtn(), &QPushButton::clicked, this, &UserLoginPresenter::clickForUserToLogin);
    connect(w->cancelBtn(), &QPushButton::clicked, this, &UserLoginPresenter::clickCancelForUserLogin);
    // Its notices sit over it, framed, rather than over the main window.
    messages_->setStackedOver(w);

    // The first-login form, while no account exists: "admin" gets a password.
    if (UserLoginCheck::isFirstLoginForm(store_)) {
        w->setFirstLoginForm(true);
    } else {
        // A remembered name is preselected only in the normal form. An empty value leaves the
        // first listed name selected, as addItems left it.
        const QString remembered = defaults_.stringForKey(UserLoginCheck::kDefaultUserInformation);
        if (!remembered.isEmpty()) w->setPopTitle(remembered);
    }
    // Centres the dialog's size within the window's geometry, then converts the result to pixels
    // for move.
    const QRectF frame = wz::geo::centered(QRectF(window->geometry()), QSizeF(w->size()));
    w->move(wz::geo::toPixels(frame).topLeft());

    // The film covers the main window while the dialog runs; windowWillClose removes it.
    AddOrRemoveOneThinFilm::addOneThinFilm(window);
    ModalSession::shared().runModalForWindow(w);
}

// The dialog is read through the QPointer, so a click arriving after it is gone does nothing.
// setDown(false) restores the button's unpressed look before any notice appears.
void UserLoginPresenter::clickForUserToLogin() {
    UserLoginWindowController *w = userLoginWindowC_.data();
    if (!w) return;
    w->sureBtn()->setDown(false);
    const QString typed = w->passwordTF()->text();
    // The first-login checks run before checkLogin, so the store is only reached with a password
    // typed twice alike and passing the rule.
    if (w->isFirstLoginForm()) {
        // The new password of "admin": typed twice alike, and by the password rule.
        if (typed != w->surePwdTF()->text()) {
            refuse(passwordsDifferText());
            return;
        }
        if (!TextChecks::isRightDevPwdForEditPassword(typed)) {
            refuse(passwordRuleText());
            return;
        }
    }
    // The pop-up's text is passed even when it is a remembered name the list no longer holds.
    const UserLoginCheck::Result result = UserLoginCheck::checkLogin(store_, defaults_, w->popTitle(), typed);
    switch (result.outcome) {
    case UserLoginCheck::Outcome::LoggedIn: break;
    case UserLoginCheck::Outcome::WrongPassword:
    case UserLoginCheck::Outcome::UnknownUser:
        // One text for both, so that the window does not tell which names exist.
        refuse(wrongPasswordText());
        return;
    case UserLoginCheck::Outcome::NoStore: refuse(noStoreText()); return;
    }
    // accept goes through done, which sends windowWillClose with an Accepted result, so
    // onCancelled is not called; onLoggedIn runs after that close.
    w->accept();
    if (onLoggedIn) onLoggedIn(result.account, result.firstLogin);
}

void UserLoginPresenter::clickCancelForUserLogin() {
    // Closing the window reports the cancel (windowWillClose).
    if (UserLoginWindowController *w = userLoginWindowC_.data()) w->reject();
    else if (onCancelled) onCancelled();
}

// Every refusal empties the password fields before the notice is shown.
void UserLoginPresenter::refuse(const QString &text) {
    if (userLoginWindowC_) userLoginWindowC_->clearPasswordAndFocus();
    // The notice takes the film with it when it closes; the login window is
    // still up then, so the main window gets its film back, and the password
    // field the cursor.
    auto afterNotice = [this] {
        // Skipped if the dialog was closed or deleted while the notice was up.
        if (!userLoginWindowC_ || !userLoginWindowC_->isVisible()) return;
        AddOrRemoveOneThinFilm::addOneThinFilm(mainWindow_->window());
        userLoginWindowC_->activateWindow();
        userLoginWindowC_->passwordTF()->setFocus();
    };
    messages_->showNoticeForWrongWithNoticeString(text);
    // If a TipOfDevManage notice window exists after showing the notice, the restore waits for it
    // to close; otherwise the restore runs at once.
    if (MessageWindowController *notice = messages_->window(MessageWindowKind::TipOfDevManage))
        connect(notice, &MessageWindowController::windowWillClose, this, afterNotice);  // still open
    else
        afterNotice();
}

// Runs once per dialog, from done. The result is set before the signal, so it tells OK apart from
// every other exit. The dialog is freed with deleteLater because this runs inside the dialog's own
// done call. Clearing userLoginWindowC_ lets prensentToWindowForUserLogin open a new dialog.
void UserLoginPresenter::windowWillClose(UserLoginWindowController *window) {
    const bool cancelled = window->result() != QDialog::Accepted;
    messages_->setStackedOver(nullptr);
    AddOrRemoveOneThinFilm::removeTheThinFilm(mainWindow_->window());
    // Drops every connection from the dialog to the presenter, so no late button click reaches it.
    disconnect(window, nullptr, this, nullptr);
    if (userLoginWindowC_ == window) userLoginWindowC_ = nullptr;
    window->deleteLater();
    ModalSession::shared().stopModal();
    // Escape and closing the window are the cancel button too.
    if (cancelled && onCancelled) onCancelled();
}
