// The Wi-Fi page's life, its reply handler, the scan, the test and set and
// the connection watch.
#include "WZP2PForMac/settings/WireLessSettingsViewController.h"

#include "WZP2PForMac/settings/SettingsCamera.h"
#include "WZP2PForMac/shell/ShellStyle.h"
#include "WZP2PForMac/shell/TextChecks.h"
#include "WzP2PSDK/control/MyDefCamera.h"
#include "WzP2PSDK/control/RecordsWifi.h"
#include "WzP2PSDK/control/WzCommandTable.h"

#include <QSlider>

#include <algorithm>
#include <mutex>

using wz::shell::localizedString;

namespace {

using Page = WireLessSettingsViewController;
using Entries = std::vector<std::shared_ptr<WifiAp>>;

// After a test or set reply, the pressed buttons are enabled again only after this delay (see
// enableLater).
constexpr std::chrono::milliseconds kButtonBack{1000};
// A plain scan reply redraws the list after this short delay; an extended scan's last packet
// redraws at once.
constexpr std::chrono::milliseconds kPlainRefresh{100};
// SSID limits: the plain form counts the SSID's bytes against 31, and the long form measures it
// against 63. A longer SSID is refused, not cut.
constexpr int kPlainSsidBytes = 31, kLongSsidMeasure = 63;
// Key limits, in bytes from TextChecks: 63 in the plain form and 255 in the long form.
constexpr int kPlainKeyBytes = 63, kLongKeyBytes = 255;

// This is one process-wide value, 5000 ms by default, shared by every page. setUpTheTimeCountTimer
// reads it only when it makes a timer, so a change reaches later watches, not a running one.
std::chrono::milliseconds &watchIntervalValue() {
    static std::chrono::milliseconds v{5000};
    return v;
}

}  // namespace

// The mutex guards entries, because the reply handler appends to them and clickToSearchTheWifis
// clears them. Both ends hold it through the shared_ptr.
struct WireLessSettingsViewController::Gather {
    std::mutex lock;
    Entries entries;
};

// gather_ is made here, before any replyHandler call, so the handler always captures a live
// Gather.
WireLessSettingsViewController::WireLessSettingsViewController(QWidget *parent)
    : DeviceSettingsPage(parent), gather_(std::make_shared<Gather>()) {}

// The timer is a child of the page, but it is stopped here so no tick reaches a page being torn
// down.
WireLessSettingsViewController::~WireLessSettingsViewController() { removeTheTimeCountTimer(); }

std::chrono::milliseconds WireLessSettingsViewController::watchInterval() { return watchIntervalValue(); }
void WireLessSettingsViewController::setWatchInterval(std::chrono::milliseconds interval) {
    watchIntervalValue() = interval;
}

// ---------------------------------------------------------------- appearance

void WireLessSettingsViewController::pageWillAppear() {
    // The two tables must be filled before the views are built, because the pop-ups are filled
    // from them. The current-setting request comes last, so its reply finds the fields in place.
    getDatasFirstTime();
    setUpWiFIConnectsViews();
    if (camera_) camera_->requestCurrentWifiParam();
}

void WireLessSettingsViewController::pageWillDisappear() {
    // The watch belongs to the wait, which ends with the page.
    removeTheTimeCountTimer();
    // With pending_ back to None, a late test or set reply is dropped by onTestOrSetReply.
    pending_ = Pending::None;
    if (searchWifi_TabV_) searchWifi_TabV_->setModel(nullptr);
    // listModel_ is a raw pointer owned by the table. Nulling it makes reloadList and cellText
    // return early until the views are built again.
    listModel_ = nullptr;
}

void WireLessSettingsViewController::getDatasFirstTime() {
    connectWay_Arr_ = {localizedString("路由"), localizedString("点对点")};
    // Index i holds the text for EncType i + 1: safeTypeText subtracts one, and testOrSet adds one
    // to the chosen index.
    safeType_Arr_ = {localizedString("无"), QStringLiteral("WEP"),       QStringLiteral("WPA-TKIP"),
                     QStringLiteral("WPA-AES"), QStringLiteral("WPA2-TKIP"), QStringLiteral("WPA2_AES")};
    allDataArr_.clear();
}

