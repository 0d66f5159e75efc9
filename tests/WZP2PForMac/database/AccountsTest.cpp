/*
 * Tests the login check against a fresh store: the first-login form that sets the default
 * account's password, the outcome of each name and password pair for new and legacy plain-text
 * accounts, and the PBKDF2 storage form checked against the openssl tool. The Accounts fixture
 * builds on dbtest::StoreTest, which supplies store_, its file path_ and a temporary dir_, and
 * adds a settings file in that dir. login() passes the store and the settings to
 * UserLoginCheck::checkLogin. users() reads the user table back through the sqlite oracle. Login
 * state lives in the settings keys UserHasLogined and DefaultUserInformation, which the tests set
 * and read around each check.
 */
#include "WZP2PForMac/database/DataBase.h"
#include "WZP2PForMac/database/UserLoginCheck.h"
#include "WZP2PForMac/database/UserPassword.h"

#include "platform/foundation/UserDefaults.h"
#include "tests/WZP2PForMac/database/SqliteOracle.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

namespace {

using dbtest::sqlite;
using UserLoginCheck::Outcome;

class Accounts : public dbtest::StoreTest {
protected:
    // Returns right after the base SetUp when it skipped or failed, so no settings file is made
    // for a test that will not run.
    void SetUp() override {
        StoreTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        defaults_ = std::make_unique<wz::UserDefaults>(QString::fromStdString(dir_.str() + "/defaults.ini"));
    }
    UserLoginCheck::Result login(const QString &name, const QString &password) {
        return UserLoginCheck::checkLogin(store_.get(), *defaults_, name, password);
    }
    // substr(password, 1, 14) keeps the 13-character 'pbkdf2-sha256' prefix plus the '$' after it,
    // so every hashed row prints the same text whatever its salt, while a plain row would print
    // its own text.
    std::string users() {
        return sqlite(path_, "select userName, substr(password, 1, 14), rootStr, oneNum from tab_Users;");
    }

    std::unique_ptr<wz::UserDefaults> defaults_;
};

TEST_F(Accounts, FirstLoginOnlyWhileNoAccountIsStored) {
    EXPECT_TRUE(UserLoginCheck::isFirstLoginForm(store_.get()));
    // Even with no stored account, exactly one account is offered to pick from.
    ASSERT_EQ(UserLoginCheck::accountsToOffer(store_.get()).size(), 1);
    // The first form never makes an account without a password.
    auto r = login("admin", "");
    EXPECT_EQ(r.outcome, Outcome::WrongPassword);
    EXPECT_TRUE(UserLoginCheck::isFirstLoginForm(store_.get()));
    EXPECT_FALSE(defaults_->boolForKey("UserHasLogined"));
    // It logs in as the default account, whatever name was chosen, and the
    // typed password becomes that account's password, stored hashed.
    r = login("someone", "New1pass");
    EXPECT_EQ(r.outcome, Outcome::LoggedIn);
    EXPECT_TRUE(r.firstLogin);
    EXPECT_EQ(r.account.userName, "admin");
    EXPECT_TRUE(r.account.password.isEmpty());
    // Exactly one row exists, named admin with rootStr admin and oneNum 0, and its password column
    // starts with the hash prefix.
    EXPECT_EQ(users(), "admin|pbkdf2-sha256$|admin|0\n");
    // The typed text appears nowhere in the column, not even inside the hash string.
    EXPECT_EQ(sqlite(path_, "select count(*) from tab_Users where password like '%New1pass%';"), "0\n");
    EXPECT_EQ(defaults_->stringForKey("DefaultUserInformation"), "admin");
    EXPECT_TRUE(defaults_->boolForKey("UserHasLogined"));

    // A missing settings key no longer opens the door: the password is asked.
    defaults_->removeObjectForKey("DefaultUserInformation");
    defaults_->setBool(false, "UserHasLogined");
    EXPECT_FALSE(UserLoginCheck::isFirstLoginForm(store_.get()));
    // Includes the empty password and a copy of the real one with its first letter's case changed.
    for (const char *wrong : {"anything", "", "new1pass"}) {
        r = login("admin", wrong);
        EXPECT_EQ(r.outcome, Outcome::WrongPassword) << wrong;
    }
    EXPECT_FALSE(defaults_->boolForKey("UserHasLogined"));
    // The removed key is still absent, so failed tries wrote nothing to the settings.
    EXPECT_FALSE(defaults_->objectForKey("DefaultUserInformation").isValid());
    r = login("admin", "New1pass");
    EXPECT_EQ(r.outcome, Outcome::LoggedIn);
    // The account already exists, so this is an ordinary login even though the settings were
    // cleared.
    EXPECT_FALSE(r.firstLogin);
    // The second login added no account row.
    EXPECT_EQ(sqlite(path_, "select count(*) from tab_Users;"), "1\n");

    // Without a database nobody logs in.
    EXPECT_EQ(UserLoginCheck::checkLogin(nullptr, *defaults_, "admin", "").outcome, Outcome::NoStore);
    // A null store also makes isFirstLoginForm report false rather than true.
    EXPECT_FALSE(UserLoginCheck::isFirstLoginForm(nullptr));
}

TEST_F(Accounts, LoginCheckTable) {
    // ann's password contains a space and bob's is empty; the final users() check shows both
    // stored as hashes.
    ASSERT_TRUE(store_->insertIntoUsersListWithAnUser(UserInfoModel::initWithUserName("ann", "Pa55 word", "user")));
    ASSERT_TRUE(store_->insertIntoUsersListWithAnUser(UserInfoModel::initWithUserName("bob", "", "guest")));
    // Written by an older version: the password in plain.
    sqlite(path_, "insert into tab_Users (userName, password, rootStr, oneNum) values ('old', 's3cret', 'admin', 0);");
    // Cases run in order against one store, so each 'old' case sees that row as the case before it
    // left it.
    const struct {
        const char *name, *password;
        Outcome outcome;
    } cases[] = {
        {"ann", "Pa55 word", Outcome::LoggedIn},
        {"ann", "pa55 word", Outcome::WrongPassword},   // letter case counts
        {"ann", "Pa55 word ", Outcome::WrongPassword},  // nothing is trimmed
        {"ann", "", Outcome::WrongPassword},
        {"Ann", "Pa55 word", Outcome::UnknownUser},  // names compare exactly
        {"carl", "", Outcome::UnknownUser},
        {"bob", "", Outcome::LoggedIn},
        {"bob", " ", Outcome::WrongPassword},
        {"old", "S3cret", Outcome::WrongPassword},  // a failed try leaves the plain row as it was
        {"old", "s3cret", Outcome::LoggedIn},       // accepted once, then stored as a hash
        {"old", "s3cret", Outcome::LoggedIn},
        {"old", "pbkdf2-sha256", Outcome::WrongPassword},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.name) + " / '" + c.password + "'");
        // Every case starts logged out with 'previous' as the default name: a failed login must
        // leave it, a successful one must replace it with the typed name.
        defaults_->setBool(false, "UserHasLogined");
        defaults_->setObject(QString("previous"), "DefaultUserInformation");
        const auto r = login(c.name, c.password);
        EXPECT_EQ(r.outcome, c.outcome);
        EXPECT_FALSE(r.firstLogin);
        const bool in = c.outcome == Outcome::LoggedIn;
        EXPECT_EQ(defaults_->boolForKey("UserHasLogined"), in);
        EXPECT_EQ(defaults_->stringForKey("DefaultUserInformation"), in ? c.name : "previous");
        EXPECT_TRUE(r.account.password.isEmpty());  // the stored secret never leaves
        // Only after the wrong-case try on old: its password is still the plain text, since it is
        // rewritten only on a successful login.
        if (std::string(c.name) == "old" && std::string(c.password) == "S3cret") {
            EXPECT_EQ(sqlite(path_, "select password from tab_Users where userName = 'old';"), "s3cret\n");
        }
    }
    // By the end every row, the legacy one included, holds a hash, and the names and roles are
    // unchanged.
    EXPECT_EQ(users(), "ann|pbkdf2-sha256$|user|0\nbob|pbkdf2-sha256$|guest|0\nold|pbkdf2-sha256$|admin|0\n");
    // The offer list, like login results, carries no password text or hash.
    for (const auto &a : UserLoginCheck::accountsToOffer(store_.get())) EXPECT_TRUE(a.password.isEmpty());
}

