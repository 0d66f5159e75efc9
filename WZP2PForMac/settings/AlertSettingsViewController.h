#pragma once
// The alarm settings page of one camera: five group boxes, top to bottom:
// motion detection, human (or human and vehicle) recognition, sound alarm,
// external alarm input, and the alarm actions with the alarm sound and the
// "获取" button that reads everything again.
//
// The camera parses each reply into its record before the page hears of it;
// the page's reply handler only passes the command and the reply's length to
// the main thread, where the page reads the camera's current record. A reply
// counts as successful when its length is 0 or more.
//
// Recognition comes in two command sets: the older one record (0x419B,
// 0x419C) or the newer three (switch 0x41BB/0x41BC, parameters 0x41BD/0x41BE,
// link 0x41BF/0x41C0), chosen by the camera's capabilities. The three newer
// replies are judged together. Until the page knows which form the camera
// calls for, it shows the older one; the first successful recognition read
// then rebuilds the page in the right form.
//
// The enable pass after every refresh of the recognition section carries the
// factory-password lock: while the camera is logged in with its factory
// password every control is disabled and the warning shows once per
// appearance.
//
// Files: this frame (AlertSettingsViewController.cpp), the recognition
// section (AlertRecognitionSection.cpp), the motion, sound, external and
// linkage sections (AlertAlarmSections.cpp) and the views of all five
// (AlertSettingsViews.cpp).
#include "WZP2PForMac/settings/AlarmRules.h"
#include "WZP2PForMac/settings/DeviceSettingsPage.h"
#include "WZP2PForMac/shell/CircleBorderView.h"
#include "WZP2PForMac/shell/QMRButton.h"
#include "WZP2PForMac/shell/QMRTextField.h"
#include "WzP2PSDK/control/RecordsAlarm.h"

#include <QCheckBox>
#include <QComboBox>
#include <QPointer>
#include <QRadioButton>

#include <memory>

class MyDefCamera;

class AlertSettingsViewController : public DeviceSettingsPage {
    Q_OBJECT
public:
    explicit AlertSettingsViewController(QWidget *parent = nullptr);
    ~AlertSettingsViewController() override;

    // ---- the frame
    // Sends the read requests of every section (whatever the connect state).
    void getAllInfosAboutAlertSettings();
    void clickToGetAllInfos();
    // Builds the five sections again, the recognition form by capability.
    void setUpUIViewsAgain();
    // The enable pass with the factory-password lock.
    void refrenshUIsForHumanCarDevInfos();
    void showLongLongNoticeForWrongWithNoticeString(const QString &text);
    // The filter of the two number fields.
    void controlTextDidChange(QLineEdit *field);

    // ---- motion detection
    void setUpMoveDetectionViews();
    void setForTheInfosOfMoveDetection();

    // ---- recognition
    void setUpHumanCarRecogenationViewsIsNewType(bool newer);
    void refrenshHumanCarRecgViewsAgain(bool newer);
    void reSetUpViewsForHumanCarRecg();
    void getShowInfos_HumanCarRecParam();
    void setBackHumanCarRecParam_WithShowInfos();
    void clickToTurnOn_RecSwitch_ButtonSelect();
    void clickToTurnOff_RecSwitch_ButtonDisSelect();
    void clickToTurnOn_DrawRect_ButtonSelect();
    void clickToTurnOff_DrawRect_ButtonDisSelect();
    void canHumanCarRecUserEnable(bool enable);
    void setForTheInfosOfHumanCarRec();
    void prensentToWindowForSetHumanCarRegInfos();
    void setHumanCarRegInfosForChoseAndTipWindowC();
    void cancelSetHumanCarRegInfosForChoseAndTipWindowC();
    void restoreSensitivityDefault();

    // ---- sound and external alarms
    void setUpVoiceAlertViews();
    void setUpExternalAlertViews();
    void clickToTurnOnCollectAudioButtonSelect();
    void clickToTurnOffCollectAudioButtonDisSelect();
    void setForTheInfosOfVoiceAlert();
    void clickToTurnOnAlwaysExternalAlertModeButtonSelect();
    void clickToTurnOffAlwaysExternalAlertModeButtonDisSelect();
    void setForTheInfosOfExternalAlert();

    // ---- alarm actions and alarm sound
    void setUpActionWithAlarmViews();
    void setForAlarmLinkage();
    void clickUselessForButton(QAbstractButton *button);
    void setForEmailSettings();
    void setForFTPSettings();

