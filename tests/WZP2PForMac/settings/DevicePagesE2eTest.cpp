// The SD-card, Wi-Fi and camera login pages against a simulated camera over
// real sockets: what they set is what the camera then holds and answers.
#include "WZP2PForMac/settings/SDCardSettingsViewController.h"

#include "WZP2PForMac/database/DataBase.h"
#include "WZP2PForMac/settings/LoginInInfoSettingsViewController.h"
#include "WZP2PForMac/settings/SettingsCamera.h"
#include "WZP2PForMac/settings/WireLessSettingsViewController.h"
#include "WZP2PForMac/shell/MessageWindowHost.h"
#include "WzP2PSDK/control/RecordsStorage.h"
#include "WzP2PSDK/control/WzCommandTable.h"
#include "tests/WZP2PForMac/settings/SettingsCamsim.h"

#include "tests/support/TestSupport.h"

#include <QLabel>

namespace {

using namespace settingstest;

// Fixture that starts the simulated camera, connects one client camera to it and routes page
// notices and modal questions to in-memory sinks; each test calls start before it touches cam.
class DevicePagesE2e : public ::testing::Test {
protected:
    void SetUp() override {
        // Pages post toasts and wait notices to this shared sink, so it has to be in place before
        // any page is built; TearDown removes it again.
        PageNotices::setShared(&notices);
        ModalSession::setShared(&modal);
    }
    void start(std::vector<uint32_t> extraCapabilities = {}) {
        // ASSERT_NO_FATAL_FAILURE only returns from this helper, so callers wrap start in it too,
        // as the tests do.
        ASSERT_NO_FATAL_FAILURE(rig.start(std::move(extraCapabilities)));
        cam = rig.connect();
        // Every later step assumes a logged-in session; a failed login stops the test here.
        ASSERT_TRUE(CamsimRig::loggedIn(cam));
    }
    void TearDown() override {
        // Teardown runs in reverse: first the SD page that holds cam, then the camera's session,
        // then the simulator, and the shared sinks last, once no page is left to post to them.
        sd.reset();
        if (cam) cam->disconnect();
        cam.reset();
        rig.stop();
        PageNotices::setShared(nullptr);
        ModalSession::setShared(nullptr);
    }
    // Null while the page has no window of that kind open, which the tests read as "no question
    // asked".
    MessageWindowController *window(DeviceSettingsPage &page, MessageWindowKind kind) {
        return page.messageHost().window(kind);
    }