// The stored hash is standard PBKDF2-SHA256: OpenSSL derives the same bytes.
TEST(UserPasswordForm, OpenSslDerivesTheStoredHash) {
    // Skips rather than fails where the openssl command-line tool is not installed.
    if (!wztest::haveTool("openssl")) GTEST_SKIP() << "openssl tool missing";
    const QString stored = UserPassword::hashForStorage("Pa55 word");
    // The storage form is scheme$iterations$base64 salt$base64 key, the order the openssl call
    // below reads it in.
    const QStringList parts = stored.split('$');
    ASSERT_EQ(parts.size(), 4);
    EXPECT_EQ(parts[0], "pbkdf2-sha256");
    EXPECT_NE(stored, UserPassword::hashForStorage("Pa55 word"));  // a fresh salt each time
    // openssl's hexsalt option takes the salt as hex, so the base64 field is decoded and
    // re-encoded.
    const std::string salt = QByteArray::fromBase64(parts[2].toLatin1()).toHex().toStdString();
    std::string out;
    // Asks openssl for a 32-byte PBKDF2 key over SHA-256 with the stored iteration count; run
    // returns the exit status and fills out with the printed key.
    ASSERT_EQ(wztest::run("openssl kdf -keylen 32 -kdfopt digest:SHA256 -kdfopt 'pass:Pa55 word' -kdfopt hexsalt:" +
                              salt + " -kdfopt iter:" + parts[1].toStdString() + " PBKDF2",
                          &out),
              0);
    const QByteArray expected = QByteArray::fromBase64(parts[3].toLatin1());
    // Any colons in the printed hex are dropped before it is decoded and compared with the stored
    // key bytes.
    EXPECT_EQ(QByteArray::fromHex(QByteArray::fromStdString(out).replace(':', "")), expected);

    EXPECT_EQ(UserPassword::verify(stored, "Pa55 word"), UserPassword::Match::Yes);
    EXPECT_EQ(UserPassword::verify(stored, "Pa55 wordx"), UserPassword::Match::No);
    // A damaged hash matches nothing, not even its own text.
    const QString damaged = parts[0] + "$" + parts[1] + "$" + parts[2] + "$AAAA";
    EXPECT_EQ(UserPassword::verify(damaged, damaged), UserPassword::Match::No);
    // A different salt at one iteration, paired with the real key, must not verify.
    EXPECT_EQ(UserPassword::verify("pbkdf2-sha256$1$AAAAAAAAAAA=$" + parts[3], "Pa55 word"), UserPassword::Match::No);
    // storageForm returns an existing hash unchanged instead of hashing it again, and a damaged
    // hash is still recognized as one.
    EXPECT_EQ(UserPassword::storageForm(stored), stored);
    EXPECT_TRUE(UserPassword::isStoredHash(UserPassword::storageForm(damaged)));
}

}  // namespace
