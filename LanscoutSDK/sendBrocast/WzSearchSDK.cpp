/*
 * Connects the search layer's C callbacks to a delegate and runs the timed two-half search. For
 * the live search, search_Ext records this facade and a new generation in a shared Current.
 * search_result_bridge forwards each reply to that facade's callback, which copies the values and
 * hands them to the main thread, where the reply is dropped unless its generation is still
 * current. For the timed search, search starts the broadcast and multicast halves on global
 * queues, and finishHalf stores each half's list, merges new UIDs into deviceList_ and reports the
 * merged list once both halves are in.
 */
#include "LanscoutSDK/sendBrocast/WzSearchSDK.h"

#include "LanscoutSDK/sendBrocast/MainHop.h"
#include "LanscoutSDK/sendBrocast/callbackSearch.h"
#include "platform/foundation/Dispatch.h"

#include <QStringList>

#include <array>
#include <cstdlib>
#include <string>

namespace lanscout {
namespace {

// The facade the running search reports to. Not owning: the facade that
// searches keeps itself alive. Each start and stop opens a new generation,
// so a reply still on its way from an earlier search reaches nobody.
struct Current {
    std::mutex mutex;
    std::weak_ptr<WzSearchSDK> facade;
    uint64_t generation = 0;
};
Current &current()
{
    // Allocated once and never freed, so it outlives static destruction.
    static Current *c = new Current;
    return *c;
}

bool isCurrent(const WzSearchSDK *facade, uint64_t generation)
{
    Current &c = current();
    std::lock_guard<std::mutex> lock(c.mutex);
    // Both must match: a newer search by the same facade changes the generation, and one by
    // another facade changes the pointer.
    return c.generation == generation && c.facade.lock().get() == facade;
}

long search_result_bridge(const char *uid, const char *mac, const char *ip, int port, const char *name,
                          const char *version, const char *mask, const char *gateway, int dhcp, int ddns,
                          const char *fdns, const char *sdns, const char *platformType, const char *product,
                          const char *vendor, const char *ddnsEnable, const char *ddnsUser, const char *ddnsPasswd,
                          const char *ddnsHost, int ddnsPort, const char *deviceId)
{
    // The facade is locked under the mutex but called outside it, because its callback locks
    // Current's mutex again.
    std::shared_ptr<WzSearchSDK> facade;
    {
        Current &c = current();
        std::lock_guard<std::mutex> lock(c.mutex);
        facade = c.facade.lock();
    }
    if (facade)
        facade->callback(uid, mac, ip, port, name, version, mask, gateway, dhcp, ddns, fdns, sdns, platformType,
                         product, vendor, ddnsEnable, ddnsUser, ddnsPasswd, ddnsHost, ddnsPort, deviceId);
    // Always 0; the return value carries nothing.
    return 0;
}

// One reply's values, copied off the receiver's record for the main thread.
struct ReplyValues {
    // The 17 texts in the order callback fills them and the main-thread lambda reads them back:
    // index 0 is uid and 16 is devid.
    std::array<std::string, 17> texts;
    int port, dhcp, ddns, ddport;
};

QList<WzSearchResultPtr> resultsOf(const SyncSearchArray &array)
{
    QList<WzSearchResultPtr> list;
    for (int i = 0; i < array.count; ++i) {
        const search_info_brief &r = array.records[i];
        // Only uid, ip, HTTP port, name and version are carried over; the other fields keep their
        // defaults.
        list.append(WzSearchResult::initWithUid(WzSearchResult::transCharToNSStr(r.uid),
                                                WzSearchResult::transCharToNSStr(r.ip), r.httpPort,
                                                WzSearchResult::transCharToNSStr(r.name),
                                                WzSearchResult::transCharToNSStr(r.version)));
    }
    return list;
}

}  // namespace

void WzSearchSDK::setDelegate(std::weak_ptr<OnSearchResult> delegate)
{
    std::lock_guard<std::mutex> lock(mutex_);
    delegate_ = std::move(delegate);
}

std::shared_ptr<OnSearchResult> WzSearchSDK::delegate() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return delegate_.lock();
}

void WzSearchSDK::search_Ext(int mode)
{
    {
        Current &c = current();
        std::lock_guard<std::mutex> lock(c.mutex);
        // weak_from_this is empty unless a shared_ptr owns the facade, and then no reply reaches
        // it.
        c.facade = weak_from_this();
        ++c.generation;
    }
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // deviceListUid_ is callbackf's duplicate filter; clearing it lets a new search report
        // devices it has seen before.
        deviceListUid_.clear();
    }
    // Current is set before the search starts, so the first reply already finds this facade.
    start_search(search_result_bridge, mode);
}

void WzSearchSDK::search2() { search_Ext(SEARCH_MODE_CAMERAS); }

void WzSearchSDK::stop()
{
    {
        Current &c = current();
        std::lock_guard<std::mutex> lock(c.mutex);
        c.facade.reset();
        // Bumping the generation also drops replies already queued for the main thread.
        ++c.generation;
    }
    end_search();
}

