// The alarm page's motion, sound-alarm, external-alarm and alarm-action
// sections: what their replies show and what their "设置" buttons send. The
// camera changes its records in place before it sends them, so after a
// refused write the records hold the user's choice.
#include "WZP2PForMac/settings/AlertSettingsViewController.h"

#include "WZP2PForMac/settings/AlertControlHelpers.h"
#include "WZP2PForMac/shell/QMRButton.h"
#include "WZP2PForMac/shell/QMRTextField.h"
#include "WZP2PForMac/shell/ShellStyle.h"
#include "WzP2PSDK/control/MyDefCamera.h"

#include <QCheckBox>
#include <QComboBox>
#include <QRadioButton>

using namespace wz::alarms;
using wz::shell::localizedString;

namespace {

// Sets the WindowText colour in the active, inactive and disabled groups alike, so the title keeps
// that colour in every state of the button. A null button is skipped.
void setTitleColour(QAbstractButton *b, const QColor &colour) {
    if (!b) return;
    QPalette p = b->palette();
    for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
        p.setColor(group, QPalette::WindowText, colour);
    b->setPalette(p);
}

}  // namespace

// ---------------------------------------------------------------- motion detection

void AlertSettingsViewController::setForTheInfosOfMoveDetection() {
    // A false answer from loggedInOrToast ends the click with nothing sent.
    if (!loggedInOrToast()) return;
    const std::shared_ptr<MyDefCamera> cam = camera();
    if (!cam) return;
    // A missing list or no selection gives item -1 and so sensitivity 0; item 2 gives 75.
    const int value = int(wz::alarms::motionSensitivityOfItem(itemOf(sensitivity_PopBtn_)));
    const bool switchOn = isOn(moveDetection_Btn_);
    // On: area 1 twice. Off: area 1, the areas 2 to 4 the camera holds, area 1.
    if (switchOn)
        cam->turnOnMotionDetection(value);
    else
        cam->turnOffMotionDetection(value);
    cam->setupMotionSensi(value, switchOn);
}

// Each of the four area replies refreshes the section from area 1.
void AlertSettingsViewController::refreshMotion(bool success) {
    const std::shared_ptr<MyDefCamera> cam = camera();
    if (!cam) return;
    // The section reads the area-1 record that the camera object holds.
    const auto area = cam->gmMdParamArea1();
    if (!success) {
        // A failed reply shows a toast only when no record is held; when one is held, the section
        // keeps what it shows.
        if (!area) toastRequestFailed();
        return;
    }
    // A record whose area is not 1 is ignored, so the switch and the list stay as they are.
    if (!area || area->u32Area != 1) return;
    // selectItem ignores a sensitivity that is not an item index, leaving the list unchanged.
    selectItem(sensitivity_PopBtn_, area->sensi());
    setOn(moveDetection_Btn_, area->u32Enable == 1);
}

// ---------------------------------------------------------------- sound alarm

void AlertSettingsViewController::clickToTurnOnCollectAudioButtonSelect() {
    setPair(on_voiceAlert_Btn_, off_voiceAlert_Btn_, true);
    // The range field takes input only while the alarm is switched on.
    setNumberFieldActive(voiceRange_TF_, true);
}

void AlertSettingsViewController::clickToTurnOffCollectAudioButtonDisSelect() {
    setPair(on_voiceAlert_Btn_, off_voiceAlert_Btn_, false);
    setNumberFieldActive(voiceRange_TF_, false);
}

void AlertSettingsViewController::setForTheInfosOfVoiceAlert() {
    if (!loggedInOrToast()) return;
    // The range holds whether the alarm is being switched on or off.
    const std::optional<int> value = wz::alarms::alarmPercent(voiceRange_TF_ ? voiceRange_TF_->text() : QString());
    if (!value) {
        showLongLongNoticeForWrongWithNoticeString(localizedString("音量超出范围(1-100)，请重新设置！"));
        return;
    }
    // The switch state is read from the "on" radio button alone.
    if (const std::shared_ptr<MyDefCamera> cam = camera())
        cam->setupAudoAlarmWithSensi(*value, isOn(on_voiceAlert_Btn_));
}

