// The alarm settings page against a client camera without a session: the
// requests of an appearance, each section's reply and set, the judging of the
// newer recognition replies with the rebuild, the restart question and the
// restore of the default, the factory-password lock, and the video page.
#include "WZP2PForMac/settings/AlertSettingsViewController.h"
#include "WZP2PForMac/settings/VideoSettingsViewController.h"
#include "WZP2PForMac/shell/CircleBorderView.h"
#include "WZP2PForMac/shell/MessageWindowHost.h"
#include "WZP2PForMac/shell/QMRButton.h"
#include "WZP2PForMac/shell/QMRTextField.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/UserDefaults.h"
#include "tests/WZP2PForMac/settings/AlarmTestCamera.h"
#include "tests/WZP2PForMac/settings/SettingsTestSupport.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QRadioButton>
#include <QTest>

#include <gtest/gtest.h>

using namespace alarmtest;
using settingstest::spinFor;
using settingstest::spinUntil;

namespace {

// Compares payloads as hex strings through the camera's own formatter, so a failed EXPECT_EQ
// prints both byte sequences as readable text.
std::string hexOf(const std::vector<uint8_t> &b) { return MyDefCamera::_getHexString(b.data(), int(b.size())); }

// Each test gets a fresh sessionless camera and an 800x760 page. Notices and modal sessions go to
// recorders owned by the fixture through the shared setters, so tests can count toasts and modal
// runs without real windows.
class AlertPage : public ::testing::Test {
protected:
    void SetUp() override {
        PageNotices::setShared(&notices);
        ModalSession::setShared(&modal);
        cam = AlarmTestCamera::make();
        page = std::make_unique<AlertSettingsViewController>();
        page->resize(800, 760);
    }
    // The page disappears before it is destroyed, and posted steps run before the shared recorders
    // are cleared, so a step that is still queued finds them in place.
    void TearDown() override {
        if (page && page->isShown()) page->viewWillDisappear();
        page.reset();
        wztest::runPostedSteps();
        ModalSession::setShared(nullptr);
        PageNotices::setShared(nullptr);
        // MotionSetCodeFollowsCapabilityUnlessTheCameraIsAFishEye stores a fish-eye flag under
        // this camera's uid in the standard defaults, which outlive the fixture; removing it keeps
        // the flag from reaching later tests.
        wz::UserDefaults::standardUserDefaults().removeObjectForKey(MyDefCamera::fishDeviceKey(cam->uid()));
    }

    // Shows the page for the camera; the page's short delays run.
    void show(std::initializer_list<uint32_t> caps = {}, bool loggedIn = true) {
        // Replaces both capability records. An empty list leaves a camera with no capability bit
        // set, which is the "no capabilities yet" case.
        cam->capabilities(caps);
        // Without this state the page treats the camera as not logged in.
        // ACameraNotLoggedInGetsTheOlderForm... passes false to test exactly that.
        if (loggedIn) cam->setConnectState(4);
        page->setMyCamera(std::static_pointer_cast<MyDefCamera>(cam));
        page->viewWillAppear();
        // Gives the page's short delayed steps time to run, such as the 0.05 s disabling that the
        // offline test waits for.
        spinFor(80);
    }
    // Replies are applied on the main thread.
    void settle() { ASSERT_TRUE(wztest::runPostedSteps()); }
    std::vector<QString> toasts() const { return notices.toasts(); }
    void clearToasts() { notices.notices.clear(); }
    // keyClicks goes through the field's input handling, which setText skips, so the page's digit
    // filter runs. NumberFieldsKeepTheirFirstThreeDigits depends on this.
    void type(QLineEdit *field, const QString &text) {
        field->clear();
        QTest::keyClicks(field, text);
    }
    // The three newer recognition reads as the camera answers them.
    void answerNewerReads(int classification, int sensitivity = 40, int type = 0) {
        // Word 1 of the 0x41BD reply is the sensitivity, word 3 the classification and word 4 the
        // type. The tests vary these three: classification 0 shows no type choice, and
        // classification 2 with type 1 shows the human-and-vehicle form at index 1.
        cam->reply(0x41BB, words({1, 0}));
        cam->reply(0x41BD, words({1, uint32_t(sensitivity), 50, uint32_t(classification), uint32_t(type), 0}));
        cam->reply(0x41BF, words({1, 0}));
        settle();
        // A rebuild puts the sections back a moment later.
        EXPECT_TRUE(spinUntil([&] { return page->humanCarRecAlert_V() && page->getAllInfos_btn(); }));
    }

    settingstest::NoticeLog notices;
    settingstest::InstantModalSession modal;
    std::shared_ptr<AlarmTestCamera> cam;
    std::unique_ptr<AlertSettingsViewController> page;
};

}  // namespace

// ---------------------------------------------------------------- appearance and requests

