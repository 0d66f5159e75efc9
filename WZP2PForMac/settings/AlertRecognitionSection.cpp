// The alarm page's recognition section: filling it from the camera's record,
// the page's copy of what the camera last confirmed, the radios, the set
// with its restart question, and the restore of the default sensitivity.
#include "WZP2PForMac/settings/AlertSettingsViewController.h"

#include "WZP2PForMac/settings/AlertControlHelpers.h"
#include "WZP2PForMac/shell/MessageWindowHost.h"
#include "WZP2PForMac/shell/QMRButton.h"
#include "WZP2PForMac/shell/QMRTextField.h"
#include "WZP2PForMac/shell/ShellStyle.h"
#include "WzP2PSDK/control/MyDefCamera.h"

#include <QComboBox>
#include <QRadioButton>

using namespace wz::alarms;
using wz::shell::localizedString;

namespace {

// The fields that the camera confirms and the page copies back and forth.
void copyConfirmed(const CarAndHumanRecParam &from, CarAndHumanRecParam &to) {
    to.HSRenable = from.HSRenable;
    to.res1 = from.res1;
    to.DrawRect = from.DrawRect;
    to.Sensitivity = from.Sensitivity;
    to.SensitivityDefault = from.SensitivityDefault;
    to.IntelligentClassification = from.IntelligentClassification;
    to.IntelligentClassificationType = from.IntelligentClassificationType;
    to.res2 = from.res2;
    to.Link = from.Link;
    to.res3 = from.res3;
}

void copyConfirmed(const humanRecognitionParam &from, humanRecognitionParam &to) {
    to.HSRenable = from.HSRenable;
    to.DrawRect = from.DrawRect;
    to.Link = from.Link;
    to.res = from.res;
}

}  // namespace

// Returns all zeros when there is no camera, and also in the older form when HRParam() yields
// nothing. In that case showRecognitionValues sets both radio pairs to off and selects item 0.
AlertSettingsViewController::RecognitionValues AlertSettingsViewController::recognitionRecord(bool newer) const {
    RecognitionValues v;
    const std::shared_ptr<MyDefCamera> cam = camera();
    if (!cam) return v;
    if (newer) {
        const auto r = cam->NewCHRParam();
        // The braced list fills RecognitionValues in declaration order: HSRenable, DrawRect, Link,
        // Sensitivity, IntelligentClassificationType. Reordering either side swaps values
        // silently.
        v = {r->HSRenable, r->DrawRect, r->Link, r->Sensitivity, r->IntelligentClassificationType};
    } else if (const auto r = cam->HRParam()) {
        // The older record has no sensitivity or type, so those two stay 0 and the older form
        // never shows them.
        v.HSRenable = r->HSRenable;
        v.DrawRect = r->DrawRect;
        v.Link = r->Link;
    }
    return v;
}

void AlertSettingsViewController::showRecognitionValues(bool newer) {
    const RecognitionValues v = recognitionRecord(newer);
    // Only the value 1 counts as on. A stored 0 or 2, for example, checks the off radio.
    setPair(on_rec_Switch_Btn_, off_rec_Switch_Btn_, v.HSRenable == 1);
    setPair(on_drawRect_Switch_Btn_, off_drawRect_Switch_Btn_, v.DrawRect == 1);
    // The sensitivity field and the type list belong to the newer form only; in the older form
    // they are left untouched.
    if (newer) {
        if (recSensitivity_TF_) recSensitivity_TF_->setText(QString::number(v.Sensitivity));
        // The list index is the type value itself, because the set step reads currentIndex()
        // straight back into IntelligentClassificationType. Entry order must therefore match the
        // camera's type numbers.
        selectItem(rec_RecogType_PopBtn_, v.IntelligentClassificationType);
    }
    // The response list uses the same index-equals-value rule for Link.
    selectItem(rec_ResponeType_PopBtn_, v.Link);
}

void AlertSettingsViewController::refrenshHumanCarRecgViewsAgain(bool newer) {
    // Values first, then the enable pass, because that pass reads whether on_rec_Switch_Btn_ is
    // checked to decide whether the details are enabled.
    showRecognitionValues(newer);
    refrenshUIsForHumanCarDevInfos();
}

