/*
 * Checks a camera password-change form, reads the camera's reply and records a password the camera
 * accepted. passwordChangeRefusal runs its checks in a fixed order and returns only the first
 * failure's localized text, so the caller shows a single message. storeChangedCameraPassword
 * updates the live camera object first and then hands the rows to storeCameraPassword, which finds
 * the device's row and rewrites it in two tables with the same change.
 */
#include "WZP2PForMac/devicemanage/CameraPasswordChange.h"

#include "WZP2PForMac/database/DataBase.h"
#include "WZP2PForMac/database/DevItem.h"
#include "WZP2PForMac/shell/DefineSettings.h"
#include "WZP2PForMac/shell/ShellStyle.h"
#include "WZP2PForMac/shell/TextChecks.h"
#include "WzP2PSDK/control/MyDefCamera.h"

namespace wz::devmanage {

using wz::shell::localizedString;

QString passwordChangeRefusal(const PasswordChangeEntries &e, bool fits)
{
    if (!e.cameraLoggedIn)
        return localizedString("设备未连接!");
    if (DefineSettings::isEmpty(e.newPassword))
        return localizedString("新密码不能为空!");
    if (e.newPassword != e.confirmation)
        return localizedString("两次输入密码不相同!");
    if (e.oldPassword != e.currentPassword)
        return localizedString("旧密码输入错误!");
    // The length test runs first and short-circuits, so a new password of seven or fewer UTF-16
    // units is refused without consulting TextChecks.
    if (e.strengthRule && (e.confirmation.size() < 8 || !TextChecks::isRightDevPwdForEditPassword(e.confirmation)))
        return localizedString("密码必须同时包含8位以上的大小写字母和数字");
    if (!fits)
        return localizedString("密码过长!");
    return {};
}

// Both values must be non-negative: a size of 0 with a status of 0 counts as a success, and -1 in
// either one does not.
bool passwordChangeSucceeded(int size, int status) { return size >= 0 && status >= 0; }

bool storeChangedCameraPassword(DataBase *store, MyDefCamera &camera, const QString &password)
{
    // The camera object takes the password even when the rows below cannot be written; the return
    // value reports only the rows.
    camera.setPassword(password);
    return storeCameraPassword(store, camera.uid(), password);
}

bool storeCameraPassword(DataBase *store, const QString &uid, const QString &password)
{
    if (!store)
        return false;
    std::shared_ptr<DevItem> row;
    // The loop never breaks, so when several rows carry the same UID the last one wins; rows that
    // do not parse into an item are passed over.
    for (const QVariantMap &r : store->showAllJustTheDeviceItem()) {
        auto item = DevItem::initWithNSDictionary(r);
        if (item && item->dev_uid == uid)
            row = item;
    }
    if (!row)
        return false;
    // The condition is taken before dev_pwd changes, so it still holds the values of the row as it
    // is stored.
    const SqlKeyValues condition = row->rowValues();
    row->dev_pwd = password;
    const SqlKeyValues change = row->rowValues();
    // Both updates always run, even if the first one fails; the result is true only when both
    // succeed.
    const bool devices = store->editTheInfosOfSelectedDevItemWithChangeDict(change, condition);
    const bool needConnect = store->editTheOneNeedConnectedInfosOfSelectedDevItemWithChangeDict(change, condition);
    return devices && needConnect;
}

}  // namespace wz::devmanage
