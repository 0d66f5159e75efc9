/*
 * Runs the LAN search through a lazily made WzSearchSDK and passes each found device to the search
 * delegate, and drives the four set-up commands. startCommand checks a copy of the record, gives
 * the command's kind a fresh Client-ID and deadline, and puts its model on pending_. It then
 * starts one sender thread for broadcast and one for multicast, plus a receiver for each port not
 * already served. Senders repeat the datagram while their command still waits under the same
 * Client-ID. Receivers match answers by Client-ID, expire overdue commands, stop once no kind
 * waits, and report to the send delegate outside pendingLock_, which guards the models' fields,
 * pending_ and receivers_.
 */
#include "LanscoutSDK/sendBrocast/LanscoutSDK.h"

#include "LanscoutSDK/sendBrocast/Diagnostics.h"
#include "LanscoutSDK/sendBrocast/Threads.h"
#include "WzP2PSDK/lansearch/VnsSockets.h"

#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <climits>

namespace lanscout {
namespace {

// Each sender sends its datagram at most this many times, sendGapMs_ apart: with the default 500
// ms, about three seconds of sending.
constexpr int kSendPasses = 6;
// The longest single wait, so a receiver looks at the deadlines and its running flag at least once
// a second even with no datagram and no wake.
constexpr int kReceiverWaitMs = 1000;
// Pause only after a datagram was read.
constexpr int kReceiverPauseMs = 30;

}  // namespace

// The receivers of one stretch of waiting: both ports, until no command
// waits or stopAllRecvThread. A later send while they run reuses them.
struct LanscoutSDK::Receivers {
    // Cleared once by stopReceiversIfIdle; after that startCommand makes a new Receivers instead
    // of reusing this one, which may still be shutting down.
    std::atomic<bool> running{true};
    // Set through exchange in startCommand so each port gets one thread; cleared by that thread as
    // it exits, or by startCommand when the thread could not be started.
    std::atomic<bool> alive[2] = {false, false};  // broadcast, multicast
    // Signalled by stopReceiversIfIdle so Vns_Wait returns before its time-out.
    const int wakeFd = Vns_WakeCreate();
    ~Receivers() { Vns_WakeClose(wakeFd); }
};

// Kind k's model sits at index k−1, with broadcast code 2k−2 and multicast code 2k−1.
LanscoutSDK::LanscoutSDK()
    : models_{std::make_shared<brocastThreadModel>(QStringLiteral("NETINFO"), 0, 1),
              std::make_shared<brocastThreadModel>(QStringLiteral("NAME"), 2, 3),
              std::make_shared<brocastThreadModel>(QStringLiteral("PORT"), 4, 5),
              std::make_shared<brocastThreadModel>(QStringLiteral("RESETUSER"), 6, 7)}
{
}

std::shared_ptr<LanscoutSDK> LanscoutSDK::init()
{
    // A public derived type lets make_shared reach the protected constructor.
    struct Made : LanscoutSDK {};
    return std::make_shared<Made>();
}

LanscoutSDK::~LanscoutSDK()
{
    // Stops only a search that is running.
    if (searchSDK_ && isSearch_)
        searchSDK_->stop();
}

// ---- search -----------------------------------------------------------------

std::shared_ptr<WzSearchSDK> LanscoutSDK::SearchSDK()
{
    // Made on first use, without a lock: the search calls are made on the main thread.
    if (!searchSDK_)
        searchSDK_ = WzSearchSDK::init();
    return searchSDK_;
}

void LanscoutSDK::searchDevice(int mode)
{
    // The delegate is set before the search starts, so the earliest results reach this object.
    SearchSDK()->setDelegate(weak_from_this());
    isSearch_ = true;
    SearchSDK()->search_Ext(mode);
}

void LanscoutSDK::stopSearch()
{
    SearchSDK()->stop();
    isSearch_ = false;
    // Cleared after stop, so no further result reaches the delegate.
    SearchSDK()->setDelegate({});
}

void LanscoutSDK::RecSearchResults(const WzSearchResultPtr &result)
{
    LS_LOG("中间层，抛上去：%s", result ? qPrintable(result->uid) : "");
    // A delegate that has gone drops the result.
    if (std::shared_ptr<lanscoutDelegate> delegate = Sdelegate())
        delegate->reciveSearchDevice(result);
}

void LanscoutSDK::setSdelegate(std::weak_ptr<lanscoutDelegate> delegate)
{
    // The same mutex guards both delegates: the receiver threads read the send delegate.
    std::lock_guard<std::mutex> lock(delegateMutex_);
    sdelegate_ = std::move(delegate);
}

std::shared_ptr<lanscoutDelegate> LanscoutSDK::Sdelegate() const
{
    std::lock_guard<std::mutex> lock(delegateMutex_);
    return sdelegate_.lock();
}

// ---- set-up -----------------------------------------------------------------

void LanscoutSDK::setSendDelegate(std::weak_ptr<sendToolDelegate> delegate)
{
    std::lock_guard<std::mutex> lock(delegateMutex_);
    sendDelegate_ = std::move(delegate);
}

std::shared_ptr<sendToolDelegate> LanscoutSDK::sendDelegate() const
{
    std::lock_guard<std::mutex> lock(delegateMutex_);
    return sendDelegate_.lock();
}

SetCheck LanscoutSDK::sendSetNetInfo(const WzSearchResultPtr &record) { return startCommand(SET_NETINFO, record); }
SetCheck LanscoutSDK::sendSetDevName(const WzSearchResultPtr &record) { return startCommand(SET_NAME, record); }
SetCheck LanscoutSDK::sendSetPort(const WzSearchResultPtr &record) { return startCommand(SET_PORT, record); }
SetCheck LanscoutSDK::sendResetUserInfo(const WzSearchResultPtr &record)
{
    return startCommand(SET_RESETUSER, record);
}

brocastThreadModelPtr LanscoutSDK::model_for_type(int type) const
{
    // A type out of range gives nullptr, which startCommand refuses as NoRecord.
    return type >= SET_NETINFO && type <= SET_RESETUSER ? models_[type - 1] : nullptr;
}

QList<brocastThreadModelPtr> LanscoutSDK::currtentSendArr() const
{
    std::lock_guard<std::mutex> lock(pendingLock_);
    // A copy, taken under the lock.
    return pending_;
}

bool LanscoutSDK::receiversRunning() const
{
    std::lock_guard<std::mutex> lock(pendingLock_);
    return receivers_ && (receivers_->alive[0] || receivers_->alive[1]);
}

SetCheck LanscoutSDK::startCommand(int type, const WzSearchResultPtr &record)
{
    const brocastThreadModelPtr model = model_for_type(type);
    if (!record || !model)
        return SetCheck{SetRefusal::NoRecord, QStringLiteral("record")};
    // The senders read their own copy: the form goes on editing the record.
    const WzSearchResultPtr values = record->copy();
    char probe[VNS_DATAGRAM];
    // The probe uses the largest CSeq and a full-length Client-ID, so it checks the longest
    // datagram any sender can build; the senders build their own with the real values.
    const SetCheck check = buildSetRequest(probe, type, *values, INT_MAX, std::string(VNS_CLIENT_ID_LEN, 'x').c_str());
    // A refusal returns before any state changes, so a command of this kind that already waits
    // goes on waiting.
    if (!check.ok()) {
        LS_LOG("%s not sent: field %s refused", setCommandName(type), qPrintable(check.field));
        return check;
    }
    std::shared_ptr<Receivers> receivers;
    bool startBroadcast = false, startMulticast = false;
    {
        std::lock_guard<std::mutex> lock(pendingLock_);
        char id[VNS_CLIENT_ID_LEN + 1];
        // A new Client-ID on every send: older senders of this kind see it change and stop, and
        // answers to the older ID no longer match.
        Vns_RandomClientId(id);
        model->dataObj = values;
        model->clientID = QString::fromLatin1(id);
        // 15000 ms by default, or what setAnswerTimeoutMs set.
        model->deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(answerTimeoutMs_.load());
        model->receving = 1;
        // A resend keeps a single entry for its kind.
        if (!pending_.contains(model))
            pending_.append(model);
        if (!receivers_ || !receivers_->running)
            receivers_ = std::make_shared<Receivers>();
        receivers = receivers_;
        // exchange returns the old flag, so a port whose receiver already runs is not served
        // twice.
        startBroadcast = !receivers->alive[0].exchange(true);
        startMulticast = !receivers->alive[1].exchange(true);
    }
    LS_LOG("%s waits for its answer", setCommandName(type));
    // Threads are started in order; after a failure the later ones are not,
    // and a receiver that will not run gives its port back.
    std::shared_ptr<LanscoutSDK> self = shared_from_this();
    // && starts the multicast sender only when the broadcast one started.
    bool started = detail::spawn([self, type] { self->send_set_thread(type, true); }) &&
                   detail::spawn([self, type] { self->send_set_thread(type, false); });
    if (!started)
        LS_LOG("setNetInfoWithCamera,  创建发送线程失败！");
    for (const bool broadcast : {true, false}) {
        if (!(broadcast ? startBroadcast : startMulticast))
            continue;
        // After any failure no further receiver is started.
        if (started && !detail::spawn([self, receivers, broadcast] { self->recv_set_thread(receivers, broadcast); })) {
            LS_LOG("setNetInfoWithCamera,  创建接收线程失败！");
            started = false;
        }
        if (!started)
            receivers->alive[broadcast ? 0 : 1] = false;
    }
    // The probe's check, even when a thread failed to start; that failure is only logged.
    return check;
}

void LanscoutSDK::send_set_thread(int type, bool broadcast)
{
    const brocastThreadModelPtr model = model_for_type(type);
    // Each sender has its own socket, closed on every return after this point.
    const int fd = Vns_SenderSocket();
    if (fd < 0) {
        LS_LOG("%s: no socket to send on", setCommandName(type));
        return;
    }
    WzSearchResultPtr values;
    QByteArray clientId;
    {
        // Copied under the lock, as startCommand may replace them for a newer send.
        std::lock_guard<std::mutex> lock(pendingLock_);
        values = model->dataObj;
        clientId = model->clientID.toLatin1();
    }
    char datagram[VNS_DATAGRAM];
    // Each sender thread takes its own number, so the two datagrams of one send carry different
    // CSeq values.
    const int cseq = cqes_.fetch_add(1);
    if (!values || !buildSetRequest(datagram, type, *values, cseq, clientId.constData()).ok()) {
        close(fd);
        return;
    }
    LS_LOG("%s CSeq %d to %s", setCommandName(type), cseq, broadcast ? "broadcast" : "multicast");
    const sockaddr_in to = broadcast ? Vns_Address(VNS_BROADCAST_ADDR, VNS_BROADCAST_PORT)
                                     : Vns_Address(VNS_MULTICAST_ADDR, VNS_MULTICAST_PORT);
    for (int i = 0; i < kSendPasses; ++i) {
        {
            // Answered, given up or stopped, it sends no more; nor once a
            // newer send of its kind waits, which would otherwise set the
            // flag again for this older datagram (an older name over a newer).
            std::lock_guard<std::mutex> lock(pendingLock_);
            // Checked before every pass, so a change takes effect at most one send gap late.
            if (model->receving != 1 || model->clientID.toLatin1() != clientId)
                break;
        }
        sendto(fd, datagram, sizeof datagram, 0, reinterpret_cast<const sockaddr *>(&to), sizeof to);
        detail::sleepMs(sendGapMs_);
    }
    close(fd);
}

void LanscoutSDK::recv_set_thread(const std::shared_ptr<Receivers> &receivers, bool broadcast)
{
    const int slot = broadcast ? 0 : 1;
    // The multicast port is opened with the third flag set, and closed with the same flag at the
    // end.
    const int fd =
        Vns_ReceiverSocket(broadcast ? VNS_BROADCAST_PORT : VNS_MULTICAST_PORT, broadcast, !broadcast);
    if (fd < 0) {
        switch (fd) {
        case VNS_RECV_SOCKET:
            LS_LOG("   创建接收的socket失败");
            break;
        case VNS_RECV_BIND:
            LS_LOG(" 接收 socket绑定失败");
            break;
        case VNS_RECV_MEMBERSHIP:
            LS_LOG(" 接收组播 设置IP_ADD_MEMBERSHIP这个失败");
            break;
        default:
            LS_LOG(" 接收 设置socket这个失败");
            break;
        }
        // Frees the slot so a later command can start a receiver for this port.
        receivers->alive[slot] = false;
        return;
    }
    while (receivers->running) {
        int waitMs = kReceiverWaitMs;
        {
            // Wake in time for the earliest deadline.
            std::lock_guard<std::mutex> lock(pendingLock_);
            const auto now = std::chrono::steady_clock::now();
            for (const brocastThreadModelPtr &m : pending_) {
                if (m->receving == 1) {
                    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(m->deadline - now);
                    // The +1 wakes just after a deadline rather than just before it: 400 ms left
                    // gives 401; a deadline already past gives 1; the earliest deadline wins.
                    waitMs = std::clamp(int(left.count()) + 1, 1, waitMs);
                }
            }
        }
        // A negative result ends the thread; 1 means a datagram to read; anything else goes
        // straight to expiry.
        const int ready = Vns_Wait(fd, receivers->wakeFd, waitMs);
        if (ready < 0)
            break;
        bool matched = false;
        unsigned long code = 0;
        bool success = false;
        QString from;
        if (ready == 1) {
            char text[VNS_RECV_BUFFER + 1];
            sockaddr_in source{};
            const long n = Vns_ReceiveText(fd, text, sizeof text, &source);
            std::string clientId;
            // Only an answer that reads and parses is matched.
            if (n > 0 && parseSetAnswer(text, size_t(n), &clientId, &success) == 0) {
                matched = matchAnswer(clientId, success, broadcast, &code);
                from = QString::fromStdString(Vns_AddressText(source));
            }
        }
        // Expiry runs on every pass, after an answer as well as after a time-out.
        const QList<brocastThreadModelPtr> expired = expireCommands();
        {
            std::lock_guard<std::mutex> lock(pendingLock_);
            stopReceiversIfIdle();
        }
        // The delegate is called without the lock, so it may call back into the facade, for
        // example to send again.
        if (matched)
            report(code, success, from);
        for (const brocastThreadModelPtr &m : expired) {
            LS_LOG("%s: no answer", qPrintable(m->name));
            if (std::shared_ptr<sendToolDelegate> delegate = sendDelegate())
                delegate->returnSendNoAnswer(m->broType);
        }
        if (ready == 1)
            detail::sleepMs(kReceiverPauseMs);
    }
    Vns_CloseReceiver(fd, !broadcast);
    // Cleared after the close, so a new receiver for this port binds only once the old socket is
    // gone.
    receivers->alive[slot] = false;
}

bool LanscoutSDK::matchAnswer(const std::string &clientId, bool success, bool broadcast, unsigned long *code)
{
    std::lock_guard<std::mutex> lock(pendingLock_);
    for (qsizetype i = 0; i < pending_.size(); ++i) {
        const brocastThreadModelPtr m = pending_[i];
        // An empty Client-ID never matches.
        if (clientId.empty() || m->clientID.toStdString() != clientId)
            continue;
        // Clearing receving stops the command's senders at their next pass.
        m->success = success ? 1 : 0;
        m->receving = 0;
        *code = broadcast ? m->broType : m->muilType;
        pending_.removeAt(i);
        LS_LOG("%s answered, success %d", qPrintable(m->name), m->success);
        return true;
    }
    LS_LOG("an answer for no waiting command (%d pending)", int(pending_.size()));
    return false;
}

QList<brocastThreadModelPtr> LanscoutSDK::expireCommands()
{
    std::lock_guard<std::mutex> lock(pendingLock_);
    QList<brocastThreadModelPtr> expired;
    const auto now = std::chrono::steady_clock::now();
    // i moves on only when nothing was removed, so no entry is skipped.
    for (qsizetype i = 0; i < pending_.size();) {
        const brocastThreadModelPtr m = pending_[i];
        if (m->receving == 1 && now >= m->deadline) {
            m->receving = 0;
            expired.append(m);
            pending_.removeAt(i);
        } else {
            ++i;
        }
    }
    return expired;
}

void LanscoutSDK::stopReceiversIfIdle()
{
    // Looks at all four models, not at pending_: any kind still waiting keeps both receivers.
    for (const brocastThreadModelPtr &m : models_) {
        if (m->receving != 0)
            return;
    }
    // Signals only once, while running is still set.
    if (receivers_ && receivers_->running) {
        receivers_->running = false;
        Vns_WakeSignal(receivers_->wakeFd);
    }
}

void LanscoutSDK::stopAllRecvThread()
{
    std::lock_guard<std::mutex> lock(pendingLock_);
    // Senders stop at their next pass. The models stay on pending_, where expireCommands no longer
    // removes them.
    for (const brocastThreadModelPtr &m : models_)
        m->receving = 0;
    stopReceiversIfIdle();
}

void LanscoutSDK::report(unsigned long code, bool success, const QString &address)
{
    std::shared_ptr<sendToolDelegate> delegate = sendDelegate();
    // A result with no delegate to take it is logged and dropped.
    if (!delegate) {
        LS_LOG("组 代理使用失败");
        return;
    }
    delegate->returnSendBackResult(code, success, address);
}

}  // namespace lanscout
