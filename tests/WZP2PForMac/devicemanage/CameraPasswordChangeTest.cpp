// The camera password form's shared rules: the checks in their order with
// their texts, the reading of the camera's reply, and storing a confirmed
// password (checked with the sqlite3 tool).
#include "WZP2PForMac/devicemanage/CameraPasswordChange.h"

#include "WZP2PForMac/database/DevItem.h"
#include "WzP2PSDK/control/CameraIOSessionProtocol.h"
#include "WzP2PSDK/control/MyDefCamera.h"
#include "tests/WZP2PForMac/database/SqliteOracle.h"

#include <gtest/gtest.h>

using wz::devmanage::PasswordChangeEntries;

// passwordChangeRefusal returns the text of the first check that fails, or an empty string when
// all pass. The cases fix the order: offline beats even an empty new password; a new password of
// blanks only or a null one counts as empty; a mismatch is reported before the strength rule, so
// "weak" against "Abcdef12" gives the mismatch text; the old password is compared exactly, with no
// trimming. The too-long text comes from a false fits flag with otherwise good entries.
TEST(CameraPasswordChange, ChecksRunInOrderAndTheFirstFailureNamesItself)
{
    // Entries that pass every check; each case below changes one or two fields of a copy.
    const PasswordChangeEntries good{true, "Abcdef12", "Abcdef12", "mirel", "mirel", "admin"};
    struct Case {
        const char *what;
        PasswordChangeEntries e;
        bool fits;
        const char *text;
    };
    // Returns a changed copy, so good itself stays the same for every case built from it.
    auto with = [&](auto change) {
        PasswordChangeEntries e = good;
        change(e);
        return e;
    };
    const Case cases[] = {
        {"all good", good, true, ""},
        // offline wins over everything else, even empty fields
        {"offline", with([](auto &e) { e.cameraLoggedIn = false, e.newPassword.clear(); }), true, "设备未连接!"},
        {"blanks only", with([](auto &e) { e.newPassword = e.confirmation = " \t\n"; }), true, "新密码不能为空!"},
        {"null", with([](auto &e) { e.newPassword = QString(); }), true, "新密码不能为空!"},
        {"mismatch", with([](auto &e) { e.confirmation = "Abcdef13"; }), true, "两次输入密码不相同!"},
        {"old with a trailing blank", with([](auto &e) { e.oldPassword = "mirel "; }), true, "旧密码输入错误!"},
        {"no capital", with([](auto &e) { e.newPassword = e.confirmation = "abcdef12"; }), true,
         "密码必须同时包含8位以上的大小写字母和数字"},
        {"seven characters", with([](auto &e) { e.newPassword = e.confirmation = "Abcde12"; }), true,
         "密码必须同时包含8位以上的大小写字母和数字"},
        {"mismatch before the rule", with([](auto &e) { e.newPassword = "weak"; }), true, "两次输入密码不相同!"},
        {"too long for the request", good, false, "密码过长!"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(wz::devmanage::passwordChangeRefusal(c.e, c.fits).toStdString(), std::string(c.text)) << c.what;
}

// These cases show success needs a non-negative first value and a zero status: a negative value
// fails even with status 0, and a refused status fails even with 0 read.
TEST(CameraPasswordChange, OnlyAReadAndAcceptedReplyIsSuccess)
{
    EXPECT_TRUE(wz::devmanage::passwordChangeSucceeded(0, 0));
    EXPECT_TRUE(wz::devmanage::passwordChangeSucceeded(4, 0));
    EXPECT_FALSE(wz::devmanage::passwordChangeSucceeded(-1000, WZ_REPLY_STATUS_REFUSED));
    EXPECT_FALSE(wz::devmanage::passwordChangeSucceeded(-1, 0));
    EXPECT_FALSE(wz::devmanage::passwordChangeSucceeded(0, WZ_REPLY_STATUS_REFUSED));
}

// The fixture supplies store_ and path_, the store's file that the sqlite3 tool reads back.
class CameraPasswordStore : public dbtest::StoreTest {};

TEST_F(CameraPasswordStore, AConfirmedPasswordReachesTheCameraAndBothDeviceTables)
{
    const DevItem row = *DevItem::initWithdev_uid("TSTP-000901-ABCDE", {}, "door", "mirel", "admin", "mirel", {}, 1,
                                                  {}, 0, "区域", 0);
    const DevItem other = *DevItem::initWithdev_uid("TSTP-000902-ABCDE", {}, "yard", "mirel", "admin", "mirel", {},
                                                    1, {}, 0, "区域", 0);
    // Both devices go into both device tables, so the queries below can show that only the
    // matching UID changes.
    for (const DevItem &d : {row, other}) {
        ASSERT_TRUE(store_->insertIntoDevicesListWithAnDevice(d));
        ASSERT_TRUE(store_->insertIntoNeedConnectedDevicesListWithAnDevice(d));
    }
    auto camera = MyDefCamera::initWithUid("TSTP-000901-ABCDE", "admin", "mirel");
    // The camera object, and dev_pwd in both tables for this UID, take the new password; view_pwd
    // keeps "mirel" and the other device keeps its password.
    EXPECT_TRUE(wz::devmanage::storeChangedCameraPassword(store_.get(), *camera, "Abcdef12"));
    EXPECT_EQ(camera->password(), "Abcdef12");
    EXPECT_EQ(dbtest::sqlite(path_, "SELECT dev_uid, dev_pwd, view_pwd FROM tab_Devices ORDER BY dev_uid"),
              "TSTP-000901-ABCDE|Abcdef12|mirel\nTSTP-000902-ABCDE|mirel|mirel\n");
    EXPECT_EQ(dbtest::sqlite(path_, "SELECT dev_uid, dev_pwd FROM tab_DevicesNeedConnect ORDER BY dev_uid"),
              "TSTP-000901-ABCDE|Abcdef12\nTSTP-000902-ABCDE|mirel\n");

    // A camera without a device row: the camera object changes, no row does.
    auto stray = MyDefCamera::initWithUid("TSTP-000903-ABCDE", "admin", "mirel");
    // The call reports failure when no row has the camera's UID, yet the camera object has already
    // taken the new password.
    EXPECT_FALSE(wz::devmanage::storeChangedCameraPassword(store_.get(), *stray, "Abcdef12"));
    EXPECT_EQ(stray->password(), "Abcdef12");
    // One row only: the first device's, from the call above.
    EXPECT_EQ(dbtest::sqlite(path_, "SELECT count(*) FROM tab_Devices WHERE dev_pwd = 'Abcdef12'"), "1\n");
}
