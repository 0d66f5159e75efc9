// The alarm settings page against the simulated camera over real sockets:
// every section's set comes back from the camera's state when the page reads
// again; the older and the newer recognition command sets each against a
// camera with those capabilities; the factory-password lock; and another
// subscriber of the camera (as the live view is) keeps its states and
// replies while the page is open.
#include "WZP2PForMac/settings/AlertSettingsViewController.h"
#include "WZP2PForMac/shell/CircleBorderView.h"
#include "WZP2PForMac/shell/DefineSettings.h"
#include "WZP2PForMac/shell/MessageWindowHost.h"
#include "WZP2PForMac/shell/QMRButton.h"
#include "tests/WZP2PForMac/settings/SettingsCamsim.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QRadioButton>

using namespace settingstest;

namespace {

class AlertPageE2e : public ::testing::Test {
protected:
    void SetUp() override {
        PageNotices::setShared(&notices);
        ModalSession::setShared(&modal);
    }
    void TearDown() override {
        if (page && page->isShown()) page->viewWillDisappear();
        page.reset();
        if (cam) cam->disconnect();
        cam.reset();
        rig.stop();
        wztest::runPostedSteps();
        ModalSession::setShared(nullptr);
        PageNotices::setShared(nullptr);
    }

    // A simulated camera with these extra capabilities and the client camera
    // logged in to it with `password`.
    void start(std::vector<uint32_t> caps, const char *password = kSimPassword) {
        ASSERT_NO_FATAL_FAILURE(rig.start(std::move(caps), password));
        cam = rig.connect(QString::fromLatin1(password));
        ASSERT_TRUE(CamsimRig::loggedIn(cam));
    }
    // Shows a new page for the camera and waits for its first replies.
    void open() {
        if (page && page->isShown()) page->viewWillDisappear();
        page = std::make_unique<AlertSettingsViewController>();
        page->resize(800, 760);
        page->setMyCamera(cam);
        page->viewWillAppear();
        ASSERT_TRUE(spinUntil([&] { return cam->alarmLink_Param() && cam->audioAla_Param() && cam->ext_Ala_Param(); }));
        spinFor(300);
    }
    // Waits for this many more "设置成功!" notices (and no failure).
    bool setsSucceeded(size_t more) {
        const size_t want = notices.toasts().size() + more;
        const bool done = spinUntil([&] { return notices.toasts().size() >= want; });
        for (const QString &t : notices.toasts()) EXPECT_EQ(t, "设置成功!");
        return done;
    }

