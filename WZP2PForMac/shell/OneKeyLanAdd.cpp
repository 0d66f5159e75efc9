/*
 * Runs a one-key LAN add. searchAllDevides shows the notice, then on the scheduler clears the
 * shared Results, starts a WzSearchSDK search with receiver_ as its delegate, and schedules
 * finishSearch for searchDuration_ later. Answers reach handleResult through the receiver's block,
 * which holds Results by shared_ptr, so the duplicate test and the database writes run under
 * Results::mutex. finishSearch stops the search, refreshes the live view, and passes each added
 * UID to the connector. After kDelegateClearDelay it detaches the delegate and clears running_.
 * Every deferred task checks a weak copy of alive_, which the destructor resets.
 */
#include "WZP2PForMac/shell/OneKeyLanAdd.h"

#include "WZP2PForMac/database/DataBase.h"
#include "WZP2PForMac/database/DbSchema.h"
#include "WZP2PForMac/database/DevItem.h"
#include "WZP2PForMac/shell/AddProgressView.h"
#include "WZP2PForMac/shell/ShellStyle.h"
#include "platform/foundation/Dispatch.h"
#include "platform/foundation/UserDefaults.h"

const QString OneKeyLanAdd::kDefaultCameraPasswordKey = QStringLiteral("OneKeyAdd_DefaultCameraPassword");
const QString OneKeyLanAdd::kDefaultCameraPassword = QStringLiteral("mirel");
const QString OneKeyLanAdd::kDefaultCameraUser = QStringLiteral("admin");

namespace {

// An empty std::function would throw std::bad_function_call when called, so LiveView hooks left
// unset are simply skipped.
template <typename F, typename... A>
void call(const F &f, A... a) {
    if (f) f(a...);
}

// A null C string from the search becomes an empty QString.
QString text(const char *s) { return s ? QString::fromUtf8(s) : QString(); }

}  // namespace

SearchDeviceItem SearchDeviceItem::initWithUid(const char *uid, const char *ip, int port, const char *name,
                                               const char *version) {
    // The braces follow the struct's member order (uid, ip, name, version, port), not the
    // parameter order.
    return {text(uid), text(ip), text(name), text(version), port};
}

std::optional<SearchDeviceItem> SearchDeviceItem::checkedResult(const char *uid, const char *ip, int port,
                                                                const char *name, const char *version) {
    SearchDeviceItem item = initWithUid(uid, ip, port, name, version);
    // Only a judgeType of "99" passes. The stored uid is then replaced by the map's "tureUid", so
    // later duplicate tests and database lookups use that form. Two raw UIDs that map to the same
    // tureUid count as one device.
    const QVariantMap check = DataBase::JudgeInputUidMidlle(6, 5, item.uid);
    if (check.value(QStringLiteral("judgeType")).toString() != QLatin1String("99")) return std::nullopt;
    item.uid = check.value(QStringLiteral("tureUid")).toString();
    return item;
}

QString OneKeyLanAdd::noticeText() { return wz::shell::localizedString("一键添加中!请稍候~"); }

OneKeyLanAdd::OneKeyLanAdd(QWidget *window, DataBase *store, wz::UserDefaults &defaults, LiveView liveView,
                           std::shared_ptr<CameraConnect> connector, Scheduler scheduler)
    : window_(window),
      store_(store),
      defaults_(defaults),
      liveView_(std::move(liveView)),
      connector_(std::move(connector)),
      scheduler_(scheduler ? std::move(scheduler)
                           : Scheduler([](std::chrono::milliseconds delay, std::function<void()> task) {
                                 wz::dispatchMainAfter(delay, std::move(task));
                             })),
      receiver_(std::make_shared<SearchResultBlockReceiver>()) {
    // The password is read here, and searchAllDevides reads it again at each start.
    results_->store = store;
    results_->cameraPassword = cameraPassword();
    // The block captures Results rather than this, so an answer still in delivery when the
    // controller is destroyed touches live data.
    std::shared_ptr<Results> results = results_;
    receiver_->setRecSearchResultBlock(
        [results](const char *uid, const char *ip, int port, const char *name, const char *version) {
            if (auto item = SearchDeviceItem::checkedResult(uid, ip, port, name, version)) handleResult(*results, *item);
        });
}

OneKeyLanAdd::~OneKeyLanAdd() {
    // The block is cleared first so no new answer reaches Results. The search is then stopped, and
    // resetting alive_ makes every pending task's lock fail.
    receiver_->setRecSearchResultBlock({});
    if (wzSearch_) {
        wzSearch_->stop();
        wzSearch_->setDelegate({});
    }
    alive_.reset();
}

bool OneKeyLanAdd::isRunning() const { return running_; }

