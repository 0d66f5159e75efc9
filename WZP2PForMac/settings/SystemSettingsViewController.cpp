// The system page's life, its reply handler and its time section.
#include "WZP2PForMac/settings/SystemSettingsViewController.h"

#include "WZP2PForMac/settings/NtpServerDeployment.h"
#include "WZP2PForMac/settings/PageNotices.h"
#include "WZP2PForMac/settings/SettingsCamera.h"
#include "WZP2PForMac/settings/SettingsWidgets.h"
#include "WZP2PForMac/shell/MessageWindowHost.h"
#include "WZP2PForMac/shell/QMRButton.h"
#include "WZP2PForMac/shell/ShellStyle.h"
#include "WzP2PSDK/control/RecordsDevice.h"
#include "WzP2PSDK/control/RecordsTime.h"
#include "WzP2PSDK/control/WzCommandTable.h"
#include "platform/foundation/UserDefaults.h"

#include <QCheckBox>
#include <QComboBox>

using wz::shell::localizedString;

namespace {
using Page = SystemSettingsViewController;
}  // namespace

// The default clock reads the current local time until setClock replaces it. A null defaults_
// makes pageWillAppear use the built-in NTP servers.
SystemSettingsViewController::SystemSettingsViewController(wz::UserDefaults *defaults, QWidget *parent)
    : DeviceSettingsPage(parent), defaults_(defaults), clock_([] { return QDateTime::currentDateTime(); }) {}

SystemSettingsViewController::~SystemSettingsViewController() = default;

QString SystemSettingsViewController::zoneChangeQuestion() {
    return localizedString("修改时区会导致设备重启，是否继续?");
}

QString SystemSettingsViewController::setWaitText() { return localizedString("信息设置中，请稍候……"); }

// ---------------------------------------------------------------- appearance

void SystemSettingsViewController::pageWillAppear() {
    getTheDeviceTime();
    // The zone dictionary is loaded before requestNTPForTheTimeInfos because getDeviceTimeZone
    // builds the by-name lists from it. fillTimeZonePopUp returns at once while the pop-up does
    // not yet exist.
    userChoseAllTimeZone_Dict_ = TimeZoneTable::allTimeZoneDictionary();
    requestNTPForTheTimeInfos();
    requsetTheDeviceInfos();
    ntpServer_Arr_ = defaults_ ? wz::settings::ntpServers(*defaults_) : wz::settings::builtInNtpServers();
    synchronizeInterval_Arr_ = wz::settings::synchronizeIntervalTitles();
    setUpuserChoseAllTimeZoneArrViews();
    setUpDeviceInfosViews();
    setUpSettingButtons();
}

void SystemSettingsViewController::pageWillDisappear() {
    // A set or wait still running on this page ends with it.
    cycle_ = SetCycle{};
    wait_ = Wait::None;
    // The restart notice is ended only when one is up; clearing kind also turns its pending
    // timeout into a no-op.
    if (restart_.kind != Wait::None) PageNotices::shared().endWait(this);
    restart_.kind = Wait::None;
}

// ---------------------------------------------------------------- replies

