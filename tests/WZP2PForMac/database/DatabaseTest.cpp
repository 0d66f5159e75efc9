/*
 * Tests the SQLite store: the tables it creates, how values are written and typed on read, refusal
 * of table, column and type names that are not plain identifiers, update, delete and existence
 * matching, device, region and local-video listings, inserts from several threads, the private
 * data folder and file, UID checking, the tree node model, and a region rename done in one
 * transaction. The Store fixture adds a device-row and a region-row helper on top of
 * dbtest::StoreTest, whose store_ and path_ each test uses. Most results are read straight from
 * the file with the sqlite oracle rather than through the store.
 */
#include "WZP2PForMac/database/DataBase.h"
#include "WZP2PForMac/database/DbSchema.h"
#include "WZP2PForMac/database/SqliteTool.h"
#include "WZP2PForMac/database/UserPassword.h"

#include "platform/foundation/Paths.h"
#include "tests/support/TestSupport.h"
#include "tests/WZP2PForMac/database/SqliteOracle.h"

#include <QFile>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>
#include <thread>

namespace S = DbSchema;

namespace {

using dbtest::sqlite;

// Returns the permission bits, or 07777 when stat fails, a value no test expects, so a missing
// path fails the mode checks.
unsigned modeOf(const QString &path) {
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_mode & 0777 : 07777;
}

class Store : public dbtest::StoreTest {
protected:
    // A device row with isTheRegion 0, quality 1 and autoSize 1; region is passed as the parent
    // region, so D1 built with 'R1' reads D1<R1 in the rename test.
    std::shared_ptr<DevItem> device(const QString &uid, const QString &name, const QString &region = "区域") {
        return DevItem::initWithdev_uid(uid, "", name, "pw", "admin", "pw", "", 1, "", 0, region, 1);
    }
    // A region row: no UID, regionName set and isTheRegion 1, with a fixed parent name that the
    // rename test prints after R9.
    std::shared_ptr<DevItem> region(const QString &name) {
        return DevItem::initWithdev_uid("", "", "", "", "", "", "", 1, name, 1, "区域", 0);
    }
};

TEST_F(Store, CreatesTheFiveTablesWithTheirColumnsOnce) {
    // Exactly five tables, sorted by name.
    EXPECT_EQ(sqlite(path_, "select name from sqlite_master where type='table' order by name;"),
              "tab_Devices\ntab_DevicesInLiveShowView\ntab_DevicesNeedConnect\ntab_LocalVideos\ntab_Users\n");
    // Each table's columns as 'name type,' in name order; tab_DevicesNeedConnect is not in this
    // list.
    const std::pair<const char *, const char *> expected[] = {
        {"tab_Devices", "channel TEXT,dev_name TEXT,dev_nickname TEXT,dev_pwd TEXT,dev_uid TEXT,fatherRegion TEXT,"
                        "id INTEGER,isAutoSize boolean,isTheRegion boolean,regionName TEXT,video_quality INTEGER,"
                        "view_acc TEXT,view_pwd TEXT,"},
        {"tab_DevicesInLiveShowView", "dev_uid TEXT,id INTEGER,num_inLiveShowV INTEGER,"},
        {"tab_LocalVideos", "dateAndStartTime TEXT,dateTime TEXT,dev_uid TEXT,endTime TEXT,id INTEGER,"
                            "isDownLoad boolean,startTime TEXT,videoRecordType INTEGER,videoType TEXT,"},
        {"tab_Users", "id INTEGER,oneNum INTEGER,password TEXT,rootStr TEXT,userName TEXT,"},
    };
    for (const auto &[table, columns] : expected) {
        SCOPED_TRACE(table);
        const std::string out = sqlite(path_, std::string("select group_concat(name || ' ' || type, ',') || ',' from "
                                                          "(select name, type from pragma_table_info('") +
                                                  table + "') order by name);");
        EXPECT_EQ(out, std::string(columns) + "\n");
    }
    // A row is written before the reopen so the second open can be checked for keeping data.
    ASSERT_TRUE(store_->insertIntoUsersListWithAnUser(UserInfoModel::initWithUserName("admin", "", "admin", "0")));
    store_.reset();
    // A second start creates nothing and keeps the rows.
    store_ = DataBase::openAtPath(QString::fromStdString(path_));
    ASSERT_TRUE(store_);
    // sqlite_master still holds five objects, so the reopen added no table or index, and the row
    // is kept.
    EXPECT_EQ(sqlite(path_, "select count(*) from sqlite_master; select userName, rootStr from tab_Users;"),
              "5\nadmin|admin\n");
}

TEST_F(Store, KeepsColumnsOfAnOlderTable) {
    store_.reset();
    wztest::TempDir other;
    const std::string old = other.str() + "/old.sqlite";
    // An older tab_Users with an extra legacy column and a row that uses it.
    sqlite(old, "create table tab_Users (id integer primary key, userName TEXT, password TEXT, rootStr TEXT, "
                "oneNum INTEGER, legacy TEXT); insert into tab_Users (userName, legacy) values ('u', 'kept');");
    auto store = DataBase::openAtPath(QString::fromStdString(old));
    ASSERT_TRUE(store);
    // Opening kept the existing table as it was, extra column and value included.
    EXPECT_EQ(sqlite(old, "select userName, legacy from tab_Users;"), "u|kept\n");
}

TEST_F(Store, ValuesAreStoredLiterallyAndReadBackByDeclaredType) {
    // Quotes, a statement separator, a comment marker and LIKE wildcards, all of which must land
    // in the column as plain text.
    const QString hostile = "O'Brien\"; DROP TABLE tab_Users; --%_";
    ASSERT_TRUE(store_->insertIntoUsersListWithAnUser(UserInfoModel::initWithUserName(hostile, "p'w", "user", "7")));
    ASSERT_TRUE(store_->insertIntoDevicesListWithAnDevice(*device("ABCD-123456-EFGHI", "Door")));
    // oneNum was passed as the text '7' and is stored as an integer, following the column's
    // INTEGER type.
    EXPECT_EQ(sqlite(path_, "select userName, oneNum, typeof(oneNum) from tab_Users;"),
              hostile.toStdString() + "|7|integer\n");
    EXPECT_EQ(sqlite(path_, "select dev_uid, dev_name, video_quality, typeof(video_quality), isTheRegion, isAutoSize "
                            "from tab_Devices;"),
              "ABCD-123456-EFGHI|Door|1|integer|0|1\n");

    // Rows read back are typed from the declared column types, INTEGER as Int and boolean as Bool,
    // and leave out id.
    const SqlRows users = store_->showAllUserInfoModel();
    ASSERT_EQ(users.size(), 1);
    EXPECT_EQ(users[0].value("userName").toString(), hostile);
    EXPECT_EQ(users[0].value("oneNum").typeId(), QMetaType::Int);
    EXPECT_EQ(users[0].value("oneNum").toInt(), 7);
    EXPECT_FALSE(users[0].contains("id"));
    const SqlRows devices = store_->showAllJustTheDeviceItem();
    ASSERT_EQ(devices.size(), 1);
    EXPECT_EQ(devices[0].value("isAutoSize").typeId(), QMetaType::Bool);
    EXPECT_TRUE(devices[0].value("isAutoSize").toBool());
    EXPECT_EQ(devices[0].value("video_quality").typeId(), QMetaType::Int);
    // DevItem keeps these fields as text, so the Bool and Int values come back as '1', '0' and
    // '1'.
    auto item = DevItem::initWithNSDictionary(devices[0]);
    EXPECT_EQ(item->isAutoSize, "1");
    EXPECT_EQ(item->isTheRegion, "0");
    EXPECT_EQ(item->video_quality, "1");

    // A NULL text column is left out of the row; NULL numbers read as 0 / NO.
    sqlite(path_, "insert into tab_LocalVideos (dev_uid) values ('X');");
    const SqlRows videos = store_->showAllLocalVideoItemModel();
    ASSERT_EQ(videos.size(), 1);
    // The NULL videoType is absent, while the NULL integer and boolean read as 0 and false.
    EXPECT_FALSE(videos[0].contains("videoType"));
    EXPECT_EQ(videos[0].value("videoRecordType").toInt(), 0);
    EXPECT_FALSE(videos[0].value("isDownLoad").toBool());
}

TEST_F(Store, NamesThatAreNotPlainIdentifiersNeverReachSql) {
    // Uses the SqliteTool helpers under DataBase directly, since they take table and column names
    // as strings.
    SqliteDB db = SqliteTool::openAtPath(QString::fromStdString(path_));
    ASSERT_TRUE(db);
    SqliteTool &t = SqliteTool::shareTool();
    ASSERT_TRUE(t.DataBaseInsertKeyValuesIntoTable(db, {{"userName", "kept"}}, "tab_Users"));
    // Each of these writes names a table, column or type that is not a plain identifier and
    // returns false.
    EXPECT_FALSE(t.DataBaseInsertKeyValuesIntoTable(db, {{"userName", "x"}}, "tab_Users; DROP TABLE tab_Devices"));
    EXPECT_FALSE(t.DataBaseInsertKeyValuesIntoTable(db, {{"userName) values ('a'); --", "x"}}, "tab_Users"));
    EXPECT_FALSE(t.deleteOneDataFormDatabase(db, "tab_Users", {{"1=1 OR userName", "x"}}));
    EXPECT_FALSE(t.DataBaseCreateTableKeyTypes(db, "t2", {{"a", "TEXT); DROP TABLE tab_Users; --"}}));
    // Reads with such a table or condition name return an empty result.
    EXPECT_TRUE(t.AllInformationDataBase(db, S::userKeyTypes(), "tab_Users WHERE 1=1").isEmpty());
    EXPECT_TRUE(
        t.AllInformationDataBase(db, S::userKeyTypes(), "tab_Users", {{"userName = userName OR 1", 0}}).isEmpty());
    // The row inserted at the start is still the only one.
    EXPECT_EQ(t.AllInformationDataBase(db, S::userKeyTypes(), "tab_Users").size(), 1);
    // Still five objects in sqlite_master, so no table was dropped or created.
    EXPECT_EQ(sqlite(path_, "select count(*) from sqlite_master; select userName from tab_Users;"), "5\nkept\n");
}

TEST_F(Store, UpdateChangesEveryColumnOfTheRowsMatchedBefore) {
    ASSERT_TRUE(store_->insertIntoUsersListWithAnUser(UserInfoModel::initWithUserName("ann", "a1", "user", "0")));
    ASSERT_TRUE(store_->insertIntoUsersListWithAnUser(UserInfoModel::initWithUserName("bob", "b1", "guest", "0")));
    // The page's condition carries the password as it was read back.
    const QString stored = store_->showAllUserInfoModel()[0].value("password").toString();
    const SqlKeyValues old{{"userName", "ann"}, {"password", stored}, {"rootStr", "user"}, {"oneNum", "0"}};
    const SqlKeyValues now{{"userName", "anna"}, {"password", "a2"}, {"rootStr", "admin"}, {"oneNum", "0"}};
    EXPECT_TRUE(store_->editTheInfosOfSelectedUserInfoModelWithChangeDict(now, old));
    // Only ann's row changed; bob's name and role are untouched.
    EXPECT_EQ(sqlite(path_, "select userName, rootStr from tab_Users order by id;"), "anna|admin\nbob|guest\n");
    const SqlRows rows = store_->showAllUserInfoModel();
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(UserPassword::verify(rows[0].value("password").toString(), "a2"), UserPassword::Match::Yes);
    EXPECT_EQ(UserPassword::verify(rows[1].value("password").toString(), "b1"), UserPassword::Match::Yes);
    // No row matching is still a statement that ran.
    EXPECT_TRUE(store_->editTheInfosOfSelectedUserInfoModelWithChangeDict(now, {{"userName", "nobody"}}));
    // An empty change set or an empty condition is refused, so no update reaches every row; bob's
    // hash still verifies 'b1' afterwards.
    EXPECT_FALSE(store_->editTheInfosOfSelectedUserInfoModelWithChangeDict({}, {{"userName", "bob"}}));
    EXPECT_FALSE(store_->editTheInfosOfSelectedUserInfoModelWithChangeDict({{"password", "x"}}, {}));
    EXPECT_EQ(UserPassword::verify(store_->showAllUserInfoModel()[1].value("password").toString(), "b1"),
              UserPassword::Match::Yes);
}

TEST_F(Store, DeleteAndExistenceMatchValuesExactly) {
    EXPECT_FALSE(store_->isExistObjectInDevices_TableForTheCondition({{"dev_uid", "ABCD-123456-EFGHI"}}));
    // Three names differing only in quotes, so the delete must treat the quote as data.
    for (const char *name : {"O'Neil", "ONeil", "O''Neil"})
        ASSERT_TRUE(store_->insertIntoUsersListWithAnUser(UserInfoModel::initWithUserName(name, "", "user", "0")));
    EXPECT_TRUE(store_->deleteOneUserOfOurUsersListWithDeleteConditionDict({{"userName", "O'Neil"}}));
    // Only the exact name O'Neil was removed.
    EXPECT_EQ(sqlite(path_, "select group_concat(userName, ' ') from tab_Users;"), "ONeil O''Neil\n");
    // A delete that matches no row still returns true.
    EXPECT_TRUE(store_->deleteOneUserOfOurUsersListWithDeleteConditionDict({{"userName", "nobody"}}));

    // The same device twice (no existence test first) gives two rows.
    ASSERT_TRUE(store_->insertIntoDevicesListWithAnDevice(*device("ABCD-123456-EFGHI", "Door")));
    ASSERT_TRUE(store_->insertIntoDevicesListWithAnDevice(*device("ABCD-123456-EFGHI", "Door")));
    EXPECT_EQ(sqlite(path_, "select count(*) from tab_Devices;"), "2\n");
    // Existence needs every pair to match the same row.
    EXPECT_TRUE(
        store_->isExistObjectInDevices_TableForTheCondition({{"dev_uid", "ABCD-123456-EFGHI"}, {"dev_name", "Door"}}));
    EXPECT_FALSE(
        store_->isExistObjectInDevices_TableForTheCondition({{"dev_uid", "ABCD-123456-EFGHI"}, {"dev_name", "Gate"}}));
    // Text "1"/"0" matches the numbers stored in boolean columns.
    EXPECT_TRUE(store_->isExistObjectInDevices_TableForTheCondition({{"isTheRegion", "0"}, {"isAutoSize", "1"}}));
}

TEST_F(Store, DeviceListsRegionsFirstAndLocalVideoByCamera) {
    EXPECT_TRUE(store_->showAllDeviceItem().isEmpty());
    ASSERT_TRUE(store_->insertIntoDevicesListWithAnDevice(*device("ABCD-123456-EFGHI", "D1", "R1")));
    ASSERT_TRUE(store_->insertIntoDevicesListWithAnDevice(*region("R1")));
    ASSERT_TRUE(store_->insertIntoDevicesListWithAnDevice(*region("R2")));
    QStringList order;
    // description() gives the region name for a region and UID plus name for a device; the device
    // was inserted first yet lists last, so regions come first.
    for (const auto &row : store_->showAllDeviceItem()) order << DevItem::initWithNSDictionary(row)->description();
    EXPECT_EQ(order, (QStringList{"R1", "R2", "ABCD-123456-EFGHID1"}));
    EXPECT_EQ(store_->showAllJustTheRegionItem().size(), 2);

    ASSERT_TRUE(store_->insertIntoNeedConnectedDevicesListWithAnDevice(*device("WXYZ-654321-ABCDE", "D2")));
    EXPECT_EQ(store_->showAllNeedConnectJustTheDeviceItem().size(), 1);
    // Renames the need-connect copy found by UID.
    EXPECT_TRUE(store_->editTheOneNeedConnectedInfosOfSelectedDevItemWithChangeDict({{"dev_name", "D3"}},
                                                                                   {{"dev_uid", "WXYZ-654321-ABCDE"}}));
    EXPECT_EQ(store_->showAllNeedConnectJustTheDeviceItem()[0].value("dev_name").toString(), "D3");

    // Records the UID at live-view position 3; deleting by that position empties the table.
    ASSERT_TRUE(store_->insertIntoInLiveShowViewDevicesListWithAnDeviceUID("ABCD-123456-EFGHI", 3));
    EXPECT_EQ(store_->showAllDevicesInLiveShowView()[0].value("num_inLiveShowV").toInt(), 3);
    EXPECT_TRUE(store_->deleteDeviceInLiveShowViewOfOurDevicesListWithDeleteConditionDict({{"num_inLiveShowV", 3}}));
    EXPECT_TRUE(store_->showAllDevicesInLiveShowView().isEmpty());

    for (const char *uid : {"AAAA-111111-BBBBB", "CCCC-222222-DDDDD"}) {
        // Fields as the rows below read back: UID, start and end time, date, dateAndStartTime,
        // record type, video type, download flag.
        LocalVideoFields v{uid, "090507", "091007", "20240303", "20240303090507", 1, "mp4", true};
        ASSERT_TRUE(store_->insertIntoLocalVideosListWithAnlocalVideo(v));
    }
    // Lookup by dateAndStartTime and UID picks one camera's row out of two with the same time.
    const SqlRows one = store_->showOneLocalVideoWithTimeStrAndUIDStr("20240303090507", "CCCC-222222-DDDDD");
    ASSERT_EQ(one.size(), 1);
    EXPECT_EQ(one[0].value("dev_uid").toString(), "CCCC-222222-DDDDD");
    EXPECT_TRUE(one[0].value("isDownLoad").toBool());
    EXPECT_EQ(one[0].value("videoRecordType").toInt(), 1);
    EXPECT_TRUE(store_->showOneLocalVideoWithTimeStrAndUIDStr("20240303090507", "EEEE-333333-FFFFF").isEmpty());
}

// Four threads each write 25 rows under their own UID and read the whole table between writes, so
// reads and writes interleave on one store.
TEST_F(Store, InsertsFromManyThreadsAllLand) {
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([this, t] {
            for (int i = 0; i < 25; ++i) {
                // Start times run 20240101000000 to 20240101000024, since arg pads i to four
                // digits.
                const QString start = QString("2024010100%1").arg(i, 4, 10, QChar('0'));
                LocalVideoFields v{QString("T%1").arg(t), "000000", "000100", "20240101", start, 0, "mp4", false};
                EXPECT_TRUE(store_->insertIntoLocalVideosListWithAnlocalVideo(v));
                (void)store_->showAllLocalVideoItemModel();
            }
        });
    for (auto &th : threads) th.join();
    // 4 × 25 gives 100 rows with four distinct UIDs, T0 to T3.
    EXPECT_EQ(sqlite(path_, "select count(*), count(distinct dev_uid) from tab_LocalVideos;"), "100|4\n");
}

// XDG_DATA_HOME points at the temp dir and the display name names the folder inside it; both are
// restored before the broken-file checks.
TEST(StoreFile, PrivateFolderAndFileAndBrokenFiles) {
    wztest::TempDir dir;
    const QByteArray saved = qgetenv("XDG_DATA_HOME");
    qputenv("XDG_DATA_HOME", QByteArray::fromStdString(dir.str()));
    wz::setDisplayName("Quendal");
    SqliteDB db = SqliteTool::shareTool().getDBWithDBName("quendal.sqlite");
    const QString folder = QString::fromStdString(dir.str()) + "/Quendal";
    EXPECT_TRUE(db);
    // Folder open only to its owner, file readable and writable only by its owner.
    EXPECT_EQ(modeOf(folder), 0700u);
    EXPECT_EQ(modeOf(folder + "/quendal.sqlite"), 0600u);
    // A file left readable by an older version is made private on open.
    ::chmod(QFile::encodeName(folder + "/quendal.sqlite").constData(), 0644);
    db = SqliteTool::shareTool().getDBWithDBName("quendal.sqlite");
    EXPECT_EQ(modeOf(folder + "/quendal.sqlite"), 0600u);
    // A name that climbs out of the folder, or an empty name, gives no database.
    EXPECT_FALSE(SqliteTool::shareTool().getDBWithDBName("../escape.sqlite"));
    EXPECT_FALSE(SqliteTool::shareTool().getDBWithDBName(""));
    // The process's store opens the same file, with its tables, once.
    DataBase *store = DataBase::shareDataBase();
    ASSERT_TRUE(store);
    EXPECT_EQ(store, DataBase::shareDataBase());
    EXPECT_TRUE(store->insertIntoUsersListWithAnUser(UserInfoModel::initWithUserName("admin", "", "admin", "0")));
    EXPECT_EQ(sqlite((folder + "/quendal.sqlite").toStdString(),
                     "select count(*) from sqlite_master where type='table'; select userName from tab_Users;"),
              "5\nadmin\n");
    wz::setDisplayName(QString());
    qputenv("XDG_DATA_HOME", saved);

    // Not a database: kept aside for a fresh one (StoreOpeningTest). A
    // folder where the file should be: no store, no crash.
    const std::string junk = dir.str() + "/junk.sqlite";
    // 4096 bytes of 0x5a, not a SQLite file; opening it still gives a store.
    wztest::writeFile(junk, std::vector<uint8_t>(4096, 0x5a));
    EXPECT_TRUE(DataBase::openAtPath(QString::fromStdString(junk)));
    // A directory path gives no store.
    EXPECT_FALSE(DataBase::openAtPath(QString::fromStdString(dir.str())));
}

TEST(UidCheck, CodesAndCanonicalForms) {
    const struct {
        const char *in;
        int code;
        const char *uid;
    } cases[] = {
        {"abcd-123456-efghi", 99, "ABCD-123456-EFGHI"},
        {"ABCD123456EFGHI", 99, "ABCD-123456-EFGHI"},
        {"ABCDE123456EFGHI", 99, "ABCDE-123456-EFGHI"},
        {"ABCD123456-EFGHI", 99, "ABCD-123456-EFGHI"},
        {"ABCD-123456EFGHI", 99, "ABCD-123456-EFGHI"},
        {"ABCD-12X456-EFGHI", 99, "ABCD-12X456-EFGHI"},
        {"12a4123456efghi", 99, "12A4-123456-EFGHI"},
        {"1234-123456-efghi", 5, "1234-123456-EFGHI"},
        {"ABC-1234567-EFGHI", 5, "ABC-1234567-EFGHI"},
        {"ABCD-12345-EFGHIJ", 0, "ABCD-12345-EFGHIJ"},
        {"ABCD-123456-EFG", 0, "ABCD-123456-EFG"},
        {"AB-CD-123456-EFGH", 0, "AB-CD-123456-EFGH"},
        {"ABCD 123456 EFGHI", 1, "ABCD 123456 EFGHI"},
        {"abcd-123456-efgh\xc3\xa9", 1, "abcd-123456-efgh\xc3\xa9"},
        {"ABCDEF123456EFGHI", 2, "ABCDEF123456EFGHI"},
        {"123456789-EFGHI", 3, "123456789-EFGHI"},
        {"ABC-123456EFGHIJ", 4, "ABC-123456EFGHIJ"},
        {"ABCD-1234567890", 0, "ABCD-1234567890"},
        {"abcd12345efghi", 0, "abcd12345efghi"},            // 14 characters
        {"abcd-123456-efghijk", 0, "abcd-123456-efghijk"},  // 19 characters
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.in);
        // Called with 6 and 5; code 99 returns the upper-case dashed form, code 5 also
        // upper-cases, and codes 0 to 4 return the input unchanged in every case above.
        const QVariantMap a = DataBase::JudgeInputUidMidlle(6, 5, QString::fromUtf8(c.in));
        EXPECT_EQ(a.value("judgeType").toString().toInt(), c.code);
        EXPECT_EQ(a.value("tureUid").toString(), QString::fromUtf8(c.uid));
    }
    // Accepts the four-character '1A34'; rejects five characters and three letters.
    EXPECT_TRUE(DataBase::isConrectTop("1A34"));
    EXPECT_FALSE(DataBase::isConrectTop("12345"));
    EXPECT_FALSE(DataBase::isConrectTop("ABC"));
    // A string ending in non-ASCII bytes is rejected.
    EXPECT_FALSE(DataBase::isABC("1234\xc3\xa9"));
}