    CamsimRig rig;
    std::shared_ptr<MyDefCamera> cam;
    NoticeLog notices;
    InstantModalSession modal;
    std::unique_ptr<SDCardSettingsViewController> sd;
};

TEST_F(DevicePagesE2e, SdCardFormatPlanRecordingAndScheduleAreReadBack) {
    ASSERT_NO_FATAL_FAILURE(start({WZ_P2P_GET_SD_INFO_EXT}));
    sd = std::make_unique<SDCardSettingsViewController>();
    sd->resize(900, 700);
    sd->setMyCamera(cam);
    // Appearing starts the reads; the page counts as loaded only once the recording parameters,
    // the schedule and the free-space label have all arrived.
    auto appear = [&] {
        sd->viewWillAppear();
        return spinUntil([&] {
            return sd->recAutoParam() && sd->quantumTime() && sd->sdCard_UsefulCapacity_Range_Label()->text() != "";
        });
    };
    ASSERT_TRUE(appear());
    // These are the simulator's starting values: 8192MB total, 4096MB free, 300 s files, plan
    // recording on and one selected slot at day 3, slot 20.
    EXPECT_EQ(sd->sdCard_TotalCapacity_Range_Label()->text(), "8192MB");
    EXPECT_EQ(sd->sdCard_UsefulCapacity_Range_Label()->text(), "4096MB");
    EXPECT_EQ(sd->recordTimeLength_TF()->text(), "300");
    EXPECT_TRUE(sd->startUsePlanRecord_Btn()->isChecked());
    EXPECT_TRUE(sd->oneWeekSelctView()->cell(3, 20)->isSelect());

    // Format: the question, then the camera's card is empty again.
    sd->clickToFormatSDCard();
    // Confirming the question is what sends the format; the toast and the simulator's format count
    // both show it reached the camera.
    window(*sd, MessageWindowKind::ChoseAndTip)->sureBtn()->click();
    ASSERT_TRUE(spinUntil([&] { return !notices.toasts().empty(); }));
    EXPECT_EQ(notices.toasts().back(), "SD卡格式化成功!");
    EXPECT_EQ(rig.sim->state().formats(), 1);

    // Plan recording off, 60 s files, and a schedule of Monday mornings.
    sd->startUsePlanRecord_Btn()->setChecked(false);
    sd->recordTimeLength_TF()->setText("60");
    // Clearing first drops the starting slot, so afterwards only day 1, slots 16 to 23 are
    // selected.
    sd->clickToClearAllList();
    for (int slot = 16; slot < 24; ++slot) sd->oneWeekSelctView()->cell(1, slot)->setIsSelect(true);
    sd->clickToSetInfosOfSDCard();
    auto notice = [&] {
        // The result tip lives in its own window; until the page opens it this yields an empty
        // string and the wait keeps spinning.
        MessageWindowController *w = window(*sd, MessageWindowKind::TipOfDevManage);
        return w ? w->tipContentLabel()->text() : QString();
    };
    ASSERT_TRUE(spinUntil([&] { return !notice().isEmpty(); }));
    EXPECT_EQ(notice(), "设置成功!");
    window(*sd, MessageWindowKind::TipOfDevManage)->sureBtn()->click();
    const RecAutoParam held = rig.sim->state().recAuto();
    EXPECT_EQ(held.u32Enable, 0u);
    EXPECT_EQ(held.u32FileLen, 60u);
    // The stream was not touched on the page, so the camera keeps 1 while enable and file length
    // take the new values.
    EXPECT_EQ(held.u32Stream, 1u);
    const std::vector<uint8_t> schedule = rig.sim->state().schedule();
    // The held schedule is a 4-byte head, then one 49-byte row per day with one byte per slot, 'P'
    // for selected and 'N' otherwise; day 1, slot 16 sits at 4 + 49 + 16 = 69.
    for (int d = 0; d < 7; ++d)
        for (int s = 0; s < 48; ++s)
            ASSERT_EQ(schedule[4 + 49 * size_t(d) + size_t(s)], d == 1 && s >= 16 && s < 24 ? 'P' : 'N') << d << s;

    // Read back at the next appearance, the freed card too.
    sd->viewWillDisappear();
    ASSERT_TRUE(appear());
    // After the format the free space equals the total, 8192MB.
    ASSERT_TRUE(spinUntil([&] { return sd->sdCard_UsefulCapacity_Range_Label()->text() == "8192MB"; }));
    EXPECT_EQ(sd->recordTimeLength_TF()->text(), "60");
    EXPECT_FALSE(sd->startUsePlanRecord_Btn()->isChecked());
    EXPECT_TRUE(sd->oneWeekSelctView()->cell(1, 16)->isSelect());
    EXPECT_FALSE(sd->oneWeekSelctView()->cell(1, 24)->isSelect());
    // The starting slot stays cleared, so the read-back really replaced the first schedule.
    EXPECT_FALSE(sd->oneWeekSelctView()->cell(3, 20)->isSelect());
}

TEST_F(DevicePagesE2e, WifiScanTestAndASetThatDropsTheSession) {
    ASSERT_NO_FATAL_FAILURE(start());
    auto wifi = std::make_unique<WireLessSettingsViewController>();
    wifi->resize(900, 700);
    wifi->setMyCamera(cam);
    wifi->viewWillAppear();
    // Appearing reads the current network from the simulator, whose SSID is camsim.
    ASSERT_TRUE(spinUntil([&] { return wifi->ssid_TF()->text() == "camsim"; }));
    EXPECT_EQ(wifi->safeType_PopBtn()->currentText(), "WPA-AES");

    wifi->clickToSearchTheWifis();
    // The scan counts as done once its third row has text; column 1 holds the SSID.
    ASSERT_TRUE(spinUntil([&] { return wifi->cellText(2, 1) != ""; }));
    EXPECT_EQ(wifi->cellText(0, 1), "camsim");
    EXPECT_EQ(wifi->cellText(1, 1), "camsim-2g");
    EXPECT_EQ(wifi->cellText(2, 1), "camsim-guest");
    EXPECT_EQ(wifi->cellText(2, 0), "80");

    // Row 2 is camsim-guest, the network that is tested and then set.
    wifi->tableViewShouldSelectRow(2);
    wifi->secretKey_TF()->setText("Guest1234");
    wifi->sureSecretKey_TF()->setText("Guest1234");
    wifi->clickToTestTheWifi();
    ASSERT_TRUE(spinUntil([&] { return !notices.toasts().empty(); }));
    EXPECT_EQ(notices.toasts().back(), "WiFi检测成功!");

    // The camera joins the new network at once: no answer, its session ends;
    // the watch ends the wait without a message.
    rig.sim->state().setDroppedUnanswered({WZ_P2P_SET_WIFI_PARAM});
    // The set button is waited for because the test just run has to finish first.
    ASSERT_TRUE(spinUntil([&] { return wifi->set_Btn()->isEnabled(); }));
    notices.notices.clear();
    wifi->clickToSetTheSelectWifi();
    // The wait notice is posted as the request goes out, before any answer.
    EXPECT_EQ(notices.notices.front(), "wait:WiFi设置中……");
    ASSERT_TRUE(spinUntil([&] { return !wifi->isWatching(); }));
    // The unanswered request ended the session, so the camera no longer reports state 4.
    EXPECT_NE(cam->getConnectState(), 4);
    EXPECT_EQ(notices.notices.back(), "endwait");
    EXPECT_TRUE(notices.toasts().empty());
    // The page is usable again after the silent end of the wait.
    EXPECT_TRUE(wifi->set_Btn()->isEnabled());

    // Back on line, the camera names the network it was given.
    wifi->viewWillDisappear();
    // The camera has to be logged in again before the page reads from it.
    ASSERT_TRUE(CamsimRig::loggedIn(cam));
    wifi->viewWillAppear();
    ASSERT_TRUE(spinUntil([&] { return wifi->ssid_TF()->text() == "camsim-guest"; }));
    EXPECT_EQ(wifi->sureSecretKey_TF()->text(), "Guest1234");
    wifi->viewWillDisappear();
}

// One value read with the sqlite3 tool (through the shell, not QProcess,
// whose vfork-style start ThreadSanitizer cannot follow).
QString sqliteValue(const QString &file, const QString &sql) {
    // Wraps text in single quotes for the shell, each quote inside becoming '\'' : O'x turns into
    // 'O'\''x'.
    const auto quoted = [](const QString &t) {
        return "'" + QString(t).replace(QStringLiteral("'"), QStringLiteral("'\\''")).toStdString() + "'";
    };
    std::string out;
    // A failed run returns a marker that no expected value equals, so the comparing assertion
    // fails and shows it.
    if (wztest::run("sqlite3 " + quoted(file) + " " + quoted(sql), &out) != 0) return QStringLiteral("<no answer>");
    // Trimming drops the tool's trailing newline.
    return QString::fromStdString(out).trimmed();
}

TEST_F(DevicePagesE2e, APasswordChangeIsRequiredByTheCameraAndStoredInBothTables) {
    ASSERT_NO_FATAL_FAILURE(start());
    wztest::TempDir dir;
    const QString file = QString::fromStdString(dir.str() + "/quendal.sqlite");
    auto store = DataBase::openAtPath(file);
    ASSERT_TRUE(store);
    // The device sits in both tables with the simulator's password, so the change can be checked
    // in each.
    const auto row = DevItem::initWithdev_uid(kSimUid, "", "Porch", kSimPassword, "", "", "0", 1, "", 0, "区域", 0);
    ASSERT_TRUE(store->insertIntoDevicesListWithAnDevice(*row));
    ASSERT_TRUE(store->insertIntoNeedConnectedDevicesListWithAnDevice(*row));

    auto login = std::make_unique<LoginInInfoSettingsViewController>(store.get());
    login->resize(900, 600);
    login->setMyCamera(cam);
    login->viewWillAppear();
    login->oldPassWord_TF()->setText(kSimPassword);
    login->anewPassWord_TF()->setText("Newpass1");
    login->surePassWord_TF()->setText("Newpass1");
    login->clickToSetTheInfosOfChangePassWord();
    // The warning comes before anything is sent; only confirming it sends the change.
    ASSERT_TRUE(window(*login, MessageWindowKind::LongWarning));
    window(*login, MessageWindowKind::LongWarning)->sureBtn()->click();
    ASSERT_TRUE(spinUntil([&] { return !notices.toasts().empty(); }));
    EXPECT_EQ(notices.toasts().back(), "密码修改成功!");
    EXPECT_EQ(rig.sim->state().password(), "Newpass1");
    EXPECT_EQ(cam->password(), "Newpass1");
    // The camera is added to the store's set of cameras whose password was changed.
    EXPECT_TRUE(store->changePwd_Arr_QmrSet().snapshot().contains(cam));
    login->viewWillDisappear();

    const QString where = QStringLiteral(" WHERE dev_uid='%1';").arg(kSimUid);
    // Read by the external tool, so this checks what reached the file rather than what the open
    // connection sees.
    EXPECT_EQ(sqliteValue(file, "SELECT dev_pwd FROM tab_Devices" + where), "Newpass1");
    EXPECT_EQ(sqliteValue(file, "SELECT dev_pwd FROM tab_DevicesNeedConnect" + where), "Newpass1");

    // The old password no longer opens the camera; the client's new one does.
    auto stale = rig.connect(QString::fromLatin1(kSimPassword));
    // The connection on the old password is expected to settle at state 3 instead of logging in.
    EXPECT_TRUE(spinUntil([&] { return stale->getConnectState() == 3; }));
    stale->disconnect();
    cam->disconnect();
    // The reconnect uses the camera's updated password.
    cam->connect();
    EXPECT_TRUE(CamsimRig::loggedIn(cam));
}

}  // namespace
