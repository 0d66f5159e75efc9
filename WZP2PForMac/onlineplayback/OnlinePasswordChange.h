#pragma once
// The road from the factory-password warning of the remote playback page to
// a new camera password: the change-password form, its checks (a refusal
// shows for a second and the form opens again), the request, and the
// camera's reply, after which a confirmed password is stored. Main thread.
#include "WZP2PForMac/devicemanage/DeviceDialogs.h"

#include <QPointer>
#include <QString>

#include <memory>

class MyDefCamera;
class OnlinePlayBackViewController;
class QWidget;

class OnlinePasswordChange {
public:
    // The fixed delays of the road.
    static constexpr int kWarningToFormMs = 50;
    static constexpr int kRefusalToToastMs = 1;
    static constexpr int kToastMs = 1000;
    static constexpr int kWaitToResultMs = 1000;

    explicit OnlinePasswordChange(OnlinePlayBackViewController &page);
    ~OnlinePasswordChange();

    ModifyDeviceWindowController *modifyDev_WindowC() const { return form_; }
    const std::shared_ptr<MyDefCamera> &myDealCamera() const { return myDealCamera_; }
    const QString &toPassword() const { return toPassword_; }

    // The long warning's OK (the warning has closed): the form for the
    // page's camera, shortly after.
    void clickToChangePassword();
    void creatAnWindowToChangePasswordForSettingTheSelectDeviceAndDelegate(const std::shared_ptr<MyDefCamera> &camera);
    // The form's OK: the checks, then the request.
    void setInfosToChangePasswordForDevice();
    void changePwdDismissAndShowNoticeAndShowchangePwdByNotice(const QString &text);
    void setUpCameraWithNewUserNameNewPassword(const std::shared_ptr<MyDefCamera> &camera, const QString &userName,
                                               const QString &password);
    // A reply of `uid`'s camera to the change, as the camera layer reports it.
    void onReply(const QString &uid, int size, int status);
    // The form is closing, whichever way.
    void formWillClose();

private:
    QWidget *noticeView() const;
    void closeForm();

    OnlinePlayBackViewController &page_;
    QPointer<ModifyDeviceWindowController> form_;
    std::shared_ptr<MyDefCamera> myDealCamera_;
    QString toPassword_;
    // Delayed steps hold the road weakly.
    std::shared_ptr<int> life_ = std::make_shared<int>(0);
};
