#pragma once
// The video-encoding page of a camera: profile, frequency, quality, fixed or
// variable bit rate, key-frame interval, frame rate, bit rate, stream and
// resolution. It lays out its controls with fixed placeholder values and
// nothing more: it reads nothing from the camera, sends nothing, and its
// "设置" buttons change nothing. The parameters page makes it with the other
// device pages; no item of its column shows it.
#include "WZP2PForMac/settings/SettingsChildPage.h"

#include "WZP2PForMac/shell/CircleBorderView.h"
#include "WZP2PForMac/shell/QMRButton.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPointer>
#include <QRadioButton>

class VideoSettingsViewController : public CameraSettingsPage {
    Q_OBJECT
public:
    explicit VideoSettingsViewController(QWidget *parent = nullptr);

    void viewWillAppear() override;
    void viewWillDisappear() override;

    void setUpVideoSetViews();
    void setUpVideoCodeAllViews();
    void setUpVideoParamAllViews();
    void setFixFrameRateButtonSelect();
    void setVariableFrameRateButtonSelect();
    void setTheVideoCodeInfos() {}
    void setTheVideoResolution() {}
    // Reads the fixed-rate choice and does nothing with it.
    void setTheVideoParamInfos();

    CircleBorderView *videoCode_V() const { return videoCode_V_; }
    CircleBorderView *videoParam_V() const { return videoParam_V_; }
    QComboBox *videoCodeType_PopBtn() const { return videoCodeType_PopBtn_; }
    QComboBox *frequency_PopBtn() const { return frequency_PopBtn_; }
    QComboBox *videoCodeQuality_PopBtn() const { return videoCodeQuality_PopBtn_; }
    QRadioButton *fixFrameRate_Btn() const { return fixFrameRate_Btn_; }
    QRadioButton *variableFrameRate_Btn() const { return variableFrameRate_Btn_; }
    QLineEdit *mainFrameInterval_TF() const { return mainFrameInterval_TF_; }
    QComboBox *frameRate_PopBtn() const { return frameRate_PopBtn_; }
    QLineEdit *bitRate_TF() const { return bitRate_TF_; }
    QComboBox *codeStream_PopBtn() const { return codeStream_PopBtn_; }
    QComboBox *resolution_PopBtn() const { return resolution_PopBtn_; }
    QMRButton *videoCode_Set_Btn() const { return videoCode_Set_Btn_; }
    QMRButton *VideoParam_resolution_Set_Btn() const { return VideoParam_resolution_Set_Btn_; }
    QMRButton *VideoParam_Set_Btn() const { return VideoParam_Set_Btn_; }

private:
    QPointer<CircleBorderView> videoCode_V_, videoParam_V_;
    QPointer<QComboBox> videoCodeType_PopBtn_, frequency_PopBtn_, videoCodeQuality_PopBtn_, frameRate_PopBtn_,
        codeStream_PopBtn_, resolution_PopBtn_;
    QPointer<QRadioButton> fixFrameRate_Btn_, variableFrameRate_Btn_;
    QPointer<QLineEdit> mainFrameInterval_TF_, bitRate_TF_;
    QPointer<QMRButton> videoCode_Set_Btn_, VideoParam_resolution_Set_Btn_, VideoParam_Set_Btn_;
};
