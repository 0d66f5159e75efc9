#pragma once
// The main window's message-window flows: the login window that the
// navigation's login gate opens, the logout and quit confirmations, and the
// one-key LAN add, installed on a ViewController and kept for its life.
#include <QObject>

#include <memory>

class DataBase;
class LogoutQuitController;
class OneKeyLanAdd;
class UserLoginPresenter;
class ViewController;

namespace wz {
class UserDefaults;
}

class ViewControllerFlows : public QObject {
    Q_OBJECT
public:
    // `store` may be null (no database): the login then refuses everyone.
    // Lives no longer than `vc`.
    ViewControllerFlows(ViewController &vc, DataBase *store, wz::UserDefaults &defaults);
    ~ViewControllerFlows() override;

    UserLoginPresenter &login() { return *login_; }
    LogoutQuitController &logoutQuit() { return *logoutQuit_; }
    OneKeyLanAdd &oneKeyAdd() { return *oneKeyAdd_; }

private:
    std::unique_ptr<UserLoginPresenter> login_;
    std::unique_ptr<LogoutQuitController> logoutQuit_;
    std::unique_ptr<OneKeyLanAdd> oneKeyAdd_;
};
