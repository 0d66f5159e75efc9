#pragma once
// The client's login rule, shared by every window that asks for a login:
// which form the login takes, whether a name and password are accepted, and
// what a successful login writes ("DefaultUserInformation", "UserHasLogined",
// the default account). The windows only collect the input and show the
// outcome.
#include "WZP2PForMac/database/UserInfoModel.h"

#include <QList>

class DataBase;
namespace wz {
class UserDefaults;
}

namespace UserLoginCheck {

inline const QString kDefaultUserInformation = QStringLiteral("DefaultUserInformation");
inline const QString kUserHasLogined = QStringLiteral("UserHasLogined");
inline const QString kDefaultAccountName = QStringLiteral("admin");

enum class Outcome {
    LoggedIn,
    WrongPassword,  // the window shows "密码输入错误！" and stays open
    UnknownUser,    // no stored account bears the chosen name; shown as a wrong password
    NoStore,        // the database could not be opened: nobody logs in
};

struct Result {
    Outcome outcome = Outcome::NoStore;
    bool firstLogin = false;
    // The account that logged in, with its password left empty.
    UserInfoModel account;
};

// The first-login form (the default account, with a new password chosen in
// the login window) applies only while tab_Users holds no account.
bool isFirstLoginForm(DataBase *store);

// The accounts the login window offers, in table order, passwords left
// empty; the default account alone while the table is empty.
QList<UserInfoModel> accountsToOffer(DataBase *store);

// Checks the chosen name and typed password. First-login form: the default
// account ("admin", role "admin") is stored with the typed password as its
// new password (hashed) and logged in; an empty password is refused.
// Otherwise the first account of that name must match the password exactly;
// an account still holding an old plain password gets it stored as a hash.
// On success "DefaultUserInformation" takes the name (written at once) and
// "UserHasLogined" becomes YES; on failure nothing is written.
Result checkLogin(DataBase *store, wz::UserDefaults &defaults, const QString &chosenName, const QString &typedPassword);

}  // namespace UserLoginCheck