void AlertSettingsViewController::getShowInfos_HumanCarRecParam() {
    const std::shared_ptr<MyDefCamera> cam = camera();
    if (!cam) return;
    if (newerRecognition()) {
        // Snapshots the camera's record into the page's copy after a confirmed read or set, so a
        // later failure can put these values back.
        copyConfirmed(*cam->NewCHRParam(), show_NewCHRParam_);
    } else {
        const auto r = cam->HRParam();
        // With no older record present, a default-constructed record is copied, which replaces the
        // previous snapshot.
        copyConfirmed(r ? *r : humanRecognitionParam(), show_HRParam_);
    }
}

void AlertSettingsViewController::setBackHumanCarRecParam_WithShowInfos() {
    const std::shared_ptr<MyDefCamera> cam = camera();
    if (!cam) return;
    const bool newer = newerRecognition();
    if (newer) {
        // The newer record is changed only through changeNewCHRParam; this writes the last
        // confirmed values back after a failed set.
        cam->changeNewCHRParam([this](CarAndHumanRecParam &r) { copyConfirmed(show_NewCHRParam_, r); });
    } else if (const auto r = cam->HRParam()) {
        copyConfirmed(show_HRParam_, *r);
    }
    // The radios, field and lists are redrawn from the restored record, so the page no longer
    // shows the rejected choice.
    showRecognitionValues(newer);
}

// ---------------------------------------------------------------- radios and enabling

void AlertSettingsViewController::clickToTurnOn_RecSwitch_ButtonSelect() {
    setPair(on_rec_Switch_Btn_, off_rec_Switch_Btn_, true);
    // Turning the alarm on or off also enables or disables the detail controls below it.
    canHumanCarRecUserEnable(true);
}

void AlertSettingsViewController::clickToTurnOff_RecSwitch_ButtonDisSelect() {
    setPair(on_rec_Switch_Btn_, off_rec_Switch_Btn_, false);
    canHumanCarRecUserEnable(false);
}

void AlertSettingsViewController::clickToTurnOn_DrawRect_ButtonSelect() {
    // The frame radios only change what is shown; nothing reaches the camera until the set button.
    setPair(on_drawRect_Switch_Btn_, off_drawRect_Switch_Btn_, true);
}

void AlertSettingsViewController::clickToTurnOff_DrawRect_ButtonDisSelect() {
    setPair(on_drawRect_Switch_Btn_, off_drawRect_Switch_Btn_, false);
}

// The details follow the alarm switch; the switch itself and the set button
// stay as they are, so that "off" can be written.
void AlertSettingsViewController::canHumanCarRecUserEnable(bool enable) {
    for (QWidget *w : std::initializer_list<QWidget *>{on_drawRect_Switch_Btn_, off_drawRect_Switch_Btn_,
                                                        restoreDefaultSensitivity_Btn_, rec_RecogType_PopBtn_,
                                                        rec_ResponeType_PopBtn_})
        if (w) w->setEnabled(enable);
    // The sensitivity field changes its look as well as its input state.
    setNumberFieldActive(recSensitivity_TF_, enable);
}

// ---------------------------------------------------------------- set

