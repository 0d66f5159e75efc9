#pragma once
// The system page of one camera: its clock (synced to this computer's), time
// zone by name or by whole-hour offset with daylight saving, NTP server,
// interval and switch; below them the device and network information and the
// reboot and factory-reset buttons. A set of the time section is one cycle of
// up to two commands (NTP, then the zone when it changed) that ends in one
// notice; a changed zone is followed by a reboot. Replies are parsed on the
// camera's receive thread and applied on the main thread, where all of the
// page's state lives.
#include "WZP2PForMac/settings/DeviceSettingsPage.h"
#include "WZP2PForMac/settings/SystemTimeZones.h"
#include "WZP2PForMac/shell/CircleBorderView.h"
#include "WZP2PForMac/shell/QMRButton.h"
#include "WZP2PForMac/shell/QMRTextField.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QPointer>
#include <QStringList>
#include <QVariantMap>

#include <functional>
#include <memory>
#include <optional>

class DeviceInfo;
class NetParam;
class TimeNTPInfo;
class TimeParam;
class TimeZone;
class newTimeZone;

namespace wz {
class UserDefaults;
}

class SystemSettingsViewController : public DeviceSettingsPage {
    Q_OBJECT
public:
    using Clock = std::function<QDateTime()>;

    // `defaults` may override the NTP servers (null: the built-in ones).
    explicit SystemSettingsViewController(wz::UserDefaults *defaults = nullptr, QWidget *parent = nullptr);
    ~SystemSettingsViewController() override;

    // The local time the clock sync sends; tests inject one.
    void setClock(Clock clock) { clock_ = std::move(clock); }

    // ---- time section
    void getTheDeviceTime();
    void requestNTPForTheTimeInfos();
    void getDeviceTimeZone();
    void choseTheTimeZone(int index);
    void clickToSynchronizeDeviceTime();
    void clickToSetTheInfosOfDeviceTime();
    void clickToGetTheInfosOfDeviceTime();
    // The zone-change question and its confirm.
    void prensentToWindowForSetInfosForTimeZone();
    void setDeviceInfosForTimeZone();

    // ---- device information, reboot and reset
    void requsetTheDeviceInfos();
    void clickToGetTheDeviceInfos();
    void clickToRestartSystem();
    void prensentToWindowForRestartDevice();
    void restartDevice();
    void clickToRestoreFactorySetting();
    void prensentToWindowForRestoreFactorySetting();
    void restoreFactorySetting();

    // ---- state
    bool isSupporNewCmd() const { return isSupporNewCmd_; }
    const QStringList &ntpServer_Arr() const { return ntpServer_Arr_; }
    const QStringList &synchronizeInterval_Arr() const { return synchronizeInterval_Arr_; }
    const QStringList &timeZone_Arr() const { return timeZone_Arr_; }
    const QStringList &timeZoneCityName_Arr() const { return timeZoneCityName_Arr_; }
    const QStringList &ifHasDst_Arr() const { return ifHasDst_Arr_; }
    const QString &startTimeZoneStr() const { return startTimeZoneStr_; }
    bool success1TimeParam() const { return success1TimeParam_; }
    bool success2TimeZone() const { return success2TimeZone_; }
    const std::shared_ptr<TimeParam> &timeParam() const { return timeParam_; }
    const std::shared_ptr<TimeNTPInfo> &timeInfo() const { return timeInfo_; }
    const std::shared_ptr<newTimeZone> &newsTimeZone() const { return newsTimeZone_; }
    const std::shared_ptr<TimeZone> &oldTimeZone() const { return oldTimeZone_; }

    // ---- controls (null while the page is not shown)
    CircleBorderView *changeDeviceTime_V() const { return changeDeviceTime_V_; }
    QCheckBox *synchronizeNetTime_Btn() const { return synchronizeNetTime_Btn_; }
    QComboBox *NTPServer_PopBtn() const { return NTPServer_PopBtn_; }
    QComboBox *synchronizeInterval_PopBtn() const { return synchronizeInterval_PopBtn_; }
    QComboBox *timeZone_PopBtn() const { return timeZone_PopBtn_; }
    QCheckBox *dstSwitch_Btn() const { return dstSwitch_Btn_; }
    QMRButton *getInfosOfDeviceTime_Btn() const { return getInfosOfDeviceTime_Btn_; }
    QMRButton *setInfosOfDeviceTime_Btn() const { return setInfosOfDeviceTime_Btn_; }
    QMRButton *synchronizeTime_Btn() const { return synchronizeTime_Btn_; }
    CircleBorderView *deviceInfos_V() const { return deviceInfos_V_; }
    // The eleven information values, top to bottom: name, type, network,
    // users, version, web version, IP, mask, gateway, DNS, MAC.
    enum InfoRow { Name, Type, NetStatus, Users, Version, WebVersion, IP, Mask, Gateway, DNS, MAC, kInfoRows };
    QMRTextField *infoValue(InfoRow row) const;
    QMRButton *getDeviceInfos_Btn() const { return getDeviceInfos_Btn_; }
    QMRButton *restartSystem_Btn() const { return restartSystem_Btn_; }
    QMRButton *restoreFactorySet_Btn() const { return restoreFactorySet_Btn_; }

