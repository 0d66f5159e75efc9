/*
 * Decides a login against the tab_Users rows read through DataBase and records a success in user
 * defaults. checkLogin takes one of two paths. With no stored account, it stores the default admin
 * account with the typed password. Otherwise it finds the chosen name, verifies the password
 * through UserPassword and upgrades a plain stored value. Every account handed back to the window
 * has its password cleared.
 */
#include "WZP2PForMac/database/UserLoginCheck.h"

#include "WZP2PForMac/database/DataBase.h"
#include "WZP2PForMac/database/DbSchema.h"
#include "WZP2PForMac/database/UserPassword.h"
#include "platform/foundation/UserDefaults.h"

namespace UserLoginCheck {

namespace {

UserInfoModel defaultAccount() { return UserInfoModel::initWithUserName(kDefaultAccountName, QString(), "admin", "0"); }

// Taken by value, so the caller's copy keeps its password.
UserInfoModel withoutSecret(UserInfoModel account) {
    account.password.clear();
    return account;
}

// The name is saved and synchronised before the logged-in flag is set.
Result loggedIn(wz::UserDefaults &defaults, const UserInfoModel &account, bool firstLogin) {
    defaults.setObject(account.userName, kDefaultUserInformation);
    defaults.synchronize();
    defaults.setBool(true, kUserHasLogined);
    return {Outcome::LoggedIn, firstLogin, withoutSecret(account)};
}

}  // namespace

bool isFirstLoginForm(DataBase *store) { return store && store->showAllUserInfoModel().isEmpty(); }

QList<UserInfoModel> accountsToOffer(DataBase *store) {
    QList<UserInfoModel> accounts;
    if (!store) return accounts;
    for (const QVariantMap &row : store->showAllUserInfoModel())
        accounts.append(withoutSecret(UserInfoModel::initWithNSDictionary(row)));
    if (accounts.isEmpty()) accounts.append(defaultAccount());
    return accounts;
}

Result checkLogin(DataBase *store, wz::UserDefaults &defaults, const QString &chosenName,
                  const QString &typedPassword) {
    // A null store returns the default Result, whose outcome is NoStore.
    if (!store) return {};
    const SqlRows rows = store->showAllUserInfoModel();
    if (rows.isEmpty()) {
        // The first login gives the default account the password typed for it
        // (stored hashed); it never creates an account without one.
        if (typedPassword.isEmpty()) return {Outcome::WrongPassword, true, {}};
        UserInfoModel account = defaultAccount();
        account.password = typedPassword;
        // A failed insert goes unnoticed: the next login offers the first form again.
        store->insertIntoUsersListWithAnUser(account);
        return loggedIn(defaults, account, true);
    }
    // Rows are scanned in table order and the first with the chosen name decides; a later row with
    // the same name is never tried.
    for (const QVariantMap &row : rows) {
        const UserInfoModel account = UserInfoModel::initWithNSDictionary(row);
        if (account.userName != chosenName) continue;
        switch (UserPassword::verify(account.password, typedPassword)) {
        case UserPassword::Match::No: return {Outcome::WrongPassword, false, {}};
        case UserPassword::Match::YesFromPlain:
            // The row is found by its old value; the store hashes the new one.
            store->editTheInfosOfSelectedUserInfoModelWithChangeDict(
                {{DbSchema::password, typedPassword}},
                {{DbSchema::userName, account.userName}, {DbSchema::password, account.password}});
            break;
        case UserPassword::Match::Yes: break;
        }
        return loggedIn(defaults, account, false);
    }
    return {Outcome::UnknownUser, false, {}};
}

}  // namespace UserLoginCheck