    // ---- state
    bool hasKownIsHumanCar() const { return hasKownIsHumanCar_; }
    void setHasKownIsHumanCar(bool known) { hasKownIsHumanCar_ = known; }
    bool hasNoticed_PasswordAdmin() const { return hasNoticed_PasswordAdmin_; }
    const humanRecognitionParam &show_HRParam() const { return show_HRParam_; }
    const CarAndHumanRecParam &show_NewCHRParam() const { return show_NewCHRParam_; }
    // The form the recognition section was last built in.
    bool recognitionBuiltNewer() const { return builtNewer_; }

    // ---- controls (null while the page is not shown)
    CircleBorderView *moveDetection_V() const { return moveDetection_V_; }
    QComboBox *sensitivity_PopBtn() const { return sensitivity_PopBtn_; }
    QCheckBox *moveDetection_Btn() const { return moveDetection_Btn_; }
    QMRButton *setMoveDetection_Btn() const { return setMoveDetection_Btn_; }

    CircleBorderView *humanCarRecAlert_V() const { return humanCarRecAlert_V_; }
    QMRTextField *Rec_Switch_label() const { return Rec_Switch_label_; }
    QRadioButton *on_rec_Switch_Btn() const { return on_rec_Switch_Btn_; }
    QRadioButton *off_rec_Switch_Btn() const { return off_rec_Switch_Btn_; }
    QMRTextField *DrawRect_Switch_label() const { return DrawRect_Switch_label_; }
    QRadioButton *on_drawRect_Switch_Btn() const { return on_drawRect_Switch_Btn_; }
    QRadioButton *off_drawRect_Switch_Btn() const { return off_drawRect_Switch_Btn_; }
    QMRColorTextField *recSensitivity_TF() const { return recSensitivity_TF_; }
    QMRButton *restoreDefaultSensitivity_Btn() const { return restoreDefaultSensitivity_Btn_; }
    QComboBox *rec_RecogType_PopBtn() const { return rec_RecogType_PopBtn_; }
    QComboBox *rec_ResponeType_PopBtn() const { return rec_ResponeType_PopBtn_; }
    QMRButton *setHumanCarRec_Btn() const { return setHumanCarRec_Btn_; }

    CircleBorderView *voiceAlert_V() const { return voiceAlert_V_; }
    QMRColorTextField *voiceRange_TF() const { return voiceRange_TF_; }
    QRadioButton *on_voiceAlert_Btn() const { return on_voiceAlert_Btn_; }
    QRadioButton *off_voiceAlert_Btn() const { return off_voiceAlert_Btn_; }
    QMRButton *setVoiceAlert_Btn() const { return setVoiceAlert_Btn_; }

    CircleBorderView *externalAlert_V() const { return externalAlert_V_; }
    QRadioButton *on_Always_externalAlertMode_Btn() const { return on_Always_externalAlertMode_Btn_; }
    QRadioButton *off_Always_externalAlertMode_Btn() const { return off_Always_externalAlertMode_Btn_; }
    QCheckBox *externalAlert_Btn() const { return externalAlert_Btn_; }
    QMRButton *setExternalAlert_Btn() const { return setExternalAlert_Btn_; }

    CircleBorderView *alarmLinkage_V() const { return alarmLinkage_V_; }
    QCheckBox *emailSend_Alert_Btn() const { return emailSend_Alert_Btn_; }
    QMRButton *setEmailAlert_Btn() const { return setEmailAlert_Btn_; }
    QCheckBox *ftp_SavePicutre_Alert_Btn() const { return ftp_SavePicutre_Alert_Btn_; }
    QMRButton *setFTPAlert_Btn() const { return setFTPAlert_Btn_; }
    QCheckBox *ftp_SaveVideo_Alert_Btn() const { return ftp_SaveVideo_Alert_Btn_; }
    QCheckBox *relayOutput_Btn() const { return relayOutput_Btn_; }
    QComboBox *relayOutput_PopBtn() const { return relayOutput_PopBtn_; }
    QCheckBox *savePictureToSDCard_Btn() const { return savePictureToSDCard_Btn_; }
    QCheckBox *saveVideoToSDCard_Btn() const { return saveVideoToSDCard_Btn_; }
    QCheckBox *alerrtVoice_Btn() const { return alerrtVoice_Btn_; }
    QComboBox *voiceType_PopBtn() const { return voiceType_PopBtn_; }
    QComboBox *timeLength_PopBtn() const { return timeLength_PopBtn_; }
    QComboBox *alarmPresetPosition_PopBtn() const { return alarmPresetPosition_PopBtn_; }
    QMRButton *setAlarmLinkage_Btn() const { return setAlarmLinkage_Btn_; }
    QMRButton *getAllInfos_btn() const { return getAllInfos_btn_; }

    // ---- layout, Qt's top-left points in the page
    static constexpr double kBoxWidth = 444.4;
    static double recognitionBoxHeight(bool newer, bool typeRow);