TEST_F(AlertPage, AppearanceSendsTheReadsOfEverySectionByCapability) {
    // Expected order of an appearance: four 0x5101 area reads, then any recognition reads, then
    // the sound, external and linkage reads, then the alarm-sound read. For "newer recognition
    // wins" that gives 4 + 3 + 3 = 10 codes, with no 0x419B.
    const std::vector<uint32_t> common = {0x5101, 0x5101, 0x5101, 0x5101};
    const std::vector<uint32_t> tail = {0x5105, 0x5103, 0x5107};
    const struct {
        const char *name;
        std::initializer_list<uint32_t> caps;
        std::vector<uint32_t> recognition;
        std::vector<uint32_t> alarmSound;
    } cases[] = {
        {"no capabilities yet", {}, {}, {}},
        {"older recognition", {0x419B}, {0x419B}, {}},
        {"newer recognition wins", {0x419B, 0x41BB}, {0x41BB, 0x41BD, 0x41BF}, {}},
        {"alarm sound", {0x4185}, {}, {0x4185}},
    };
    // Each case makes a new camera and page, so no queued command or built form carries over. The
    // page from SetUp is never shown, and each later page is hidden at the end of its case before
    // the next assignment destroys it.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        cam = AlarmTestCamera::make();
        page = std::make_unique<AlertSettingsViewController>();
        show(c.caps);
        std::vector<uint32_t> want = common;
        want.insert(want.end(), c.recognition.begin(), c.recognition.end());
        want.insert(want.end(), tail.begin(), tail.end());
        want.insert(want.end(), c.alarmSound.begin(), c.alarmSound.end());
        EXPECT_EQ(cam->sentCodes(), want);
        page->viewWillDisappear();
    }
}

// A camera that is not logged in gets the older form even though it advertises 0x41BB. The reads
// are still queued, and each set button answers only with the not-connected toast.
TEST_F(AlertPage, ACameraNotLoggedInGetsTheOlderFormTheReadsAndOnlyTheOfflineNotice) {
    show({0x41BB}, false);
    EXPECT_FALSE(page->recognitionBuiltNewer());
    EXPECT_EQ(page->Rec_Switch_label()->text(), "人形报警");
    EXPECT_EQ(page->humanCarRecAlert_V()->title(), "智能人形识别");
    EXPECT_FALSE(page->recSensitivity_TF());
    EXPECT_FALSE(page->setHumanCarRec_Btn()->isEnabled());
    // 0.05 s after the build, which a loaded machine may stretch.
    EXPECT_TRUE(spinUntil([&] { return !page->on_drawRect_Switch_Btn()->isEnabled(); }));
    // 4 area reads + 3 newer recognition reads + the sound, external and linkage reads = 10.
    EXPECT_EQ(cam->sentCodes().size(), 10u);                     // queued all the same

    // Some of these buttons are disabled while offline. Enabling them by hand makes each click
    // reach its handler, which must toast once and queue nothing.
    for (QMRButton *b : {page->setMoveDetection_Btn(), page->setVoiceAlert_Btn(), page->setExternalAlert_Btn(),
                         page->setAlarmLinkage_Btn(), page->getAllInfos_btn()}) {
        clearToasts();
        b->setEnabled(true);
        b->click();
        EXPECT_EQ(toasts(), std::vector<QString>{"设备未连接!"});
    }
    EXPECT_TRUE(cam->sentCodes().empty());
}

TEST_F(AlertPage, LoggingInWhileShownAsksOnlyForTheRecognition) {
    show({0x419B}, false);
    // Drains what the appearance queued, so the login's own requests can be told apart.
    cam->sentAlarm();
    cam->setConnectState(4);
    settle();
    EXPECT_EQ(cam->sentCodes(), std::vector<uint32_t>{0x419B});
    // The first successful read settles the form: the page is built again.
    CircleBorderView *before = page->moveDetection_V();
    // The test expects this record to switch recognition on and select response index 1.
    cam->reply(0x419B, words({1, 1, 1, 0}));
    settle();
    ASSERT_TRUE(spinUntil([&] { return page->moveDetection_V() && page->getAllInfos_btn(); }));
    EXPECT_NE(page->moveDetection_V(), before);
    EXPECT_TRUE(page->hasKownIsHumanCar());
    EXPECT_TRUE(page->on_rec_Switch_Btn()->isChecked());
    EXPECT_EQ(page->rec_ResponeType_PopBtn()->currentIndex(), 1);
    EXPECT_TRUE(page->setHumanCarRec_Btn()->isEnabled());
}

// ---------------------------------------------------------------- motion detection

