/*
 * These tests check the legacy camera store against files that the sqlite3 tool creates and reads
 * back. It covers three things: upgrading an older file, keeping the device rows and the in-memory
 * cameras in step, and the background connect walk. Each store comes from openAtPath with a
 * factory that makes FakeCamera objects, so every camera records what the store asked of it. The
 * counters for connect checks are static and shared by all fakes under one mutex and condition
 * variable. SetUp resets them so that checksRan can wait for a count across threads.
 */
#include "WZP2PForMac/database/GBase.h"

#include "tests/WZP2PForMac/database/SqliteOracle.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>

namespace {

using dbtest::sqlite;

// Counts what the store asks of a camera; state and threads set by the test.
class FakeCamera : public GBaseCamera {
public:
    FakeCamera(QString uid, QString name, QString user, QString password)
        : uid_(std::move(uid)), name_(std::move(name)), user_(std::move(user)), password_(std::move(password)) {}
    QString uid() const override { return uid_; }
    void setUid(const QString &uid) override { uid_ = uid; }
    QString name() const override { return name_; }
    QString userName() const override { return user_; }
    QString password() const override { return password_; }
    void setPassword(const QString &p) override { password_ = p; }
    int videoQuality() const override { return quality_; }
    void setVideoQuality(int q) override { quality_ = q; }
    bool isSelected() const override { return selected_; }
    void setSelected(bool s) override { selected_ = s; }
    bool shouldConnect() const override { return true; }
    // Each call counts as one connect check and wakes checksRan, so the test learns that the
    // background walk looked at this camera.
    int getConnectState() const override {
        std::lock_guard<std::mutex> lock(m);
        ++evaluated;
        cv.notify_all();
        return state;
    }
    // The post-decrement makes this report true exactly threadPolls times and false after that.
    // For example, 5 gives five trues and then false, which lets a disconnect see a session thread
    // end after some polls.
    bool getThreadState() const override { return threadPolls.load() > 0 && threadPolls-- > 0; }
    void connect() override {
        ++connects;
        std::lock_guard<std::mutex> lock(m);
        ++connected;
        cv.notify_all();
    }
    void disconnect_session() override { ++disconnects; }
    void delete_camera() override { ++teardowns; }

