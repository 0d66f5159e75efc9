// The system page against a simulated camera over real sockets: a zone set
// reaches the camera, is read back at the next appearance and is followed by
// the reboot; the information section shows the camera's values; cancelled
// questions send nothing; a camera that drops during a set ends its wait;
// a confirmed reboot or reset waits for the camera's return and tells it.
#include "WZP2PForMac/settings/SystemSettingsViewController.h"

#include "WZP2PForMac/settings/SettingsCamera.h"
#include "WZP2PForMac/shell/MessageWindowHost.h"
#include "WZP2PForMac/shell/QMRButton.h"
#include "WzP2PSDK/control/WzCommandTable.h"
#include "tests/WZP2PForMac/settings/SettingsCamsim.h"

#include <QComboBox>

namespace {

using namespace settingstest;
using Sys = SystemSettingsViewController;

class SystemPageE2e : public ::testing::Test {
protected:
    void SetUp() override {
        PageNotices::setShared(&notices);
        ModalSession::setShared(&modal);
        ASSERT_NO_FATAL_FAILURE(rig.start());
        cam = rig.connect();
        ASSERT_TRUE(CamsimRig::loggedIn(cam));
        page = std::make_unique<Sys>();
        page->resize(1200, 800);
        page->setMyCamera(cam);
    }
    void TearDown() override {
        page.reset();
        if (cam) cam->disconnect();
        cam.reset();
        rig.stop();
        PageNotices::setShared(nullptr);
        ModalSession::setShared(nullptr);
    }
    void appear() {
        page->viewWillAppear();
        ASSERT_TRUE(spinUntil([&] {
            return page->timeInfo() && page->newsTimeZone() &&
                   !page->infoValue(Sys::IP)->text().isEmpty();
        }));
    }
    MessageWindowController *question() { return page->messageHost().window(MessageWindowKind::ChoseAndTip); }