TEST_F(AlertPage, MotionShowsAreaOneAndWritesItsSequence) {
    show({});
    cam->sentAlarm();
    // Area 1 reports sensitivity 26 and the other areas 80. The popup shows index 1 from area 1
    // alone.
    cam->reply(0x5101, area(1, 1, 26));
    for (uint32_t n : {2u, 3u, 4u}) cam->reply(0x5101, area(n, 1, 80));
    settle();
    EXPECT_EQ(page->sensitivity_PopBtn()->currentIndex(), 1);
    EXPECT_TRUE(page->moveDetection_Btn()->isChecked());
    EXPECT_TRUE(toasts().empty());

    // On: area 1 twice, with the item's value, not the one reported.
    page->setMoveDetection_Btn()->click();
    std::vector<Sent> sent = cam->sentAlarm();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].code, 0x5102u);
    EXPECT_EQ(hexOf(sent[0].payload), hexOf(area(1, 1, 50)));
    EXPECT_EQ(hexOf(sent[1].payload), hexOf(sent[0].payload));

    // Off: areas 1, 2, 3, 4, then 1 again, each switched off; one toast each.
    page->moveDetection_Btn()->setChecked(false);
    page->sensitivity_PopBtn()->setCurrentIndex(2);
    page->setMoveDetection_Btn()->click();
    sent = cam->sentAlarm();
    ASSERT_EQ(sent.size(), 5u);
    // Payload offsets: +4 is the area number, +8 the enable word, +12 the rectangle's first word
    // (10 in area()), +28 the sensitivity.
    const std::vector<uint32_t> areas = {1, 2, 3, 4, 1};
    for (size_t i = 0; i < sent.size(); ++i) {
        EXPECT_EQ(sent[i].code, 0x5102u);
        EXPECT_EQ(wz::rl32(sent[i].payload.data() + 4), areas[i]);
        EXPECT_EQ(wz::rl32(sent[i].payload.data() + 8), 0u);
    }
    // Only area 1 takes the popup's new value, 75 for index 2. Area 2 keeps the 80 it reported.
    EXPECT_EQ(wz::rl32(sent[0].payload.data() + 28), 75u);
    EXPECT_EQ(wz::rl32(sent[1].payload.data() + 28), 80u);  // the other areas keep theirs
    EXPECT_EQ(wz::rl32(sent[0].payload.data() + 12), 10u);  // rectangles go back unchanged
    // Four successes and one failure give five toasts in reply order; the failure gives the
    // set-failure text.
    for (int i = 0; i < 4; ++i) cam->reply(0x5102, {});
    cam->fail(0x5102);
    settle();
    EXPECT_EQ(toasts(), (std::vector<QString>{"设置成功!", "设置成功!", "设置成功!", "设置成功!", "设置失败!"}));
}

// With the 0x4182 capability the motion set uses that code. Once the fish-eye flag is stored for
// this uid, the same click goes back to 0x5102. Either way area 1 is the only record held, so each
// click writes it twice.
TEST_F(AlertPage, MotionSetCodeFollowsCapabilityUnlessTheCameraIsAFishEye) {
    show({0x4182});
    cam->reply(0x5101, area(1, 0, 10));
    settle();
    cam->sentAlarm();
    page->setMoveDetection_Btn()->click();
    EXPECT_EQ(cam->sentCodes(), (std::vector<uint32_t>{0x4182, 0x4182}));
    // Removed again in TearDown.
    wz::UserDefaults::standardUserDefaults().setInteger(1, MyDefCamera::fishDeviceKey(cam->uid()));
    page->setMoveDetection_Btn()->click();
    EXPECT_EQ(cam->sentCodes(), (std::vector<uint32_t>{0x5102, 0x5102}));
}

TEST_F(AlertPage, MotionReadFailuresAndSetsWithoutARecord) {
    show({});
    cam->sentAlarm();
    // Before any reply: switching on sends nothing and says nothing.
    page->moveDetection_Btn()->setChecked(true);
    page->setMoveDetection_Btn()->click();
    EXPECT_TRUE(cam->sentAlarm().empty());
    // Area 1 failed: the notice, again for each failed reply; a later
    // success of another area changes nothing.
    cam->fail(0x5101);
    cam->reply(0x5101, area(2, 1, 90));
    cam->fail(0x5101);
    settle();
    EXPECT_EQ(toasts(), (std::vector<QString>{"请求失败!", "请求失败!"}));
    EXPECT_FALSE(page->sensitivity_PopBtn()->currentIndex() == 2);
    // Switching off still switches off the areas the camera holds.
    page->moveDetection_Btn()->setChecked(false);
    // Switching off writes only the areas the camera holds, here area 2, so one 0x5102.
    page->setMoveDetection_Btn()->click();
    EXPECT_EQ(cam->sentCodes(), std::vector<uint32_t>{0x5102});
}

// ---------------------------------------------------------------- sound and external alarms

TEST_F(AlertPage, SoundAlarmRangeIsEnforcedOnOrOff) {
    show({});
    // Word 1 is the enable and word 2 the value. The test expects 1 to mean "on" with the field
    // enabled.
    cam->reply(0x5105, words({0, 1, 60, 3}));
    settle();
    EXPECT_TRUE(page->on_voiceAlert_Btn()->isChecked());
    EXPECT_EQ(page->voiceRange_TF()->text(), "60");
    EXPECT_TRUE(page->voiceRange_TF()->isEnabled());
    cam->sentAlarm();

    const struct {
        const char *typed;
        bool sent;
    } cases[] = {{"101", false}, {"0", false}, {"", false}, {"100", true}, {"1", true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.typed);
        page->voiceRange_TF()->setText(c.typed);
        page->setVoiceAlert_Btn()->click();
        const std::vector<Sent> sent = cam->sentAlarm();
        EXPECT_EQ(sent.size(), c.sent ? 1u : 0u);
        MessageWindowController *notice = page->messageHost().window(MessageWindowKind::LongTipOfDevManage);
        EXPECT_EQ(notice != nullptr, !c.sent);
        if (notice) {
            EXPECT_EQ(notice->tipContentLabel()->text(), "音量超出范围(1-100)，请重新设置！");
            // Closes the notice so the next case's lookup sees only a window opened by that case.
            notice->sureBtn()->click();
        }
    }
    // Off sends enable 0 with the value, channel and the last word as received.
    page->off_voiceAlert_Btn()->click();
    EXPECT_FALSE(page->voiceRange_TF()->isEnabled());
    page->voiceRange_TF()->setText("55");
    // Off still validates and sends the field's value: 55 typed, enable 0, with word 0 and the
    // trailing 3 kept as received.
    page->setVoiceAlert_Btn()->click();
    const std::vector<Sent> sent = cam->sentAlarm();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].code, 0x5106u);
    EXPECT_EQ(hexOf(sent[0].payload), hexOf(words({0, 0, 55, 3})));
}