QString WireLessSettingsViewController::connectWayText(int mode) const {
    if (connectWay_Arr_.isEmpty()) return QString();
    // The mode is clamped into the table, so with two entries mode -3 gives the first text and
    // mode 7 gives the second.
    return connectWay_Arr_[std::clamp(mode, 0, int(connectWay_Arr_.size()) - 1)];
}

QString WireLessSettingsViewController::safeTypeText(int encType) const {
    if (safeType_Arr_.isEmpty()) return QString();
    // For example, EncType 1 gives index 0 ("无"), EncType 0 is clamped to index 0 too, and EncType
    // 9 is clamped to index 5.
    return safeType_Arr_[std::clamp(encType - 1, 0, int(safeType_Arr_.size()) - 1)];
}

// ---------------------------------------------------------------- replies

DeviceSettingsPage::ReplyHandler WireLessSettingsViewController::replyHandler() const {
    // The handler captures the shared Gather and a weak camera, never the page itself. Any work on
    // the page is wrapped as a step by onPage<Page>.
    const std::shared_ptr<Gather> gather = gather_;
    const std::weak_ptr<MyDefCamera> client = camera_ ? camera_->clientCamera() : nullptr;
    return [gather, client](const Reply &r) -> PageStep {
        switch (r.code) {
        case WZ_P2P_GET_WIFI_PARAM:
        case WZ_P2P_GET_WIFI_PARAM_EXT: {
            // A failed read leaves the fields as they are.
            if (r.failed()) return {};
            // A reply of another size than its form's gives no setting.
            auto current = WifiParam::initWithData(r.data, r.size, r.code == WZ_P2P_GET_WIFI_PARAM_EXT);
            if (auto cam = client.lock()) cam->cur_Wifi_param.set(current);
            return onPage<Page>([current](Page &p) { p.refrenshNowWifiInfos(current); });
        }
        case WZ_P2P_GET_WIFI_LIST: {
            // A negative status clears the shown list. A negative size, handled next, only gives
            // the search button back and keeps the list.
            if (r.status < 0) return onPage<Page>([](Page &p) { p.onScanFailed(true); });
            if (r.size < 0) return onPage<Page>([](Page &p) { p.onScanFailed(false); });
            auto list = WifiList::initWithData(r.data, r.size);
            if (auto cam = client.lock()) cam->myWifi_list.set(list);
            // A reply that parses to nothing is handed on as an empty list, which still re-enables
            // the search button.
            Entries entries = list ? list->wifis : Entries();
            return onPage<Page>([entries](Page &p) { p.appendPlainScan(entries); });
        }
        case WZ_P2P_GET_WIFI_LIST_EXT: {
            if (r.status < 0) return onPage<Page>([](Page &p) { p.onScanFailed(true); });
            if (r.size < 0) return onPage<Page>([](Page &p) { p.onScanFailed(false); });
            auto packet = WifiScanPacket::initWithData(r.data, r.size);
            double progress = 0;
            std::shared_ptr<Entries> complete;
            {
                // Both the appends and the snapshot happen under the lock, so the page gets a
                // stable copy of the whole scan.
                std::lock_guard<std::mutex> g(gather->lock);
                if (packet) {
                    for (size_t i = 0; i < packet->wifis.size(); ++i) {
                        gather->entries.push_back(packet->wifis[i]);
                        // The progress is the index of the packet's last entry over count. For
                        // example, three entries with count 10 give 2/10 = 0.2, which the page
                        // shows as 200 of 1000.
                        if (packet->count > 0) progress = double(i) / double(packet->count);
                    }
                    // Only the packet marked last hands the gathered list to the page. Earlier
                    // packets move just the progress bar.
                    if (packet->lastPacket == 1) complete = std::make_shared<Entries>(gather->entries);
                }
            }
            if (auto cam = client.lock(); cam && packet) {
                // The camera's mirror is extended packet by packet, and nothing in this handler
                // empties it.
                auto mirrored = cam->wifiArr_For_EXT256();
                if (!mirrored) mirrored = std::make_shared<Entries>();
                mirrored->insert(mirrored->end(), packet->wifis.begin(), packet->wifis.end());
                cam->wifiArr_For_EXT256.set(mirrored);
            }
            return onPage<Page>([progress, complete](Page &p) { p.onExtendedPacket(progress, complete); });
        }
        case WZ_P2P_SET_WIFI_CHECK:
        case WZ_P2P_SET_WIFI_PARAM:
        case WZ_P2P_SET_WIFI_PARAM_EXT: {
            const int code = int(r.code);
            const bool ok = r.status >= 0;  // the status alone decides
            // The code is passed along so the page can match it against pendingCode_.
            return onPage<Page>([code, ok](Page &p) { p.onTestOrSetReply(code, ok); });
        }
        default:
            return {};
        }
    };
}

