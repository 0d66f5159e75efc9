#pragma once
// Device pages that are layout only: audio, picture, network, timed
// snapshot, pan-tilt and motion detection. They keep the camera they are
// given but never use it: no observation, no request, no reply, and their
// "设置" and "获取" buttons do nothing. The parameters page makes them with
// the other device pages; no item of its column shows them. A page whose
// working form is not in this build yet is shown by EmptyDevicePage.
#include "WZP2PForMac/settings/SettingsChildPage.h"
#include "WZP2PForMac/shell/CircleBorderView.h"
#include "WZP2PForMac/shell/QMRButton.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>


class AudioSettingsViewController : public CameraSettingsPage {
    Q_OBJECT
public:
    using CameraSettingsPage::CameraSettingsPage;
    ~AudioSettingsViewController() override;

    void viewWillAppear() override;
    void viewWillDisappear() override;

    void setUpAudioSettingViews();
    void clickToTurnOnCollectAudioButtonSelect();
    void clickToTurnOffCollectAudioButtonDisSelect();
    void clickToSetTheInfosOfAudioSetting() {}
    void clickToGetTheInfosOfAudioSetting() {}
    // After an edit of one of the volume fields: four or more characters
    // are cut to the first three.
    void controlTextDidChange(QLineEdit *edited);

    QLineEdit *inputVolume_TF() const { return inputVolume_TF_; }
    QLineEdit *outputVolume_TF() const { return outputVolume_TF_; }
    QRadioButton *on_CollectAudio_Btn() const { return on_CollectAudio_Btn_; }
    QRadioButton *off_CollectAudio_Btn() const { return off_CollectAudio_Btn_; }
    QComboBox *codeStramType_PopBtn() const { return codeStramType_PopBtn_; }
    QComboBox *audioFormat_PopBtn() const { return audioFormat_PopBtn_; }
    QComboBox *audioInput_PopBtn() const { return audioInput_PopBtn_; }
    QMRButton *setInfoOfAudioSettingV_btn() const { return setInfoOfAudioSettingV_btn_; }
    QMRButton *getInfoOfAudioSettingV_btn() const { return getInfoOfAudioSettingV_btn_; }

private:
    QPointer<CircleBorderView> audioSetting_V_;
    QPointer<QComboBox> codeStramType_PopBtn_, audioFormat_PopBtn_, audioInput_PopBtn_;
    QPointer<QRadioButton> on_CollectAudio_Btn_, off_CollectAudio_Btn_;
    QPointer<QLineEdit> inputVolume_TF_, outputVolume_TF_;
    QPointer<QMRButton> getInfoOfAudioSettingV_btn_, setInfoOfAudioSettingV_btn_;
};

class PicutreSettingsViewController : public CameraSettingsPage {
    Q_OBJECT
public:
    using CameraSettingsPage::CameraSettingsPage;

    void viewWillAppear() override;
    void viewWillDisappear() override;

    void setSmartTrackViews();
    void clickToSetSmartTrackOnOrOff() {}
    void clickToGetSmartTrackOnOrOff() {}

    QCheckBox *smartTrack_Btn() const { return smartTrack_Btn_; }
    QMRButton *setSmartTrackInfos_Btn() const { return setSmartTrackInfos_Btn_; }
    QMRButton *getSmartTrackInfos_Btn() const { return getSmartTrackInfos_Btn_; }

private:
    QPointer<CircleBorderView> smartTrack_V_;
    QPointer<QCheckBox> smartTrack_Btn_;
    QPointer<QMRButton> getSmartTrackInfos_Btn_, setSmartTrackInfos_Btn_;
};

// A page that shows one large button with its title and nothing else.
class TitleButtonSettingsPage : public CameraSettingsPage {
    Q_OBJECT
public:
    TitleButtonSettingsPage(const char *titleKey, QWidget *parent = nullptr);

    void viewWillAppear() override;
    void viewWillDisappear() override;
    QPushButton *titleButton() const { return button_; }

private:
    const char *titleKey_;
    QPointer<QPushButton> button_;
};

class NetWorkSettingsViewController : public TitleButtonSettingsPage {
    Q_OBJECT
public:
    explicit NetWorkSettingsViewController(QWidget *parent = nullptr) : TitleButtonSettingsPage("网络设置", parent) {}
};

class TimingTakePhotoSettingsViewController : public TitleButtonSettingsPage {
    Q_OBJECT
public:
    explicit TimingTakePhotoSettingsViewController(QWidget *parent = nullptr)
        : TitleButtonSettingsPage("定时抓拍", parent) {}
};

class CloudDeckSettingsViewController : public TitleButtonSettingsPage {
    Q_OBJECT
public:
    explicit CloudDeckSettingsViewController(QWidget *parent = nullptr) : TitleButtonSettingsPage("云台", parent) {}
};

class MoveDetetionSettingsViewController : public TitleButtonSettingsPage {
    Q_OBJECT
public:
    explicit MoveDetetionSettingsViewController(QWidget *parent = nullptr)
        : TitleButtonSettingsPage("移动侦测", parent) {}
};

// The place of a device page this build does not have yet: the page's dark
// ground and nothing on it. It keeps the camera it is given.
class EmptyDevicePage : public CameraSettingsPage {
    Q_OBJECT
public:
    // `name` says which page the slot stands for (the widget's object name).
    explicit EmptyDevicePage(const QString &name, QWidget *parent = nullptr);
};
