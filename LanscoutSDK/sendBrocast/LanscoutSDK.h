#pragma once
// The tool's one facade: the LAN search for the device table, and the four
// set-up commands with their senders, receivers and results.
#include "LanscoutSDK/sendBrocast/SetupCommand.h"
#include "LanscoutSDK/sendBrocast/WzSearchSDK.h"

#include <QList>
#include <QString>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>

namespace lanscout {

// Receives the devices found, on the main thread.
class lanscoutDelegate {
public:
    virtual ~lanscoutDelegate() = default;
    virtual void reciveSearchDevice(const WzSearchResultPtr &result) { (void)result; }
};

// Receives the results of the set-up commands, on the receiver thread that
// matched the answer; that receiver goes on only when the call returns.
class sendToolDelegate {
public:
    virtual ~sendToolDelegate() = default;
    // code: 0 to 7 (twice the type minus two, plus one for an answer on the
    // multicast port); rebackip: the dotted address the answer came from.
    virtual void returnSendBackResult(unsigned long code, bool isSucces, const QString &rebackip) = 0;
    // No device answered the command of this kind in time (code: the kind's
    // broadcast code, 0, 2, 4 or 6). Its senders have long stopped.
    virtual void returnSendNoAnswer(unsigned long code) { (void)code; }
};

// One command kind's state.
class brocastThreadModel {
public:
    brocastThreadModel(QString name, uint64_t broType, uint64_t muilType)
        : name(std::move(name)), broType(broType), muilType(muilType)
    {
    }
    const QString name;
    const uint64_t broType;   // result code of an answer on 12222
    const uint64_t muilType;  // result code of an answer on 12109
    // The fields below are guarded by the facade's pending lock; `receving`
    // is also read by the senders as a flag.
    WzSearchResultPtr dataObj;  // a copy of the record its latest send sent
    QString clientID;           // the Client-ID of its latest send
    std::atomic<int> receving{0};  // 1 while it waits for its answer
    int success = 0;               // 1 when the last matched answer held "Success"
    std::chrono::steady_clock::time_point deadline;  // when waiting ends without an answer
};
using brocastThreadModelPtr = std::shared_ptr<brocastThreadModel>;

class LanscoutSDK : public OnSearchResult, public std::enable_shared_from_this<LanscoutSDK> {
public:
    // How long a command waits for its answer before it is reported as
    // unanswered and the receivers may stop.
    static constexpr int kAnswerTimeoutMs = 15000;

    static std::shared_ptr<LanscoutSDK> init();
    ~LanscoutSDK() override;

    // ---- search (main thread) ----
    // Starts the search with the platform filter (2: every type); its
    // results go to Sdelegate.
    virtual void searchDevice(int mode);
    virtual void stopSearch();
    void RecSearchResults(const WzSearchResultPtr &result) override;
    void test() {}

    void setSdelegate(std::weak_ptr<lanscoutDelegate> delegate);
    std::shared_ptr<lanscoutDelegate> Sdelegate() const;
    bool isSearch() const { return isSearch_; }
    std::shared_ptr<WzSearchSDK> SearchSDK();

    // ---- set-up (main thread) ----
    // Each starts its command with a copy of the record's current values and
    // returns at once; the result comes through sendDelegate. A refusal
    // (empty, unsafe or invalid values, an over-long request) sends nothing.
    virtual SetCheck sendSetNetInfo(const WzSearchResultPtr &record);
    virtual SetCheck sendSetDevName(const WzSearchResultPtr &record);
    virtual SetCheck sendSetPort(const WzSearchResultPtr &record);
    virtual SetCheck sendResetUserInfo(const WzSearchResultPtr &record);
    // Ends the waiting of every command and stops both receivers.
    virtual void stopAllRecvThread();

    void setSendDelegate(std::weak_ptr<sendToolDelegate> delegate);
    std::shared_ptr<sendToolDelegate> sendDelegate() const;

    brocastThreadModelPtr sendNetInfoModel() const { return models_[0]; }
    brocastThreadModelPtr sendNameModel() const { return models_[1]; }
    brocastThreadModelPtr sendPortModel() const { return models_[2]; }
    brocastThreadModelPtr sendResetUserModel() const { return models_[3]; }
    // The commands waiting for an answer (or stopped unanswered), in order.
    QList<brocastThreadModelPtr> currtentSendArr() const;
    int Cqes() const { return cqes_.load(); }

    // For tests: a shorter answer time-out and pause between sends (500 ms).
    void setAnswerTimeoutMs(int ms) { answerTimeoutMs_ = ms; }
    void setSendGapMs(int ms) { sendGapMs_ = ms; }
    // Whether receivers of the set-up answers are running.
    bool receiversRunning() const;

protected:
    // Made through init (or a test's stand-in deriving from it).
    LanscoutSDK();

private:
    struct Receivers;
    SetCheck startCommand(int type, const WzSearchResultPtr &record);
    brocastThreadModelPtr model_for_type(int type) const;
    void send_set_thread(int type, bool broadcast);
    void recv_set_thread(const std::shared_ptr<Receivers> &receivers, bool broadcast);
    // An answer's match; fills code and success when a waiting command had
    // its Client-ID.
    bool matchAnswer(const std::string &clientId, bool success, bool broadcast, unsigned long *code);
    // Commands past their deadline, taken off the pending list.
    QList<brocastThreadModelPtr> expireCommands();
    // Under the pending lock: stops the receivers when nothing waits.
    void stopReceiversIfIdle();
    void report(unsigned long code, bool success, const QString &address);

    mutable std::mutex pendingLock_;
    // Signalled when a command stops waiting (answered, given up, stopped)
    // or is sent anew: its senders then stop between sends at once.
    std::condition_variable pendingChanged_;
    brocastThreadModelPtr models_[4];
    QList<brocastThreadModelPtr> pending_;
    std::shared_ptr<Receivers> receivers_;
    std::atomic<int> cqes_{1};
    std::atomic<int> answerTimeoutMs_{kAnswerTimeoutMs};
    std::atomic<int> sendGapMs_{500};

    mutable std::mutex delegateMutex_;
    std::weak_ptr<lanscoutDelegate> sdelegate_;
    std::weak_ptr<sendToolDelegate> sendDelegate_;
    std::shared_ptr<WzSearchSDK> searchSDK_;
    bool isSearch_ = false;
};

}  // namespace lanscout
