#include "WZP2PForMac/shell/UserLoginWindow.h"

#include "WZP2PForMac/database/UserLoginCheck.h"
#include "WZP2PForMac/shell/AddOrRemoveOneThinFilm.h"
#include "WZP2PForMac/shell/ButtonTitle.h"
#include "WZP2PForMac/shell/Geometry.h"
#include "WZP2PForMac/shell/MessageWindowHost.h"
#include "WZP2PForMac/shell/QMRButton.h"
#include "WZP2PForMac/shell/QMRTextField.h"
#include "WZP2PForMac/shell/ShellStyle.h"
#include "WZP2PForMac/shell/images/ShellArt.h"
#include "platform/foundation/UserDefaults.h"

#include <QComboBox>
#include <QLabel>

using wz::shell::localizedString;

namespace {

constexpr QSize kWindowSize(360, 220);
constexpr double kTitleStripHeight = 27;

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

UserLoginWindowController::UserLoginWindowController(DataBase *store, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint), store_(store) {
    setFixedSize(kWindowSize);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, wz::shell::windowBackgroundColor());
    setPalette(pal);
    setWindowTitle(localizedString("登录"));
    getTheUsersArr();
    setUpAllViews();
}

void UserLoginWindowController::getTheUsersArr() {
    userNameArr.clear();
    allUsersArr.clear();
    for (const UserInfoModel &account : UserLoginCheck::accountsToOffer(store_)) {
        userNameArr.append(account.userName);
        allUsersArr.append(account);
    }
    if (userNameArr.isEmpty()) {
        userNameArr.append(UserLoginCheck::kDefaultAccountName);
        allUsersArr.append(UserInfoModel::initWithUserName(UserLoginCheck::kDefaultAccountName, QString(),
                                                           QStringLiteral("admin")));
    }
}

void UserLoginWindowController::setUpAllViews() {
    const double w = width(), h = height();
    userNameLabel_ = makeCaption("用户名：", this);
    passWordLabel_ = makeCaption("密码：", this);
    wz::geo::setFrame(userNameLabel_, QRectF(w * 0.05, h * 0.58, w * 0.25, 26));
    wz::geo::setFrame(passWordLabel_, QRectF(w * 0.05, h * 0.40, w * 0.25, 26));

    userNamePopBtn_ = new QComboBox(this);
    userNamePopBtn_->setObjectName(QStringLiteral("userNamePopBtn"));
    userNamePopBtn_->addItems(userNameArr);
    wz::geo::setFrame(userNamePopBtn_, QRectF(w * 0.33, h * 0.58, w * 0.55, 26));

    passwordTF_ = new QMRTextField(this);
    passwordTF_->setObjectName(QStringLiteral("passwordTF"));
    passwordTF_->setSecure(true);  // never shown as typed, never in a hover label
    wz::geo::setFrame(passwordTF_, QRectF(w * 0.33, h * 0.40, w * 0.55, 26));

    auto makeButton = [&](const char *title, double x) {
        auto *b = new QMRButton(localizedString(title), this);
        b->setImage(wz::shell::imageNamed(QStringLiteral("DeviceManage_Button_nor")));
        b->setAlternateImage(wz::shell::imageNamed(QStringLiteral("DeviceManage_Button_sel")));
        b->setAutoDefault(false);
        wz::shell::setTitleColorToColor(b, Qt::black, 15, false);
        wz::geo::setFrame(b, QRectF(x, h * 0.12, w * 0.25, 30));
        return b;
    };
    sureBtn_ = makeButton("确定", w * 0.5 - w * 0.25 - 10);
    sureBtn_->setObjectName(QStringLiteral("sureBtn"));
    cancelBtn_ = makeButton("取消", w * 0.5 + 10);
    cancelBtn_->setObjectName(QStringLiteral("cancelBtn"));

    auto *strip = new QLabel(this);
    strip->setScaledContents(true);
    strip->setPixmap(wz::shell::imageNamed(QStringLiteral("titleBar_Image")));
    wz::geo::setFrame(strip, QRectF(0, h - kTitleStripHeight, w, kTitleStripHeight));
    auto *title = new QLabel(localizedString("登录"), this);
    title->setObjectName(QStringLiteral("titleLabel"));
    title->setAlignment(Qt::AlignCenter);
    title->setFont(wz::shell::systemFont(13, true));
    QPalette pal = title->palette();
    pal.setColor(QPalette::WindowText, wz::shell::gridColor());
    title->setPalette(pal);
    wz::geo::setFrame(title, QRectF(0, h - kTitleStripHeight, w, kTitleStripHeight));
}