TEST_F(AlertPage, SoundAndExternalRepliesShowTheirRecordsOrTheFailure) {
    show({});
    cam->reply(0x5105, words({0, 2, 30, 0}));  // 2 is not "on"
    cam->reply(0x5103, words({0, 1, 5}));      // mode 5 is normally closed
    settle();
    EXPECT_TRUE(page->off_voiceAlert_Btn()->isChecked());
    EXPECT_FALSE(page->voiceRange_TF()->isEnabled());
    EXPECT_EQ(page->voiceRange_TF()->text(), "30");
    EXPECT_TRUE(page->off_Always_externalAlertMode_Btn()->isChecked());
    EXPECT_TRUE(page->externalAlert_Btn()->isChecked());
    cam->sentAlarm();
    // The expected payload differs from the reply only in word 2: 5 was read and 0 is written.
    page->setExternalAlert_Btn()->click();
    std::vector<Sent> sent = cam->sentAlarm();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(hexOf(sent[0].payload), hexOf(words({0, 1, 0})));

    // A failed query drops the camera's record: the notice, and no set.
    cam->fail(0x5103);
    cam->fail(0x5105);
    settle();
    EXPECT_EQ(toasts(), (std::vector<QString>{"请求失败!", "请求失败!"}));
    page->setExternalAlert_Btn()->click();
    EXPECT_TRUE(cam->sentAlarm().empty());
}

TEST_F(AlertPage, NumberFieldsKeepTheirFirstThreeDigits) {
    show({0x41BB});
    answerNewerReads(0);
    // The static_cast lets both field types share one list. The sensitivity field exists only
    // after answerNewerReads has built the newer form.
    for (QLineEdit *field : {static_cast<QLineEdit *>(page->voiceRange_TF()),
                             static_cast<QLineEdit *>(page->recSensitivity_TF())}) {
        field->setEnabled(true);
        // Letters are dropped and only the first three digits are kept, so "12a34" becomes "123".
        // A lone "0" is rejected entirely and leaves the field empty.
        type(field, "12a34");
        EXPECT_EQ(field->text(), "123");
        type(field, "0");
        EXPECT_EQ(field->text(), "");
    }
}

// ---------------------------------------------------------------- alarm actions and alarm sound

TEST_F(AlertPage, LinkageAndAlarmSoundAreShownAndWrittenWithOneClick) {
    show({0x4185});
    // With 0x4185 but no reply yet, the sound type is disabled and the checkbox refuses to tick.
    EXPECT_FALSE(page->voiceType_PopBtn()->isEnabled());
    // Before the alarm-sound reply the box cannot be ticked.
    page->alerrtVoice_Btn()->click();
    EXPECT_FALSE(page->alerrtVoice_Btn()->isChecked());

    // Ten linkage words. Word 7 (20) is shown as the relay's "20秒" item and word 8 (3) as preset
    // "03".
    cam->reply(0x5107, words({1, 1, 0, 1, 0, 1, 1, 20, 3, 4}));
    // Alarm-sound bytes: byte 0 ticks the box, byte 1 selects sound index 2 and byte 2 the
    // 30-second item. The rest is a name that is written back unchanged.
    std::vector<uint8_t> sound = {1, 2, 30, 'r', 's', 0, 0, 0};
    cam->reply(0x4185, sound);
    settle();
    EXPECT_TRUE(page->emailSend_Alert_Btn()->isChecked());
    EXPECT_FALSE(page->savePictureToSDCard_Btn()->isChecked());
    EXPECT_TRUE(page->saveVideoToSDCard_Btn()->isChecked());
    EXPECT_TRUE(page->ftp_SavePicutre_Alert_Btn()->isChecked());
    EXPECT_TRUE(page->relayOutput_Btn()->isChecked());
    EXPECT_EQ(page->relayOutput_PopBtn()->currentText(), "20秒");
    EXPECT_EQ(page->alarmPresetPosition_PopBtn()->currentText(), "预置点 03");
    EXPECT_TRUE(page->voiceType_PopBtn()->isEnabled());
    EXPECT_TRUE(page->alerrtVoice_Btn()->isChecked());
    EXPECT_EQ(page->voiceType_PopBtn()->currentIndex(), 2);
    EXPECT_EQ(page->timeLength_PopBtn()->currentText(), "30秒");
    // The email section has no set button of its own; the single linkage button writes both
    // records.
    EXPECT_FALSE(page->setEmailAlert_Btn()->isVisibleTo(page.get()));

    cam->sentAlarm();
    page->emailSend_Alert_Btn()->setChecked(false);
    page->alarmPresetPosition_PopBtn()->setCurrentIndex(0);
    page->timeLength_PopBtn()->setCurrentIndex(0);
    // One click sends two commands. 0x5108 carries email 0 and preset 0 (popup index 0). 0x4186
    // carries duration 5 for timeLength index 0 instead of the 30 read.
    page->setAlarmLinkage_Btn()->click();
    const std::vector<Sent> sent = cam->sentAlarm();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].code, 0x5108u);
    EXPECT_EQ(hexOf(sent[0].payload), hexOf(words({1, 0, 0, 1, 0, 1, 1, 20, 0, 4})));
    EXPECT_EQ(sent[1].code, 0x4186u);
    EXPECT_EQ(hexOf(sent[1].payload), hexOf({1, 2, 5, 'r', 's', 0, 0, 0}));
    cam->reply(0x5108, {});
    cam->fail(0x4186);
    settle();
    EXPECT_EQ(toasts(), (std::vector<QString>{"设置成功!", "设置失败!"}));
}