    // ---- layout, Qt's top-left points, for a page `width` wide
    static bool isNarrow(double pageWidth) { return pageWidth < 458.3; }
    static QRectF timeBoxFrame(double pageWidth);
    static QRectF infoBoxFrame(double pageWidth);

    // ---- texts
    static QString zoneChangeQuestion();  // "修改时区会导致设备重启，是否继续?"
    static QString setWaitText();         // the wait while a set runs
    // How long a confirmed reboot or reset waits for the camera to come back
    // (twice a command's wait: the camera restarts, the client reconnects).
    static std::chrono::milliseconds restartWaitTimeout();

protected:
    void pageWillAppear() override;
    void pageWillDisappear() override;
    ReplyHandler replyHandler() const override;
    void cameraStateChanged(int state) override;

private:
    // Outstanding commands of this page, so that replies to commands others
    // sent change nothing here.
    struct Outstanding {
        int clock = 0, ntpSet = 0, zoneSet = 0, reboot = 0, reset = 0, info = 0;
    };
    // One set of the time section: what it sent and how far it got.
    struct SetCycle {
        bool active = false;
        bool ntpSent = false, zoneSent = false;
        bool ntpDone = false, zoneDone = false;
        bool incomplete = false;  // a part it should have sent did not go
    };

    void setUpuserChoseAllTimeZoneArrViews();
    void setUpDeviceInfosViews();
    void setUpSettingButtons();
    void fillTimeZonePopUp();
    void updateDstSwitch(bool offered, std::optional<bool> on);
    void fillNtpRecord();

    // reply steps (main thread)
    void applyNtpInfo(const std::shared_ptr<TimeNTPInfo> &info);
    void applyZoneByName(const std::shared_ptr<newTimeZone> &zone);
    void applyZoneByOffset(const std::shared_ptr<TimeZone> &zone);
    void onClockSetReply(bool ok);
    void onNtpSetReply(bool ok);
    void onZoneSetReply(bool ok);
    void onRebootReply(bool ok);
    void onResetReply(bool ok);
    void applyDeviceInfo(int code, const std::shared_ptr<DeviceInfo> &info);
    void applyNetParam(const std::shared_ptr<NetParam> &net);

    // the set cycle
    void startCycle(bool ntpSent, bool zoneSent, bool incomplete);
    void cycleReply(bool ok);
    void endCycle();
    void sendReboot();

    wz::UserDefaults *defaults_;
    Clock clock_;
    bool isSupporNewCmd_ = false;
    QVariantMap userChoseAllTimeZone_Dict_;
    QStringList ntpServer_Arr_, synchronizeInterval_Arr_;
    QStringList timeZone_Arr_, timeZoneCityName_Arr_, ifHasDst_Arr_;
    QString startTimeZoneStr_;
    std::shared_ptr<TimeParam> timeParam_;
    std::shared_ptr<TimeNTPInfo> timeInfo_;
    std::shared_ptr<newTimeZone> newsTimeZone_;
    std::shared_ptr<TimeZone> oldTimeZone_;
    bool success1TimeParam_ = false, success2TimeZone_ = false;
    Outstanding outstanding_;
    SetCycle cycle_;
    // Which of the page's waits is up.
    enum class Wait { None, Set, Reboot, Reset } wait_ = Wait::None;
    void beginPageWait(Wait kind, const QString &text, std::function<void(bool timedOut)> onFail);
    void endPageWait(Wait kind);
    // A reboot or factory reset the user confirmed: its wait notice stays
    // until the camera is back or the wait ends, then the result shows.
    struct Restart {
        Wait kind = Wait::None;
        bool accepted = false;  // the camera said yes, or left as a restarting camera does
        bool left = false;      // its session has ended since
        uint64_t number = 0;
    } restart_;
    void beginRestart(Wait kind, const QString &text);
    void endRestart(bool back);
    void failRestart();

    QPointer<CircleBorderView> changeDeviceTime_V_, deviceInfos_V_;
    QPointer<QCheckBox> synchronizeNetTime_Btn_, dstSwitch_Btn_;
    QPointer<QComboBox> NTPServer_PopBtn_, synchronizeInterval_PopBtn_, timeZone_PopBtn_;
    QPointer<QMRButton> getInfosOfDeviceTime_Btn_, setInfosOfDeviceTime_Btn_, synchronizeTime_Btn_;
    QPointer<QMRButton> getDeviceInfos_Btn_, restartSystem_Btn_, restoreFactorySet_Btn_;
    QPointer<QMRTextField> infoValues_[kInfoRows];
};
