#pragma once
// The live page's dialogs: the client login (the shell's login window), the
// notices and the long warning, and the password change a camera on its
// factory password must go through. Pending changes are kept per UID, so a
// reply changes the camera that sent it, whether or not the page is shown.
// Main thread.
#include <QHash>
#include <QString>

#include <functional>
#include <memory>

#include "WZP2PForMac/liveview/LiveServices.h"

class LiveShowViewController;
class MyDefCamera;

class LiveDialogs {
public:
    // The change-password form: the camera's UID and current password to
    // show; `onSure` gets the old, new and confirm fields when OK closed it
    // (Cancel calls nothing). Returns when the form has closed.
    struct PasswordForm {
        QString uid, oldPassword;
        std::function<void(const QString &oldField, const QString &newField, const QString &confirmField)> onSure;
    };
    using FormRunner = std::function<void(const PasswordForm &form)>;

    explicit LiveDialogs(LiveShowViewController &page);
    void setFormRunner(FormRunner runner) { formRunner_ = std::move(runner); }

    void prensentToWindowForUserLogin();
    void clickForUserToLogin();
    void clickCancelForUserLogin();
    void showNoticeForWrongWithNoticeString(const QString &text);
    void showLongLongNoticeForWrongWithNoticeString(const QString &text);
    void showLongWarningForWrongWithNoticeString(const QString &text);
    void windowWillClose();
    void clickToChangePassword();
    void creatAnWindowToChangePasswordForSettingTheSelectDeviceAndDelegate(const std::shared_ptr<MyDefCamera> &camera);
    void setInfosToChangePasswordForDevice();
    void changePwdDismissAndShowNoticeAndShowchangePwdByNotice(const QString &message);
    void setUpCameraWithNewUserNameNewPassword(const std::shared_ptr<MyDefCamera> &camera, const QString &user,
                                               const QString &password);
    // The camera's reply to a password change, with its size and status.
    void changePasswordReply(const std::shared_ptr<MyDefCamera> &camera, int size, int status);

    bool isPasswordChangePending(const QString &uid) const { return pending_.contains(uid); }

private:
    void showTimedNotice(const QString &text);
    void emptyWindowShowingUid(const QString &uid);

    LiveShowViewController &page_;
    FormRunner formRunner_;
    QString oldField_, newField_, confirmField_;
    // New passwords sent and not answered yet, by UID.
    QHash<QString, QString> pending_;
};