TEST_F(AlertPage, WithoutAlarmSoundSupportOnlyTheLinkageIsWritten) {
    show({});
    // Relay 15 has no popup item and preset 9 is likewise shown at index 0. Writing them back
    // sends the index-0 values, 5 and 0, not the received 15 and 9.
    cam->reply(0x5107, words({0, 0, 0, 0, 0, 0, 0, 15, 9, 0}));
    settle();
    EXPECT_EQ(page->relayOutput_PopBtn()->currentIndex(), 0);  // 15 s has no item
    EXPECT_EQ(page->alarmPresetPosition_PopBtn()->currentIndex(), 0);
    // A sound record is present by hand, but without the 0x4185 capability only the linkage is
    // written.
    cam->ala_SoundModel.set(std::make_shared<alarmSoundModel>());
    cam->sentAlarm();
    page->setAlarmLinkage_Btn()->click();
    const std::vector<Sent> sent = cam->sentAlarm();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(hexOf(sent[0].payload), hexOf(words({0, 0, 0, 0, 0, 0, 0, 5, 0, 0})));
    // A failed linkage query drops the record: the notice, and no set.
    cam->fail(0x5107);
    settle();
    EXPECT_EQ(toasts(), std::vector<QString>{"请求失败!"});
    page->setAlarmLinkage_Btn()->click();
    EXPECT_TRUE(cam->sentAlarm().empty());
}

// ---------------------------------------------------------------- recognition

TEST_F(AlertPage, ThreeNewerReadsRebuildThePageOnceInTheirForm) {
    // The newer form is chosen from the capability alone, before any reply. The type popup waits
    // for a classification, and the first box is kept only for an identity check.
    show({0x41BB});
    EXPECT_TRUE(page->recognitionBuiltNewer());
    EXPECT_FALSE(page->hasKownIsHumanCar());
    EXPECT_FALSE(page->rec_RecogType_PopBtn());  // no classification known yet
    CircleBorderView *first = page->humanCarRecAlert_V();

    answerNewerReads(2, 40, 1);
    ASSERT_TRUE(page->humanCarRecAlert_V());
    EXPECT_NE(page->humanCarRecAlert_V(), first);
    EXPECT_EQ(page->humanCarRecAlert_V()->title(), "智能人车识别");
    EXPECT_EQ(page->Rec_Switch_label()->text(), "AI报警");
    EXPECT_EQ(page->DrawRect_Switch_label()->text(), "框住识别对象");
    ASSERT_TRUE(page->rec_RecogType_PopBtn());
    EXPECT_EQ(page->rec_RecogType_PopBtn()->currentIndex(), 1);
    EXPECT_EQ(page->recSensitivity_TF()->text(), "40");
    EXPECT_TRUE(page->recSensitivity_TF()->isEnabled());
    EXPECT_EQ(page->show_NewCHRParam().Sensitivity, 40);
    // The box height must match the static helper's value for this form, so a layout change has to
    // keep the two in step.
    EXPECT_EQ(page->humanCarRecAlert_V()->height(),
              qRound(AlertSettingsViewController::recognitionBoxHeight(true, true)));

    // The next three succeed too: the section refreshes in place.
    CircleBorderView *second = page->humanCarRecAlert_V();
    cam->sentAlarm();
    page->getAllInfos_btn()->click();
    answerNewerReads(2, 70, 1);
    EXPECT_EQ(page->humanCarRecAlert_V(), second);
    EXPECT_EQ(page->recSensitivity_TF()->text(), "70");
    EXPECT_TRUE(toasts().empty());
}

TEST_F(AlertPage, TwoOfThreeNewerReadsReportTheFailureAndDoNotRebuild) {
    show({0x41BB});
    CircleBorderView *first = page->humanCarRecAlert_V();
    // One failure among the three gives a single failure toast. The form stays as built and is not
    // marked known.
    cam->reply(0x41BB, words({1, 0}));
    cam->fail(0x41BD);
    cam->reply(0x41BF, words({0, 0}));
    settle();
    EXPECT_EQ(toasts(), std::vector<QString>{"AI报警获取失败"});
    EXPECT_EQ(page->humanCarRecAlert_V(), first);
    EXPECT_FALSE(page->hasKownIsHumanCar());
}