void UserLoginWindowController::setPopTitle(const QString &name) {
    const int index = userNameArr.indexOf(name);
    if (index >= 0) {
        userNamePopBtn_->setEditable(false);
        userNamePopBtn_->setCurrentIndex(index);
    } else {
        // A remembered name the table no longer holds shows as the title alone.
        userNamePopBtn_->setEditable(true);
        userNamePopBtn_->setCurrentIndex(-1);
        userNamePopBtn_->setEditText(name);
        userNamePopBtn_->lineEdit()->setReadOnly(true);
    }
}

QString UserLoginWindowController::popTitle() const { return userNamePopBtn_->currentText(); }

void UserLoginWindowController::done(int result) {
    if (!closing_) {
        closing_ = true;
        emit windowWillClose(this);
    }
    QDialog::done(result);
}

UserLoginPresenter::UserLoginPresenter(QWidget *mainWindow, DataBase *store, wz::UserDefaults &defaults)
    : QObject(mainWindow),
      mainWindow_(mainWindow),
      store_(store),
      defaults_(defaults),
      messages_(std::make_unique<MessageWindowHost>(mainWindow)) {}

UserLoginPresenter::~UserLoginPresenter() { delete userLoginWindowC_.data(); }

QString UserLoginPresenter::wrongPasswordText() { return localizedString("密码输入错误！"); }
QString UserLoginPresenter::noStoreText() { return localizedString("读取用户信息失败！"); }

void UserLoginPresenter::prensentToWindowForUserLogin() {
    if (userLoginWindowC_) return;
    QWidget *window = mainWindow_->window();
    auto *w = new UserLoginWindowController(store_, window);
    userLoginWindowC_ = w;
    const QRectF frame = wz::geo::centered(QRectF(window->geometry()), QSizeF(w->size()));
    w->move(wz::geo::toPixels(frame).topLeft());
    connect(w, &UserLoginWindowController::windowWillClose, this, &UserLoginPresenter::windowWillClose);
    connect(w->sureBtn(), &QPushButton::clicked, this, &UserLoginPresenter::clickForUserToLogin);
    connect(w->cancelBtn(), &QPushButton::clicked, this, &UserLoginPresenter::clickCancelForUserLogin);

    // The first-login form: "admin" without a password, while no account exists.
    if (UserLoginCheck::isFirstLoginForm(store_)) {
        w->setPopTitle(UserLoginCheck::kDefaultAccountName);
        w->passwordTF()->setEnabled(false);
    } else {
        const QString remembered = defaults_.stringForKey(UserLoginCheck::kDefaultUserInformation);
        if (!remembered.isEmpty()) w->setPopTitle(remembered);
    }

    AddOrRemoveOneThinFilm::addOneThinFilm(window);
    ModalSession::shared().runModalForWindow(w);
}

void UserLoginPresenter::clickForUserToLogin() {
    UserLoginWindowController *w = userLoginWindowC_.data();
    if (!w) return;
    w->sureBtn()->setDown(false);
    const UserLoginCheck::Result result =
        UserLoginCheck::checkLogin(store_, defaults_, w->popTitle(), w->passwordTF()->text());
    switch (result.outcome) {
    case UserLoginCheck::Outcome::LoggedIn: break;
    case UserLoginCheck::Outcome::WrongPassword:
    case UserLoginCheck::Outcome::UnknownUser:
        // One text for both, so that the window does not tell which names exist.
        showNotice(wrongPasswordText());
        return;
    case UserLoginCheck::Outcome::NoStore: showNotice(noStoreText()); return;
    }
    w->close();
    if (onLoggedIn) onLoggedIn(result.account, result.firstLogin);
}

void UserLoginPresenter::clickCancelForUserLogin() {
    if (UserLoginWindowController *w = userLoginWindowC_.data()) w->close();
    if (onCancelled) onCancelled();
}

void UserLoginPresenter::showNotice(const QString &text) {
    // The notice takes the film with it when it closes; the login window is
    // still up then, so the main window gets its film back.
    auto refilm = [this] {
        if (userLoginWindowC_ && userLoginWindowC_->isVisible())
            AddOrRemoveOneThinFilm::addOneThinFilm(mainWindow_->window());
    };
    messages_->showNoticeForWrongWithNoticeString(text);
    if (MessageWindowController *notice = messages_->window(MessageWindowKind::TipOfDevManage))
        connect(notice, &MessageWindowController::windowWillClose, this, refilm);  // still open
    else
        refilm();
}

void UserLoginPresenter::windowWillClose(UserLoginWindowController *window) {
    AddOrRemoveOneThinFilm::removeTheThinFilm(mainWindow_->window());
    disconnect(window, nullptr, this, nullptr);
    if (userLoginWindowC_ == window) userLoginWindowC_ = nullptr;
    window->deleteLater();
    ModalSession::shared().stopModal();
}
