#pragma once
// The camera login page: the password the client logs in to one camera
// with. The user types the old password, the new one and the new one again;
// after the checks and a warning that the camera will reconnect the page
// sends the change (the long form where the camera takes it, else the short
// one) and waits for the camera's answer to that very request. When the
// camera accepts, the password that was sent becomes the camera object's
// login password and the "dev_pwd" of the camera's rows in tab_Devices and
// tab_DevicesNeedConnect. This page has no factory-password lock: the other
// pages' lock leads here. The OpenGL build's page has no password rule and
// no warning: once the other checks pass it sends at once.
#include "WZP2PForMac/settings/DeviceSettingsPage.h"
#include "WZP2PForMac/shell/QMRButton.h"

#include <QLineEdit>
#include <QPointer>

#include <optional>

class CircleBorderView;
class DataBase;

class LoginInInfoSettingsViewController : public DeviceSettingsPage {
    Q_OBJECT
public:
    // `store` holds the device rows (null: the rows are not updated).
    explicit LoginInInfoSettingsViewController(DataBase *store = nullptr, QWidget *parent = nullptr);
    ~LoginInInfoSettingsViewController() override;

    void clickToSetTheInfosOfChangePassWord();
    void createAnWarnWindowForSettingPwd();
    void changeThePwd();
    // Sends the change; false when nothing went out.
    bool setUpCameraWithNewUserNameNewPassword(const QString &userName, const QString &newPassword);

    bool isChanging() const { return pending_.has_value(); }

    // ---- controls (null while the page is not shown)
    QLineEdit *oldPassWord_TF() const { return oldPassWord_TF_; }
    QLineEdit *anewPassWord_TF() const { return anewPassWord_TF_; }
    QLineEdit *surePassWord_TF() const { return surePassWord_TF_; }
    QMRButton *setLoginInfos_Btn() const { return setLoginInfos_Btn_; }

    // ---- texts
    static QString reconnectWarning();  // "修改密码会导致设备重连，是否继续?"
    static QString passwordRule();      // "密码必须同时包含8位以上的大小写字母和数字"

protected:
    void pageWillAppear() override;
    void pageWillDisappear() override;
    ReplyHandler replyHandler() const override;
    bool usesFactoryPasswordLock() const override { return false; }

private:
    // The change the page waits for: its command and the password it sent.
    struct Pending {
        int code = 0;
        QString password;
    };

    void setUpLoginInInfosViews();
    void onChangeReply(int code, bool ok);
    // Writes the new password into the camera's device rows; false when a
    // table could not be updated.
    bool storeNewPassword(const QString &password);
    void finish(const QString &notice, bool clearFields);

    DataBase *store_;
    std::optional<Pending> pending_;
    QPointer<CircleBorderView> changePassWord_V_;
    QPointer<QLineEdit> oldPassWord_TF_, anewPassWord_TF_, surePassWord_TF_;
    QPointer<QMRButton> setLoginInfos_Btn_;
};