TEST_F(AlertPage, NewerWriteSendsThreeAndAFailedOneRestoresTheConfirmedValues) {
    show({0x41BB});
    answerNewerReads(0, 40);
    EXPECT_FALSE(page->rec_RecogType_PopBtn());  // no classification offered
    EXPECT_EQ(page->humanCarRecAlert_V()->title(), "智能人形识别");
    cam->sentAlarm();
    // The newer write sends three commands in a fixed order: 0x41BC, then 0x41BE with sensitivity
    // 66 in word 1, then 0x41C0 with response index 0.
    page->off_drawRect_Switch_Btn()->click();
    page->recSensitivity_TF()->setText("66");
    page->rec_ResponeType_PopBtn()->setCurrentIndex(0);
    page->setHumanCarRec_Btn()->click();
    const std::vector<Sent> sent = cam->sentAlarm();
    ASSERT_EQ(sent.size(), 3u);
    EXPECT_EQ(sent[0].code, 0x41BCu);
    EXPECT_EQ(hexOf(sent[0].payload), hexOf(words({1, 0})));
    EXPECT_EQ(sent[1].code, 0x41BEu);
    EXPECT_EQ(hexOf(sent[1].payload), hexOf(words({0, 66, 0, 0})));
    EXPECT_EQ(sent[2].code, 0x41C0u);
    EXPECT_EQ(hexOf(sent[2].payload), hexOf(words({0, 0})));

    // A single failed set among the three gives one set-failure toast and rolls the record and
    // every control back to the confirmed 40, draw-rect on and response 1.
    cam->reply(0x41BC, {});
    cam->fail(0x41BE);
    cam->reply(0x41C0, {});
    settle();
    EXPECT_EQ(toasts(), std::vector<QString>{"设置失败!"});
    // The record and every control go back to what the camera confirmed.
    EXPECT_EQ(cam->NewCHRParam()->Sensitivity, 40);
    EXPECT_EQ(page->recSensitivity_TF()->text(), "40");
    EXPECT_TRUE(page->on_drawRect_Switch_Btn()->isChecked());
    EXPECT_EQ(page->rec_ResponeType_PopBtn()->currentIndex(), 1);

    // A full success updates the page's copy.
    clearToasts();
    page->recSensitivity_TF()->setText("77");
    page->setHumanCarRec_Btn()->click();
    for (uint32_t code : {0x41BC, 0x41BE, 0x41C0}) cam->reply(code, {});
    settle();
    EXPECT_EQ(toasts(), std::vector<QString>{"设置成功!"});
    EXPECT_EQ(page->show_NewCHRParam().Sensitivity, 77);
}

TEST_F(AlertPage, OutOfRangeSensitivityIsRefusedBeforeTheRecordChanges) {
    show({0x41BB});
    answerNewerReads(2, 40, 0);
    cam->sentAlarm();
    page->rec_RecogType_PopBtn()->setCurrentIndex(1);
    page->off_drawRect_Switch_Btn()->click();
    // 150 is refused by the range check before anything is written, so the record keeps type 0 and
    // DrawRect 1 even though the popup and switch were changed.
    page->recSensitivity_TF()->setText("150");
    page->setHumanCarRec_Btn()->click();
    MessageWindowController *notice = page->messageHost().window(MessageWindowKind::LongTipOfDevManage);
    ASSERT_TRUE(notice);
    EXPECT_EQ(notice->tipContentLabel()->text(), "灵敏度超出范围(1-100)，请重新设置！");
    notice->sureBtn()->click();
    EXPECT_TRUE(cam->sentAlarm().empty());
    EXPECT_EQ(cam->NewCHRParam()->IntelligentClassificationType, 0);
    EXPECT_EQ(cam->NewCHRParam()->DrawRect, 1);

    // So a restore of the default sends the camera's type, not the refused one,
    // and its reply is not counted as one of three.
    page->restoreSensitivityDefault();
    const std::vector<Sent> sent = cam->sentAlarm();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].code, 0x41BEu);
    EXPECT_EQ(hexOf(sent[0].payload), hexOf(words({1, 50, 0, 0})));
    cam->reply(0x41BE, {});
    settle();
    EXPECT_EQ(toasts(), std::vector<QString>{"设置成功!"});
    EXPECT_EQ(page->recSensitivity_TF()->text(), "50");
    EXPECT_FALSE(cam->NewCHRParam()->isSettingSensitivity);
    EXPECT_EQ(cam->NewCHRParam()->nowNum, 3u);  // the reads' count, untouched

    // Already at the default: the notice at once, nothing sent.
    clearToasts();
    // With the field already at 50, the success toast comes at once and no command is queued.
    page->restoreSensitivityDefault();
    EXPECT_TRUE(cam->sentAlarm().empty());
    EXPECT_EQ(toasts(), std::vector<QString>{"设置成功!"});
}