    CamsimRig rig;
    std::shared_ptr<MyDefCamera> cam;
    std::unique_ptr<AlertSettingsViewController> page;
    NoticeLog notices;
    InstantModalSession modal;
};

std::vector<uint32_t> with(std::vector<uint32_t> a, const std::vector<uint32_t> &b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

}  // namespace

TEST_F(AlertPageE2e, EverySectionsSetIsReadBackFromTheCamera) {
    ASSERT_NO_FATAL_FAILURE(
        start(with({WZ_P2P_SET_MD_PARAM_NEW, WZ_P2P_GET_ALARM_SOUND}, camsim::OlderRecognitionCapabilities())));
    ASSERT_NO_FATAL_FAILURE(open());
    // The camera's first values.
    EXPECT_EQ(page->sensitivity_PopBtn()->currentText(), "灵敏度:中");
    EXPECT_TRUE(page->moveDetection_Btn()->isChecked());
    EXPECT_EQ(page->voiceRange_TF()->text(), "50");
    EXPECT_TRUE(page->off_voiceAlert_Btn()->isChecked());
    EXPECT_TRUE(page->on_Always_externalAlertMode_Btn()->isChecked());
    EXPECT_TRUE(page->saveVideoToSDCard_Btn()->isChecked());
    // The alarm sound's reply may come after the three the page waits for.
    EXPECT_TRUE(spinUntil([&] { return page->voiceType_PopBtn()->currentText() == "犬吠"; }))
        << page->voiceType_PopBtn()->currentText().toStdString();
    EXPECT_EQ(page->timeLength_PopBtn()->currentText(), "10秒");
    EXPECT_FALSE(page->recognitionBuiltNewer());
    EXPECT_TRUE(page->off_rec_Switch_Btn()->isChecked());
    EXPECT_TRUE(page->setHumanCarRec_Btn()->isEnabled());

    // Motion off at "high": areas 1, 2, 3, 4 and 1 again.
    page->sensitivity_PopBtn()->setCurrentIndex(2);
    page->moveDetection_Btn()->setChecked(false);
    page->setMoveDetection_Btn()->click();
    ASSERT_TRUE(setsSucceeded(5));
    // Sound alarm on at 77; external alarm on, normally closed.
    page->on_voiceAlert_Btn()->click();
    page->voiceRange_TF()->setText("77");
    page->setVoiceAlert_Btn()->click();
    page->off_Always_externalAlertMode_Btn()->click();
    page->externalAlert_Btn()->setChecked(true);
    page->setExternalAlert_Btn()->click();
    ASSERT_TRUE(setsSucceeded(2));
    // Linkage and alarm sound with one click.
    page->emailSend_Alert_Btn()->setChecked(true);
    page->saveVideoToSDCard_Btn()->setChecked(false);
    page->relayOutput_Btn()->setChecked(true);
    page->relayOutput_PopBtn()->setCurrentIndex(3);
    page->alarmPresetPosition_PopBtn()->setCurrentIndex(5);
    page->alerrtVoice_Btn()->click();
    ASSERT_TRUE(page->alerrtVoice_Btn()->isChecked());
    page->voiceType_PopBtn()->setCurrentIndex(2);
    page->timeLength_PopBtn()->setCurrentIndex(2);
    page->setAlarmLinkage_Btn()->click();
    ASSERT_TRUE(setsSucceeded(2));
    // Human recognition in the older set.
    page->on_rec_Switch_Btn()->click();
    page->on_drawRect_Switch_Btn()->click();
    page->rec_ResponeType_PopBtn()->setCurrentIndex(1);
    page->setHumanCarRec_Btn()->click();
    ASSERT_TRUE(setsSucceeded(1));

    // The camera forgets nothing: a new page reads it all back (the client
    // camera's copies are dropped first, so that the page waits for them).
    cam->HRParam.set(nullptr);
    cam->alarmLink_Param.set(nullptr);
    cam->audioAla_Param.set(nullptr);
    cam->ext_Ala_Param.set(nullptr);
    cam->ala_SoundModel.set(nullptr);
    ASSERT_NO_FATAL_FAILURE(open());
    ASSERT_TRUE(spinUntil([&] { return page->on_rec_Switch_Btn() && page->on_rec_Switch_Btn()->isChecked(); }));
    ASSERT_TRUE(spinUntil([&] { return page->timeLength_PopBtn()->currentText() == "20秒"; }));
    EXPECT_EQ(page->sensitivity_PopBtn()->currentText(), "灵敏度:高");
    EXPECT_FALSE(page->moveDetection_Btn()->isChecked());
    EXPECT_EQ(cam->gmMdParamArea3()->u32Enable, 0u);
    EXPECT_EQ(cam->gmMdParamArea1()->u32Width, 100u);  // the rectangle went back as it was
    EXPECT_EQ(page->voiceRange_TF()->text(), "77");
    EXPECT_TRUE(page->on_voiceAlert_Btn()->isChecked());
    EXPECT_TRUE(page->off_Always_externalAlertMode_Btn()->isChecked());
    EXPECT_TRUE(page->externalAlert_Btn()->isChecked());
    EXPECT_TRUE(page->emailSend_Alert_Btn()->isChecked());
    EXPECT_FALSE(page->saveVideoToSDCard_Btn()->isChecked());
    EXPECT_TRUE(page->relayOutput_Btn()->isChecked());
    EXPECT_EQ(page->relayOutput_PopBtn()->currentText(), "30秒");
    EXPECT_EQ(page->alarmPresetPosition_PopBtn()->currentText(), "预置点 05");
    EXPECT_TRUE(page->alerrtVoice_Btn()->isChecked());
    EXPECT_EQ(page->voiceType_PopBtn()->currentText(), "自定义");
    EXPECT_EQ(page->timeLength_PopBtn()->currentText(), "20秒");
    EXPECT_TRUE(page->on_drawRect_Switch_Btn()->isChecked());
    EXPECT_EQ(page->rec_ResponeType_PopBtn()->currentIndex(), 1);
}

TEST_F(AlertPageE2e, TheNewerRecognitionSetIsReadJudgedAndWritten) {
    ASSERT_NO_FATAL_FAILURE(start(camsim::NewerRecognitionCapabilities()));
    ASSERT_NO_FATAL_FAILURE(open());
    // Three reads, then the page in its final form: human and vehicle.
    ASSERT_TRUE(spinUntil([&] { return page->rec_RecogType_PopBtn() != nullptr; }));
    EXPECT_TRUE(spinUntil([&] { return page->humanCarRecAlert_V()->title() == "智能人车识别"; }));
    EXPECT_EQ(page->recSensitivity_TF()->text(), "50");
    EXPECT_EQ(page->rec_RecogType_PopBtn()->currentText(), "人形识别");
    EXPECT_TRUE(notices.toasts().empty());

    page->on_rec_Switch_Btn()->click();
    page->recSensitivity_TF()->setText("61");
    page->rec_ResponeType_PopBtn()->setCurrentIndex(1);
    page->setHumanCarRec_Btn()->click();
    ASSERT_TRUE(setsSucceeded(1));
    EXPECT_EQ(page->show_NewCHRParam().Sensitivity, 61);

    // A change of type: asked, then written.
    page->rec_RecogType_PopBtn()->setCurrentIndex(1);
    page->setHumanCarRec_Btn()->click();
    MessageWindowController *question = page->messageHost().window(MessageWindowKind::ChoseAndTip);
    ASSERT_TRUE(question);
    question->sureBtn()->click();
    ASSERT_TRUE(setsSucceeded(1));

    cam->setNewCHRParam(nullptr);
    ASSERT_NO_FATAL_FAILURE(open());
    ASSERT_TRUE(spinUntil([&] { return page->recSensitivity_TF() && page->recSensitivity_TF()->text() == "61"; }));
    EXPECT_TRUE(page->on_rec_Switch_Btn()->isChecked());
    EXPECT_EQ(page->rec_RecogType_PopBtn()->currentText(), "人车识别");
    EXPECT_EQ(page->rec_ResponeType_PopBtn()->currentIndex(), 1);

    // The default sensitivity back with the one parameters command.
    page->restoreSensitivityDefault();
    ASSERT_TRUE(setsSucceeded(1));
    EXPECT_EQ(page->recSensitivity_TF()->text(), "50");
    cam->setNewCHRParam(nullptr);
    ASSERT_NO_FATAL_FAILURE(open());
    ASSERT_TRUE(spinUntil([&] { return page->recSensitivity_TF() && page->recSensitivity_TF()->text() == "50"; }));
}

TEST_F(AlertPageE2e, ACameraOfTheOlderSetIsNotAskedTheNewerCommands) {
    ASSERT_NO_FATAL_FAILURE(start(camsim::OlderRecognitionCapabilities()));
    ASSERT_NO_FATAL_FAILURE(open());
    EXPECT_FALSE(page->recognitionBuiltNewer());
    EXPECT_EQ(page->Rec_Switch_label()->text(), "人形报警");
    EXPECT_FALSE(page->recSensitivity_TF());
    ASSERT_TRUE(spinUntil([&] { return bool(cam->HRParam()); }));
    // This camera does not serve the newer set at all.
    std::atomic<int> refused{0};
    const int token = cam->addCamerarecIOCtrlBlock([&](MyDefCamera *, int code, const uint8_t *, int, int status) {
        if (code == WZ_P2P_GET_CAR_HUMAN_SWITCH && status < 0) ++refused;
    });
    cam->sendIOCtrl(WZ_P2P_GET_CAR_HUMAN_SWITCH, nullptr, 0);
    EXPECT_TRUE(spinUntil([&] { return refused == 1; }));
    cam->removeCamerarecBlock(token);
    EXPECT_TRUE(notices.toasts().empty());
}

TEST_F(AlertPageE2e, TheFactoryPasswordLocksEveryControlAndWarnsOncePerAppearance) {
    // A camera still on its factory password.
    ASSERT_NO_FATAL_FAILURE(start(camsim::OlderRecognitionCapabilities(), "mirel"));
    ASSERT_NO_FATAL_FAILURE(open());
    ASSERT_TRUE(spinUntil([&] { return modal.runs == 1; }));
    MessageWindowController *warning = page->messageHost().window(MessageWindowKind::LongWarning);
    ASSERT_TRUE(warning);
    EXPECT_EQ(warning->tipContentLabel()->text(), "为了隐私安全，请修改摄像机密码");
    const QList<QWidget *> controls = page->findChildren<QWidget *>();
    int enabled = 0;
    for (QWidget *w : controls)
        if (DefineSettings::isControl(w) && w->isEnabled() && w->window() != warning) ++enabled;
    EXPECT_EQ(enabled, 0);
    // The lock passes of replies that come while the warning shows leave
    // its own buttons answerable.
    cam->requestHumanRecongnition();
    EXPECT_TRUE(wztest::spinQuietFor(std::chrono::milliseconds(600), [&] {
        return !warning->sureBtn()->isEnabled() || !warning->cancelBtn()->isEnabled();
    })) << "the warning's buttons were locked";
    warning->cancelBtn()->click();

    // The recognition refreshes again: still locked, no second warning.
    cam->requestHumanRecongnition();
    EXPECT_TRUE(wztest::spinQuietFor(std::chrono::milliseconds(600), [&] {
        return modal.runs != 1 || page->setAlarmLinkage_Btn()->isEnabled();
    })) << "unlocked, or warned again";

    // The next appearance warns again, once.
    ASSERT_NO_FATAL_FAILURE(open());
    ASSERT_TRUE(spinUntil([&] { return modal.runs == 2; }));
    EXPECT_TRUE(wztest::spinQuietFor(std::chrono::milliseconds(300), [&] { return modal.runs != 2; })) << "warned twice";
}

TEST_F(AlertPageE2e, AnotherSubscriberKeepsReceivingWhileThePageIsOpen) {
    ASSERT_NO_FATAL_FAILURE(start(camsim::OlderRecognitionCapabilities()));
    // As the live view observes its cameras.
    std::mutex lock;
    std::vector<int> states;
    std::atomic<int> replies{0};
    const int stateToken = cam->addCamerarecSessionStateBlock([&](MyDefCamera *, int s) {
        std::lock_guard<std::mutex> g(lock);
        states.push_back(s);
    });
    const int replyToken = cam->addCamerarecIOCtrlBlock([&](MyDefCamera *, int, const uint8_t *, int, int) { ++replies; });
    ASSERT_NO_FATAL_FAILURE(open());
    EXPECT_GE(replies.load(), 8);  // the page's reads reached it as well

    // The session goes and comes back while the page is open.
    cam->disconnect();
    cam->connect();
    ASSERT_TRUE(CamsimRig::loggedIn(cam));
    // The state is stored before it is reported: wait for the report.
    EXPECT_TRUE(spinUntil([&] {
        std::lock_guard<std::mutex> g(lock);
        return !states.empty() && states.back() == 4;
    }));
    {
        std::lock_guard<std::mutex> g(lock);
        EXPECT_NE(std::find(states.begin(), states.end(), 0), states.end());
    }
    // Replies go on reaching it after the new login.
    const int before = replies;
    ASSERT_TRUE(spinUntil([&] { return replies > before; }));
    page->viewWillDisappear();
    cam->removeCamerarecBlock(stateToken);
    cam->removeCamerarecBlock(replyToken);
}
