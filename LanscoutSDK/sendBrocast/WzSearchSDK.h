#pragma once
// The search facade: starts and stops the continuous search, turns each
// accepted reply into a WzSearchResult on the main thread for its delegate,
// runs the timed search, and wakes cameras on the LAN.
#include "LanscoutSDK/sendBrocast/WzSearchResult.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>
#include <mutex>

namespace lanscout {

// The delegate protocol. Results come on the main thread, except the short
// delivery, which comes on the thread that calls callbackf.
class OnSearchResult {
public:
    virtual ~OnSearchResult() = default;
    // Once per accepted reply; the receiver waits until it returns.
    virtual void RecSearchResults(const WzSearchResultPtr &result) = 0;
    // The merged list at the end of a timed search.
    virtual void searchResult(const QList<WzSearchResultPtr> &deviceList) { (void)deviceList; }
    virtual void receiveSearchResult(const char *uid, const char *ip, int port, const char *name,
                                     const char *version)
    {
        (void)uid, (void)ip, (void)port, (void)name, (void)version;
    }
    // Part of the protocol for delegates that want the MAC too; the facade
    // never sends it.
    virtual void receiveSearchResultMac(const char *uid, const char *mac, const char *ip, int port,
                                        const char *name, const char *version)
    {
        (void)uid, (void)mac, (void)ip, (void)port, (void)name, (void)version;
    }
};

class WzSearchSDK : public std::enable_shared_from_this<WzSearchSDK> {
public:
    static std::shared_ptr<WzSearchSDK> init() { return std::make_shared<WzSearchSDK>(); }

    // Does not own the delegate.
    void setDelegate(std::weak_ptr<OnSearchResult> delegate);
    std::shared_ptr<OnSearchResult> delegate() const;

    // Makes this facade the one the search reports to and starts the search
    // with the platform filter (mode 2: every type), or, while one runs,
    // changes its filter.
    void search_Ext(int mode);
    // search_Ext with mode 0 (platform types 7 and 8).
    void search2();
    // Ends the search; no result reaches the delegate after this returns.
    void stop();

    // One reply's 21 values, on a receiver thread: made into a result and
    // handed to the delegate on the main thread while the receiver waits.
    // Must not be called on the main thread.
    void callback(const char *uid, const char *mac, const char *ip, int port, const char *name,
                  const char *version, const char *mask, const char *gateway, int dhcp, int ddns, const char *fnds,
                  const char *sdns, const char *dectype, const char *cpname, const char *cvtype,
                  const char *ddnsen, const char *dduser, const char *ddpwd, const char *ddhost, int ddport,
                  const char *devid);
    // Passes each UID once per search to receiveSearchResult, on the calling
    // thread.
    void callbackf(const char *uid, const char *ip, int port, const char *name, const char *version);

    // "aa:bb:cc:dd:ee:ff" (each part read as hexadecimal): 6 when the
    // wake-up was started (or a running one asked to restart), -1 when the
    // text does not have six parts.
    int Wol_WakeUpStart(const QString &mac);
    void Wol_WakeUpStop();

    // The timed search: both halves at once for `seconds` each; searchResult
    // follows once, on the main thread, with every UID once.
    void search(int seconds = 4);

    QList<WzSearchResultPtr> deviceList() const;
    QList<WzSearchResultPtr> deviceListMulip() const;
    QList<WzSearchResultPtr> deviceListBroadcast() const;
    qint64 recv_index() const;
    QStringList deviceListUid() const;

private:
    void finishHalf(bool broadcast, QList<WzSearchResultPtr> found);

    mutable std::mutex mutex_;
    std::weak_ptr<OnSearchResult> delegate_;
    QList<WzSearchResultPtr> deviceList_, deviceListMulip_, deviceListBroadcast_;
    qint64 recv_index_ = 0;
    QStringList deviceListUid_;
};

}  // namespace lanscout