TEST_F(AlertPage, ChangingTheTypeAsksFirstAndCancelPutsBackOnlyTheType) {
    show({0x41BB});
    answerNewerReads(2, 40, 0);
    cam->sentAlarm();
    // Changing the type must ask first. Cancel restores only the record's type (0); the
    // sensitivity of 60 stays in the record and the popup keeps index 1.
    page->rec_RecogType_PopBtn()->setCurrentIndex(1);
    page->recSensitivity_TF()->setText("60");
    page->setHumanCarRec_Btn()->click();
    MessageWindowController *question = page->messageHost().window(MessageWindowKind::ChoseAndTip);
    ASSERT_TRUE(question);
    EXPECT_EQ(question->tipContentLabel()->text(), "修改识别类型会导致设备重启，是否继续?");
    question->cancelBtn()->click();
    EXPECT_TRUE(cam->sentAlarm().empty());
    EXPECT_EQ(cam->NewCHRParam()->IntelligentClassificationType, 0);
    EXPECT_EQ(cam->NewCHRParam()->Sensitivity, 60);  // the user's other choices stay
    EXPECT_EQ(page->rec_RecogType_PopBtn()->currentIndex(), 1);

    // Confirming on a second click sends the full three-command write.
    page->setHumanCarRec_Btn()->click();
    question = page->messageHost().window(MessageWindowKind::ChoseAndTip);
    ASSERT_TRUE(question);
    question->sureBtn()->click();
    EXPECT_EQ(cam->sentCodes(), (std::vector<uint32_t>{0x41BC, 0x41BE, 0x41C0}));
}

TEST_F(AlertPage, OlderSetWritesOneRecordAndAFailedReadPutsTheConfirmedOneBack) {
    show({0x419B});
    // The older form has neither the sensitivity field nor the restore button.
    EXPECT_FALSE(page->recSensitivity_TF());
    EXPECT_FALSE(page->restoreDefaultSensitivity_Btn());
    cam->reply(0x419B, words({1, 0, 1, 9}));
    settle();
    EXPECT_TRUE(page->on_rec_Switch_Btn()->isChecked());
    cam->sentAlarm();
    // The older set writes the whole record as one 0x419C with no restart question. Only word 1
    // changes, from 0 to 1, for draw-rect on.
    page->on_drawRect_Switch_Btn()->click();
    page->setHumanCarRec_Btn()->click();
    EXPECT_FALSE(page->messageHost().window(MessageWindowKind::ChoseAndTip));
    std::vector<Sent> sent = cam->sentAlarm();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].code, 0x419Cu);
    EXPECT_EQ(hexOf(sent[0].payload), hexOf(words({1, 1, 1, 9})));
    cam->reply(0x419C, {});
    settle();
    EXPECT_EQ(page->show_HRParam().DrawRect, 1);

    // The camera's record changes; a failed read puts the confirmed one back.
    cam->HRParam()->HSRenable = 0;
    cam->fail(0x419B);
    settle();
    EXPECT_EQ(cam->HRParam()->HSRenable, 1);
    EXPECT_EQ(toasts(), (std::vector<QString>{"设置成功!", "人形报警获取失败"}));

    // Switched off: details disabled, the set button stays for writing "off".
    page->off_rec_Switch_Btn()->click();
    EXPECT_FALSE(page->on_drawRect_Switch_Btn()->isEnabled());
    EXPECT_FALSE(page->rec_ResponeType_PopBtn()->isEnabled());
    EXPECT_TRUE(page->setHumanCarRec_Btn()->isEnabled());
}

// ---------------------------------------------------------------- factory password, hiding

TEST_F(AlertPage, FactoryPasswordDisablesEveryControlAndWarnsOncePerAppearance) {
    // This password makes the page apply the factory-password lock. The observer counts the
    // login-page notifications the page posts.
    cam = AlarmTestCamera::make(QStringLiteral("mirel"));
    int posted = 0;
    const auto token = wz::NotificationCenter::defaultCenter().addObserver(
        DeviceSettingsPage::loginInfosNotificationName(), [&](const wz::Notification &) { ++posted; });
    show({0x41BB});
    EXPECT_EQ(modal.runs, 0);  // the form is not known yet: no lock so far
    // The lock waits for the form to be known, so the warning follows the newer reads.
    answerNewerReads(2);
    EXPECT_TRUE(spinUntil([&] { return modal.runs == 1; }));
    MessageWindowController *warning = page->messageHost().window(MessageWindowKind::LongWarning);
    ASSERT_TRUE(warning);
    EXPECT_EQ(warning->tipContentLabel()->text(), "为了隐私安全，请修改摄像机密码");
    for (QWidget *w : std::initializer_list<QWidget *>{page->setMoveDetection_Btn(), page->sensitivity_PopBtn(),
                                                        page->setHumanCarRec_Btn(), page->on_rec_Switch_Btn(),
                                                        page->voiceRange_TF(), page->getAllInfos_btn()})
        EXPECT_FALSE(w->isEnabled());

    // Another refresh of the section: still locked, no second warning.
    warning->cancelBtn()->click();
    page->getAllInfosAboutAlertSettings();
    answerNewerReads(2);
    EXPECT_TRUE(wztest::spinQuietFor(std::chrono::milliseconds(100), [&] { return modal.runs != 1; })) << "warned again";
    EXPECT_FALSE(page->getAllInfos_btn()->isEnabled());
    EXPECT_EQ(posted, 0);

    // The next appearance warns again; "确定" asks for the login page.
    page->viewWillDisappear();
    page->viewWillAppear();
    EXPECT_TRUE(spinUntil([&] { return modal.runs == 2; }));
    warning = page->messageHost().window(MessageWindowKind::LongWarning);
    ASSERT_TRUE(warning);
    warning->sureBtn()->click();
    EXPECT_TRUE(spinUntil([&] { return posted == 1; }));
    EXPECT_FALSE(page->setAlarmLinkage_Btn()->isEnabled());
    wz::NotificationCenter::defaultCenter().removeObserver(token);
}

