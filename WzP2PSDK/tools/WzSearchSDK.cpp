/*
 * Connects the process-wide LAN search to one facade: the search module reports through a plain
 * function, so a global weak pointer names the receiving WzSearchSDK, set by search2 and cleared
 * by stop. Each result is checked against the UIDs already delivered in the current search, and
 * only new ones reach the delegate. Wol_WakeUp turns a colon-separated MAC text into six bytes for
 * the wake-on-LAN start.
 */
#include "WzP2PSDK/tools/WzSearchSDK.h"

#include "WzP2PSDK/tools/WzNSLog.h"
#include "WzP2PSDK/tools/callbackSearch.h"

#include <algorithm>
#include <cstdlib>

namespace {

std::mutex g_receiverMutex;
// Weak, so a facade released during a search is not kept alive; resultBridge then drops its
// results.
std::weak_ptr<WzSearchSDK> g_receiver;

// The module's result function: hands results to the receiving facade.
void resultBridge(const char *uid, const char *, const char *ip, int port, const char *name, const char *version)
{
    // Copied under the lock and used after it, so callback runs without this mutex held.
    std::shared_ptr<WzSearchSDK> receiver;
    {
        std::lock_guard<std::mutex> lock(g_receiverMutex);
        receiver = g_receiver.lock();
    }
    if (receiver)
        receiver->callback(uid, ip, port, name, version);
}

}  // namespace

WzSearchResult WzSearchResult::initWithUid(const char *uid, const char *ip, int port, const char *name,
                                           const char *version)
{
    WzSearchResult r;
    r.uid = uid ? uid : "";
    r.ip = ip ? ip : "";
    r.port = port;
    r.name = name ? name : "";
    r.version = version ? version : "";
    return r;
}

void SearchResultBlockReceiver::setRecSearchResultBlock(Block block)
{
    std::lock_guard<std::mutex> lock(mutex_);
    recSearchResultBlock = std::move(block);
}

void SearchResultBlockReceiver::receiveSearchResult(const char *uid, const char *ip, int port, const char *name,
                                                    const char *version)
{
    // Copied under the lock and called outside it, so a block can replace itself through
    // setRecSearchResultBlock without deadlocking on the non-recursive mutex.
    Block block;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        block = recSearchResultBlock;
    }
    if (block)
        block(uid, ip, port, name, version);
}

void WzSearchSDK::setDelegate(std::weak_ptr<OnSearchResult> delegate)
{
    std::lock_guard<std::mutex> lock(mutex_);
    delegate_ = std::move(delegate);
}

std::vector<std::string> WzSearchSDK::deviceListUid() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return deviceListUid_;
}

void WzSearchSDK::search2()
{
    {
        std::lock_guard<std::mutex> lock(g_receiverMutex);
        // Claimed before the list is cleared and the search starts, so the first result already
        // finds this facade; a later search2 on another facade takes over.
        g_receiver = weak_from_this();
    }
    {
        std::lock_guard<std::mutex> lock(mutex_);
        deviceListUid_.clear();
    }
    start_search(resultBridge);
}

void WzSearchSDK::stop()
{
    {
        std::lock_guard<std::mutex> lock(g_receiverMutex);
        // Cleared before end_search, so results still arriving are dropped by resultBridge.
        g_receiver.reset();
    }
    end_search();
}

void WzSearchSDK::callback(const char *uid, const char *ip, int port, const char *name, const char *version)
{
    if (!uid)
        return;
    WZ_NSLOG(Wz_NSLogEstr, QStringLiteral("search result"), QString::fromUtf8(uid), 1, 0);
    std::shared_ptr<OnSearchResult> delegate;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Duplicates within one search are dropped; search2 clears the list.
        if (std::find(deviceListUid_.begin(), deviceListUid_.end(), uid) != deviceListUid_.end())
            return;
        deviceListUid_.push_back(uid);
        delegate = delegate_.lock();
    }
    // The delegate runs after the lock is released, so it may call deviceListUid or setDelegate.
    if (delegate)
        delegate->receiveSearchResult(uid, ip, port, name, version);
}

int WzSearchSDK::Wol_WakeUp(const std::string &mac)
{
    std::vector<std::string> parts;
    size_t from = 0;
    for (;;) {
        size_t colon = mac.find(':', from);
        // Empty parts are kept: "aa::bb" splits into three parts and is rejected below.
        parts.push_back(mac.substr(from, colon == std::string::npos ? std::string::npos : colon - from));
        if (colon == std::string::npos)
            break;
        from = colon + 1;
    }
    WZ_NSLOG(Wz_NSLogE1, QStringLiteral("mac parts"), int(parts.size()), 0, 1, 1);
    if (parts.size() != 6)
        return -1;
    uint8_t bytes[6];
    for (int i = 0; i < 6; ++i)
        bytes[i] = uint8_t(std::strtol(parts[size_t(i)].c_str(), nullptr, 16) & 0xFF);
    WZ_NSLOG(Wz_NSLogE6, QStringLiteral("mac"), bytes[0], bytes[1], bytes[2], bytes[3], bytes[4], bytes[5], 1, 1, 0);
    Wol_wakeUpStart(bytes);
    return 6;
}