void OneKeyLanAdd::searchAllDevides() {
    // running_ stays true until the delegate-clear task after finishSearch, so clicks during the
    // search and the 500 ms after it are ignored.
    if (running_) return;
    running_ = true;
    call(liveView_.setIsShowingNoticeOfOnekeyAdd, true);
    // The duration goes to the progress view in seconds: 5000 ms gives 5.0.
    if (window_)
        AddProgressView::addProgressViewWithTime(window_, std::chrono::duration<double>(searchDuration_).count(),
                                                 false, noticeText());
    if (wzSearch_) {
        wzSearch_->stop();
        wzSearch_->setDelegate({});
    }
    call(liveView_.setIsOneKeyAdding, true);
    std::weak_ptr<bool> alive = alive_;
    // The notice timer starts now, but finishSearch is scheduled only when the zero-delay start
    // task runs. The search therefore ends at or just after the notice hides.
    scheduler_(searchDuration_, [this, alive] {
        if (alive.lock()) call(liveView_.setIsShowingNoticeOfOnekeyAdd, false);
    });
    scheduler_(std::chrono::milliseconds(0), [this, alive] {
        if (!alive.lock()) return;
        {
            // Receiver threads of an earlier search may still be inside handleResult, so the reset
            // takes the lock.
            std::lock_guard<std::mutex> lock(results_->mutex);
            results_->deviceListArr.clear();
            results_->added.clear();
            results_->cameraPassword = cameraPassword();
        }
        // The delegate is set before search2 so no early answer is lost.
        wzSearch_ = WzSearchSDK::init();
        wzSearch_->setDelegate(receiver_);
        wzSearch_->search2();
        scheduler_(searchDuration_, [this, alive] {
            if (alive.lock()) finishSearch();
        });
    });
}

void OneKeyLanAdd::finishSearch() {
    wzSearch_->stop();
    call(liveView_.setIsOneKeyAdding, false);
    // A missing isCurrentPage hook counts as not current.
    const bool liveViewCurrent = liveView_.isCurrentPage && liveView_.isCurrentPage();
    if (liveViewCurrent) {
        std::weak_ptr<bool> alive = alive_;
        scheduler_(std::chrono::milliseconds(0), [this, alive] {
            if (alive.lock()) call(liveView_.viewRefrenshAllViewByAddingAllDevicesIsInLiveShowVC, true);
        });
    } else {
        call(liveView_.setIsNeedToRefrenshViews, true);
        call(liveView_.viewRefrenshAllViewByAddingAllDevicesIsInLiveShowVC, false);
    }
    if (connector_) {
        // The password is copied under the lock, and connecting runs with the mutex released.
        QString password;
        {
            std::lock_guard<std::mutex> lock(results_->mutex);
            password = results_->cameraPassword;
        }
        for (const QString &uid : addedUids()) connector_->connectAddedDevice(deviceRow(uid, password), liveViewCurrent);
    }
    std::weak_ptr<bool> alive = alive_;
    // running_ clears only here, so a new add can start only after this delay.
    scheduler_(kDelegateClearDelay, [this, alive] {
        if (!alive.lock()) return;
        wzSearch_->setDelegate({});
        running_ = false;
    });
}

QString OneKeyLanAdd::cameraPassword() const {
    // An unset key gives an invalid QVariant and the built-in default. A stored empty string is
    // valid and is used as is.
    const QVariant stored = defaults_.objectForKey(kDefaultCameraPasswordKey);
    return stored.isValid() ? stored.toString() : kDefaultCameraPassword;
}

DevItem OneKeyLanAdd::deviceRowFor(const QString &uid) const { return deviceRow(uid, cameraPassword()); }

DevItem OneKeyLanAdd::deviceRow(const QString &uid, const QString &password) {
    // The same password fills both password parameters, with the fixed default user.
    return *DevItem::initWithdev_uid(uid, QString(), QString(), password, kDefaultCameraUser, password, QString(), 1,
                                     QString(), 0, wz::shell::localizedString("区域"), 0);
}

void OneKeyLanAdd::receiveSearchResult(const char *uid, const char *ip, int port, const char *name,
                                       const char *version) {
    if (auto item = SearchDeviceItem::checkedResult(uid, ip, port, name, version)) handleResult(*results_, *item);
}

void OneKeyLanAdd::handleResult(Results &results, const SearchDeviceItem &item) {
    // The test and the store are one step: a second thread with the same UID
    // waits here and then finds it listed.
    std::lock_guard<std::mutex> lock(results.mutex);
    // The scan is linear. A UID already listed returns here even if its earlier store step failed,
    // so it is not retried within this search.
    for (const SearchDeviceItem &known : results.deviceListArr)
        if (known.uid == item.uid) return;
    results.deviceListArr.append(item);
    DataBase *store = results.store;
    // Without a store, the answer is only listed.
    if (!store) return;
    const DevItem row = deviceRow(item.uid, results.cameraPassword);
    const SqlKeyValues byUid{{DbSchema::dev_uid, item.uid}};
    // A UID already in tab_Devices is never put in added, so finishSearch does not connect it.
    if (store->isExistObjectInDevices_TableForTheCondition(byUid)) return;
    // If the insert fails, the UID is neither added nor queued for connection.
    if (!store->insertIntoDevicesListWithAnDevice(row)) return;
    results.added.append(item.uid);
    if (!store->isExistObjectInNeedConnectDevices_TableForTheCondition(byUid))
        store->insertIntoNeedConnectedDevicesListWithAnDevice(row);
}

// Copies are returned under the lock, so callers can iterate while receiver threads append.
QList<SearchDeviceItem> OneKeyLanAdd::deviceListArr() const {
    std::lock_guard<std::mutex> lock(results_->mutex);
    return results_->deviceListArr;
}

QStringList OneKeyLanAdd::addedUids() const {
    std::lock_guard<std::mutex> lock(results_->mutex);
    return results_->added;
}