TEST_F(AlertPage, RepliesAfterThePageWasHiddenChangeNothing) {
    show({});
    // The reply is queued and the page hides before it is applied. Hiding removes the views, so
    // the reply and the later failure change nothing and show no toast.
    cam->reply(0x5105, words({0, 1, 60, 0}));
    page->viewWillDisappear();
    settle();
    EXPECT_FALSE(page->voiceRange_TF());
    cam->fail(0x5107);
    settle();
    EXPECT_TRUE(toasts().empty());
    // The client camera itself went on parsing.
    EXPECT_EQ(cam->audioAla_Param()->u32Sensi, 60u);
}

TEST_F(AlertPage, AnotherSubscriberOfTheCameraKeepsItsStatesAndReplies) {
    std::vector<int> states;
    int replies = 0;
    // The first 4 comes from show()'s login and the last 0 comes after the page is hidden. The
    // page must pass every state through and must not swallow other subscribers.
    const int stateToken = cam->addCamerarecSessionStateBlock([&](MyDefCamera *, int s) { states.push_back(s); });
    const int replyToken = cam->addCamerarecIOCtrlBlock([&](MyDefCamera *, int, const uint8_t *, int, int) { ++replies; });
    show({});
    cam->setConnectState(5);
    cam->setConnectState(4);
    cam->reply(0x5105, words({0, 1, 60, 0}));
    page->viewWillDisappear();
    cam->setConnectState(0);
    EXPECT_EQ(states, (std::vector<int>{4, 5, 4, 0}));
    // The appearance's reads are only queued, so the single reply counted is the 0x5105.
    EXPECT_EQ(replies, 1);
    cam->removeCamerarecBlock(stateToken);
    cam->removeCamerarecBlock(replyToken);
}

TEST_F(AlertPage, WithoutACameraTheViewsAreCompleteAndEveryActionSaysNotConnected) {
    // Without a camera the page still builds every section with defaults: nine preset items and
    // low sensitivity. Each action answers only with the not-connected toast.
    page->viewWillAppear();
    spinFor(80);
    ASSERT_TRUE(page->alarmLinkage_V());
    EXPECT_EQ(page->alarmPresetPosition_PopBtn()->count(), 9);
    EXPECT_EQ(page->sensitivity_PopBtn()->currentText(), "灵敏度:低");
    page->getAllInfos_btn()->click();
    page->setMoveDetection_Btn()->click();
    EXPECT_EQ(toasts(), (std::vector<QString>{"设备未连接!", "设备未连接!"}));
}

// ---------------------------------------------------------------- video page

TEST(VideoSettingsPage, LaysOutItsPlaceholdersAndSendsNothing) {
    // The video page shows fixed placeholder values. Its set buttons queue nothing, and its views
    // are gone shortly after it disappears.
    auto cam = AlarmTestCamera::make();
    VideoSettingsViewController page;
    page.resize(800, 700);
    page.setMyCamera(std::static_pointer_cast<MyDefCamera>(cam));
    page.viewWillAppear();
    ASSERT_TRUE(page.videoCode_V());
    EXPECT_EQ(page.videoCode_V()->title(), "视频编码");
    EXPECT_EQ(page.videoParam_V()->title(), "视频参数");
    EXPECT_EQ(page.videoCodeType_PopBtn()->currentText(), "mainprofile");
    EXPECT_EQ(page.frequency_PopBtn()->count(), 2);
    EXPECT_EQ(page.videoCodeQuality_PopBtn()->count(), 6);
    EXPECT_EQ(page.frameRate_PopBtn()->count(), 12);
    EXPECT_EQ(page.mainFrameInterval_TF()->text(), "25");
    EXPECT_EQ(page.bitRate_TF()->text(), "1025");
    EXPECT_EQ(page.resolution_PopBtn()->itemText(1), "1640*552");
    EXPECT_TRUE(page.fixFrameRate_Btn()->isChecked());
    // The fixed and variable frame-rate buttons exclude each other.
    page.variableFrameRate_Btn()->click();
    EXPECT_FALSE(page.fixFrameRate_Btn()->isChecked());
    EXPECT_TRUE(page.variableFrameRate_Btn()->isChecked());
    for (QMRButton *b : {page.videoCode_Set_Btn(), page.VideoParam_Set_Btn(), page.VideoParam_resolution_Set_Btn()})
        b->click();
    EXPECT_TRUE(cam->sentAlarm().empty());
    page.viewWillDisappear();
    spinFor(10);
    EXPECT_FALSE(page.videoCode_V());
}