    CamsimRig rig;
    std::shared_ptr<MyDefCamera> cam;
    NoticeLog notices;
    InstantModalSession modal;
    std::unique_ptr<Sys> page;
};

TEST_F(SystemPageE2e, AZoneSetIsReadBackAndRebootsTheCamera) {
    appear();
    ASSERT_TRUE(page->isSupporNewCmd());
    const QString tokyo = "GMT+9:00 Asia/Tokyo";
    ASSERT_NE(page->timeZone_PopBtn()->currentText(), tokyo);
    page->timeZone_PopBtn()->setCurrentText(tokyo);
    page->choseTheTimeZone(page->timeZone_PopBtn()->currentIndex());
    const int logins = rig.sim->loginsAccepted();
    page->clickToSetTheInfosOfDeviceTime();
    ASSERT_TRUE(question());
    question()->sureBtn()->click();
    ASSERT_TRUE(spinUntil([&] { return !notices.toasts().empty(); }));
    EXPECT_EQ(notices.toasts().front(), "设置成功!");
    // the reboot went out and the camera restarted (its session ended)
    ASSERT_TRUE(spinUntil([&] { return rig.sim->state().reboots() == 1; }));
    EXPECT_EQ(cam->isAlertState.load(), 101);
    ASSERT_TRUE(spinUntil([&] { return notices.toasts().size() == 2; }));
    EXPECT_EQ(notices.toasts().back(), "重启成功，请重新连接!");

    // back once it has logged in again: the camera names the new zone
    page->viewWillDisappear();
    // The camera leaves and logs in again. A client that sees the session's
    // end at once may be back before anyone looks, so the camera's count of
    // logins tells of it, not a look at the state in between.
    ASSERT_TRUE(spinUntil([&] { return rig.sim->loginsAccepted() > logins; }));
    ASSERT_TRUE(CamsimRig::loggedIn(cam));
    appear();
    ASSERT_TRUE(spinUntil([&] { return page->startTimeZoneStr() == tokyo; }));
    EXPECT_EQ(page->timeZone_PopBtn()->currentText(), tokyo);
    EXPECT_EQ(page->newsTimeZone()->timeName, "Asia/Tokyo");
}

TEST_F(SystemPageE2e, TheInformationSectionShowsTheCamerasValues) {
    appear();
    using R = Sys::InfoRow;
    EXPECT_EQ(page->infoValue(R::Name)->text(), kSimUid);
    EXPECT_EQ(page->infoValue(R::Type)->text(), "SIM264");
    EXPECT_EQ(page->infoValue(R::NetStatus)->text(), "有线");
    EXPECT_EQ(page->infoValue(R::Users)->text(), "1");
    EXPECT_EQ(page->infoValue(R::Version)->text(), "V1.0.0-20240101");
    EXPECT_EQ(page->infoValue(R::WebVersion)->text(), "1.0");
    EXPECT_EQ(page->infoValue(R::IP)->text(), "127.0.0.1");
    EXPECT_EQ(page->infoValue(R::Mask)->text(), "255.0.0.0");
    EXPECT_EQ(page->infoValue(R::Gateway)->text(), "127.0.0.1");
    EXPECT_EQ(page->infoValue(R::DNS)->text(), "127.0.0.1");
    EXPECT_EQ(page->infoValue(R::MAC)->text(), "02:00:00:00:00:01");
    EXPECT_EQ(page->NTPServer_PopBtn()->currentText(), "pool.ntp.org");
    EXPECT_EQ(page->synchronizeInterval_PopBtn()->currentIndex(), 23);
}

TEST_F(SystemPageE2e, CancelledQuestionsSendNothing) {
    appear();
    page->clickToRestoreFactorySetting();
    ASSERT_TRUE(question());
    question()->cancelBtn()->click();
    page->clickToRestartSystem();
    question()->cancelBtn()->click();
    // a query after them is answered, so anything sent before it arrived
    page->clickToGetTheDeviceInfos();
    page->infoValue(Sys::IP)->clear();
    ASSERT_TRUE(spinUntil([&] { return !page->infoValue(Sys::IP)->text().isEmpty(); }));
    EXPECT_EQ(rig.sim->state().resets(), 0);
    EXPECT_EQ(rig.sim->state().reboots(), 0);
    EXPECT_EQ(cam->getConnectState(), 4);
    EXPECT_EQ(cam->isAlertState.load(), 0);
}

// The camera restarts (its session ends) and the client logs in again: the
// wait notice stays up until then, and the result follows it.
TEST_F(SystemPageE2e, ARebootAndAResetAreFollowedUntilTheCameraIsBack) {
    struct Case {
        void (Sys::*click)();
        const char *wait, *result;
    } cases[] = {
        {&Sys::clickToRestartSystem, "wait:设备重启中，请稍候……", "重启成功，设备已重新连接!"},
        {&Sys::clickToRestoreFactorySetting, "wait:恢复出厂设置中，请稍候……", "恢复出厂设置成功，设备已重新连接!"},
    };
    appear();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.result);
        notices.notices.clear();
        const int logins = rig.sim->loginsAccepted();
        (page.get()->*c.click)();
        ASSERT_TRUE(question());
        question()->sureBtn()->click();
        // the page's 10-s reconnect interval after a reset, shortened here
        cam->setReconnectTimes(1);
        ASSERT_FALSE(notices.notices.empty());
        EXPECT_EQ(notices.notices.front(), c.wait);
        ASSERT_TRUE(spinUntil([&] { return !notices.toasts().empty(); }));
        EXPECT_GT(rig.sim->loginsAccepted(), logins);
        EXPECT_EQ(notices.notices, (std::vector<QString>{c.wait, "endwait", QString("toast:") + c.result}));
        EXPECT_EQ(cam->getConnectState(), 4);
    }
    EXPECT_EQ(rig.sim->state().reboots(), 1);
    EXPECT_EQ(rig.sim->state().resets(), 1);
}

TEST_F(SystemPageE2e, ACameraThatDropsDuringASetEndsItsWait) {
    appear();
    rig.sim->state().setUnanswered({WZ_P2P_SET_NTP_INFO});
    page->clickToSetTheInfosOfDeviceTime();
    ASSERT_EQ(notices.notices.back(), "wait:" + Sys::setWaitText());
    EXPECT_FALSE(page->setInfosOfDeviceTime_Btn()->isEnabled());
    rig.sim->dropSessions();
    ASSERT_TRUE(spinUntil([&] { return !notices.toasts().empty(); }));
    EXPECT_EQ(notices.toasts(), std::vector<QString>{"设置失败!"});
    EXPECT_TRUE(page->setInfosOfDeviceTime_Btn()->isEnabled());
}

}  // namespace