TEST(DevItemNode, FlagsDescriptionAndStateLine) {
    // isTheRegion is passed 2, quality 0 and autoSize 1, and all three are kept as text.
    auto node = DevItem::initWithdev_uid("ABCD-123456-EFGHI", "", "Door", "", "", "", "", 0, "", 2, "区域", 1);
    EXPECT_EQ(node->isTheRegion, "0");  // only exactly 1 makes a region
    EXPECT_EQ(node->video_quality, "0");
    EXPECT_EQ(node->isAutoSize, "1");
    // UID and name are joined with nothing between them.
    EXPECT_EQ(node->description(), "ABCD-123456-EFGHIDoor");
    node->addSonItem(DevItem::initAsOneDeviceDeStateItem());
    EXPECT_EQ(node->getBelowSonArrayNumbers(), 1);

    auto line = DevItem::initAsOneDeviceDeStateItem();
    EXPECT_FALSE(line->isNodeInLiveShowVC());
    // A state line takes no children: after adding one, its count is 0 and its list is empty.
    line->addSonItem(node);
    EXPECT_EQ(line->getBelowSonArrayNumbers(), 0);
    EXPECT_TRUE(line->getBelowSonArray().isEmpty());

    const UserInfoModel u =
        UserInfoModel::initWithNSDictionary({{"userName", "a"}, {"password", ""}, {"rootStr", "guest"}, {"oneNum", 7}});
    EXPECT_EQ(u.oneNum, "7");
    EXPECT_EQ(u.rootStr, "guest");
}