DeviceSettingsPage::ReplyHandler SystemSettingsViewController::replyHandler() const {
    // The handler captures nothing from the page. It parses on the receive thread and hands every
    // change to the page through onPage, which applies it on the main thread.
    return [](const Reply &r) -> PageStep {
        const bool ok = !r.failed();
        switch (r.code) {
        case WZ_P2P_GET_TIME_PARAM: {
            // The clock record is taken only at its exact size; a failed or short reply changes
            // nothing.
            auto rec = ok && r.size == int(TimeParam::kSize) ? TimeParam::initWithData(r.data, r.size) : nullptr;
            if (!rec) return {};
            return onPage<Page>([rec](Page &p) { p.timeParam_ = rec; });
        }
        case WZ_P2P_SET_TIME_PARAM:
            return onPage<Page>([ok](Page &p) { p.onClockSetReply(ok); });
        case WZ_P2P_GET_NTP_INFO: {
            auto rec = ok ? TimeNTPInfo::initWithData(r.data, r.size) : nullptr;
            if (!rec) return {};
            return onPage<Page>([rec](Page &p) { p.applyNtpInfo(rec); });
        }
        case WZ_P2P_SET_NTP_INFO:
            return onPage<Page>([ok](Page &p) { p.onNtpSetReply(ok); });
        case WZ_P2P_GET_TIME_ZONE_EXT: {
            // Unlike the other gets, a failed zone reply is still passed on as null, so the page
            // replaces its zone record with a default one.
            auto rec = ok ? newTimeZone::initWithData(r.data, r.size) : nullptr;
            return onPage<Page>([rec](Page &p) { p.applyZoneByName(rec); });
        }
        case WZ_P2P_GET_TIME_ZONE: {
            auto rec = ok && r.size == int(TimeZone::kSize) ? TimeZone::initWithData(r.data, r.size) : nullptr;
            return onPage<Page>([rec](Page &p) { p.applyZoneByOffset(rec); });
        }
        case WZ_P2P_SET_TIME_ZONE_EXT:
        case WZ_P2P_SET_TIME_ZONE:
            return onPage<Page>([ok](Page &p) { p.onZoneSetReply(ok); });
        case WZ_P2P_SET_REBOOT:
            return onPage<Page>([ok](Page &p) { p.onRebootReply(ok); });
        case WZ_P2P_SET_RESET:
            return onPage<Page>([ok](Page &p) { p.onResetReply(ok); });
        case WZ_P2P_GET_DEVICE_INFO_EXT:
        case WZ_P2P_GET_DEVICE_INFO: {
            // A failure still reaches applyDeviceInfo, as null, so the reply is counted and its
            // toast shown.
            auto info = ok ? DeviceInfo::initWithNewData(r.data, r.size) : nullptr;
            const int code = r.code;
            return onPage<Page>([code, info](Page &p) { p.applyDeviceInfo(code, info); });
        }
        case WZ_P2P_GET_NET_PARAM: {
            // Taken whatever its status: a refused query empties the rows.
            auto net = NetParam::initWithData(r.data, r.size);
            if (!net) return {};
            return onPage<Page>([net](Page &p) { p.applyNetParam(net); });
        }
        default:
            return {};
        }
    };
}

// ---------------------------------------------------------------- requests

void SystemSettingsViewController::getTheDeviceTime() { send(WZ_P2P_GET_TIME_PARAM); }

void SystemSettingsViewController::requestNTPForTheTimeInfos() {
    send(WZ_P2P_GET_NTP_INFO);
    // The zone query always follows the NTP query, so the refresh button renews both.
    getDeviceTimeZone();
}

void SystemSettingsViewController::getDeviceTimeZone() {
    // Support is checked again on each call. The form chosen here decides which zone replies are
    // applied and which record a set sends.
    isSupporNewCmd_ = supports(WZ_P2P_GET_TIME_ZONE_EXT);
    if (isSupporNewCmd_) {
        send(WZ_P2P_GET_TIME_ZONE_EXT);
        // The by-name form keeps three parallel lists with the same indexing: title, city name and
        // a DST flag string.
        const wz::settings::ZoneNameLists lists = wz::settings::zoneListsByName(userChoseAllTimeZone_Dict_);
        timeZone_Arr_ = lists.titles;
        timeZoneCityName_Arr_ = lists.cityNames;
        ifHasDst_Arr_ = lists.dstFlags;
    } else {
        send(WZ_P2P_GET_TIME_ZONE);
        timeZone_Arr_ = wz::settings::zoneTitlesByOffset();
        // The by-offset form has no city names or flags; its DST offer comes from the built-in
        // table by index.
        timeZoneCityName_Arr_.clear();
        ifHasDst_Arr_.clear();
    }
    fillTimeZonePopUp();
}

// The pop-up holds the titles of the form in use and nothing else, so a
// change of form never leaves titles of the other one behind.
void SystemSettingsViewController::fillTimeZonePopUp() {
    if (!timeZone_PopBtn_) return;
    // The current title is kept across the refill. If the new list lacks it, for example after a
    // switch of form, the first item is chosen.
    const QString current = timeZone_PopBtn_->currentText();
    timeZone_PopBtn_->clear();
    timeZone_PopBtn_->addItems(timeZone_Arr_);
    if (!wz::settings::selectItemWithTitle(timeZone_PopBtn_, current) && timeZone_PopBtn_->count() > 0)
        timeZone_PopBtn_->setCurrentIndex(0);
    // startTimeZoneStr_ is the baseline that a set compares against to decide whether the zone
    // changed.
    startTimeZoneStr_ = timeZone_PopBtn_->currentText();
}

void SystemSettingsViewController::clickToGetTheInfosOfDeviceTime() {
    if (!loggedInOrToast()) return;
    requestNTPForTheTimeInfos();
}

// ---------------------------------------------------------------- replies applied

