#pragma once
// What every page that changes a camera's password shares (the live view's
// factory-password form, the remote playback page, the camera login page):
// the form's checks in their order, the reading of the camera's reply, and
// storing a confirmed password in the camera object and the device rows.
// The request itself is MyDefCamera::requestChangePassword.
#include <QString>

class DataBase;
class MyDefCamera;

namespace wz::devmanage {

struct PasswordChangeEntries {
    bool cameraLoggedIn = false;
    QString newPassword;      // the new-password field
    QString confirmation;     // the confirm field
    QString oldPassword;      // the old-password field
    QString currentPassword;  // the camera's password
    QString userName;         // the camera's user name, which does not change
    bool strengthRule = true;  // the new password must pass the camera rule
};

// The text of the first check that fails, in this order: "设备未连接!",
// "新密码不能为空!", "两次输入密码不相同!", "旧密码输入错误!", "密码必须同时包含8位以上的
// 大小写字母和数字" (only with `strengthRule`), then "密码过长!" when the camera's
// request cannot carry the login (`fits`); empty when every check passes.
// The comparisons are exact (a trailing blank counts).
QString passwordChangeRefusal(const PasswordChangeEntries &entries, bool fits);

// Whether the camera's reply to the change (its size and status as the
// camera layer reports them) says the camera took the new password: a reply
// the camera refused or that could not be read did not.
bool passwordChangeSucceeded(int size, int status);

// A confirmed change: the camera object logs in with `password` from now
// on, and the device's rows in tab_Devices and tab_DevicesNeedConnect hold
// it (the last device row of the camera's UID; false, the rows untouched,
// when there is none).
bool storeChangedCameraPassword(DataBase *store, MyDefCamera &camera, const QString &password);
// The rows alone: the last device row of `uid` and its need-connect row
// take `password`; false when there is no row or a table's update failed.
bool storeCameraPassword(DataBase *store, const QString &uid, const QString &password);

}  // namespace wz::devmanage
