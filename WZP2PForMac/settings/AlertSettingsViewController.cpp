// The alarm page's frame: appearance, the read requests, the routing of the
// camera's replies, the judging of the three newer recognition replies, the
// rebuild, the enable pass with the factory-password lock, its message
// windows and the filter of its number fields.
#include "WZP2PForMac/settings/AlertSettingsViewController.h"

#include "WZP2PForMac/settings/SettingsCamera.h"
#include "WZP2PForMac/settings/SettingsWidgets.h"
#include "WZP2PForMac/shell/MessageWindowHost.h"
#include "WZP2PForMac/shell/QMRButton.h"
#include "WZP2PForMac/shell/QMRTextField.h"
#include "WZP2PForMac/shell/ShellStyle.h"
#include "WzP2PSDK/control/MyDefCamera.h"
#include "platform/foundation/Dispatch.h"
#include "platform/foundation/NotificationCenter.h"

#include <QLineEdit>
#include <QRadioButton>

using wz::alarms::AlarmReplyRoute;
using wz::alarms::RecognitionJudgement;
using wz::shell::localizedString;

namespace {

using Page = AlertSettingsViewController;

// Delay before the factory-password warning opens after the enable pass.
constexpr std::chrono::milliseconds kWarningDelay{50};
// Delay between disabling the controls and posting the login-page notification.
constexpr std::chrono::milliseconds kPostDelay{50};
// Delay between removing all subviews and building the page again.
constexpr std::chrono::milliseconds kRebuildDelay{10};
// Delay before the recognition details are disabled when the form is not yet known.
constexpr std::chrono::milliseconds kDetailsOffDelay{50};

}  // namespace

AlertSettingsViewController::AlertSettingsViewController(QWidget *parent) : DeviceSettingsPage(parent) {
    setObjectName(QStringLiteral("AlertSettingsViewController"));
}

AlertSettingsViewController::~AlertSettingsViewController() = default;

QString AlertSettingsViewController::restartQuestion() {
    return localizedString("修改识别类型会导致设备重启，是否继续?");
}

std::shared_ptr<MyDefCamera> AlertSettingsViewController::camera() const {
    // Null when the page has no settings camera or that camera has no client camera.
    return camera_ ? camera_->clientCamera() : nullptr;
}

bool AlertSettingsViewController::clientSupports(uint32_t code) const {
    const std::shared_ptr<MyDefCamera> cam = camera();
    if (!cam) return false;
    const auto table = cam->commandFunction();
    // False when there is no camera, no capability table, or the code is missing from the table.
    return table && table->getCmdFunction(code);
}

// The newer three-command form is chosen only by support for the car-human switch read.
bool AlertSettingsViewController::newerRecognition() const { return clientSupports(WZ_P2P_GET_CAR_HUMAN_SWITCH); }

bool AlertSettingsViewController::factoryPasswordLocked() const {
    return camera_ && camera_->getIfNowUserIsAdminNeedStateLogin(true);
}

// ---------------------------------------------------------------- appearance

void AlertSettingsViewController::pageWillAppear() {
    // Both flags are reset on every appearance, so the warning can show once each time.
    // hasKownIsHumanCar_ is not reset and carries over between appearances.
    hasNoticed_PasswordAdmin_ = false;
    locked_ = false;
    // The form the camera calls for, as far as its records tell already.
    bool newer = false;
    if (isLoggedIn()) {
        if (newerRecognition()) {
            newer = true;
            // In the newer form, a nonzero SensitivityDefault means an earlier read already filled
            // the record. With 0, the section is still built in the newer form but left unfilled
            // until the read arrives.
            if (camera()->NewCHRParam()->SensitivityDefault != 0) hasKownIsHumanCar_ = true;
        } else {
            hasKownIsHumanCar_ = true;
        }
    }
    // Reads are sent only after the controls exist, so the replies have something to fill.
    buildSections(newer);
    getAllInfosAboutAlertSettings();
}

// Control pointers are cleared on disappearance; replies arriving later find nulls, which the
// setters check for.
void AlertSettingsViewController::pageWillDisappear() { dropControls(); }

