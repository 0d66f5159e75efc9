// The system page's device and network information, reboot and factory reset.
#include "WZP2PForMac/settings/SystemSettingsViewController.h"

#include "WZP2PForMac/settings/PageNotices.h"
#include "WZP2PForMac/settings/SettingsCamera.h"
#include "WZP2PForMac/shell/MessageWindowHost.h"
#include "WZP2PForMac/shell/QMRTextField.h"
#include "WZP2PForMac/shell/ShellStyle.h"
#include "WzP2PSDK/control/RecordsDevice.h"
#include "WzP2PSDK/control/WzCommandTable.h"

using wz::shell::localizedString;

namespace {
// Values handed to the camera's setIsAlertState when a reboot or a factory reset is sent.
constexpr int kAlertRestart = 101;
constexpr int kAlertReset = 102;
// Passed to setReconnectTimes before the factory reset command goes out.
constexpr int kResetReconnectSeconds = 10;
// The zone-change reboot notice appears one second after the reply; it and the restart-wait
// results stay up for 1.5 seconds.
constexpr std::chrono::milliseconds kRebootNoticeDelay{1000};
constexpr double kRebootNoticeSeconds = 1.5;
}  // namespace

void SystemSettingsViewController::requsetTheDeviceInfos() {
    // The extended query is used when the camera supports it. The counter lets applyDeviceInfo
    // tell this page's replies from replies to queries sent elsewhere.
    send(supports(WZ_P2P_GET_DEVICE_INFO_EXT) ? WZ_P2P_GET_DEVICE_INFO_EXT : WZ_P2P_GET_DEVICE_INFO);
    ++outstanding_.info;
}

void SystemSettingsViewController::clickToGetTheDeviceInfos() {
    if (!loggedInOrToast()) return;
    requsetTheDeviceInfos();
}

QMRTextField *SystemSettingsViewController::infoValue(InfoRow row) const {
    // Rows outside the enum range give null. So does a field already destroyed, because its
    // QPointer then reads null.
    return row >= 0 && row < kInfoRows ? infoValues_[row].data() : nullptr;
}

// A reply too short for its record is a failed one. Only a reply to this
// page's own query asks for the network information.
void SystemSettingsViewController::applyDeviceInfo(int code, const std::shared_ptr<DeviceInfo> &info) {
    // Each reply uses up one outstanding query. Replies with none outstanding still fill the rows,
    // but they never toast a failure or send follow-up queries.
    const bool mine = outstanding_.info > 0;
    if (mine) --outstanding_.info;
    if (!info) {
        if (mine) toast(localizedString("设备信息获取失败!"));
        return;
    }
    if (mine) {
        // Only a reply to the plain query also asks for the separate network information; after
        // the extended query, only the network parameters are requested.
        if (code == WZ_P2P_GET_DEVICE_INFO) send(WZ_P2P_GET_NET_INFO);
        send(WZ_P2P_GET_NET_PARAM);
    }
    auto set = [this](InfoRow row, const QString &text) {
        if (QMRTextField *f = infoValue(row)) f->setText(text);
    };
    // Any nonzero network type counts as wireless, which also picks the Wi-Fi MAC over the cable
    // MAC.
    const bool wireless = info->u32NetType != 0;
    set(Name, info->strDeviceName);
    set(Type, info->strDeviceType);
    set(NetStatus, localizedString(wireless ? "无线" : "有线"));
    set(Users, QString::number(int32_t(info->sUserNum)));
    set(Version, info->strSoftVer);
    set(WebVersion, info->aszWebVersion);
    set(MAC, wireless ? info->strWifiMAC : info->strCableMAC);
}

void SystemSettingsViewController::applyNetParam(const std::shared_ptr<NetParam> &net) {
    auto set = [this](InfoRow row, const QString &text) {
        if (QMRTextField *f = infoValue(row)) f->setText(text);
    };
    set(IP, net->strIPAddr);
    set(Mask, net->strNetMask);
    set(Gateway, net->strGateWay);
    set(DNS, net->strFDNSIP);
}

// ---------------------------------------------------------------- reboot

void SystemSettingsViewController::sendReboot() {
    // Shared by the user's restart and by the reboot that follows an accepted zone change. The
    // counter lets onRebootReply ignore reboot replies this page did not cause.
    send(WZ_P2P_SET_REBOOT);
    ++outstanding_.reboot;
    if (myCamera()) myCamera()->setIsAlertState(kAlertRestart);
}

void SystemSettingsViewController::clickToRestartSystem() {
    if (!loggedInOrToast()) return;
    prensentToWindowForRestartDevice();
}

void SystemSettingsViewController::prensentToWindowForRestartDevice() {
    messageHost().present(MessageWindowKind::ChoseAndTip, localizedString("你确定要重启系统吗？"),
                          [this] { restartDevice(); });
}

void SystemSettingsViewController::restartDevice() {
    // The command goes out before the wait begins, so a reply arriving afterwards finds
    // restart_.kind set to Reboot.
    sendReboot();
    beginRestart(Wait::Reboot, localizedString("设备重启中，请稍候……"));
}