    // Setting this to 4 makes the store treat the camera as already logged in, so it is not
    // connected.
    int state = 0;
    std::atomic<int> connects{0}, disconnects{0}, teardowns{0};
    mutable std::atomic<int> threadPolls{0};
    static std::mutex m;
    static std::condition_variable cv;
    // These are static so that one wait can count across every camera the factory made; SetUp
    // zeroes them before each test.
    static int evaluated, connected;

private:
    QString uid_, name_, user_, password_;
    int quality_ = 0;
    bool selected_ = false;
};
std::mutex FakeCamera::m;
std::condition_variable FakeCamera::cv;
int FakeCamera::evaluated = 0;
int FakeCamera::connected = 0;

class Legacy : public ::testing::Test {
protected:
    void SetUp() override {
        if (!wztest::haveTool("sqlite3")) GTEST_SKIP() << "sqlite3 tool missing";
        path_ = dir_.str() + "/databaseqzv.sqlite";
        FakeCamera::evaluated = FakeCamera::connected = 0;
    }
    // A file that does not open gives null, and no factory is installed on it.
    std::unique_ptr<GBase> open() {
        auto base = GBase::openAtPath(QString::fromStdString(path_));
        if (base)
            base->setCameraFactory([](const QString &uid, const QString &name, const QString &user, const QString &pw) {
                return std::make_shared<FakeCamera>(uid, name, user, pw);
            });
        return base;
    }
    // The cast is only valid for cameras the factory or the test built as FakeCamera.
    static FakeCamera &fake(const std::shared_ptr<GBaseCamera> &c) { return static_cast<FakeCamera &>(*c); }
    // Waits until the background connect checks have looked at `checked`
    // cameras and connected `connected` of them.
    static bool checksRan(int checked, int connected) {
        std::unique_lock<std::mutex> lock(FakeCamera::m);
        // The wait gives up after ten seconds, so a walk that never reaches the counts fails the
        // assertion instead of hanging.
        return FakeCamera::cv.wait_for(lock, std::chrono::seconds(10), [=] {
            return FakeCamera::evaluated >= checked && FakeCamera::connected >= connected;
        });
    }
    wztest::TempDir dir_;
    std::string path_;
};

TEST_F(Legacy, OlderFileGetsItsLaterColumnsOnceAndKeepsRows) {
    // This builds the older device table without add_four, as it stands before the store adds its
    // later columns.
    sqlite(path_, "create table device (id INTEGER PRIMARY KEY AUTOINCREMENT, dev_uid TEXT, dev_nickname TEXT, "
                  "dev_name TEXT, dev_pwd TEXT, view_acc TEXT, view_pwd TEXT, ask_format_sdcard INTEGER, "
                  "channel INTEGER, video_quality INTEGER); insert into device (dev_uid) values ('ABCD-123456-EFGHI');");
    ASSERT_TRUE(open());
    // Opening again must find the columns present and neither add them twice nor fail.
    ASSERT_TRUE(open());  // the second start adds nothing and fails nothing
    EXPECT_EQ(sqlite(path_, "select name from sqlite_master where type='table' and name not like 'sqlite_%' "
                            "order by name; select dev_uid, add_four from device;"
                            "select group_concat(name) from pragma_table_info('video');"
                            "select count(*) from pragma_table_info('AlarmNote') where name = 'RF_Name';"),
              "AlarmNote\ndevice\nsnapshot\nvideo\nABCD-123456-EFGHI|0\n"
              "id,dev_uid,file_path,time,recording_type\n1\n");
    // Not a database: no store, no crash.
    wztest::writeFile(path_, std::vector<uint8_t>(4096, 0x5a));
    // 4096 bytes of 0x5a do not form an SQLite file.
    EXPECT_FALSE(open());
}

TEST_F(Legacy, RowsAndCamerasStayInStep) {
    auto base = open();
    ASSERT_TRUE(base);
    // The quote characters in the uid and password check that values reach the row literally.
    auto cam = std::make_shared<FakeCamera>("O'X-123456-EFGHI", "Door", "admin", "p'w");
    cam->setVideoQuality(1);
    ASSERT_TRUE(base->addCamera(cam));
    EXPECT_EQ(sqlite(path_, "select dev_uid, dev_nickname, dev_name, dev_pwd, view_acc, view_pwd, channel, "
                            "video_quality, add_four from device;"),
              "O'X-123456-EFGHI|Door|Door|p'w|admin|p'w|0|1|0\n");
    cam->setSelected(true);
    cam->setPassword("new");
    ASSERT_TRUE(base->editCameraSelect(cam));
    // The select edit sets add_four to 1 and the password edit changes view_pwd; the expected row
    // shows both.
    ASSERT_TRUE(base->editCamera(cam));
    // The edit rewrites view_pwd only; dev_pwd keeps the first password.
    EXPECT_EQ(sqlite(path_, "select dev_pwd, view_pwd, add_four from device;"), "p'w|new|1\n");

    base->initCameras();
    ASSERT_EQ(base->cameras().size(), 1);
    EXPECT_TRUE(base->cameras()[0]->isSelected());
    EXPECT_EQ(base->cameras()[0]->password(), "new");

    ASSERT_TRUE(base->deleteCamera(base->cameras()[0]));
    EXPECT_TRUE(base->cameras().isEmpty());
    EXPECT_EQ(sqlite(path_, "select count(*) from device;"), "0\n");

    // At most 64 cameras are made.
    sqlite(path_, "with recursive n(i) as (select 1 union all select i + 1 from n where i < 70) "
                  "insert into device (dev_uid, view_pwd) select 'ABCD-123456-' || i, '' from n;");
    // 70 rows are read, yet the list stops at 64 cameras.
    base->initCameras();
    EXPECT_EQ(base->cameras().size(), 64);
}

TEST_F(Legacy, ConnectWalkMendsPasswordsAndStopsAtAnUndashedUid) {
    // In this table the first row has a NULL view_pwd, and the third row has an uid without dashes
    // in lower case.
    sqlite(path_, "create table device (id INTEGER PRIMARY KEY AUTOINCREMENT, dev_uid TEXT, dev_nickname TEXT, "
                  "dev_name TEXT, dev_pwd TEXT, view_acc TEXT, view_pwd TEXT, ask_format_sdcard INTEGER, "
                  "channel INTEGER, video_quality INTEGER, add_four int default 0);"
                  "insert into device (dev_uid, view_acc, view_pwd) values "
                  "('AAAA-111111-BBBBB', 'admin', NULL), ('BBBB-222222-CCCCC', 'admin', 'b'), "
                  "('cccc333333ddddd', 'admin', 'c'), ('DDDD-444444-EEEEE', 'admin', 'd');");
    auto base = open();
    ASSERT_TRUE(base);
    base->initCameras();
    const auto cams = base->cameras();
    ASSERT_EQ(cams.size(), 4);
    fake(cams[1]).state = 4;  // already logged in
    base->connectCameras();
    // Three checks are expected, for rows 0, 1 and 2, and two connects, for rows 0 and 2. Row 3 is
    // never reached.
    ASSERT_TRUE(checksRan(3, 2));
    const int connects[] = {1, 0, 1, 0};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(fake(cams[i]).connects.load(), connects[i]) << i;
    // The uid is mended into upper case with dashes, and the old camera object is torn down once.
    EXPECT_EQ(cams[2]->uid(), "CCCC-333333-DDDDD");
    EXPECT_EQ(fake(cams[2]).teardowns.load(), 1);
    // The NULL password now reads back as empty text. The mended row comes last because it sits at
    // a higher id.
    EXPECT_EQ(sqlite(path_, "select dev_uid, view_pwd, typeof(view_pwd) from device order by id;"),
              "AAAA-111111-BBBBB||text\nBBBB-222222-CCCCC|b|text\nDDDD-444444-EEEEE|d|text\n"
              "CCCC-333333-DDDDD|c|text\n");

    // A UID the check refuses also ends the walk, and changes nothing.
    sqlite(path_, "delete from device; insert into device (dev_uid, view_pwd) values ('12345678901234', 'x'), "
                  "('EEEE-555555-FFFFF', 'e');");
    base->initCameras();
    base->connectCameras();
    // A 14-digit uid fails the check, so neither the camera nor its row is renamed.
    EXPECT_EQ(base->cameras()[0]->uid(), "12345678901234");
    EXPECT_EQ(sqlite(path_, "select dev_uid from device order by id;"), "12345678901234\nEEEE-555555-FFFFF\n");

    // Disconnecting closes every session and returns once their threads ended.
    fake(cams[0]).threadPolls = 5;
    // With no factory, initCameras reads the rows but makes no cameras.
    base->setCameraFactory(nullptr);
    base->initCameras();
    EXPECT_TRUE(base->cameras().isEmpty());
    for (const auto &c : cams) ASSERT_TRUE(base->addCamera(c));
    // This disconnects every added camera once, then polls cams[0] until its thread state turns
    // false, so all five polls are used up by the time it returns.
    base->disconnectCameras();
    for (const auto &c : cams) EXPECT_EQ(fake(c).disconnects.load(), 1);
    EXPECT_FALSE(cams[0]->getThreadState());
}

}  // namespace
