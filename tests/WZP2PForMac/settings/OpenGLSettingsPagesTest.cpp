// The OpenGL build's device pages, reached through that build's parameters
// page: the SD-card page under "SD卡" after every rebuild in its earlier form
// (the card only, "设置" sends nothing), no factory-password lock and no road
// to the login page, the login page without the password rule and warning,
// and the earlier alarm page in the alarm slot, whose buttons only log.
#include "tests/WZP2PForMac/settings/ParametersPageFixture.h"

#include "WZP2PForMac/settings/DeviceSettingsPage.h"
#include "WZP2PForMac/settings/LoginInInfoSettingsViewController.h"
#include "WZP2PForMac/settings/OlderAlertSettingsViewController.h"
#include "WZP2PForMac/settings/SDCardSettingsViewController.h"
#include "WZP2PForMac/shell/CircleBorderView.h"
#include "WZP2PForMac/shell/MessageWindowHost.h"
#include "WzP2PSDK/control/RecordsStorage.h"
#include "WzP2PSDK/control/WzCommandTable.h"
#include "glviews/WzClientVariant.h"
#include "platform/foundation/NotificationCenter.h"

#include <QLabel>

namespace {

using namespace settingstest;

class OpenGLParametersPage : public ParametersPage {
protected:
    void SetUp() override {
        setClientVariant(kOpenGLBuild);
        ParametersPage::SetUp();
    }
    void TearDown() override {
        ParametersPage::TearDown();
        setClientVariant(kNewerBuild);
    }
    SDCardSettingsViewController *sdCard() { return qobject_cast<SDCardSettingsViewController *>(page->currentVC()); }
    // Picks the device and shows the item with that tag.
    void showItemOf(const QString &row, int tag) {
        page->outlineViewShouldSelectItem(nodeNamed(row));
        page->clickToChoseTheSettingItemByButton(tag);
    }
};

const QStringList kItems{"SD卡*", "登录信息", "系统", "无线连接"};

TEST_F(OpenGLParametersPage, TheEarlierSdCardPageShowsUnderItsItemWithoutALock) {
    online->factoryPassword = true;
    page->viewWillAppear();
    EXPECT_EQ(buttonTitles(), kItems);
    ASSERT_TRUE(sdCard());
    EXPECT_TRUE(sdCard()->isEarlierForm());
    EXPECT_FALSE(sdCard()->myCamera());

    // A camera on its factory password: its SD-card page, as built, and no
    // warning; the request for the login page is not followed.
    page->outlineViewShouldSelectItem(nodeNamed("Door"));
    EXPECT_EQ(buttonTitles(), kItems);
    SDCardSettingsViewController *sd = sdCard();
    ASSERT_TRUE(sd);
    EXPECT_EQ(sd->myCamera(), online);
    EXPECT_EQ(online->codes(), std::vector<uint32_t>{WZ_P2P_GET_SD_INFO});  // the card only
    EXPECT_FALSE(sd->oneWeekSelctView());
    EXPECT_FALSE(sd->selectAllList_Btn());
    EXPECT_FALSE(sd->streamType_PopBtn()->isEnabled());
    EXPECT_EQ(sd->streamType_PopBtn()->count(), 3);
    EXPECT_FALSE(sd->formatSDCard_Btn()->isEnabled());
    EXPECT_TRUE(sd->setSDCardInfos_Btn()->isEnabled());
    bool rangeShown = false;
    for (QLabel *l : sd->findChildren<QLabel *>()) rangeShown |= l->text() == "(1~900)";
    EXPECT_TRUE(rangeShown);
    EXPECT_TRUE(wztest::spinQuietFor(std::chrono::milliseconds(100), [&] {
        return sd->isFactoryLocked() || sd->messageHost().window(MessageWindowKind::LongWarning);
    })) << "this build's SD-card page locked";
    wz::NotificationCenter::defaultCenter().post(DeviceSettingsPage::loginInfosNotificationName());
    EXPECT_TRUE(wztest::spinQuietFor(std::chrono::milliseconds(50), [&] { return page->currentVC() != sd; })) << "the login page was asked for";
    EXPECT_EQ(buttonTitles(), kItems);

    // The card fills in; recording replies change nothing; "获取" asks the
    // card only and "设置" sends nothing.
    SDCard card;
    card.u32Space = 4 * 1024 * 1024;
    card.u32LeftSpace = 1024 * 1024;
    online->reply(WZ_P2P_GET_SD_INFO, card.model());
    RecAutoParam rec;
    rec.u32Enable = 1;
    rec.u32FileLen = 300;
    online->reply(WZ_P2P_GET_REC_AUTO_PARAM, rec.model());
    ASSERT_TRUE(spinUntil([&] { return sd->sdCard_TotalCapacity_Range_Label()->text() == "4096MB"; }));
    ASSERT_TRUE(wztest::runPostedSteps());  // the recording reply's step
    EXPECT_TRUE(sd->formatSDCard_Btn()->isEnabled());
    EXPECT_FALSE(sd->startUsePlanRecord_Btn()->isChecked());
    EXPECT_TRUE(sd->recordTimeLength_TF()->text().isEmpty());
    online->clearSent();
    sd->getSDCardInfos_Btn()->click();
    EXPECT_EQ(online->codes(), std::vector<uint32_t>{WZ_P2P_GET_SD_INFO});
    EXPECT_TRUE(sd->getSDCardInfos_Btn()->isEnabled());
    online->clearSent();
    sd->recordTimeLength_TF()->setText("10");
    sd->setSDCardInfos_Btn()->click();
    EXPECT_TRUE(online->codes().empty());
    EXPECT_FALSE(sd->messageHost().window(MessageWindowKind::TipOfDevManage));
    // The file length is only cut to three characters.
    sd->recordTimeLength_TF()->setText("0x4567");
    sd->controlTextDidChange(sd->recordTimeLength_TF());
    EXPECT_EQ(sd->recordTimeLength_TF()->text(), "0x4");

    // A camera that is not logged in: "设置" says so.
    page->outlineViewShouldSelectItem(nodeNamed("UID-OFF"));
    notices.notices.clear();
    sdCard()->setSDCardInfos_Btn()->click();
    EXPECT_EQ(notices.toasts(), std::vector<QString>{"设备未连接!"});
    page->viewWillDisappear();
}

TEST_F(OpenGLParametersPage, TheLoginPageSendsAnyConfirmedPasswordAtOnce) {
    page->viewWillAppear();
    showItemOf("Door", 1);
    EXPECT_EQ(buttonTitles(), (QStringList{"SD卡", "登录信息*", "系统", "无线连接"}));
    auto *login = qobject_cast<LoginInInfoSettingsViewController *>(page->currentVC());
    ASSERT_TRUE(login);
    EXPECT_TRUE(login->anewPassWord_TF()->placeholderText().isEmpty());
    // The fake camera's password is empty: the old-password field matches it.
    online->clearSent();
    login->anewPassWord_TF()->setText("abc");
    login->surePassWord_TF()->setText("abd");
    login->clickToSetTheInfosOfChangePassWord();
    EXPECT_EQ(notices.toasts().back(), "两次输入密码不相同!");
    login->surePassWord_TF()->setText("abc");
    login->clickToSetTheInfosOfChangePassWord();
    EXPECT_FALSE(login->messageHost().window(MessageWindowKind::LongWarning));
    EXPECT_EQ(online->codes(), std::vector<uint32_t>{WZ_P2P_SET_USER_PARAM});
    EXPECT_TRUE(login->isChanging());
    page->viewWillDisappear();
}

TEST_F(OpenGLParametersPage, TheAlarmSlotHoldsTheEarlierPageWhoseButtonsOnlyLog) {
    page->viewWillAppear();
    page->outlineViewShouldSelectItem(nodeNamed("Door"));
    // No item opens it; the slot's own operation does.
    page->creatTheAlertSettingViews();
    auto *alarm = qobject_cast<OlderAlertSettingsViewController *>(page->currentVC());
    ASSERT_TRUE(alarm);
    EXPECT_EQ(alarm->moveDetection_V()->title(), "移动侦测");
    EXPECT_EQ(alarm->soundAlarm_V()->title(), "声音报警");
    EXPECT_EQ(alarm->externalAlarm_V()->title(), "外置报警");
    QStringList levels;
    for (int i = 0; i < alarm->sensitivity_PopBtn()->count(); ++i) levels << alarm->sensitivity_PopBtn()->itemText(i);
    EXPECT_EQ(levels, (QStringList{"灵敏度:高", "灵敏度:中", "灵敏度:低"}));
    EXPECT_EQ(alarm->soundValue_TF()->placeholderText(), "1-100");

    alarm->sensitivity_PopBtn()->setCurrentIndex(1);
    alarm->soundValue_TF()->setText("42");
    alarm->soundOff_Btn()->click();
    alarm->normallyClosed_Btn()->click();
    EXPECT_EQ(alarm->moveDetectionStates(), "移动侦测 灵敏度:中");
    EXPECT_EQ(alarm->soundAlarmStates(), "声音报警 42 关闭");
    EXPECT_EQ(alarm->externalAlarmStates(), "外置报警 常关");
    EXPECT_FALSE(alarm->soundOn_Btn()->isChecked());
    online->clearSent();
    for (QMRButton *b : {alarm->moveDetectionSet_Btn(), alarm->soundAlarmSet_Btn(), alarm->externalAlarmSet_Btn(),
                         alarm->getAlertInfos_Btn()})
        b->click();
    EXPECT_TRUE(online->codes().empty());
    EXPECT_EQ(online->observers(), 0u);
    page->viewWillDisappear();
}

}  // namespace