// ---------------------------------------------------------------- current setting

void WireLessSettingsViewController::refrenshNowWifiInfos(const std::shared_ptr<WifiParam> &current) {
    if (!ssid_TF_) return;
    // A null setting blanks the SSID. Mode 0 and EncType 0 then clamp to each table's first text.
    ssid_TF_->setText(current ? current->strSSID : QString());
    connectWay_PopBtn_->setCurrentText(connectWayText(current ? current->Mode : 0));
    safeType_PopBtn_->setCurrentText(safeTypeText(current ? current->EncType : 0));
    // The key fields are filled only when there is an SSID, so an empty setting leaves earlier
    // keys in place.
    if (!ssid_TF_->text().isEmpty() && current) {
        secretKey_TF_->setText(current->strKey);
        sureSecretKey_TF_->setText(current->strKey);
    }
}

// ---------------------------------------------------------------- scan

void WireLessSettingsViewController::clickToSearchTheWifis() {
    allTextFieldBecomeInValid();
    if (search_Btn_) search_Btn_->setChecked(false);
    if (searchProgress_Slider_) searchProgress_Slider_->setValue(searchProgress_Slider_->minimum());
    // The list is emptied before the login check, so even a refused scan leaves an empty list.
    allDataArr_.clear();
    reloadList();
    if (!loggedInOrToast()) return;
    // The search button stays disabled until a reply re-enables it through appendPlainScan,
    // onScanFailed or onExtendedPacket.
    if (search_Btn_) search_Btn_->setEnabled(false);
    {
        std::lock_guard<std::mutex> g(gather_->lock);
        // Entries left from an earlier extended scan must not mix into this one.
        gather_->entries.clear();
    }
    if (camera_) camera_->requestWifiList();
}

void WireLessSettingsViewController::onScanFailed(bool emptyList) {
    if (emptyList) {
        allDataArr_.clear();
        reloadList();
    }
    if (search_Btn_) search_Btn_->setEnabled(true);
}

void WireLessSettingsViewController::appendPlainScan(const Entries &entries) {
    for (const auto &entry : entries) {
        // An entry is dropped when its SSID is already listed. This also covers duplicates inside
        // the same reply, because entries are pushed as they are checked, so the first one seen is
        // kept.
        const bool known = std::any_of(allDataArr_.begin(), allDataArr_.end(),
                                       [&](const auto &e) { return e->strSSID == entry->strSSID; });
        if (!known) allDataArr_.push_back(entry);
    }
    if (search_Btn_) search_Btn_->setEnabled(true);
    refreshListLater(kPlainRefresh);
}

void WireLessSettingsViewController::onExtendedPacket(double progress, const std::shared_ptr<Entries> &complete) {
    // The slider runs from 0 to 1000, so a progress of 0.2 sets it to 200.
    if (searchProgress_Slider_) searchProgress_Slider_->setValue(int(progress * searchProgress_Slider_->maximum()));
    if (complete) {
        // The finished scan replaces the list outright. It is not merged with the plain scan's
        // entries.
        allDataArr_ = *complete;
        refreshListLater(std::chrono::milliseconds(0));
    }
    if (search_Btn_) search_Btn_->setEnabled(true);
}

double WireLessSettingsViewController::searchProgress() const {
    if (!searchProgress_Slider_) return 0;
    // This gives a fraction from 0 to 1, for example 200 of 1000 is 0.2.
    return double(searchProgress_Slider_->value()) / double(searchProgress_Slider_->maximum());
}

void WireLessSettingsViewController::refreshListLater(std::chrono::milliseconds delay) {
    // Every refresh first fills the progress bar to its end, then rebuilds the rows.
    auto refresh = [this] {
        if (searchProgress_Slider_) searchProgress_Slider_->setValue(searchProgress_Slider_->maximum());
        reloadList();
    };
    if (delay.count() == 0) refresh();
    else after(delay, refresh);
}

