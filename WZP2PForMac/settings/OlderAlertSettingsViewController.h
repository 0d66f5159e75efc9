#pragma once
// The OpenGL build's alarm page, an earlier form that never reaches the
// camera: three sections, motion detection with its sensitivity, the sound
// alarm with its level (1-100) and on/off, and the external alarm's mode
// (normally open or closed). Each section's "设置" only writes a log line with
// its controls' states; "获取" does nothing. The build's setting list does not
// open it; the parameters page makes it in the alarm slot.
#include "WZP2PForMac/settings/SettingsChildPage.h"
#include "WZP2PForMac/shell/QMRButton.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPointer>
#include <QRadioButton>
#include <QString>

class CircleBorderView;

class OlderAlertSettingsViewController : public CameraSettingsPage {
    Q_OBJECT
public:
    using CameraSettingsPage::CameraSettingsPage;

    void viewWillAppear() override;
    void viewWillDisappear() override;

    void setUpAlertViews();
    void clickToSetMoveDetection();
    void clickToSetSoundAlarm();
    void clickToSetExternalAlarm();
    void clickToGetAlertInfos() {}

    // The log line of a section's "设置": its title and its controls' states.
    QString moveDetectionStates() const;
    QString soundAlarmStates() const;
    QString externalAlarmStates() const;

    // ---- controls (null while the page is not shown)
    CircleBorderView *moveDetection_V() const { return moveDetection_V_; }
    CircleBorderView *soundAlarm_V() const { return soundAlarm_V_; }
    CircleBorderView *externalAlarm_V() const { return externalAlarm_V_; }
    QComboBox *sensitivity_PopBtn() const { return sensitivity_PopBtn_; }
    QLineEdit *soundValue_TF() const { return soundValue_TF_; }
    QRadioButton *soundOn_Btn() const { return soundOn_Btn_; }
    QRadioButton *soundOff_Btn() const { return soundOff_Btn_; }
    QRadioButton *normallyOpen_Btn() const { return normallyOpen_Btn_; }
    QRadioButton *normallyClosed_Btn() const { return normallyClosed_Btn_; }
    QMRButton *moveDetectionSet_Btn() const { return moveDetectionSet_Btn_; }
    QMRButton *soundAlarmSet_Btn() const { return soundAlarmSet_Btn_; }
    QMRButton *externalAlarmSet_Btn() const { return externalAlarmSet_Btn_; }
    QMRButton *getAlertInfos_Btn() const { return getAlertInfos_Btn_; }

private:
    CircleBorderView *section(const char *title, double top, double height, QPointer<QMRButton> &set);

    QPointer<CircleBorderView> moveDetection_V_, soundAlarm_V_, externalAlarm_V_;
    QPointer<QComboBox> sensitivity_PopBtn_;
    QPointer<QLineEdit> soundValue_TF_;
    QPointer<QRadioButton> soundOn_Btn_, soundOff_Btn_, normallyOpen_Btn_, normallyClosed_Btn_;
    QPointer<QMRButton> moveDetectionSet_Btn_, soundAlarmSet_Btn_, externalAlarmSet_Btn_, getAlertInfos_Btn_;
};
