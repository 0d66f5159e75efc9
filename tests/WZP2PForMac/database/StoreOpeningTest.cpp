// The store's file as found at start: a damaged or unreadable one is kept,
// byte for byte, beside a fresh file and never written into; a sound one in
// a folder that cannot be written is used read-only. The sqlite3 tool reads
// what is left on disk.
#include "WZP2PForMac/database/DataBase.h"
#include "tests/WZP2PForMac/database/SqliteOracle.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <random>

namespace {

using dbtest::sqlite;
using State = StoreOpening::State;

// A store file with `devices` device rows, closed.
std::string soundStore(const std::string &path, int devices) {
    auto store = DataBase::openAtPath(QString::fromStdString(path));
    EXPECT_TRUE(store);
    for (int i = 0; i < devices; ++i)
        EXPECT_TRUE(store->insertIntoDevicesListWithAnDevice(*DevItem::initWithdev_uid(
            QStringLiteral("WZPA-%1-ABCDE").arg(100000 + i), "", QStringLiteral("camera %1").arg(i), "pw", "admin",
            "pw", "", 1, "", 0, "", 1)));
    return path;
}

std::vector<uint8_t> randomBytes(size_t n) {
    std::mt19937 gen(46);
    std::vector<uint8_t> b(n);
    for (auto &x : b) x = uint8_t(gen());
    return b;
}

// The ways a file can be damaged, each applied to a sound store of 300 devices.
struct Damage {
    const char *name;
    void (*apply)(const std::string &path);
};
const Damage kDamages[] = {
    {"random bytes", [](const std::string &p) { wztest::writeFile(p, randomBytes(64 * 1024)); }},
    {"cut in half",
     [](const std::string &p) {
         auto bytes = wztest::readFile(p);
         bytes.resize(bytes.size() / 2);
         wztest::writeFile(p, bytes);
     }},
    {"one page overwritten",
     [](const std::string &p) {
         auto bytes = wztest::readFile(p);
         const auto junk = randomBytes(4096);
         std::copy(junk.begin(), junk.end(), bytes.begin() + 3 * 4096);
         wztest::writeFile(p, bytes);
     }},
};

TEST(StoreOpening, ADamagedFileIsKeptUntouchedBesideAFreshOne) {
    if (!wztest::haveTool("sqlite3")) GTEST_SKIP() << "sqlite3 tool missing";
    for (const Damage &d : kDamages) {
        SCOPED_TRACE(d.name);
        wztest::TempDir dir;
        const std::string path = soundStore(dir.str() + "/quendal.sqlite", 300);
        d.apply(path);
        const auto damaged = wztest::readFile(path);

        StoreOpening o;
        auto store = DataBase::openAtPath(QString::fromStdString(path), &o);
        ASSERT_TRUE(store);
        EXPECT_EQ(o.state, State::Replaced);
        ASSERT_FALSE(o.keptAt.isEmpty());
        EXPECT_EQ(QFileInfo(o.keptAt).absolutePath(), QString::fromStdString(dir.str()));
        EXPECT_FALSE(o.problem.isEmpty());
        EXPECT_EQ(wztest::readFile(o.keptAt.toStdString()), damaged) << "the damaged file was changed";
        EXPECT_TRUE(DataBase::noticeFor(o).contains(QFileInfo(o.keptAt).fileName()));
        // The fresh file takes new rows; the damaged one stays as it was.
        EXPECT_TRUE(store->insertIntoUsersListWithAnUser(UserInfoModel::initWithUserName("admin", "Secret123", "admin")));
        store.reset();
        EXPECT_EQ(sqlite(path, "select count(*) from tab_Devices; select userName from tab_Users;"), "0\nadmin\n");
        EXPECT_EQ(wztest::readFile(o.keptAt.toStdString()), damaged);
    }
}

TEST(StoreOpening, ASoundFileIsReadyAndTakesRows) {
    if (!wztest::haveTool("sqlite3")) GTEST_SKIP() << "sqlite3 tool missing";
    wztest::TempDir dir;
    const std::string path = soundStore(dir.str() + "/quendal.sqlite", 3);
    StoreOpening o;
    auto store = DataBase::openAtPath(QString::fromStdString(path), &o);
    ASSERT_TRUE(store);
    EXPECT_EQ(o.state, State::Ready);
    EXPECT_TRUE(DataBase::noticeFor(o).isEmpty());
    EXPECT_EQ(store->showAllJustTheDeviceItem().size(), 3);
    EXPECT_EQ(QDir(QString::fromStdString(dir.str())).entryList(QDir::Files), QStringList{"quendal.sqlite"});
}

// Makes the folder read-only for this process alone: a read-only bind mount
// in a mount namespace of its own (as root), else its mode.
bool makeReadOnly(const std::string &folder) {
    if (::unshare(CLONE_NEWNS) == 0 && ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
        ::mount(folder.c_str(), folder.c_str(), nullptr, MS_BIND, nullptr) == 0 &&
        ::mount(nullptr, folder.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) == 0)
        return true;
    return ::chmod(folder.c_str(), 0555) == 0 && ::access(folder.c_str(), W_OK) != 0;
}

enum class Found { Sound, Damaged, Missing };

// Runs in a child process: opens the store in a read-only folder; 0 when it
// was met as it should be.
int openInReadOnlyFolder(const std::string &folder, Found found) {
    if (!makeReadOnly(folder)) return 10;
    const QString path = QString::fromStdString(folder + "/quendal.sqlite");
    StoreOpening o;
    auto store = DataBase::openAtPath(path, &o);
    switch (found) {
    case Found::Sound:
        // Read, never written: a change fails and says so.
        if (!store || o.state != State::ReadOnly || DataBase::noticeFor(o).isEmpty()) return 11;
        if (store->showAllJustTheDeviceItem().size() != 3) return 12;
        if (store->insertIntoUsersListWithAnUser(UserInfoModel::initWithUserName("x", "Secret123", "admin"))) return 13;
        return 0;
    case Found::Damaged:
    case Found::Missing:
        // Nothing can be kept aside or made: no store, and the user is told.
        return !store && o.state == State::Unusable && !DataBase::noticeFor(o).isEmpty() ? 0 : 14;
    }
    return 15;
}

TEST(StoreOpeningDeathTest, AReadOnlyFolderGivesAReadOnlyStoreOrNoneAndChangesNothing) {
    if (!wztest::haveTool("sqlite3")) GTEST_SKIP() << "sqlite3 tool missing";
    const std::pair<const char *, Found> cases[] = {
        {"sound", Found::Sound}, {"damaged", Found::Damaged}, {"missing", Found::Missing}};
    for (const auto &[name, found] : cases) {
        SCOPED_TRACE(name);
        wztest::TempDir dir;
        const std::string path = dir.str() + "/quendal.sqlite";
        if (found != Found::Missing) soundStore(path, 3);
        if (found == Found::Damaged) kDamages[1].apply(path);
        const QStringList before = QDir(QString::fromStdString(dir.str())).entryList(QDir::Files);
        const auto bytes = found == Found::Missing ? std::vector<uint8_t>{} : wztest::readFile(path);
        EXPECT_EXIT(std::_Exit(openInReadOnlyFolder(dir.str(), found)), ::testing::ExitedWithCode(0), "");
        ::chmod(dir.str().c_str(), 0700);
        EXPECT_EQ(QDir(QString::fromStdString(dir.str())).entryList(QDir::Files), before);
        if (found != Found::Missing) {
            EXPECT_EQ(wztest::readFile(path), bytes);
        }
    }
}

}  // namespace