TEST_F(Store, LocalVideoDeleteRemovesOnlyTheRowItNames) {
    // Two cameras recorded at the same second, one of them also a download.
    const LocalVideoFields rows[] = {
        {"AAAA-111111-BBBBB", "090507", "091007", "20240303", "20240303090507", 0, "mp4", false},
        {"CCCC-222222-DDDDD", "090507", "091007", "20240303", "20240303090507", 0, "mp4", false},
        {"CCCC-222222-DDDDD", "090507", "091007", "20240303", "20240303090507", 0, "mp4", true},
    };
    for (const auto &v : rows) ASSERT_TRUE(store_->insertIntoLocalVideosListWithAnlocalVideo(v));
    // All three pairs must match one row, so only the second camera's non-download row goes.
    EXPECT_TRUE(store_->deleteOneUserOfOurLocalVideosListWithDeleteConditionDict(
        {{"dateAndStartTime", "20240303090507"}, {"dev_uid", "CCCC-222222-DDDDD"}, {"isDownLoad", "0"}}));
    EXPECT_EQ(sqlite(path_, "select dev_uid, isDownLoad from tab_LocalVideos order by id;"),
              "AAAA-111111-BBBBB|0\nCCCC-222222-DDDDD|1\n");
    // One pair still deletes every row holding it; no pair deletes nothing.
    EXPECT_FALSE(store_->deleteOneUserOfOurLocalVideosListWithDeleteConditionDict({}));
    // A single pair matches the two remaining rows and removes both.
    EXPECT_TRUE(store_->deleteOneUserOfOurLocalVideosListWithDeleteConditionDict({{"dateAndStartTime", "20240303090507"}}));
    EXPECT_EQ(sqlite(path_, "select count(*) from tab_LocalVideos;"), "0\n");
}