void AlertSettingsViewController::buildSections(bool newerRecognition) {
    // Boxes stack downward from nextBoxTop_, so it starts at 0 on each build.
    nextBoxTop_ = 0;
    setUpMoveDetectionViews();
    setUpHumanCarRecogenationViewsIsNewType(newerRecognition);
    // The recognition section fills itself once its form is known; its enable
    // pass then reaches the two sections built so far, so that the sections
    // below keep their built defaults (the sound lists stay off until the
    // alarm-sound reply).
    if (hasKownIsHumanCar_)
        refrenshHumanCarRecgViewsAgain(newerRecognition);
    else
        after(kDetailsOffDelay, [this] { canHumanCarRecUserEnable(false); });
    setUpVoiceAlertViews();
    setUpExternalAlertViews();
    setUpActionWithAlarmViews();
    // The factory-password lock holds for every section, also those built
    // after the pass.
    if (locked_) setAllControlsEnabled(false);
}

void AlertSettingsViewController::setUpUIViewsAgain() { buildSections(newerRecognition()); }

// ---------------------------------------------------------------- requests

void AlertSettingsViewController::sendRecognitionReads() {
    const std::shared_ptr<MyDefCamera> cam = camera();
    if (!cam) return;
    // The newer read takes priority; a camera with neither capability gets no recognition read at
    // all.
    if (clientSupports(WZ_P2P_GET_CAR_HUMAN_SWITCH))
        cam->requestHumanRecongnitionIsCanCarNew();
    else if (clientSupports(WZ_P2P_GET_HUMAN_RECOGNITION))
        cam->requestHumanRecongnition();
}

void AlertSettingsViewController::getAllInfosAboutAlertSettings() {
    const std::shared_ptr<MyDefCamera> cam = camera();
    if (!cam) return;
    // Every reply to these five reads returns through replyHandler and handleReply.
    cam->requestMdParamAreas();
    sendRecognitionReads();
    cam->requestAudibleAlarm();
    cam->requestExternalAlarmParam();
    cam->requestAllInfosOfAlarmLinkage();
}

void AlertSettingsViewController::clickToGetAllInfos() {
    // Only the button checks the login; getAllInfosAboutAlertSettings itself sends whatever the
    // state.
    if (!loggedInOrToast()) return;
    getAllInfosAboutAlertSettings();
}

// When the camera logs in while the page is shown, only the recognition is
// asked again: its form may have become known.
void AlertSettingsViewController::cameraStateChanged(int state) {
    if (state == 4) sendRecognitionReads();
}

// ---------------------------------------------------------------- replies

DeviceSettingsPage::ReplyHandler AlertSettingsViewController::replyHandler() const {
    // The camera has parsed the reply into its record already; the page reads
    // the record on the main thread and needs only the code and the length.
    return [](const Reply &r) -> PageStep {
        // Codes with no alarm route give an empty step, so the page is not called for unrelated
        // replies.
        if (wz::alarms::alarmReplyRoute(uint32_t(r.code)) == AlarmReplyRoute::None) return {};
        const uint32_t code = uint32_t(r.code);
        const int size = r.size;
        // Code and size are captured by value, so the step does not depend on the reply object
        // outliving the handler.
        return onPage<Page>([code, size](Page &p) { p.handleReply(code, size); });
    };
}

void AlertSettingsViewController::handleReply(uint32_t code, int size) {
    const bool ok = wz::alarms::alarmReplySucceeded(size);
    switch (wz::alarms::alarmReplyRoute(code)) {
    case AlarmReplyRoute::None: return;
    case AlarmReplyRoute::MotionRefresh: return refreshMotion(ok);
    case AlarmReplyRoute::SetResult: return toastSetResult(ok);
    case AlarmReplyRoute::SoundAlarmRefresh: return refreshSoundAlarm(ok);
    case AlarmReplyRoute::ExternalAlarmRefresh: return refreshExternalAlarm(ok);
    case AlarmReplyRoute::LinkageRefresh: return refreshLinkage(ok);
    case AlarmReplyRoute::AlarmSoundRefresh: return refreshAlarmSound(ok);
    case AlarmReplyRoute::OlderRecognitionRead:
        // A successful older read snapshots the record and either refreshes the section or, the
        // first time, rebuilds the page in the now-known form.
        if (ok) {
            getShowInfos_HumanCarRecParam();
            reSetUpViewsForHumanCarRecg();
        } else {
            // A failed older read puts the last confirmed values back into the record before the
            // toast.
            setBackHumanCarRecParam_WithShowInfos();
            toast(localizedString("人形报警获取失败"));
        }
        return;
    case AlarmReplyRoute::OlderRecognitionSet:
        // A failed older set does not refresh the snapshot or restore the record, so the record
        // keeps the user's unconfirmed values.
        if (ok) getShowInfos_HumanCarRecParam();
        return toastSetResult(ok);
    case AlarmReplyRoute::NewerRecognitionRead: return judgeHasRequestAllAndNowIsSuccess(ok, false);
    case AlarmReplyRoute::NewerRecognitionSet: return judgeHasRequestAllAndNowIsSuccess(ok, true);
    case AlarmReplyRoute::NewerRecognitionParam: {
        const std::shared_ptr<MyDefCamera> cam = camera();
        if (!cam) return;
        // The reply to a restore of the default sensitivity is not counted.
        if (!cam->NewCHRParam()->isSettingSensitivity) return judgeHasRequestAllAndNowIsSuccess(ok, true);
        onSensitivityRestored(ok);
        // The flag is cleared only after the restore result is shown, so the next parameter reply
        // is counted normally.
        cam->changeNewCHRParam([](CarAndHumanRecParam &r) { r.isSettingSensitivity = false; });
        return;
    }
    }
}