    // ---- texts
    static QString restartQuestion();  // "修改识别类型会导致设备重启，是否继续?"

protected:
    void pageWillAppear() override;
    void pageWillDisappear() override;
    ReplyHandler replyHandler() const override;
    void cameraStateChanged(int state) override;
    // The lock comes with the enable pass of the recognition section.
    bool usesFactoryPasswordLock() const override { return false; }

private:
    std::shared_ptr<MyDefCamera> camera() const;
    // The client camera's capability table (the one that holds 0x41BB).
    bool clientSupports(uint32_t code) const;
    bool newerRecognition() const;
    bool factoryPasswordLocked() const;
    void sendRecognitionReads();
    void buildSections(bool newerRecognition);
    void dropControls();
    // Where the next box goes: under the one built last.
    CircleBorderView *addBox(const char *titleKey, double height);

    // reply steps (main thread)
    void handleReply(uint32_t code, int size);
    void judgeHasRequestAllAndNowIsSuccess(bool success, bool isSetInfo);
    void onSensitivityRestored(bool success);
    void refreshMotion(bool success);
    void refreshSoundAlarm(bool success);
    void refreshExternalAlarm(bool success);
    void refreshLinkage(bool success);
    void refreshAlarmSound(bool success);
    void toastSetResult(bool success);
    void toastRequestFailed();

    // recognition helpers
    struct RecognitionValues {
        int32_t HSRenable = 0, DrawRect = 0, Link = 0;
        int32_t Sensitivity = 0, IntelligentClassificationType = 0;
    };
    RecognitionValues recognitionRecord(bool newer) const;
    void showRecognitionValues(bool newer);
    void sendNewerRecognition();

    // the factory-password warning
    void showLongWarningForWrongWithNoticeString(const QString &text);
    void clickToLoginInfosVC();
    void cancelToSetAllUIsDisEnable();

    // sound-alarm and recognition sensitivity fields: input and look together
    static void setNumberFieldActive(QLineEdit *field, bool active);
    wz::alarms::LinkageChoice shownLinkageChoice() const;
    wz::alarms::AlarmSoundChoice shownAlarmSoundChoice() const;

    bool hasKownIsHumanCar_ = false;
    bool hasNoticed_PasswordAdmin_ = false;
    // The last enable pass found the factory password.
    bool locked_ = false;
    bool builtNewer_ = false;
    bool builtTypeRow_ = false;
    humanRecognitionParam show_HRParam_;
    CarAndHumanRecParam show_NewCHRParam_;
    double nextBoxTop_ = 0;

    QPointer<CircleBorderView> moveDetection_V_, humanCarRecAlert_V_, voiceAlert_V_, externalAlert_V_,
        alarmLinkage_V_;
    QPointer<QComboBox> sensitivity_PopBtn_;
    QPointer<QCheckBox> moveDetection_Btn_;
    QPointer<QMRButton> setMoveDetection_Btn_;

    QPointer<QMRTextField> Rec_Switch_label_, DrawRect_Switch_label_;
    QPointer<QRadioButton> on_rec_Switch_Btn_, off_rec_Switch_Btn_, on_drawRect_Switch_Btn_,
        off_drawRect_Switch_Btn_;
    QPointer<QMRColorTextField> recSensitivity_TF_;
    QPointer<QMRButton> restoreDefaultSensitivity_Btn_, setHumanCarRec_Btn_;
    QPointer<QComboBox> rec_RecogType_PopBtn_, rec_ResponeType_PopBtn_;

    QPointer<QMRColorTextField> voiceRange_TF_;
    QPointer<QRadioButton> on_voiceAlert_Btn_, off_voiceAlert_Btn_;
    QPointer<QMRButton> setVoiceAlert_Btn_;

    QPointer<QRadioButton> on_Always_externalAlertMode_Btn_, off_Always_externalAlertMode_Btn_;
    QPointer<QCheckBox> externalAlert_Btn_;
    QPointer<QMRButton> setExternalAlert_Btn_;

    QPointer<QCheckBox> emailSend_Alert_Btn_, ftp_SavePicutre_Alert_Btn_, ftp_SaveVideo_Alert_Btn_,
        relayOutput_Btn_, savePictureToSDCard_Btn_, saveVideoToSDCard_Btn_, alerrtVoice_Btn_;
    QPointer<QComboBox> relayOutput_PopBtn_, voiceType_PopBtn_, timeLength_PopBtn_, alarmPresetPosition_PopBtn_;
    QPointer<QMRButton> setEmailAlert_Btn_, setFTPAlert_Btn_, setAlarmLinkage_Btn_, getAllInfos_btn_;
};