TEST_F(Store, RegionRenameMovesItsChildrenInOneTransaction) {
    ASSERT_TRUE(store_->insertIntoDevicesListWithAnDevice(*region("R1")));
    auto sub = region("S1");
    sub->fatherRegion = "R1";
    ASSERT_TRUE(store_->insertIntoDevicesListWithAnDevice(*sub));
    ASSERT_TRUE(store_->insertIntoDevicesListWithAnDevice(*device("ABCD-123456-EFGHI", "D1", "R1")));
    ASSERT_TRUE(store_->insertIntoDevicesListWithAnDevice(*device("WXYZ-654321-ABCDE", "D2", "R2")));
    ASSERT_TRUE(store_->insertIntoNeedConnectedDevicesListWithAnDevice(*device("ABCD-123456-EFGHI", "D1", "R1")));
    // Prints each row as its region or device name, '<', then its parent, in insert order.
    const std::string tree = "select ifnull(nullif(regionName, ''), dev_name) || '<' || fatherRegion from tab_Devices "
                             "order by id;";

    // The region, its sub-region S1 and the device under R1 all move to R9; D2 under R2 is
    // untouched.
    EXPECT_TRUE(store_->renameTheRegionAndItsChildren(*region("R1"), "R9"));
    EXPECT_EQ(sqlite(path_, tree), "R9<区域\nS1<R9\nD1<R9\nD2<R2\n");
    // The need-connect copy keeps the parent name it had.
    EXPECT_EQ(sqlite(path_, "select fatherRegion from tab_DevicesNeedConnect;"), "R1\n");

    // No such region: nothing moves, even children naming that region.
    EXPECT_FALSE(store_->renameTheRegionAndItsChildren(*region("R2"), "R3"));
    // A device item is not a region, so renaming it fails as well.
    EXPECT_FALSE(store_->renameTheRegionAndItsChildren(*device("ABCD-123456-EFGHI", "D1", "R9"), "R3"));
    EXPECT_EQ(sqlite(path_, tree), "R9<区域\nS1<R9\nD1<R9\nD2<R2\n");

    // The children's move fails: the region keeps its name as well.
    sqlite(path_, "create trigger no_move before update of fatherRegion on tab_Devices "
                  "begin select raise(abort, 'refused'); end;");
    EXPECT_FALSE(store_->renameTheRegionAndItsChildren(*region("R9"), "R5"));
    // The rename of R9 itself was rolled back with the refused child update.
    EXPECT_EQ(sqlite(path_, tree), "R9<区域\nS1<R9\nD1<R9\nD2<R2\n");
    // The store still works after the rollback.
    EXPECT_TRUE(store_->insertIntoDevicesListWithAnDevice(*region("R4")));
}

}  // namespace