void AlertSettingsViewController::judgeHasRequestAllAndNowIsSuccess(bool success, bool isSetInfo) {
    const std::shared_ptr<MyDefCamera> cam = camera();
    if (!cam) return;
    RecognitionJudgement judgement = RecognitionJudgement::Pending;
    // Counting happens inside the record change, because the tally that countRecognitionReply
    // keeps lives in the camera's record.
    cam->changeNewCHRParam(
        [&](CarAndHumanRecParam &r) { judgement = wz::alarms::countRecognitionReply(r, success, isSetInfo); });
    switch (judgement) {
    // Pending means fewer than all three replies of the round have arrived, so nothing is shown
    // yet.
    case RecognitionJudgement::Pending: return;
    case RecognitionJudgement::ReadAllOk:
        getShowInfos_HumanCarRecParam();
        return reSetUpViewsForHumanCarRecg();
    case RecognitionJudgement::WriteAllOk:
        getShowInfos_HumanCarRecParam();
        return toastSetResult(true);
    case RecognitionJudgement::ReadFailed: return toast(localizedString("AI报警获取失败"));
    case RecognitionJudgement::WriteFailed:
        // A failed newer set restores the record and the shown values from the last confirmed
        // snapshot. A failed read only shows a toast.
        setBackHumanCarRecParam_WithShowInfos();
        return toastSetResult(false);
    }
}

void AlertSettingsViewController::toastSetResult(bool success) {
    toast(localizedString(success ? "设置成功!" : "设置失败!"));
}

void AlertSettingsViewController::toastRequestFailed() { toast(localizedString("请求失败!")); }

// ---------------------------------------------------------------- rebuild

void AlertSettingsViewController::reSetUpViewsForHumanCarRecg() {
    if (hasKownIsHumanCar_) {
        // Once the form is known, only values and enabling are refreshed; the newer form
        // additionally requires a login.
        refrenshHumanCarRecgViewsAgain(isLoggedIn() && newerRecognition());
        return;
    }
    // The form is known now: the whole page is built again in it. The other
    // sections show their defaults until their next replies.
    hasKownIsHumanCar_ = true;
    // Pointers are cleared before the subviews are removed, so nothing reaches the removed widgets
    // through them.
    dropControls();
    wz::settings::removeAllSubviews(this);
    // The rebuild runs later, after the removal has finished.
    after(kRebuildDelay, [this] { setUpUIViewsAgain(); });
}

void AlertSettingsViewController::dropControls() {
    // Assigning null to a QPointer only forgets the widget; the widgets themselves are removed
    // through removeAllSubviews.
    for (QPointer<CircleBorderView> *box :
         {&moveDetection_V_, &humanCarRecAlert_V_, &voiceAlert_V_, &externalAlert_V_, &alarmLinkage_V_})
        *box = nullptr;
    sensitivity_PopBtn_ = rec_RecogType_PopBtn_ = rec_ResponeType_PopBtn_ = nullptr;
    relayOutput_PopBtn_ = voiceType_PopBtn_ = timeLength_PopBtn_ = alarmPresetPosition_PopBtn_ = nullptr;
    moveDetection_Btn_ = externalAlert_Btn_ = nullptr;
    emailSend_Alert_Btn_ = ftp_SavePicutre_Alert_Btn_ = ftp_SaveVideo_Alert_Btn_ = relayOutput_Btn_ = nullptr;
    savePictureToSDCard_Btn_ = saveVideoToSDCard_Btn_ = alerrtVoice_Btn_ = nullptr;
    on_rec_Switch_Btn_ = off_rec_Switch_Btn_ = on_drawRect_Switch_Btn_ = off_drawRect_Switch_Btn_ = nullptr;
    on_voiceAlert_Btn_ = off_voiceAlert_Btn_ = nullptr;
    on_Always_externalAlertMode_Btn_ = off_Always_externalAlertMode_Btn_ = nullptr;
    Rec_Switch_label_ = DrawRect_Switch_label_ = nullptr;
    recSensitivity_TF_ = voiceRange_TF_ = nullptr;
    setMoveDetection_Btn_ = restoreDefaultSensitivity_Btn_ = setHumanCarRec_Btn_ = setVoiceAlert_Btn_ = nullptr;
    setExternalAlert_Btn_ = setEmailAlert_Btn_ = setFTPAlert_Btn_ = setAlarmLinkage_Btn_ = getAllInfos_btn_ = nullptr;
}

