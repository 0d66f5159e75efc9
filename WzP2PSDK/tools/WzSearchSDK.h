#pragma once
// Facade of the client's LAN search for the pages: one WzSearchSDK at a time
// receives the results of the process's search, each device once per
// search2, handed to its delegate on the receiver thread.
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

// One search result (nothing in the client creates one).
struct WzSearchResult {
    std::string uid, ip, name, version;
    int port = 0;
    static WzSearchResult initWithUid(const char *uid, const char *ip, int port, const char *name,
                                      const char *version);
};

// The delegate protocol; both operations are optional.
class OnSearchResult {
public:
    virtual ~OnSearchResult() = default;
    virtual void searchResult(const WzSearchResult &) {}
    // Texts valid only during the call; called on a search receiver thread.
    virtual void receiveSearchResult(const char *uid, const char *ip, int port, const char *name,
                                     const char *version)
    {
        (void)uid, (void)ip, (void)port, (void)name, (void)version;
    }
};

// What the main window and the device page do with a result: pass it to
// their result block when one is set.
class SearchResultBlockReceiver : public OnSearchResult {
public:
    using Block = std::function<void(const char *uid, const char *ip, int port, const char *name,
                                     const char *version)>;
    void setRecSearchResultBlock(Block block);
    void receiveSearchResult(const char *uid, const char *ip, int port, const char *name,
                             const char *version) override;

private:
    std::mutex mutex_;
    Block recSearchResultBlock;
};

class WzSearchSDK : public std::enable_shared_from_this<WzSearchSDK> {
public:
    static std::shared_ptr<WzSearchSDK> init() { return std::make_shared<WzSearchSDK>(); }

    // Kept for the facade's shape; only the delivered-UID list is used.
    std::vector<std::string> deviceList, deviceListMulip, deviceListBroadcast;
    int recv_index = 0;

    void setDelegate(std::weak_ptr<OnSearchResult> delegate);
    // The UIDs delivered in the current search.
    std::vector<std::string> deviceListUid() const;

    // Makes this object the receiver, forgets the delivered UIDs, starts the
    // search (or repeats the running one's bursts).
    void search2();
    // Clears the receiver and ends the search; no result follows.
    void stop();
    // De-duplicates by UID and passes the result to the delegate.
    void callback(const char *uid, const char *ip, int port, const char *name, const char *version);
    // "aa:bb:cc:dd:ee:ff": 6 when a wake-on-LAN run was asked for, -1 when the
    // text does not have six parts.
    int Wol_WakeUp(const std::string &mac);

private:
    mutable std::mutex mutex_;
    std::vector<std::string> deviceListUid_;
    std::weak_ptr<OnSearchResult> delegate_;
};
