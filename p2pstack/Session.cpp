#include "p2pstack/Session.h"

#include <arpa/inet.h>
#include <cstring>
#include <new>
#include <sys/socket.h>

#include "p2pstack/Channel.h"
#include "p2pstack/Dispatch.h"
#include "p2pstack/SessionQueue.h"
#include "p2pstack/Sockets.h"
#include "p2pstack/Stack.h"
#include "p2pstack/StackLog.h"

WZ_STACK_LOG_FILE_SWITCH();

namespace {

void sleepMs(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

bool isClientKind(uint8_t kind) { return kind == kKindClient || kind == kKindClientByIp || kind == kKindClientLan; }

// Starts a worker that holds its own reference to the session, so a stop can
// never release what the worker still uses. False when no thread could be made.
bool startWorker(std::thread &t, const CSessionPtr &s, void (*body)(CSession *)) {
    try {
        t = std::thread([s, body] { body(s.get()); });
        return true;
    } catch (const std::system_error &) {
        return false;
    }
}

// Waits for a worker to end; a worker that stops its own session leaves the
// join to nobody rather than joining itself.
void joinWorker(std::thread &t) {
    if (!t.joinable()) return;
    if (t.get_id() == std::this_thread::get_id()) t.detach();
    else t.join();
}

std::shared_ptr<PktQueue> makeQueue(uint32_t capacity, int payloadLimit) {
    return std::shared_ptr<PktQueue>(PktQueue_New(int(capacity), payloadLimit), PktQueue_Free);
}

// Test seam: how many of the next receive-thread starts fail.
std::atomic<int> g_failRecvStarts{0};

}  // namespace

void CSession_TestFailRecvThreadStarts(int n) { g_failRecvStarts = n; }

bool CSession_SameAddr(const sockaddr_in &a, const sockaddr_in &b) {
    return a.sin_addr.s_addr == b.sin_addr.s_addr && a.sin_port == b.sin_port;
}

bool CSession_SameAddr6(const sockaddr_in6 &a, const sockaddr_in6 &b) {
    return a.sin6_port == b.sin6_port && std::memcmp(&a.sin6_addr, &b.sin6_addr, sizeof(in6_addr)) == 0;
}

void CSession_PeerAddrAdd(CSession *s, const sockaddr_in &addr) {
    std::lock_guard<std::mutex> g(s->addrLock);
    s->peerAddrs.add(addr);
}

bool CSession_PeerAddrKnownLocked(const CSession *s, const sockaddr_in &addr) {
    return s->peerAddrs.any([&](const sockaddr_in &a) { return CSession_SameAddr(a, addr); });
}

void CSession_PunchHostAdd(CSession *s, const sockaddr_in &addr) {
    sockaddr_in host = addr;
    host.sin_port = 0;
    std::lock_guard<std::mutex> g(s->addrLock);
    s->punchHosts.add(host);
}

int CSession_MapTo6(const sockaddr_in &v4, sockaddr_in6 *v6) {
    sockaddr_in6 out{};
    if (IOS_Server_IPV4toIPV6(1, &v4, &out) != 1) return -1;
    *v6 = out;
    return 0;
}

sockaddr_in CSession_PeerAddr(const CSession *s) {
    std::lock_guard<std::mutex> g(s->addrLock);
    return isClientKind(s->bCorD) ? s->devAddr : s->clientAddr;
}

int CSession_SendTo(CSession *s, const uint8_t *data, int len, const sockaddr_in &to) {
    if (s->isIPv6) {
        sockaddr_in6 to6{};
        if (CSession_MapTo6(to, &to6) < 0) return -1;
        return Udp_PktSendExt(data, len, s->socket, to6);
    }
    return Udp_PktSend(data, len, s->socket, to);
}

int CSession_SendPeer(CSession *s, const uint8_t *data, int len) {
    if (s->isIPv6 && isClientKind(s->bCorD)) {
        sockaddr_in6 to6;
        {
            std::lock_guard<std::mutex> g(s->addrLock);
            to6 = s->devAddr6;
        }
        return Udp_PktSendExt(data, len, s->socket, to6);
    }
    return CSession_SendTo(s, data, len, CSession_PeerAddr(s));
}

// ---- threads ------------------------------------------------------------------

int _SendThread_Start(const CSessionPtr &s) {
    std::lock_guard<std::mutex> g(s->threadCtl);
    if (s->sendRun.load() == 1) {
        WZ_LOGA("_SendThread_Start alread started\n");
        return 0;
    }
    s->sendRun = 1;
    if (!startWorker(s->sendThread, s, _SendThread)) {
        s->sendRun = 0;
        return -1;
    }
    return 1;
}

int _RecvThread_Start(const CSessionPtr &s) {
    std::lock_guard<std::mutex> g(s->threadCtl);
    if (s->recvRun.load() == 1) return -1;
    s->recvRun = 1;
    for (int attempt = 1; attempt <= 4; ++attempt) {
        if (attempt > 1) sleepMs(1000);
        bool forcedFail = g_failRecvStarts.load() > 0 && g_failRecvStarts.fetch_sub(1) > 0;
        if (!forcedFail && startWorker(s->recvThread, s, _RecvThread)) return attempt;
    }
    s->recvRun = 0;
    return -1;
}

void _SendThread_Stop(CSession *s) {
    std::lock_guard<std::mutex> g(s->threadCtl);
    if (s->sendRun.exchange(0) == 1) {
        std::lock_guard<std::mutex> w(s->wakeLock);
        s->wakeCond.notify_all();
    }
    joinWorker(s->sendThread);
}

void _RecvThread_Stop(CSession *s) {
    std::lock_guard<std::mutex> g(s->threadCtl);
    if (s->recvRun.exchange(0) == 1 && s->socket > 0) {
        // Wakes the one-second datagram wait at once instead of at its end.
        ::shutdown(s->socket, SHUT_RD);
    }
    joinWorker(s->recvThread);
}

// ---- creation and release ----------------------------------------------------------

// Runs only once no worker holds the session any more, possibly on the last
// worker itself when the owner dropped its reference without CSession_Free.
CSession::~CSession() {
    if (sendThread.joinable()) sendThread.detach();
    if (recvThread.joinable()) recvThread.detach();
    if (socket > 0) Skt_Close(socket);
}

CSessionPtr CSession_Get(Stack *stack, uint8_t bCorD, uint8_t lanSearch, const char *uidText, uint16_t localPort,
                         int settimeout, uint32_t svrNmb, const sockaddr_in *servers, NetInfoStore *,
                         uint32_t channelCount, uint32_t queueSize, int payloadSize, int *result) {
    int dummy;
    if (!result) result = &dummy;
    CSessionPtr s(new (std::nothrow) CSession);
    if (!s) {
        *result = -22;
        return nullptr;
    }
    auto fail = [&](int code) {
        _SessionResource_Free(s.get());
        *result = code;
        return CSessionPtr();
    };
    s->stack = stack;
    s->channelCount = channelCount;
    s->queueSize = queueSize;
    s->payloadSize = payloadSize;
    s->bCorD = bCorD;
    s->lanSearch = lanSearch;
    s->localPort = localPort;
    s->settimeout = settimeout;
    s->svrNmb = svrNmb > 6 ? 6 : svrNmb;
    for (uint32_t i = 0; i < s->svrNmb && servers; ++i) s->servers[i] = servers[i];
    std::string mark = WZ_RandString(4);
    std::memcpy(s->relayMark, mark.data(), 4);
    if (uidText) UidRecord_FromText(uidText, &s->uid);
    s->stamp = WZ_TimeNow();

    // Without servers (a connect by address) there is nothing to map and
    // the session runs over IPv4.
    int family = 0;
    if (s->svrNmb > 0) family = IOS_Server_IPV4toIPV6(int(s->svrNmb), s->servers, s->servers6);
    if (family < 0) return fail(-18);
    int port = localPort;
    const uint32_t bound = stack ? stack->bindAddress.load() : 0;
    s->socket = family == 1 ? Udp_ScktOpen_IPv6(&port) : Udp_ScktOpenOn(bound, &port);
    if (s->socket <= 0) {
        s->socket = -1;
        return fail(-18);
    }
    s->isIPv6 = family == 1;
    s->localPort = uint16_t(port);

    // A session bound to one address is reachable there only.
    if (bound != 0 && family != 1)
        s->lanAddr.sin_addr.s_addr = bound;
    else
        GetLanIP(&s->lanAddr);
    s->lanAddr.sin_family = AF_INET;
    s->lanAddr.sin_port = htons(s->localPort);
    WZ_LOGV("-lanaddr----%s:%d--\n\n", inet_ntoa(s->lanAddr.sin_addr), s->localPort);
    s->wanAddr = s->lanAddr;
    if (isClientKind(bCorD) && lanSearch == 1 && WZ_ListInterfaces(&s->lanNets) < 0) s->lanNets.clear();

    s->sentQueue = makeQueue(queueSize, payloadSize);
    s->ackSet.reset(PktAck_New(int(channelCount * queueSize)), PktAck_Free);
    s->ackBuf.resize(size_t(channelCount) * queueSize);
    if (!s->sentQueue || !s->ackSet) {
        WZ_LOGV("can not create buf!!!!!!!!!!!!!!!!!!!!!!!!\n");
        return fail(-22);
    }
    s->sendQueues.resize(channelCount);
    s->recvQueues.resize(channelCount);
    s->ackLists.resize(channelCount);
    for (uint32_t ch = 0; ch < channelCount; ++ch) {
        s->sendQueues[ch] = makeQueue(queueSize, payloadSize);
        s->recvQueues[ch] = makeQueue(queueSize, payloadSize);
        s->ackLists[ch].reset(DrwAckList_New(), DrwAckList_Free);
        if (!s->sendQueues[ch] || !s->recvQueues[ch] || !s->ackLists[ch]) {
            WZ_LOGV("can not create buf!!!!!!!!!!!!!!!!!!!!!!!!\n");
            return fail(-22);
        }
    }

    if (_RecvThread_Start(s) < 0) {
        WZ_LOGV("can not create _RecvThread!!!!!!!!!!!!!!!!!!!!!!!!\n");
        return fail(-22);
    }
    if (_SendThread_Start(s) < 0) {
        CSession_Status_Set(s.get(), -22);
        return fail(-22);
    }
    if (bCorD == kKindSuperDevice) {
        s->sdev.reset(new (std::nothrow) SuperDevRecord);
        if (!s->sdev) {
            WZ_LOGV("can not create sDev!!!!!!!!!!!!!!!!!!!!!!!!\n");
            return fail(-22);
        }
        std::memcpy(s->sdev->relayMark, s->relayMark, 4);
        s->sdev->socket = s->socket;
        s->sdev->lanAddr = s->lanAddr;
    }
    CSession_Status_Set(s.get(), 4);
    *result = 0;
    return s;
}

void _SessionResource_Free(CSession *s) {
    if (!s) return;
    _SendThread_Stop(s);
    _RecvThread_Stop(s);
    if (s->socket > 0) Skt_Close(s->socket);
    s->socket = -1;
    // The queues are shared with nothing but the session; both threads have
    // ended, so dropping them here frees every packet they hold.
    s->sentQueue.reset();
    s->ackSet.reset();
    s->ackBuf.clear();
    for (uint32_t i = 0; i < s->ackLists.size(); ++i) WZ_LOGV("i=%u\n", i);
    s->ackLists.clear();
    s->sendQueues.clear();
    // A reader still waiting on a queue holds it: it wakes and finds it closed.
    for (const auto &q : s->recvQueues) PktQueue_wakeReaders(q.get(), true);
    s->recvQueues.clear();
    // So does one asleep on the read notice: its handle names nothing now,
    // and may name the next session opened.
    CSession_TellReader(s);
    s->sdev.reset();
}

void CSession_Free(CSessionPtr &s) {
    if (!s) return;
    if (CSession_Status_Get(s.get()) == 0 && s->bCorD != kKindSuperDevice) {
        // A send step in progress puts its packets on the wire first: sent
        // after the Close, the peer would drop them.
        _SendThread_Stop(s.get());
        for (int i = 0; i < 3; ++i) {
            CSession_Close_Send(s.get());
            sleepMs(10);
        }
    }
    _SessionResource_Free(s.get());
    if (s->stack) {
        // Its port may go to the next session: remember whom it spoke with.
        std::vector<sockaddr_in> peers{CSession_PeerAddr(s.get())};
        {
            std::lock_guard<std::mutex> g(s->addrLock);
            peers.insert(peers.end(), s->peerAddrs.addrs, s->peerAddrs.addrs + s->peerAddrs.count);
        }
        for (const sockaddr_in &p : peers) s->stack->noteSessionEnded(s->localPort, p);
    }
    s.reset();
}

// ---- status ----------------------------------------------------------------------

int CSession_Status_Get(CSession *s, int *reqAck, uint16_t *hbCounter, timeval *stamp, int *recvIdle) {
    if (!s) {
        WZ_LOGV("session is NULL\n");
        return -11;
    }
    std::lock_guard<std::mutex> g(s->statusLock);
    if (reqAck) *reqAck = s->ReqAck;
    if (hbCounter) *hbCounter = s->hbCounter;
    if (stamp) *stamp = s->stamp;
    if (recvIdle) *recvIdle = s->recvIdle;
    return s->status;
}

int CSession_Status_Set(CSession *s, std::optional<int> status, std::optional<int> reqAck,
                        std::optional<uint16_t> hbCounter, std::optional<timeval> stamp, std::optional<int> recvIdle) {
    if (!s) return -11;
    if (status && *status == -14 && s->bCorD != kKindSuperDevice && CSession_Status_Get(s) == 0)
        CSession_Close_Send(s);
    int now;
    bool ended;
    {
        std::lock_guard<std::mutex> g(s->statusLock);
        if (status && *status == 0 && s->status != 0) s->connectedAt = WZ_TimeNow();
        ended = status && *status < 0 && s->status >= 0;
        if (status) s->status = *status;
        if (reqAck && s->ReqAck != 0) s->ReqAck = *reqAck;
        if (hbCounter) s->hbCounter = *hbCounter;
        if (stamp) s->stamp = *stamp;
        if (recvIdle) s->recvIdle = *recvIdle;
        now = s->status;
    }
    // Readers waiting for data learn of the end now, not at their time-out
    // (outside statusLock: a waiting reader tests the status under its
    // queue's mutex).
    if (ended) CSession_TellEnd(s);
    return now;
}

void CSession_TellEnd(CSession *s) {
    for (const auto &q : s->recvQueues) PktQueue_wakeReaders(q.get());
    CSession_TellReader(s);
}

void CSession_TellReader(CSession *s) {
    if (!s || s->readNotifyMask.load() == 0) return;
    std::function<void()> notify;
    {
        std::lock_guard<std::mutex> g(s->readNotifyLock);
        notify = s->readNotify;
    }
    if (notify) notify();
}

int CSession_SessionInfo_Get(CSession *s, SessionInfo *info) {
    if (!s) return -11;
    if (!info) return CSession_Status_Get(s);
    timeval stamp{};
    int status = CSession_Status_Get(s, nullptr, nullptr, &stamp, nullptr);
    *info = SessionInfo{};
    info->Socket = s->socket;
    {
        std::lock_guard<std::mutex> g(s->addrLock);
        info->RemoteAddr = isClientKind(s->bCorD) ? s->devAddr : s->clientAddr;
        info->MyWanAddr = s->wanAddr;
        UidRecord_ToText(s->uid, info->UID, sizeof info->UID);
    }
    info->MyLanAddr = s->lanAddr;
    info->ConnectTime = uint32_t(WZ_TimeDiffUs(WZ_TimeNow(), stamp) / 1000000);
    info->bCorD = s->bCorD;
    info->bMode = s->bMode;
    return status;
}

void CSession_SeqPreset(CSession *s, uint32_t channel, uint16_t seq) {
    if (!s || channel >= s->sendQueues.size()) return;
    for (PktQueue *q : {s->sendQueues[channel].get(), s->recvQueues[channel].get()}) {
        std::lock_guard<std::mutex> g(q->mutex);
        q->nextSeq = seq;
    }
}