// ---------------------------------------------------------------- enable pass and lock

void AlertSettingsViewController::refrenshUIsForHumanCarDevInfos() {
    const bool locked = factoryPasswordLocked();
    // locked_ remembers this result, so buildSections can also disable the sections built after
    // this pass.
    locked_ = locked;
    setAllControlsEnabled(!locked);
    if (locked)
        after(kWarningDelay, [this] { showLongWarningForWrongWithNoticeString(factoryPasswordWarningText()); });

    const bool offersRecognition =
        isLoggedIn() && (clientSupports(WZ_P2P_GET_CAR_HUMAN_SWITCH) || clientSupports(WZ_P2P_GET_HUMAN_RECOGNITION));
    if (setHumanCarRec_Btn_) setHumanCarRec_Btn_->setEnabled(offersRecognition && !locked);
    if (offersRecognition) {
        // The details are enabled only when the page is unlocked and the alarm radio is on; for
        // example, unlocked with the alarm off still disables them.
        canHumanCarRecUserEnable(!locked && on_rec_Switch_Btn_ && on_rec_Switch_Btn_->isChecked());
    } else {
        // Without any recognition capability, the alarm radios are disabled too, not just the
        // details.
        for (QRadioButton *r : {on_rec_Switch_Btn_.data(), off_rec_Switch_Btn_.data()})
            if (r) r->setEnabled(false);
        canHumanCarRecUserEnable(false);
    }
}

void AlertSettingsViewController::showLongWarningForWrongWithNoticeString(const QString &text) {
    // Later passes in the same appearance do not open the warning again.
    if (hasNoticed_PasswordAdmin_) return;
    hasNoticed_PasswordAdmin_ = true;
    messageHost().showLongWarningForWrongWithNoticeString(
        text, [this] { clickToLoginInfosVC(); }, [this] { cancelToSetAllUIsDisEnable(); });
}

void AlertSettingsViewController::clickToLoginInfosVC() {
    setAllControlsEnabled(false);
    // The parameters page answers with the camera login page.
    wz::dispatchMainAfter(kPostDelay, [] {
        wz::NotificationCenter::defaultCenter().post(loginInfosNotificationName());
    });
}

void AlertSettingsViewController::cancelToSetAllUIsDisEnable() { setAllControlsEnabled(false); }

void AlertSettingsViewController::showLongLongNoticeForWrongWithNoticeString(const QString &text) {
    messageHost().showLongLongNoticeForWrongWithNoticeString(text);
}

// ---------------------------------------------------------------- number fields

void AlertSettingsViewController::controlTextDidChange(QLineEdit *field) {
    // Only the recognition sensitivity field and the sound range field are filtered; edits to
    // other fields are ignored here.
    if (!field || (field != recSensitivity_TF_.data() && field != voiceRange_TF_.data())) return;
    const QString filtered = wz::alarms::filterAlarmNumber(field->text());
    // The text is rewritten only when filtering changed it, so the change that setText causes
    // passes through unchanged.
    if (filtered != field->text()) field->setText(filtered);
}

void AlertSettingsViewController::setNumberFieldActive(QLineEdit *field, bool active) {
    if (!field) return;
    field->setEnabled(active);
    // Both looks keep the same border; the inactive one greys the text and clears the background.
    field->setStyleSheet(active ? QStringLiteral("QLineEdit { border: 1.5px solid rgb(58,130,205); color: black; "
                                                 "background: white; }")
                                : QStringLiteral("QLineEdit { border: 1.5px solid rgb(58,130,205); "
                                                 "color: rgb(170,170,170); background: transparent; }"));
}