void SystemSettingsViewController::applyNtpInfo(const std::shared_ptr<TimeNTPInfo> &info) {
    // Stored even when the controls are absent, so a later set can fill and send this record.
    timeInfo_ = info;
    if (!NTPServer_PopBtn_) return;
    // The switch is checked only when u32Enable is exactly 1.
    synchronizeNetTime_Btn_->setChecked(info->u32Enable == 1);
    // The server address is mapped to its title in ntpServer_Arr_. No match leaves the selection
    // as it was.
    wz::settings::selectItemWithTitle(NTPServer_PopBtn_, wz::settings::ntpServerTitle(info->strSvr, ntpServer_Arr_));
    synchronizeInterval_PopBtn_->setCurrentIndex(wz::settings::ntpIntervalIndex(info->u32Interval));
}

void SystemSettingsViewController::updateDstSwitch(bool offered, std::optional<bool> on) {
    if (!dstSwitch_Btn_) return;
    dstSwitch_Btn_->setVisible(offered);
    // With no value given, the switch keeps its checked state while it is shown or hidden.
    if (on) dstSwitch_Btn_->setChecked(*on);
}

// A reply of the other form than the page uses names a zone of the other
// list; it is left alone.
void SystemSettingsViewController::applyZoneByName(const std::shared_ptr<newTimeZone> &zone) {
    if (!isSupporNewCmd_) return;
    if (!zone) {
        // A failed reply leaves a default record, so a later set still has one to fill; the
        // controls are untouched.
        newsTimeZone_ = std::make_shared<newTimeZone>();
        return;
    }
    newsTimeZone_ = zone;
    // A zone the table lacks is shown as it is, not as the table's first row.
    if (!zone->timeName.isEmpty() && !timeZoneCityName_Arr_.contains(zone->timeName)) {
        const int at =
            wz::settings::addZoneNamed(zone->timeName, timeZone_Arr_, timeZoneCityName_Arr_, ifHasDst_Arr_);
        // addZoneNamed returns the position where it inserted into the three lists. The pop-up
        // gets the same title at the same position, so it stays aligned with timeZone_Arr_.
        if (timeZone_PopBtn_) timeZone_PopBtn_->insertItem(at, timeZone_Arr_[at]);
    }
    const int index = wz::settings::zoneNameIndex(zone->timeName, timeZoneCityName_Arr_);
    // The switch is offered unless the flag string is "0"; an index past the flags hides it.
    const bool offered = index < ifHasDst_Arr_.size() && ifHasDst_Arr_[index] != QLatin1String("0");
    updateDstSwitch(offered, offered ? std::optional<bool>(zone->dst == 1) : std::nullopt);
    // An index past the titles leaves both the selection and the baseline unchanged.
    if (!timeZone_PopBtn_ || index >= timeZone_Arr_.size()) return;
    wz::settings::selectItemWithTitle(timeZone_PopBtn_, timeZone_Arr_[index]);
    // The camera's own zone becomes the baseline, so showing it does not count as a change.
    startTimeZoneStr_ = timeZone_PopBtn_->currentText();
}

void SystemSettingsViewController::applyZoneByOffset(const std::shared_ptr<TimeZone> &zone) {
    if (isSupporNewCmd_) return;
    if (!zone) {
        oldTimeZone_ = std::make_shared<TimeZone>();
        return;
    }
    oldTimeZone_ = zone;
    // The offset maps to a row of the built-in table, and that row's dstMode decides whether the
    // switch is offered.
    const int index = wz::settings::builtInZoneIndex(zone->s32TimeZone);
    const bool offered = wz::settings::userChoseAllTimeZoneArr()[index].dstMode != 0;
    updateDstSwitch(offered, offered ? std::optional<bool>(zone->u32DstMode == 1) : std::nullopt);
    if (!timeZone_PopBtn_ || index >= timeZone_Arr_.size()) return;
    wz::settings::selectItemWithTitle(timeZone_PopBtn_, timeZone_Arr_[index]);
    startTimeZoneStr_ = timeZone_PopBtn_->currentText();
}