void AlertSettingsViewController::refreshSoundAlarm(bool success) {
    const std::shared_ptr<MyDefCamera> cam = camera();
    if (!cam) return;
    const auto record = cam->audioAla_Param();
    if (!success) {
        if (!record) toastRequestFailed();
        return;
    }
    if (!record) return;
    const bool on = record->u32Enable == 1;
    setPair(on_voiceAlert_Btn_, off_voiceAlert_Btn_, on);
    setNumberFieldActive(voiceRange_TF_, on);
    // While the factory password locks the page the field takes no input.
    if (locked_ && voiceRange_TF_) voiceRange_TF_->setEnabled(false);
    if (voiceRange_TF_) voiceRange_TF_->setText(QString::number(record->u32Sensi));
}

// ---------------------------------------------------------------- external alarm

void AlertSettingsViewController::clickToTurnOnAlwaysExternalAlertModeButtonSelect() {
    setPair(on_Always_externalAlertMode_Btn_, off_Always_externalAlertMode_Btn_, true);
}

void AlertSettingsViewController::clickToTurnOffAlwaysExternalAlertModeButtonDisSelect() {
    setPair(on_Always_externalAlertMode_Btn_, off_Always_externalAlertMode_Btn_, false);
}

void AlertSettingsViewController::setForTheInfosOfExternalAlert() {
    if (!loggedInOrToast()) return;
    // Sends the enable switch and the always-mode radio pair together in one call.
    if (const std::shared_ptr<MyDefCamera> cam = camera())
        cam->setupExternalAlarmParamWithSwitchOn(isOn(externalAlert_Btn_), isOn(on_Always_externalAlertMode_Btn_));
}

void AlertSettingsViewController::refreshExternalAlarm(bool success) {
    const std::shared_ptr<MyDefCamera> cam = camera();
    if (!cam) return;
    const auto record = cam->ext_Ala_Param();
    if (!success) {
        if (!record) toastRequestFailed();
        return;
    }
    if (!record) return;
    // Mode 1 selects the "always" radio button; any other mode selects its partner.
    setPair(on_Always_externalAlertMode_Btn_, off_Always_externalAlertMode_Btn_, record->u32Mode == 1);
    setOn(externalAlert_Btn_, record->u32Enable == 1);
}

// ---------------------------------------------------------------- alarm actions and alarm sound

wz::alarms::LinkageChoice AlertSettingsViewController::shownLinkageChoice() const {
    // Takes a snapshot of the linkage controls. It serves both as the values to write and as the
    // fallback for lists whose stored value has no item.
    wz::alarms::LinkageChoice c;
    c.emailSnap = isOn(emailSend_Alert_Btn_);
    c.ftpSnap = isOn(ftp_SavePicutre_Alert_Btn_);
    c.ftpRecord = isOn(ftp_SaveVideo_Alert_Btn_);
    c.relay = isOn(relayOutput_Btn_);
    c.relayTimeItem = itemOf(relayOutput_PopBtn_);
    c.sdSnap = isOn(savePictureToSDCard_Btn_);
    c.sdRecord = isOn(saveVideoToSDCard_Btn_);
    c.presetItem = itemOf(alarmPresetPosition_PopBtn_);
    return c;
}

wz::alarms::AlarmSoundChoice AlertSettingsViewController::shownAlarmSoundChoice() const {
    // The fields follow the order of AlarmSoundChoice: enable, type item, duration item.
    return {isOn(alerrtVoice_Btn_), itemOf(voiceType_PopBtn_), itemOf(timeLength_PopBtn_)};
}