bool WireLessSettingsViewController::tableViewShouldSelectRow(int row) {
    if (allDataArr_.empty() || !ssid_TF_) return true;
    // A row outside the list falls back to the first entry.
    const auto &entry = row >= 0 && size_t(row) < allDataArr_.size() ? allDataArr_[size_t(row)] : allDataArr_.front();
    ssid_TF_->setText(entry->strSSID);
    connectWay_PopBtn_->setCurrentText(connectWayText(entry->Mode));
    safeType_PopBtn_->setCurrentText(safeTypeText(entry->EncType));
    // A scan entry carries no key, so both key fields are cleared for the user to type one.
    secretKey_TF_->clear();
    sureSecretKey_TF_->clear();
    return true;
}

// ---------------------------------------------------------------- test and set

void WireLessSettingsViewController::clickToTestTheWifi() { testOrSet(true); }
void WireLessSettingsViewController::clickToSetTheSelectWifi() { testOrSet(false); }

void WireLessSettingsViewController::testOrSet(bool test) {
    QMRButton *button = test ? wifiTest_Btn_ : set_Btn_;
    allTextFieldBecomeInValid();
    if (button) button->setChecked(false);
    // The long form needs both the extended set command and the 256 feature. Otherwise the plain
    // commands and limits apply.
    const bool longForm = supports(WZ_P2P_SET_WIFI_PARAM_EXT) && supports(WZ_P2P_FUNC_EXT256);
    const QString ssid = ssid_TF_ ? ssid_TF_->text() : QString();
    // The key sent is the one in the confirm field. The check below refuses it unless the first
    // key field matches it.
    const QString key = sureSecretKey_TF_ ? sureSecretKey_TF_->text() : QString();
    const int keyBytes = TextChecks::calenderTheStringByteLen(key);
    // The checks run in order, and only the first failure is shown, as a toast.
    QString refusal;
    if (!isLoggedIn()) refusal = notConnectedText();
    else if (ssid.isEmpty()) refusal = localizedString("SSID不能为空!");
    else if (!secretKey_TF_ || secretKey_TF_->text() != key) refusal = localizedString("两次输入的密钥不一致!");
    else if (longForm && TextChecks::calendarTheStringAcallOrNoLength(ssid, kLongSsidMeasure) > kLongSsidMeasure)
        refusal = localizedString("SSID最大长度为63位");
    else if (!longForm && TextChecks::calenderTheStringByteLen(ssid) > kPlainSsidBytes)
        refusal = localizedString("SSID最大长度为31位");
    // A key that does not fit its field with its end is refused, not cut.
    else if (longForm && keyBytes > kLongKeyBytes) refusal = localizedString("密钥最大长度为255位");
    else if (!longForm && keyBytes > kPlainKeyBytes) refusal = localizedString("密钥最大长度为63位");
    if (!refusal.isEmpty()) {
        toast(refusal);
        return;
    }
    // A second test or set while one is waiting is ignored, with no message.
    if (pending_ != Pending::None) return;

    auto param = std::make_shared<WifiParam>();
    // currentIndex is -1 for an empty pop-up, so it is clamped to 0. EncType is the index plus
    // one, matching safeTypeText.
    param->Mode = int8_t(connectWay_PopBtn_ ? std::max(0, connectWay_PopBtn_->currentIndex()) : 0);
    param->EncType = int8_t(safeType_PopBtn_ ? std::max(0, safeType_PopBtn_->currentIndex()) + 1 : 1);
    param->strSSID = ssid;
    param->strKey = key;
    param->u32Check = test ? 1 : 0;
    settingWifiParam_ = param;

    uint32_t code;
    std::vector<uint8_t> payload;
    // The long form sends one command for both test and set, and u32Check tells them apart. The
    // plain form has separate commands for checking and for setting.
    if (longForm) {
        code = WZ_P2P_SET_WIFI_PARAM_EXT;
        payload = param->modelTrans();
    } else if (test) {
        code = WZ_P2P_SET_WIFI_CHECK;
        payload = param->modelCheck();
    } else {
        code = WZ_P2P_SET_WIFI_PARAM;
        payload = param->model();
    }
    const bool sent = sendRecord(code, payload);
    std::fill(payload.begin(), payload.end(), 0);  // the key leaves no copy behind
    // If the send fails there is no wait and no watch, and the button stays enabled.
    if (!sent) return;
    if (button) button->setEnabled(false);
    pending_ = test ? Pending::Test : Pending::Set;
    pendingCode_ = int(code);
    // The callback ends the test or set whether it finished or timed out. Only a time-out shows
    // the failure message.
    beginWait(localizedString(test ? "WiFi检测中……" : "WiFi设置中……"), [this, test](bool timedOut) {
        // Out of connect state 4 the wait just goes; a camera that stays
        // logged in and never answers gets the failure.
        endTestOrSet();
        if (timedOut) toast(localizedString(test ? "WiFi检测失败!" : "WiFi设置失败!"));
    });
    // The watch starts after the wait, so a camera that drops its session ends the wait without a
    // message.
    setUpTheTimeCountTimer();
}