void AlertSettingsViewController::setForTheInfosOfHumanCarRec() {
    if (!loggedInOrToast()) return;
    const std::shared_ptr<MyDefCamera> cam = camera();
    if (!cam) return;
    // A missing radio counts as off and a missing list as index 0.
    const bool on = on_rec_Switch_Btn_ && on_rec_Switch_Btn_->isChecked();
    const bool framed = on_drawRect_Switch_Btn_ && on_drawRect_Switch_Btn_->isChecked();
    const int link = rec_ResponeType_PopBtn_ ? rec_ResponeType_PopBtn_->currentIndex() : 0;

    // Older form: the three fields are written into the camera's record in place, then sent. The
    // send happens even when there is no record to write into.
    if (!newerRecognition()) {
        if (const auto r = cam->HRParam()) {
            r->HSRenable = on ? 1 : 0;
            r->DrawRect = framed ? 1 : 0;
            r->Link = link;
        }
        cam->setHumanRecongnition();
        return;
    }

    // A sensitivity out of range is refused before the record changes, so a
    // later restore of the default sends what the camera holds.
    const std::optional<int> sensitivity =
        wz::alarms::alarmPercent(recSensitivity_TF_ ? recSensitivity_TF_->text() : QString());
    if (!sensitivity) {
        // alarmPercent yields nothing for text outside 1 to 100 (including empty text), and the
        // set stops here.
        showLongLongNoticeForWrongWithNoticeString(localizedString("灵敏度超出范围(1-100)，请重新设置！"));
        return;
    }
    const int type = rec_RecogType_PopBtn_ ? rec_RecogType_PopBtn_->currentIndex() : 0;
    // The previous type is read inside the same change that overwrites it, so the comparison below
    // uses the value the record held just before.
    int typeBefore = 0;
    // All five fields are written into the record in one change, even when the send below waits
    // for the user's answer.
    cam->changeNewCHRParam([&](CarAndHumanRecParam &r) {
        typeBefore = r.IntelligentClassificationType;
        r.HSRenable = on ? 1 : 0;
        r.DrawRect = framed ? 1 : 0;
        r.Sensitivity = *sensitivity;
        r.IntelligentClassificationType = type;
        r.Link = link;
    });
    // A change of the type restarts the camera: the user is asked first.
    if (type != typeBefore)
        prensentToWindowForSetHumanCarRegInfos();
    else
        cam->setAllCarHumanInfos();
}

void AlertSettingsViewController::prensentToWindowForSetHumanCarRegInfos() {
    // The confirm callback sends the record as it now stands; the cancel callback only rolls back
    // the type.
    messageHost().present(
        MessageWindowKind::ChoseAndTip, restartQuestion(), [this] { setHumanCarRegInfosForChoseAndTipWindowC(); },
        [this] { cancelSetHumanCarRegInfosForChoseAndTipWindowC(); });
}

void AlertSettingsViewController::setHumanCarRegInfosForChoseAndTipWindowC() {
    // Login is checked again because the user may answer long after the question opened.
    if (!loggedInOrToast()) return;
    if (const std::shared_ptr<MyDefCamera> cam = camera()) cam->setAllCarHumanInfos();
}

// Only the type goes back; the other choices stay as the user made them.
void AlertSettingsViewController::cancelSetHumanCarRegInfosForChoseAndTipWindowC() {
    const std::shared_ptr<MyDefCamera> cam = camera();
    if (!cam) return;
    // The type comes from the page's copy of the last confirmed record. Nothing is sent, and the
    // list is not redrawn here.
    const int confirmed = show_NewCHRParam_.IntelligentClassificationType;
    cam->changeNewCHRParam([confirmed](CarAndHumanRecParam &r) { r.IntelligentClassificationType = confirmed; });
}

// ---------------------------------------------------------------- restore the default sensitivity

void AlertSettingsViewController::restoreSensitivityDefault() {
    if (!loggedInOrToast()) return;
    const std::shared_ptr<MyDefCamera> cam = camera();
    if (!cam) return;
    const auto r = cam->NewCHRParam();
    // If the sensitivity is already the default, success is reported with no request sent.
    if (r->Sensitivity == r->SensitivityDefault) {
        onSensitivityRestored(true);
        return;
    }
    cam->changeNewCHRParam([](CarAndHumanRecParam &p) {
        // The flag makes the next parameter reply go to onSensitivityRestored instead of the
        // three-reply judge; handleReply clears it again.
        p.isSettingSensitivity = true;
        p.Sensitivity = p.SensitivityDefault;
    });
    // Only the command for frame, sensitivity and type is sent, not the full set.
    cam->setCarHumanRecong_DrawFrame_Sensitivity_RecogType();
}

void AlertSettingsViewController::onSensitivityRestored(bool success) {
    const std::shared_ptr<MyDefCamera> cam = camera();
    // On success the field shows the record's default. The toast appears whether the restore
    // succeeded or failed.
    if (success && cam && recSensitivity_TF_)
        recSensitivity_TF_->setText(QString::number(cam->NewCHRParam()->SensitivityDefault));
    toastSetResult(success);
}
