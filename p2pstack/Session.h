#pragma once
// One session of the own P2P stack: its socket, peer addresses, status,
// per-channel queues, acknowledgement bookkeeping, congestion state, and its
// receive and send threads.
#include <atomic>
#include <functional>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include <netinet/in.h>

#include "p2pstack/AckSets.h"
#include "p2pstack/InfoRecords.h"
#include "p2pstack/Packets.h"
#include "p2pstack/PktQueue.h"
#include "p2pstack/Utils.h"

class Stack;
struct NetInfoStore;


// Session kinds (bCorD).
enum : uint8_t {
    kKindClient = 0,
    kKindDevice = 1,
    kKindSuperDevice = 2,
    kKindClientByIp = 3,
    kKindClientLan = 4,
};

// A few addresses a session keeps; once N are held the oldest gives way.
template <int N>
struct AddrRing {
    sockaddr_in addrs[N]{};
    int count = 0;
    int next = 0;  // the entry the next address replaces once full
    void add(const sockaddr_in &a) {
        for (int i = 0; i < count; ++i)
            if (addrs[i].sin_addr.s_addr == a.sin_addr.s_addr && addrs[i].sin_port == a.sin_port) return;
        addrs[next] = a;
        next = (next + 1) % N;
        if (count < N) ++count;
    }
    template <class Match>
    bool any(Match match) const {
        for (int i = 0; i < count; ++i)
            if (match(addrs[i])) return true;
        return false;
    }
};

// Connection modes (bMode).
enum : uint8_t { kModeDirect = 0, kModeRelay = 1, kModeUnknown = 2 };

// Window, round-trip and retransmission state of the send thread; only the
// send thread touches it.
struct CongestionState {
    bool initialised = false;
    int ccType = 0;
    int tickMs = 0;
    int periodMs = 0;
    timeval periodStart{};
    int idlePeriods = 0;
    int window = 0;
    int maxWindow = 0;
    int rto = 0;
    int baseRtt = 0;
    int srttMs = 0;
    RttState rtt{};
    int inFlight = 0;
    int acksInPeriod = 0;
    int sentInPeriod = 0;
    int resent = 0;
    uint8_t sampled = 0;
    uint8_t congested = 0;
};

// What a relay node keeps of itself.
struct SuperDevRecord {
    uint8_t relayMark[4]{};
    int socket = -1;
    sockaddr_in lanAddr{};
};

struct CSession {
    CSession() = default;
    ~CSession();
    CSession(const CSession &) = delete;
    CSession &operator=(const CSession &) = delete;

    Stack *stack = nullptr;  // the process-wide state this session belongs to

    // Guarded by statusLock.
    std::mutex statusLock;
    int status = 99;
    int ReqAck = 99;
    uint16_t hbCounter = 0;
    timeval stamp{};  // monotonic (WZ_TimeNow)
    int recvIdle = 0;
    int wakeDone = 0;
    timeval connectedAt{};  // monotonic; when the status last became 0

    // Written by the receive thread, read by every other thread of the
    // session: each read and write goes through addrLock.
    mutable std::mutex addrLock;
    uint8_t relayMark[4]{};
    UidRecord uid{};
    sockaddr_in wanAddr{};
    sockaddr_in clientAddr{};
    sockaddr_in devAddr{};
    sockaddr_in6 devAddr6{};
    // Every address from which the peer sent a handshake packet naming this
    // session's UID. The LAN road and the punched road reach the same peer
    // socket at different addresses, and each end may settle on another one:
    // packets from any of these are the peer's.
    AddrRing<4> peerAddrs;
    // Where the set-up may be answered from, beside the servers: the hosts a
    // PunchTo named or this session punched towards (a peer's NAT may give
    // its punches another port than the server saw, so only the host
    // counts), the relays it greeted, and the relay a HelloTo named.
    AddrRing<16> punchHosts;
    AddrRing<LIST_REQ_ACK_MAX_RELAYS> relaysGreeted;
    sockaddr_in namedRelay{};
    // The subnets of this host's interfaces, taken when a session that
    // broadcasts a LAN search is made: an answer to a broadcast comes from
    // one of them.
    std::vector<WZ_LanIf> lanNets;

    std::atomic<uint8_t> bMode{kModeUnknown};
    std::atomic<uint8_t> bSdev{0};
    std::atomic<uint32_t> droppedPkts{0};  // short, corrupt or unexpected datagrams

    int8_t bReqCount = 1;
    int socket = -1;
    uint8_t bCorD = kKindClient;
    uint8_t lanSearch = 0;
    uint16_t localPort = 0;
    uint32_t channelCount = 0;
    uint32_t queueSize = 0;
    int settimeout = 0;
    uint32_t svrNmb = 0;
    sockaddr_in servers[6]{};
    sockaddr_in6 servers6[6]{};
    int isIPv6 = 0;
    int payloadSize = 0;
    sockaddr_in lanAddr{};