void WireLessSettingsViewController::onTestOrSetReply(int code, bool ok) {
    // Replies that come when nothing is pending, or with another command's code, are ignored.
    if (pending_ == Pending::None || code != pendingCode_) return;
    const bool test = code == WZ_P2P_SET_WIFI_CHECK ||
                      (code == WZ_P2P_SET_WIFI_PARAM_EXT && settingWifiParam_ && settingWifiParam_->u32Check != 0);
    pending_ = Pending::None;
    endWait();
    removeTheTimeCountTimer();
    if (test) toast(localizedString(ok ? "WiFi检测成功!" : "WiFi检测失败!"));
    else toast(localizedString(ok ? "WiFi设置成功!" : "WiFi设置失败!"));
    // A long-form reply enables both buttons again. A plain reply enables only the one that was
    // pressed.
    if (code == WZ_P2P_SET_WIFI_PARAM_EXT) enableLater(wifiTest_Btn_, set_Btn_);
    else enableLater(test ? wifiTest_Btn_ : set_Btn_, nullptr);
}

void WireLessSettingsViewController::enableLater(QMRButton *a, QMRButton *b) {
    // QPointer drops buttons that are destroyed during the delay, and null arguments are skipped.
    QPointer<QMRButton> first = a, second = b;
    after(kButtonBack, [this, first, second] {
        // While the factory lock holds, the buttons stay disabled.
        if (isFactoryLocked()) return;
        if (first) first->setEnabled(true);
        if (second) second->setEnabled(true);
    });
}

void WireLessSettingsViewController::endTestOrSet() {
    pending_ = Pending::None;
    removeTheTimeCountTimer();
    // The watch and pending state are cleared even under the factory lock. Only the buttons stay
    // disabled.
    if (isFactoryLocked()) return;
    if (wifiTest_Btn_) wifiTest_Btn_->setEnabled(true);
    if (set_Btn_) set_Btn_->setEnabled(true);
}

// ---------------------------------------------------------------- the watch

void WireLessSettingsViewController::setUpTheTimeCountTimer() {
    // Calling this again while a watch runs does nothing, so there is never more than one timer.
    if (fiveSecDealTimer_) return;
    auto *timer = new QTimer(this);
    timer->setInterval(int(watchInterval().count()));
    connect(timer, &QTimer::timeout, this, &WireLessSettingsViewController::repeatCountTime);
    fiveSecDealTimer_ = timer;
    timer->start();
    // Its first tick comes at once.
    QTimer::singleShot(0, timer, [this] { repeatCountTime(); });
}

void WireLessSettingsViewController::repeatCountTime() {
    // While the camera is still logged in, each tick does nothing, and the wait's own time-out
    // decides.
    if (!fiveSecDealTimer_ || isLoggedIn()) return;
    // The camera left: the wait goes without a message.
    pending_ = Pending::None;
    endWait();
    endTestOrSet();
}

void WireLessSettingsViewController::removeTheTimeCountTimer() {
    if (fiveSecDealTimer_) {
        fiveSecDealTimer_->stop();
        // deleteLater is used because this can run inside the timer's own timeout, through
        // repeatCountTime and then endTestOrSet.
        fiveSecDealTimer_->deleteLater();
    }
    fiveSecDealTimer_ = nullptr;
}