void SystemSettingsViewController::choseTheTimeZone(int index) {
    if (index < 0 || index >= timeZone_Arr_.size()) return;
    bool offered = false;
    if (isSupporNewCmd_) {
        // Choosing a zone sends nothing. It only updates the switch and, in the by-offset form,
        // the record's offset.
        offered = index < ifHasDst_Arr_.size() && ifHasDst_Arr_[index] != QLatin1String("0");
    } else {
        const TimeZoneInfo &entry = wz::settings::userChoseAllTimeZoneArr()[index];
        if (oldTimeZone_) oldTimeZone_->s32TimeZone = entry.timeZone;
        offered = entry.dstMode != 0;
    }
    // Each new choice starts with daylight saving unchecked, whether or not it is offered.
    updateDstSwitch(offered, false);
}

// ---------------------------------------------------------------- clock sync

void SystemSettingsViewController::clickToSynchronizeDeviceTime() {
    if (!loggedInOrToast()) return;
    if (!timeParam_) {
        // The camera's clock record has not come: there is nothing to send.
        toast(localizedString("时间同步失败!"));
        return;
    }
    // The stored camera record gets the clock's current time and is sent back whole.
    wz::settings::fillTimeParam(*timeParam_, clock_());
    // Counted only when the send went out, so onClockSetReply reports only on syncs that were
    // actually queued.
    if (sendRecord(WZ_P2P_SET_TIME_PARAM, timeParam_->model())) ++outstanding_.clock;
}

void SystemSettingsViewController::onClockSetReply(bool ok) {
    if (outstanding_.clock == 0) return;
    --outstanding_.clock;
    toast(localizedString(ok ? "时间同步成功!" : "时间同步失败!"));
}

// ---------------------------------------------------------------- set

void SystemSettingsViewController::fillNtpRecord() {
    if (!timeInfo_ || !NTPServer_PopBtn_) return;
    // The record takes the switch state plus the server and interval titles, which the helper maps
    // back to record values.
    wz::settings::fillNtpRecord(*timeInfo_, synchronizeNetTime_Btn_->isChecked(), NTPServer_PopBtn_->currentText(),
                                synchronizeInterval_PopBtn_->currentText(), synchronizeInterval_Arr_);
}

void SystemSettingsViewController::clickToSetTheInfosOfDeviceTime() {
    // A second set is refused while a cycle runs.
    if (!loggedInOrToast() || cycle_.active) return;
    // A changed zone goes through the confirm path, which sends both NTP and the zone and then
    // reboots; otherwise only NTP goes.
    if (timeZone_PopBtn_ && timeZone_PopBtn_->currentText() != startTimeZoneStr_) {
        prensentToWindowForSetInfosForTimeZone();
        return;
    }
    success1TimeParam_ = false;
    // With no zone part, success2 is set true so that the two flags reflect the NTP result alone.
    success2TimeZone_ = true;
    fillNtpRecord();
    const bool ntpSent = timeInfo_ && sendRecord(WZ_P2P_SET_NTP_INFO, timeInfo_->model());
    if (ntpSent) ++outstanding_.ntpSet;
    // Never incomplete, because NTP is the only part, and startCycle ends at once when nothing was
    // sent.
    startCycle(ntpSent, false, false);
}

void SystemSettingsViewController::prensentToWindowForSetInfosForTimeZone() {
    messageHost().present(MessageWindowKind::ChoseAndTip, zoneChangeQuestion(), [this] { setDeviceInfosForTimeZone(); });
}

void SystemSettingsViewController::setDeviceInfosForTimeZone() {
    success1TimeParam_ = false;
    success2TimeZone_ = false;
    fillNtpRecord();
    bool ntpSent = false;
    // When not logged in, a notice shows and NTP is skipped, but the zone send below is still
    // tried.
    if (!isLoggedIn()) toast(notConnectedText());
    else if (timeInfo_) ntpSent = sendRecord(WZ_P2P_SET_NTP_INFO, timeInfo_->model());
    if (ntpSent) ++outstanding_.ntpSet;

    const QString title = timeZone_PopBtn_ ? timeZone_PopBtn_->currentText() : QString();
    // A title missing from the list gives -1. The record's zone is then left as it is, but DST is
    // still written.
    const int index = timeZone_Arr_.indexOf(title);
    const bool dst = dstSwitch_Btn_ && dstSwitch_Btn_->isChecked();
    bool zoneSent = false;
    if (isSupporNewCmd_) {
        if (newsTimeZone_) {
            // The city name at the title's index is sent, since the three lists share one
            // indexing.
            if (index >= 0 && index < timeZoneCityName_Arr_.size()) newsTimeZone_->timeName = timeZoneCityName_Arr_[index];
            newsTimeZone_->dst = dst ? 1 : 0;
            zoneSent = sendRecord(WZ_P2P_SET_TIME_ZONE_EXT, newsTimeZone_->model());
        }
    } else if (oldTimeZone_) {
        if (index >= 0) oldTimeZone_->s32TimeZone = wz::settings::userChoseAllTimeZoneArr()[index].timeZone;
        oldTimeZone_->u32DstMode = dst ? 1 : 0;
        zoneSent = sendRecord(WZ_P2P_SET_TIME_ZONE, oldTimeZone_->model());
    }
    if (zoneSent) ++outstanding_.zoneSet;
    // The cycle is incomplete when either part failed to go. For example, NTP sent but the zone
    // not sent gives a cycle that waits for NTP and then reports failure.
    startCycle(ntpSent, zoneSent, !ntpSent || !zoneSent);
}