void AlertSettingsViewController::setForAlarmLinkage() {
    if (!loggedInOrToast()) return;
    const std::shared_ptr<MyDefCamera> cam = camera();
    if (!cam) return;
    if (const auto link = cam->alarmLink_Param()) {
        // The channel and server fields of the held record go out unchanged, alongside the page's
        // choices.
        wz::alarms::writeLinkageChoice(shownLinkageChoice(), *link);
        cam->setUpAllInfosOfAlarmLinkageWithSelfAlarmLinkParam(link);
    }
    // The linkage is always sent first; the alarm sound follows only for a camera that supports
    // it.
    if (!cam->supportAlarmSound) return;
    if (const auto sound = cam->ala_SoundModel()) {
        wz::alarms::writeAlarmSoundChoice(shownAlarmSoundChoice(), *sound);
        cam->setUpAllInfosOfAlarmLinkageWithSelfAlarmSoundMdoel(sound);
    }
}

// The alarm-sound box can be ticked only once its lists take input.
void AlertSettingsViewController::clickUselessForButton(QAbstractButton *button) {
    // Only the alarm-sound box is unticked, and only while its type list is disabled; every other
    // button keeps its state.
    if (button && button == alerrtVoice_Btn_.data() && voiceType_PopBtn_ && !voiceType_PopBtn_->isEnabled())
        button->setChecked(false);
}

// E-mail and FTP servers are not edited on this page: their buttons stay
// hidden and answer only for a camera that is not logged in.
void AlertSettingsViewController::setForEmailSettings() { loggedInOrToast(); }

void AlertSettingsViewController::setForFTPSettings() { loggedInOrToast(); }

void AlertSettingsViewController::refreshLinkage(bool success) {
    const std::shared_ptr<MyDefCamera> cam = camera();
    if (!cam) return;
    const auto record = cam->alarmLink_Param();
    if (!success) {
        if (!record) toastRequestFailed();
        return;
    }
    if (!record) return;
    // Because the shown controls are passed in, a stored relay time or preset with no item leaves
    // its list as it is.
    const wz::alarms::LinkageChoice c = wz::alarms::linkageChoiceOf(*record, shownLinkageChoice());
    setOn(emailSend_Alert_Btn_, c.emailSnap);
    setOn(ftp_SavePicutre_Alert_Btn_, c.ftpSnap);
    setOn(ftp_SaveVideo_Alert_Btn_, c.ftpRecord);
    setOn(relayOutput_Btn_, c.relay);
    selectItem(relayOutput_PopBtn_, c.relayTimeItem);
    setOn(savePictureToSDCard_Btn_, c.sdSnap);
    setOn(saveVideoToSDCard_Btn_, c.sdRecord);
    selectItem(alarmPresetPosition_PopBtn_, c.presetItem);
}

void AlertSettingsViewController::refreshAlarmSound(bool success) {
    const std::shared_ptr<MyDefCamera> cam = camera();
    if (!cam) return;
    // Whatever the reply: the lists take input now, unless the lock holds.
    if (cam->supportAlarmSound) setTitleColour(alerrtVoice_Btn_, wz::shell::lightGrayTextColor());
    if (factoryPasswordLocked()) {
        // Under the lock only the range field is disabled; the two lists keep whatever enabled
        // state they had.
        if (voiceRange_TF_) voiceRange_TF_->setEnabled(false);
    } else {
        // Null entries, for controls that were not built, are skipped.
        for (QWidget *w : std::initializer_list<QWidget *>{voiceRange_TF_, voiceType_PopBtn_, timeLength_PopBtn_})
            if (w) w->setEnabled(true);
    }
    const auto record = cam->ala_SoundModel();
    if (!success) {
        if (!record) toastRequestFailed();
        return;
    }
    if (!record) return;
    const wz::alarms::AlarmSoundChoice c = wz::alarms::alarmSoundChoiceOf(*record, shownAlarmSoundChoice());
    setOn(alerrtVoice_Btn_, c.enable);
    selectItem(voiceType_PopBtn_, c.typeItem);
    // The type and duration follow the same rule: a stored value with no item keeps the shown
    // selection.
    selectItem(timeLength_PopBtn_, c.durationItem);
}