    std::atomic<int> sendRun{0};
    std::atomic<int> recvRun{0};
    std::thread sendThread;
    std::thread recvThread;
    std::mutex threadCtl;  // serialises starting and stopping the threads

    std::vector<std::shared_ptr<PktQueue>> sendQueues;
    std::vector<std::shared_ptr<PktQueue>> recvQueues;
    std::shared_ptr<PktQueue> sentQueue;
    std::shared_ptr<PktAck> ackSet;
    std::vector<PktAckRecord> ackBuf;
    std::vector<std::shared_ptr<DrwAckList>> ackLists;
    CongestionState cc;
    std::unique_ptr<SuperDevRecord> sdev;

    std::mutex wakeLock;
    std::condition_variable wakeCond;
    // Under wakeLock: the send thread sleeps until there is something to
    // send, resend or match (CSession_WakeSender), not on its tick.
    bool sendIdle = false;
    // Called (outside every queue lock) after a Drw of a channel in the mask
    // is queued, and again when the session ends or is freed, so that a
    // reader of rare data need poll neither for it nor for the end.
    std::mutex readNotifyLock;
    std::function<void()> readNotify;
    std::atomic<uint32_t> readNotifyMask{0};
    // Set when a received Drw left a sequence number to acknowledge; the
    // response thread flushes the channels only then.
    std::atomic<bool> acksPending{false};
};

using CSessionPtr = std::shared_ptr<CSession>;

// Creates a session and starts its threads; result 0, -22 (memory, queues,
// threads) or -18 (socket, address preparation).
CSessionPtr CSession_Get(Stack *stack, uint8_t bCorD, uint8_t lanSearch, const char *uidText, uint16_t localPort,
                         int settimeout, uint32_t svrNmb, const sockaddr_in *servers, NetInfoStore *netInfoStore,
                         uint32_t channelCount, uint32_t queueSize, int payloadSize, int *result);
// Sends Close three times to the peer of a connected session, then stops the
// threads and releases everything. Never call it from the session's own threads.
void CSession_Free(CSessionPtr &session);
void _SessionResource_Free(CSession *session);

int _SendThread_Start(const CSessionPtr &session);
int _RecvThread_Start(const CSessionPtr &session);
void _SendThread_Stop(CSession *session);
void _RecvThread_Stop(CSession *session);

int CSession_Status_Get(CSession *session, int *reqAck = nullptr, uint16_t *hbCounter = nullptr,
                        timeval *stamp = nullptr, int *recvIdle = nullptr);
// Each given field is stored (ReqAck only while the stored one is not 0);
// -14 on a connected session first sends Close to the peer.
int CSession_Status_Set(CSession *session, std::optional<int> status, std::optional<int> reqAck = {},
                        std::optional<uint16_t> hbCounter = {}, std::optional<timeval> stamp = {},
                        std::optional<int> recvIdle = {});
int CSession_SessionInfo_Get(CSession *session, SessionInfo *info);
// Calls the session's read notice when one is set (mask not 0).
void CSession_TellReader(CSession *session);
// Wakes the readers waiting on the session's queues and calls its read
// notice: the session has just ended.
void CSession_TellEnd(CSession *session);

// The peer as the data path and heartbeat see it: devAddr for the client
// kinds, clientAddr for a device.
sockaddr_in CSession_PeerAddr(const CSession *session);
// Sends a datagram to an IPv4 address (over IPv6 to its NAT64 form; -1 when
// it has none). The system's result.
int CSession_SendTo(CSession *session, const uint8_t *data, int len, const sockaddr_in &to);
// Sends a datagram to the peer (a client on IPv6 to devAddr6).
int CSession_SendPeer(CSession *session, const uint8_t *data, int len);
// NAT64 form of one IPv4 address; 0, or -1 when it has none.
int CSession_MapTo6(const sockaddr_in &v4, sockaddr_in6 *v6);
bool CSession_SameAddr(const sockaddr_in &a, const sockaddr_in &b);
// Adds an address at which the peer proved itself; the oldest gives way once
// kPeerAddrsMax are held.
void CSession_PeerAddrAdd(CSession *session, const sockaddr_in &addr);
// Whether the peer proved itself at addr; the caller holds addrLock (the
// receive path checks it with the peer's own address under one hold).
bool CSession_PeerAddrKnownLocked(const CSession *session, const sockaddr_in &addr);
bool CSession_SameAddr6(const sockaddr_in6 &a, const sockaddr_in6 &b);
// Notes a host this session punches towards (a PunchTo named it, or the
// session answered its LAN search): its PunchPkt and P2pRdy are taken.
void CSession_PunchHostAdd(CSession *session, const sockaddr_in &addr);
// Test hook: starts a channel's send and receive numbering at seq, as if the
// session had already carried that many packets on it.
void CSession_SeqPreset(CSession *session, uint32_t channel, uint16_t seq);
// Test seam: the next n receive-thread starts fail as if no thread could be made.
void CSession_TestFailRecvThreadStarts(int n);