void SystemSettingsViewController::startCycle(bool ntpSent, bool zoneSent, bool incomplete) {
    if (!ntpSent && !zoneSent) {
        // Nothing was queued: the set ends at once.
        toast(localizedString("设置失败!"));
        return;
    }
    cycle_ = SetCycle{};
    cycle_.active = true;
    cycle_.ntpSent = ntpSent;
    cycle_.zoneSent = zoneSent;
    cycle_.incomplete = incomplete;
    // The set button stays disabled until endCycle re-enables it.
    if (setInfosOfDeviceTime_Btn_) setInfosOfDeviceTime_Btn_->setEnabled(false);
    // On a wait failure such as a timeout, the cycle ends with a failure notice. The wrapper in
    // beginPageWait clears wait_ first.
    beginPageWait(Wait::Set, setWaitText(), [this](bool) {
        endCycle();
        toast(localizedString("设置失败!"));
    });
}

void SystemSettingsViewController::onNtpSetReply(bool ok) {
    if (outstanding_.ntpSet == 0) return;
    --outstanding_.ntpSet;
    // The flag is updated even after the cycle has ended, because onRebootReply reads it.
    success1TimeParam_ = ok;
    // Only the first reply for a part this cycle sent advances it. Duplicates, replies with no
    // active cycle and replies to parts never sent are dropped.
    if (!cycle_.active || !cycle_.ntpSent || cycle_.ntpDone) return;
    cycle_.ntpDone = true;
    cycleReply(ok);
}

void SystemSettingsViewController::onZoneSetReply(bool ok) {
    if (outstanding_.zoneSet == 0) return;
    --outstanding_.zoneSet;
    success2TimeZone_ = ok;
    // A zone the camera took needs its reboot, whatever became of the NTP part.
    if (ok) sendReboot();
    // As with NTP, only the first reply for a zone part this cycle sent advances the cycle.
    if (!cycle_.active || !cycle_.zoneSent || cycle_.zoneDone) return;
    cycle_.zoneDone = true;
    cycleReply(ok);
}

// The first failure ends the cycle with its notice; success needs every
// part. Replies after the end still count for the reboot that follows.
void SystemSettingsViewController::cycleReply(bool ok) {
    if (!ok) {
        endPageWait(Wait::Set);
        toast(localizedString("设置失败!"));
        endCycle();
        return;
    }
    // For example, both parts sent and NTP succeeds first: the zone is still pending, so the wait
    // stays up.
    if ((cycle_.ntpSent && !cycle_.ntpDone) || (cycle_.zoneSent && !cycle_.zoneDone)) return;
    endPageWait(Wait::Set);
    // Every sent part succeeded, but a part that failed to go still makes the result a failure.
    toast(localizedString(cycle_.incomplete ? "设置失败!" : "设置成功!"));
    endCycle();
}

void SystemSettingsViewController::beginPageWait(Wait kind, const QString &text, std::function<void(bool)> onFail) {
    wait_ = kind;
    // The wrapper clears wait_ before calling onFail, so a later endPageWait for that wait does
    // nothing.
    beginWait(text, [this, onFail = std::move(onFail)](bool timedOut) {
        wait_ = Wait::None;
        onFail(timedOut);
    });
}

void SystemSettingsViewController::endPageWait(Wait kind) {
    // Ends the wait only if that kind is the one up, so a late end for another kind leaves it
    // alone.
    if (wait_ != kind) return;
    wait_ = Wait::None;
    endWait();
}

void SystemSettingsViewController::endCycle() {
    cycle_.active = false;
    // The button is re-enabled only when the camera is not factory-locked.
    if (setInfosOfDeviceTime_Btn_ && !isFactoryLocked()) setInfosOfDeviceTime_Btn_->setEnabled(true);
}