void SystemSettingsViewController::onRebootReply(bool ok) {
    if (outstanding_.reboot == 0) return;
    --outstanding_.reboot;
    // During a confirmed restart, a yes only records acceptance, and the wait runs on until the
    // camera returns or the timeout ends it. A refusal ends the wait at once as a failure.
    if (restart_.kind == Wait::Reboot) {
        if (ok) restart_.accepted = true;
        else failRestart();
        return;
    }
    // The reboot that follows a zone change: told only after a set of this
    // page that fully succeeded.
    if (!ok) {
        toast(localizedString("重启失败!"));
        return;
    }
    // The flags come from the last set: success1 from the NTP reply, success2 from the zone reply.
    // For example, NTP refused but zone taken gives a reboot with no notice.
    if (success1TimeParam_ && success2TimeZone_)
        after(kRebootNoticeDelay, [this] { toast(localizedString("重启成功，请重新连接!"), kRebootNoticeSeconds); });
}

// ---------------------------------------------------------------- factory reset

void SystemSettingsViewController::clickToRestoreFactorySetting() {
    if (!loggedInOrToast()) return;
    prensentToWindowForRestoreFactorySetting();
}

void SystemSettingsViewController::prensentToWindowForRestoreFactorySetting() {
    messageHost().present(MessageWindowKind::ChoseAndTip, localizedString("你确定要恢复出厂设置吗？"),
                          [this] { restoreFactorySetting(); });
}

void SystemSettingsViewController::restoreFactorySetting() {
    // The reconnect setting is changed before the reset command is sent.
    if (myCamera()) myCamera()->setReconnectTimes(kResetReconnectSeconds);
    send(WZ_P2P_SET_RESET);
    ++outstanding_.reset;
    if (myCamera()) myCamera()->setIsAlertState(kAlertReset);
    beginRestart(Wait::Reset, localizedString("恢复出厂设置中，请稍候……"));
}

void SystemSettingsViewController::onResetReply(bool ok) {
    if (outstanding_.reset == 0) return;
    --outstanding_.reset;
    // A reply that arrives outside a confirmed reset wait (after a timeout, or after the page
    // disappeared) just shows its result.
    if (restart_.kind != Wait::Reset) {
        toast(localizedString(ok ? "恢复出厂设置成功，请重新连接!" : "恢复出厂设置失败!"));
        return;
    }
    if (ok) restart_.accepted = true;
    else failRestart();
}

// ---------------------------------------------------------------- the restart wait

std::chrono::milliseconds SystemSettingsViewController::restartWaitTimeout() { return 2 * waitTimeout(); }

void SystemSettingsViewController::beginRestart(Wait kind, const QString &text) {
    // Each wait gets a new number and starts neither accepted nor left. If wait 3's timer fires
    // after wait 4 began, the numbers differ and nothing happens, so a stale timer never ends a
    // newer wait.
    restart_ = Restart{kind, false, false, restart_.number + 1};
    const uint64_t mine = restart_.number;
    PageNotices::shared().showWait(this, text);
    // A timeout ends the wait as not back. endRestart then reports success if the camera accepted
    // or left, and failure otherwise.
    after(restartWaitTimeout(), [this, mine] {
        if (restart_.kind != Wait::None && restart_.number == mine) endRestart(false);
    });
}

// A camera that goes away after the command is restarting, as asked; once
// it is logged in again the restart is over.
void SystemSettingsViewController::cameraStateChanged(int state) {
    if (restart_.kind == Wait::None) return;
    // During a wait, any state other than 4 counts as the camera leaving and implies acceptance. A
    // later state 4 ends the wait as back, while a state 4 before any leaving is ignored.
    if (state != 4) {
        restart_.accepted = restart_.left = true;
    } else if (restart_.left) {
        endRestart(true);
    }
}

// The wait ends with the camera back, or without it: then the camera's
// yes (or its leaving) says the restart is under way, and anything else
// that it failed.
void SystemSettingsViewController::endRestart(bool back) {
    // Copied first because kind is cleared before the notice is chosen. Clearing kind also makes
    // any pending timeout lambda do nothing.
    const Restart done = restart_;
    restart_.kind = Wait::None;
    PageNotices::shared().endWait(this);
    const bool reboot = done.kind == Wait::Reboot;
    if (back) {
        toast(localizedString(reboot ? "重启成功，设备已重新连接!" : "恢复出厂设置成功，设备已重新连接!"),
              kRebootNoticeSeconds);
    } else if (done.accepted) {
        toast(localizedString(reboot ? "重启成功，请重新连接!" : "恢复出厂设置成功，请重新连接!"), kRebootNoticeSeconds);
    } else {
        toast(localizedString(reboot ? "重启失败!" : "恢复出厂设置失败!"));
    }
}

void SystemSettingsViewController::failRestart() {
    // Clearing accepted makes endRestart report failure even if the camera had already left.
    restart_.accepted = false;
    endRestart(false);
}