void WzSearchSDK::callback(const char *uid, const char *mac, const char *ip, int port, const char *name,
                           const char *version, const char *mask, const char *gateway, int dhcp, int ddns,
                           const char *fnds, const char *sdns, const char *dectype, const char *cpname,
                           const char *cvtype, const char *ddnsen, const char *dduser, const char *ddpwd,
                           const char *ddhost, int ddport, const char *devid)
{
    uint64_t generation;
    {
        Current &c = current();
        std::lock_guard<std::mutex> lock(c.mutex);
        // The generation is taken when the reply arrives, so a stop or a new search before
        // delivery makes the main-thread check fail.
        generation = c.generation;
    }
    // Null arguments become empty strings, which transCharToNSStr later turns into empty text.
    const auto text = [](const char *t) { return std::string(t ? t : ""); };
    // The values are copied into the lambda, so it owns everything it reads.
    ReplyValues v{{text(uid), text(mac), text(ip), text(name), text(version), text(mask), text(gateway), text(fnds),
                   text(sdns), text(dectype), text(cpname), text(cvtype), text(ddnsen), text(dduser), text(ddpwd),
                   text(ddhost), text(devid)},
                  port,
                  dhcp,
                  ddns,
                  ddport};
    std::weak_ptr<WzSearchSDK> self = weak_from_this();
    runOnMainAndWait(
        [self, generation, v] {
            std::shared_ptr<WzSearchSDK> facade = self.lock();
            if (!facade || !isCurrent(facade.get(), generation))
                return;
            std::shared_ptr<OnSearchResult> delegate = facade->delegate();
            if (!delegate)
                return;
            const auto &t = v.texts;
            delegate->RecSearchResults(WzSearchResult::initWithUid(
                t[0].c_str(), t[1].c_str(), t[2].c_str(), v.port, t[3].c_str(), t[4].c_str(), t[5].c_str(),
                t[6].c_str(), v.dhcp, v.ddns, t[7].c_str(), t[8].c_str(), t[9].c_str(), t[10].c_str(),
                t[11].c_str(), t[12].c_str(), t[13].c_str(), t[14].c_str(), t[15].c_str(), v.ddport,
                t[16].c_str()));
        },
        [this, generation] { return isCurrent(this, generation); });
}

void WzSearchSDK::callbackf(const char *uid, const char *ip, int port, const char *name, const char *version)
{
    const QString id = WzSearchResult::transCharToNSStr(uid);
    std::shared_ptr<OnSearchResult> delegate;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // The check and the append share one lock, so each UID is reported once per search even
        // when two threads deliver it together.
        if (deviceListUid_.contains(id))
            return;
        deviceListUid_.append(id);
        delegate = delegate_.lock();
    }
    // The delegate is called outside the lock and receives the raw C strings, not the decoded id.
    if (delegate)
        delegate->receiveSearchResult(uid, ip, port, name, version);
}

int WzSearchSDK::Wol_WakeUpStart(const QString &mac)
{
    const QStringList parts = mac.split(QLatin1Char(':'));
    if (parts.size() != 6)
        return -1;
    // The seventh byte stays zero because Wol_wakeUpStart copies seven bytes.
    uint8_t bytes[7] = {};
    for (int i = 0; i < 6; ++i) {
        // strtoul's reading: blanks, a sign, "0x", up to the first non-digit.
        const QByteArray part = parts[i].toLatin1();
        // Each part is read as hex and only its low 8 bits are kept; e.g. "1A" gives 0x1A, "1FF"
        // gives 0xFF, and "zz" gives 0 with no error.
        bytes[i] = uint8_t(std::strtoul(part.constData(), nullptr, 16) & 0xFF);
    }
    Wol_wakeUpStart(bytes);
    // 6 whenever the text has six parts, whatever they held; -1 only for a wrong part count.
    return 6;
}

void WzSearchSDK::Wol_WakeUpStop() { Wol_WakeUpEnd(); }

void WzSearchSDK::search(int seconds)
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Both halves count into recv_index_, which must start at zero for finishHalf to report
        // once both are in.
        recv_index_ = 0;
        deviceList_.clear();
        deviceListMulip_.clear();
        deviceListBroadcast_.clear();
    }
    // Each task holds a shared pointer, so the facade lives until both halves finish.
    std::shared_ptr<WzSearchSDK> self = shared_from_this();
    for (const bool broadcast : {true, false}) {
        wz::dispatchGlobal(wz::QueuePriority::Default, [self, broadcast, seconds] {
            auto array = std::make_unique<SyncSearchArray>();
            if (broadcast)
                sync_search_broadcast(array.get(), seconds);
            else
                sync_search_mulip(array.get(), seconds);
            self->finishHalf(broadcast, resultsOf(*array));
        });
    }
}

void WzSearchSDK::finishHalf(bool broadcast, QList<WzSearchResultPtr> found)
{
    QList<WzSearchResultPtr> merged;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        (broadcast ? deviceListBroadcast_ : deviceListMulip_) = found;
        ++recv_index_;
        for (const WzSearchResultPtr &r : found) {
            bool known = false;
            for (const WzSearchResultPtr &d : deviceList_)
                known = known || d->uid == r->uid;
            if (!known)
                deviceList_.append(WzSearchResult::initWithUid(r->uid, r->ip, r->port, r->name, r->version));
        }
        // The first half to finish returns here; the second, with recv_index_ at 2, reports the
        // merged list.
        if (recv_index_ < 2)
            return;
        // Copied under the lock, so the main-thread task gets the list as it stood when both
        // halves were in.
        merged = deviceList_;
    }
    std::shared_ptr<WzSearchSDK> self = shared_from_this();
    wz::dispatchMain([self, merged] {
        // The delegate is looked up on the main thread, at delivery time.
        if (std::shared_ptr<OnSearchResult> delegate = self->delegate())
            delegate->searchResult(merged);
    });
}

QList<WzSearchResultPtr> WzSearchSDK::deviceList() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return deviceList_;
}

QList<WzSearchResultPtr> WzSearchSDK::deviceListMulip() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return deviceListMulip_;
}

QList<WzSearchResultPtr> WzSearchSDK::deviceListBroadcast() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return deviceListBroadcast_;
}

qint64 WzSearchSDK::recv_index() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return recv_index_;
}

QStringList WzSearchSDK::deviceListUid() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return deviceListUid_;
}

}  // namespace lanscout
