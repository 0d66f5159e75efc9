/*
 * Receives and handles the datagrams of one session. The receive thread reads them in batches and
 * hands each to CSession_Pkt_Proc, which checks it and dispatches it by type. While the status is
 * positive (setting up), every handshake type is taken only from the sender expectedSender names
 * for it. The handlers then record addresses, set the status and the request answer, and answer
 * servers, relays or the peer, ending in setConnected. Once the status is 0, only channel data,
 * heartbeats, Close and late punch packets are handled, and channel data only from the peer.
 * Addresses, the relay mark and the punch hosts are guarded by addrLock; status, hbCounter and
 * connectedAt by statusLock. CSession_Maintain ages the heartbeat counter that packets from the
 * peer reset.
 */
#include "p2pstack/Dispatch.h"

#include <arpa/inet.h>
#include <cstring>
#include <thread>

#include "base/ByteStream.h"
#include "p2pstack/Channel.h"
#include "p2pstack/Session.h"
#include "p2pstack/SessionQueue.h"
#include "p2pstack/Sockets.h"
#include "p2pstack/Stack.h"
#include "p2pstack/StackLog.h"
#include "p2pstack/Utils.h"

WZ_STACK_LOG_FILE_SWITCH();

namespace {

void sleepMs(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

std::string addrText(const sockaddr_in &a) {
    char buf[INET_ADDRSTRLEN] = {};
    inet_ntop(AF_INET, &a.sin_addr, buf, sizeof buf);
    return buf;
}

// Every kind not listed here, the device and the super device, takes the device side of the
// address fields.
bool isClientKind(uint8_t kind) { return kind == kKindClient || kind == kKindClientByIp || kind == kKindClientLan; }

// A dropped datagram: short, corrupt, or not meant for this session.
void countDrop(CSession *s) { s->droppedPkts.fetch_add(1, std::memory_order_relaxed); }

// An IPv6 session answers to the raw IPv6 source in from6, not to the IPv4 form the dispatcher
// derives into from.
int sendToSource(CSession *s, const PktNode &pkt, const PktNode *src) {
    if (s->isIPv6) return Udp_PktSendExt(pkt.data, pkt.length, s->socket, src->from6);
    return Udp_PktSend(pkt.data, pkt.length, s->socket, src->from);
}

// Sends pkt `times` times to the source of `src`, sleeping `pauseMs` after each.
void repeatToSource(CSession *s, const PktNode &pkt, const PktNode *src, int times, int pauseMs) {
    // A short send is only logged; the remaining repeats and their pauses still run, so the
    // receive thread sleeps times × pauseMs in all.
    for (int i = 0; i < times; ++i) {
        if (sendToSource(s, pkt, src) < pkt.length) WZ_LOGA("send error!!\n");
        if (pauseMs) sleepMs(pauseMs);
    }
}

void repeatTo(CSession *s, const PktNode &pkt, const sockaddr_in &to, int times, int pauseMs) {
    // Same as repeatToSource, but to a given IPv4 address through CSession_SendTo.
    for (int i = 0; i < times; ++i) {
        if (CSession_SendTo(s, pkt.data, pkt.length, to) < pkt.length) WZ_LOGA("send error!!\n");
        if (pauseMs) sleepMs(pauseMs);
    }
}

// Every configured server in order, over IPv6 to its NAT64 form when `v6ok`.
int toServers(CSession *s, const PktNode &pkt, bool v6ok) {
    // The result is that of the last send tried, or -1 when none was tried (no servers, or no
    // AF_INET6 entry in an IPv6 session). Callers compare it with the packet length, so only the
    // last server's outcome decides their error log. v6ok false sends to the IPv4 entries even in
    // an IPv6 session.
    int r = -1;
    for (uint32_t i = 0; i < s->svrNmb && i < 6; ++i) {
        if (s->isIPv6 && v6ok) {
            if (s->servers6[i].sin6_family != AF_INET6) continue;
            r = Udp_PktSendExt(pkt.data, pkt.length, s->socket, s->servers6[i]);
        } else {
            r = Udp_PktSend(pkt.data, pkt.length, s->socket, s->servers[i]);
        }
    }
    return r;
}

// Compares the IPv4 address only, never the port.
bool sameIp(const sockaddr_in &a, const sockaddr_in &b) { return a.sin_addr.s_addr == b.sin_addr.s_addr; }

// Every write of a shared address field goes through addrLock, as fromPeer and the other readers
// take the same lock.
void setAddr(CSession *s, sockaddr_in &field, const sockaddr_in &v) {
    std::lock_guard<std::mutex> g(s->addrLock);
    field = v;
}

// Stores the source of a packet as the session's peer.
void storePeerFromSource(CSession *s, const PktNode *node) {
    // The source becomes the peer address: client kinds store it as the device address (and its
    // IPv6 form), all other kinds as the client address.
    std::lock_guard<std::mutex> g(s->addrLock);
    if (isClientKind(s->bCorD)) {
        s->devAddr = node->from;
        if (s->isIPv6) s->devAddr6 = node->from6;
    } else {
        s->clientAddr = node->from;
    }
}

// Whether the node's source is this session's peer (client kinds compare
// with the device side, a device with the client side, a relay with either),
// or an address at which the peer proved itself during the set-up.
bool fromPeer(CSession *s, const PktNode *node) {
    // Client kinds that do not match devAddr, and devices that do not match clientAddr, fall
    // through to the list of addresses the peer proved during set-up. A super device only compares
    // its two ends and never consults that list.
    std::lock_guard<std::mutex> g(s->addrLock);
    if (isClientKind(s->bCorD)) {
        if (s->isIPv6 ? CSession_SameAddr6(s->devAddr6, node->from6) : CSession_SameAddr(s->devAddr, node->from))
            return true;
    } else if (s->bCorD == kKindSuperDevice) {
        return CSession_SameAddr(s->clientAddr, node->from) || CSession_SameAddr(s->devAddr, node->from);
    } else if (CSession_SameAddr(s->clientAddr, node->from)) {
        return true;
    }
    return CSession_PeerAddrKnownLocked(s, node->from);
}

// A packet from the peer: the heartbeat count starts again.
void peerHeard(CSession *s) {
    // Slot_Step counts set-up steps and CSession_Maintain counts missed heartbeats in hbCounter,
    // so any packet from the peer restarts both counts at 0.
    std::lock_guard<std::mutex> g(s->statusLock);
    s->hbCounter = 0;
}

void setConnected(CSession *s) {
    std::lock_guard<std::mutex> g(s->statusLock);
    // connectedAt moves only on the change to status 0, so repeated Alives do not push back the
    // start of the late-handshake grace time.
    if (s->status != 0) s->connectedAt = WZ_TimeNow();
    s->status = 0;
    s->hbCounter = 0;
}

// How long after connecting the other road's handshake packets still count
// as the peer proving another address: both roads start at the first
// connect step, so their answers come within a few round trips.
constexpr int kPeerAddrGraceMs = 3000;

// How long a late Close of an ended session is told apart from the Close of
// the session that took over its port: the peer sends its Close three times
// 10 ms apart, so anything later than this is not that Close.
constexpr int kStaleCloseMs = 2000;

// ---- who may answer the set-up ----------------------------------------------
//
// While a session is set up, each handshake packet is taken only from where
// the session asked for it: server answers from its servers, relay answers
// from the relays it greeted, the relay's join from the relay a HelloTo
// named, punch packets from a host it punches towards (after a LAN search
// broadcast also from this host's subnets, where the answers to a broadcast
// come from), heartbeats from the peer. A UID is public, so a packet naming
// it proves nothing by itself; anything from elsewhere is dropped and counted.

enum class SetupSender { Server, GreetedRelay, NamedRelay, PunchHost, Peer, Anyone };

// Maps each handshake type to the only source it is taken from during set-up; types not listed
// (RlyHello, RlyPort) pass from anyone.
SetupSender expectedSender(const CSession *s, PktType type) {
    switch (type) {
    case PktType::HelloAck:
    case PktType::RlyTo:
    case PktType::DevLgnAck:
    case PktType::P2pReqAck:
    case PktType::PunchTo:
    case PktType::ListReqAck:
    case PktType::RlyReqAck:
    case PktType::HelloTo:
    case PktType::SdevRun:
    case PktType::SDevLgn: return SetupSender::Server;
    case PktType::RlyHelloAck:
    case PktType::RlyPortAck: return SetupSender::GreetedRelay;
    case PktType::RlyRdy: return SetupSender::NamedRelay;
    // A relay node hears both ends here and tells them apart by its mark.
    case PktType::HelloToAck: return s->bCorD == kKindSuperDevice ? SetupSender::Anyone : SetupSender::NamedRelay;
    case PktType::PunchPkt:
    case PktType::P2pRdy: return SetupSender::PunchHost;
    case PktType::Alive:
    case PktType::AliveAck: return SetupSender::Peer;
    default: return SetupSender::Anyone;  // RlyHello, RlyPort: a relay answers whoever asks
    }
}

// Compares address and port with each of at most 6 configured servers.
bool fromServer(const CSession *s, const PktNode *node) {
    for (uint32_t i = 0; i < s->svrNmb && i < 6; ++i)
        if (CSession_SameAddr(s->servers[i], node->from)) return true;
    return false;
}

bool fromPunchHost(CSession *s, const PktNode *node) {
    {
        std::lock_guard<std::mutex> g(s->addrLock);
        // Punch hosts match by IP alone, the port is not compared; failing that, any host on one
        // of this host's LAN subnets passes.
        if (s->punchHosts.any([&](const sockaddr_in &h) { return sameIp(h, node->from); })) return true;
    }
    return WZ_OnLocalNet(s->lanNets, node->from.sin_addr);
}

bool fromExpectedSender(CSession *s, const PktNode *node, PktType type) {
    // Any sender kind not handled by the switch is refused.
    switch (expectedSender(s, type)) {
    case SetupSender::Server: return fromServer(s, node);
    case SetupSender::GreetedRelay: {
        std::lock_guard<std::mutex> g(s->addrLock);
        return s->relaysGreeted.any([&](const sockaddr_in &r) { return CSession_SameAddr(r, node->from); });
    }
    case SetupSender::NamedRelay: {
        std::lock_guard<std::mutex> g(s->addrLock);
        return s->namedRelay.sin_port != 0 && CSession_SameAddr(s->namedRelay, node->from);
    }
    case SetupSender::PunchHost: return fromPunchHost(s, node);
    case SetupSender::Peer: return fromPeer(s, node);
    case SetupSender::Anyone: return true;
    }
    return false;
}

// A PunchPkt or P2pRdy naming our UID that reaches a connected session: the
// road that lost the race. Nothing is answered; the address is noted when it
// comes within the grace time, because the peer may have settled on it.
void lateHandshake(CSession *s, const PktNode *node, PktType type) {
    // A super device ignores these. A sender that is not a punch host and an unparsable body are
    // counted as drops; a packet for another UID is dropped without being counted.
    if (s->bCorD == kKindSuperDevice) return;
    if (!fromPunchHost(s, node)) return countDrop(s);
    UidRecord uid;
    if (Pkt_Parse_Uid(node->data, node->length, type, &uid) < 0) return countDrop(s);
    if (!(uid == s->uid)) return;
    timeval connectedAt;
    {
        std::lock_guard<std::mutex> g(s->statusLock);
        connectedAt = s->connectedAt;
    }
    // Example: connected at t, P2pRdy at t+2500 ms adds its source as a proven peer address; at
    // t+3500 ms nothing is recorded.
    if (WZ_TimeDiffMs(WZ_TimeNow(), connectedAt) <= kPeerAddrGraceMs) CSession_PeerAddrAdd(s, node->from);
}

}  // namespace

// ---- receive thread and dispatcher ----------------------------------------

void _RecvThread(CSession *s) {
    // Datagrams that arrived together are read with one system call; each is
    // still handled on its own, in the order it came.
    constexpr int kBatch = 16;
    // Nodes not consumed by a read stay in this array and are reused by the next one, so only
    // consumed slots are allocated again.
    PktNode *nodes[kBatch] = {};
    UdpDatagram batch[kBatch];
    while (s->recvRun.load()) {
        int status = CSession_Status_Get(s);
        // A negative status ends the thread after a 10-ms pause; the loop also ends when recvRun
        // is cleared.
        if (status < 0) {
            WZ_LOGV("session_status=%d\n", status);
            sleepMs(10);
            break;
        }
        int ready = 0;
        // Fills the batch with reused or new nodes and stops at the first allocation that fails,
        // so fewer than 16 buffers may be offered.
        while (ready < kBatch && (nodes[ready] || (nodes[ready] = PktNode_New()))) {
            batch[ready].buf = nodes[ready]->data;
            batch[ready].size = PKT_MAX_DATAGRAM;
            ++ready;
        }
        if (ready == 0) continue;
        int got = Udp_PktRecvMany(s->socket, batch, ready, 1);
        if (got <= 0) {
            // A read that returned nothing sets the idle flag, which lets a client's connect step
            // act on its next hundredth step.
            if (got == 0) CSession_Status_Set(s, {}, {}, {}, {}, 1);
            else sleepMs(10);  // a failing wait must not spin
            continue;
        }
        for (int i = 0; i < got; ++i) {
            const int n = batch[i].length;
            // Anything shorter than the 4-byte header is counted and skipped; its node stays in
            // place for the next read.
            if (n < 4) {
                countDrop(s);
                continue;  // the node stays for the next read
            }
            PktNode *node = nodes[i];
            // The node now belongs to CSession_Pkt_Proc, which frees it or hands it on; the empty
            // slot is refilled on the next pass.
            nodes[i] = nullptr;
            // The sender address is copied in the family of the session's socket.
            if (s->isIPv6) std::memcpy(&node->from6, &batch[i].from, sizeof(sockaddr_in6));
            else std::memcpy(&node->from, &batch[i].from, sizeof(sockaddr_in));
            node->length = uint16_t(n);
            node->prev = node->next = nullptr;
            node->stamp = WZ_TimeNow();
            CSession_Pkt_Proc(s, node);
        }
    }
    // Frees the nodes still held when the loop ends.
    for (PktNode *node : nodes) PktNode_Free(node);
}

void CSession_PeerCheck(CSession *s, const PktNode *node) {
    if (!s || !node) return;
    if (fromPeer(s, node)) peerHeard(s);
}

void CSession_Pkt_Proc(CSession *s, PktNode *node) {
    // Takes ownership of node: every path frees it, except Drw, which passes it to
    // CSession_Drw_Deal.
    if (!s || !node) {
        PktNode_Free(node);
        return;
    }
    // Pkt_Check validates the datagram and gives its type; a negative result is counted and
    // dropped.
    int type = Pkt_Check(node->data, node->length);
    if (type < 0) {
        countDrop(s);
        PktNode_Free(node);
        return;
    }
    int reqAck = 0;
    timeval stamp{};
    // Status, request answer and stamp are read once; all handlers below work from this snapshot.
    int status = CSession_Status_Get(s, &reqAck, nullptr, &stamp, nullptr);
    // Channel data and heartbeats are left out of the log because they come continuously.
    if (type != int(PktType::Drw) && type != int(PktType::DrwAck) && type != int(PktType::Alive) &&
        type != int(PktType::AliveAck))
        WZ_LOGV("sockfd=%d status[%d] get [%02x]--[%s:  %d]ack=%d\r\n\n", s->socket, status, type,
                addrText(node->from).c_str(), ntohs(node->from.sin_port), reqAck);
    // From here on, node->from holds an IPv4 form of an IPv6 source, so the IPv4 address checks
    // below work for both families.
    if (s->isIPv6) IOS_IPV6toIPV4(&node->from6, &node->from);

    // During set-up a handshake from a sender not expected for its type is counted and dropped
    // before any handler sees it.
    if (status > 0 && !fromExpectedSender(s, node, PktType(type))) {
        WZ_LOGV("set-up packet [%02x] from %s:%d not taken\n", type, addrText(node->from).c_str(),
                ntohs(node->from.sin_port));
        countDrop(s);
        PktNode_Free(node);
        return;
    }
    if (status > 0) {
        switch (PktType(type)) {
        case PktType::HelloAck: CSession_HelloAck_Deal(s, node, status); break;
        case PktType::RlyTo: CSession_RlyTo_Deal(s, node); break;
        case PktType::DevLgnAck: CSession_DevLgnAck_Deal(s, node); break;
        case PktType::P2pReqAck: CSession_P2pReqAck_Deal(s, node); break;
        case PktType::PunchTo: CSession_PunchTo_Deal(s, node); break;
        case PktType::PunchPkt: CSession_PunchPkt_Deal(s, node); break;
        case PktType::P2pRdy: CSession_P2pRdy_Deal(s, node); break;
        case PktType::ListReqAck: CSession_ListReqAck_Deal(s, node); break;
        case PktType::RlyHello: CSession_RlyHello_Deal(s, node); break;
        case PktType::RlyHelloAck: CSession_RlyHelloAck_Deal(s, node); break;
        case PktType::RlyPort: CSession_RlyPort_Deal(s, node); break;
        case PktType::RlyPortAck: CSession_RlyPortAck_Deal(s, node, status, stamp); break;
        case PktType::RlyReqAck:
            // A relay request answer is taken only at status 1, the status
            // CSession_RlyPortAck_Deal sets after sending the request.
            if (status == 1) CSession_RlyReqAck_Deal(s, node);
            break;
        case PktType::HelloTo: CSession_HelloTo_Deal(s, node); break;
        case PktType::HelloToAck: CSession_HelloToAck_Deal(s, node, status); break;
        case PktType::RlyRdy: CSession_RlyRdy_Deal(s, node); break;
        case PktType::SdevRun: CSession_SdevRun_Deal(s, node); break;
        case PktType::SDevLgn: CSession_SdevLgnAck_Deal(s, node); break;
        case PktType::Alive: CSession_Alive_Deal(s, node, status); break;
        case PktType::AliveAck: CSession_AliveAck_Deal(s, node, status); break;
        default: break;
        }
    } else if (status == 0) {
        switch (PktType(type)) {
        case PktType::Drw:
        case PktType::DrwAck:
            // Channel data and acknowledgements are taken from the peer only:
            // anyone else could otherwise write into a channel.
            if (!fromPeer(s, node)) {
                countDrop(s);
                break;
            }
            peerHeard(s);
            if (type == int(PktType::DrwAck)) {
                CSession_DrwAck_Deal(s, node);
                break;
            }
            CSession_Drw_Deal(s, node);  // keeps or releases the node
            return;
        case PktType::Alive:
            // Only an Alive from the peer resets the heartbeat counter; CSession_Alive_Deal still
            // answers any sender.
            CSession_PeerCheck(s, node);
            CSession_Alive_Deal(s, node, 0);
            break;
        case PktType::AliveAck:
            CSession_PeerCheck(s, node);
            if (s->bCorD == kKindSuperDevice) _SForward_Deal(s, node);
            break;
        case PktType::Close: CSession_Close_Deal(s, node); break;
        case PktType::PunchPkt:
        case PktType::P2pRdy: lateHandshake(s, node, PktType(type)); break;
        default: break;
        }
    }
    PktNode_Free(node);
}

// ---- answers of the servers -------------------------------------------------

void CSession_HelloAck_Deal(CSession *s, const PktNode *node, int status) {
    // The server's answer carries this host's address as the server saw it; it is stored as
    // wanAddr, later used to ignore RlyRdy coming from this host's own WAN IP.
    sockaddr_in wan{};
    if (status <= 0 || Pkt_Parse_HelloAck(node->data, node->length, &wan) < 0) return countDrop(s);
    setAddr(s, s->wanAddr, wan);
    WZ_LOGV("get wan ip:%s:%d \n", addrText(wan).c_str(), ntohs(wan.sin_port));
}

void CSession_DevLgnAck_Deal(CSession *s, const PktNode *node) {
    int code = 0;
    if (Pkt_Parse_ResultAck(node->data, node->length, PktType::DevLgnAck, &code) < 0) return countDrop(s);
    // Code 0 moves a device login to status 3 with a zero request answer; a nonzero code is stored
    // as the request answer only, and Slot_Step ends the set-up with it once enough steps have
    // passed.
    if (code == 0) CSession_Status_Set(s, 3, 0);
    else CSession_Status_Set(s, {}, code);
}

void CSession_P2pReqAck_Deal(CSession *s, const PktNode *node) {
    int code = 0;
    // The code replaces the stored request answer, so a later 0 clears an earlier error before
    // Slot_Step acts on it.
    if (Pkt_Parse_ResultAck(node->data, node->length, PktType::P2pReqAck, &code) < 0) return countDrop(s);
    if (code != 0) {
        int old = 0;
        CSession_Status_Get(s, &old);
        WZ_LOGV("_ReqAck=%d ret=%d \n", old, code);
    }
    CSession_Status_Set(s, {}, code);
}

void CSession_RlyReqAck_Deal(CSession *s, const PktNode *node) {
    int code = 0;
    // Stored like the P2P request answer; a nonzero code is also logged.
    if (Pkt_Parse_ResultAck(node->data, node->length, PktType::RlyReqAck, &code) < 0) return countDrop(s);
    if (code != 0) WZ_LOGA("_RegAck_Deal=%d!!\n", code);
    CSession_Status_Set(s, {}, code);
}

void CSession_SdevRun_Deal(CSession *s, const PktNode *) {
    // Lowers a stack-wide NAT type of 2 or more to 1 and marks the session bSdev; nat stays -1 in
    // the log when the session has no stack or store.
    int nat = -1;
    if (s->stack && s->stack->netInfo) {
        NetInfoStore *store = s->stack->netInfo.get();
        nat = NetInfoStore_GetNatType(store);
        if (nat >= 2) {
            NetInfoStore_SetNatType(store, 1);
            nat = 1;
        }
    }
    s->bSdev = 1;
    WZ_LOGV("cSession->bSdev=%d _g_params._netInf.NAT_Type=%d\n", s->bSdev.load(), nat);
}

void CSession_SdevLgnAck_Deal(CSession *s, const PktNode *node) {
    sockaddr_in wan{};
    // The super device's login answer gives this host's WAN address.
    if (Pkt_Parse_SDevLgnAnswer(node->data, node->length, &wan) < 0) return countDrop(s);
    setAddr(s, s->wanAddr, wan);
    WZ_LOGV("-----%s:%d--\n\n", addrText(wan).c_str(), ntohs(wan.sin_port));
}

void CSession_ListReqAck_Deal(CSession *s, const PktNode *node) {
    // Moves to status 3 and greets each relay of the list twice, in two passes. Each relay is
    // added to relaysGreeted in the first pass, before any send, so its RlyHelloAck passes the
    // set-up filter. Only an entry equal to the one just before it is skipped: A, A, B sends A, B,
    // A, B.
    ListReqAckBody body;
    if (Pkt_Parse_ListReqAck(node->data, node->length, &body) < 0) return countDrop(s);
    CSession_Status_Set(s, 3);
    PktNode hello;
    if (Pkt_Build_RlyHello(&hello) <= 0) return;
    for (int pass = 0; pass < 2; ++pass) {
        for (uint32_t i = 0; i < body.count; ++i) {
            if (i > 0 && CSession_SameAddr(body.relays[i], body.relays[i - 1])) continue;
            if (pass == 0)
                WZ_LOGV("-relay_addr[%u]----%s:%d--\n\n", i + 1, addrText(body.relays[i]).c_str(),
                        ntohs(body.relays[i].sin_port));
            if (pass == 0) {
                std::lock_guard<std::mutex> g(s->addrLock);
                s->relaysGreeted.add(body.relays[i]);
            }
            if (CSession_SendTo(s, hello.data, hello.length, body.relays[i]) < hello.length)
                WZ_LOGA("send error!!\n");
        }
    }
}

// ---- hole punching ----------------------------------------------------------

void CSession_PunchTo_Deal(CSession *s, const PktNode *node) {
    // The server names the peer's address. It is added as a punch host before two PunchPkts go out
    // 10 ms apart, so the peer's PunchPkt or P2pRdy from that IP passes fromPunchHost. An IPv6
    // session that cannot map the address sends nothing.
    sockaddr_in peer{};
    if (Pkt_Parse_PunchTo(node->data, node->length, &peer) < 0) return countDrop(s);
    if (isClientKind(s->bCorD)) WZ_LOGV("device addr %s:%d\n", addrText(peer).c_str(), ntohs(peer.sin_port));
    else WZ_LOGV("client addr %s:%d\n", addrText(peer).c_str(), ntohs(peer.sin_port));
    sockaddr_in6 peer6{};
    if (s->isIPv6 && CSession_MapTo6(peer, &peer6) < 0) {
        WZ_LOGV("get device addr %s:%d ipv6 error\n", addrText(peer).c_str(), ntohs(peer.sin_port));
        return;
    }
    PktNode pkt;
    if (Pkt_Build_PunchPkt(&pkt, s->uid) <= 0) return;
    CSession_PunchHostAdd(s, peer);
    repeatTo(s, pkt, peer, 2, 10);
}

void CSession_PunchPkt_Deal(CSession *s, const PktNode *node) {
    UidRecord uid;
    // The UID in the packet must be this session's; a mismatch is dropped without counting.
    if (Pkt_Parse_Uid(node->data, node->length, PktType::PunchPkt, &uid) < 0) return countDrop(s);
    if (!(uid == s->uid)) return;
    // The source is recorded as a proven peer address, so Close and the heartbeats from it are
    // taken later.
    CSession_PeerAddrAdd(s, node->from);
    PktNode rdy;
    if (Pkt_Build_P2pRdy(&rdy, s->uid) <= 0) return;
    // Three P2pRdy go back 20 ms apart; the receive thread is held for those pauses.
    repeatToSource(s, rdy, node, 3, 20);
    // A device only records the client and the direct mode and stays in set-up until the client's
    // Alive arrives; a client connects at once and sends an Alive.
    if (!isClientKind(s->bCorD)) {
        setAddr(s, s->clientAddr, node->from);
        s->bMode = kModeDirect;
    } else {
        storePeerFromSource(s, node);
        s->bMode = kModeDirect;
        setConnected(s);
        PktNode alive;
        if (Pkt_Build_Alive(&alive) > 0 && sendToSource(s, alive, node) < alive.length) WZ_LOGA("send error!!\n");
    }
    WZ_LOGV("get 41 send 42 send live\n");
}

void CSession_P2pRdy_Deal(CSession *s, const PktNode *node) {
    UidRecord uid;
    if (Pkt_Parse_Uid(node->data, node->length, PktType::P2pRdy, &uid) < 0) return countDrop(s);
    if (!(uid == s->uid)) return;
    PktNode alive;
    if (Pkt_Build_Alive(&alive) <= 0) return;
    // The address is proven here, so the other end's Alive or AliveAck passes the Peer check that
    // follows.
    if (s->bCorD == kKindDevice || isClientKind(s->bCorD)) CSession_PeerAddrAdd(s, node->from);
    // A device answers with one Alive and takes the source as its client; a client sends two
    // Alives 10 ms apart. Neither connects here; that waits for the heartbeat answer. Any other
    // kind returns without setting the mode.
    if (s->bCorD == kKindDevice) {
        WZ_LOGV("send alive to client %s:%d\n", addrText(node->from).c_str(), ntohs(node->from.sin_port));
        if (sendToSource(s, alive, node) < alive.length) WZ_LOGA("send error!!\n");
        setAddr(s, s->clientAddr, node->from);
    } else if (isClientKind(s->bCorD)) {
        repeatToSource(s, alive, node, 2, 10);
    } else {
        return;
    }
    s->bMode = kModeDirect;
}

// ---- relay set-up -------------------------------------------------------------

void CSession_RlyHelloAck_Deal(CSession *s, const PktNode *node) {
    // The relay's answer to RlyHello: the relay becomes the stored peer, RlyPort goes to it twice,
    // and the status becomes 2.
    if (Pkt_Parse_Empty(node->data, node->length, PktType::RlyHelloAck) < 0) return countDrop(s);
    storePeerFromSource(s, node);
    PktNode port;
    if (Pkt_Build_RlyPort(&port) <= 0) return;
    repeatToSource(s, port, node, 2, 10);
    CSession_Status_Set(s, 2);
}

void CSession_RlyPortAck_Deal(CSession *s, const PktNode *node, int status, const timeval &stamp) {
    RlyPortAckBody body;
    if (Pkt_Parse_RlyPortAck(node->data, node->length, &body) < 0) return countDrop(s);
    timeval start = WZ_TimeNow();
    PktNode req;
    // The request names the relay's address with the port from the body in place of the source
    // port.
    sockaddr_in relay = node->from;
    relay.sin_port = htons(body.port);
    if (Pkt_Build_RlyReq(&req, s->uid, relay, body.mark) <= 0) return;
    // At status 1 a request is already out: this ack is ignored until more than 2000 ms have
    // passed since the stored stamp, then the request is sent once more. Example: request stamped
    // at t, ack at t+1500 is ignored, ack at t+2500 resends. Otherwise the first request goes to
    // the servers twice, 10 ms apart.
    if (status == 1) {
        if (WZ_TimeDiffMs(start, stamp) <= 2000) return;
        WZ_LOGA("relay timeout, send rlyReq again!!!\n\n");
        if (toServers(s, req, true) < req.length) WZ_LOGA("send error!!\n");
    } else {
        WZ_LOGV("nono %s relay request------------%s!!!\n\n", addrText(relay).c_str(), "");
        for (int i = 0; i < 2; ++i) {
            if (toServers(s, req, true) < req.length) WZ_LOGA("send error!!\n");
            sleepMs(10);
        }
    }
    {
        // The mark and the new stamp are stored after sending, so each resend starts another 2-s
        // window.
        std::lock_guard<std::mutex> g(s->addrLock);
        std::memcpy(s->relayMark, body.mark, 4);
    }
    CSession_Status_Set(s, 1, {}, {}, start);
}

void CSession_HelloTo_Deal(CSession *s, const PktNode *node) {
    HelloToBody body;
    // The server names the relay that joins the two ends.
    if (Pkt_Parse_HelloTo(node->data, node->length, &body) < 0) return countDrop(s);
    bool client = isClientKind(s->bCorD);
    // A client already in direct mode takes no relay.
    if (client && s->bMode == kModeDirect) {
        WZ_LOGA("should be p2p,so reject relay\n");
        return;
    }
    uint8_t mark[4];
    {
        std::lock_guard<std::mutex> g(s->addrLock);
        // A device adopts the relay mark from the body and the relay as its client address; a
        // client must already hold the same mark, from RlyPortAck, and then takes the relay as its
        // device address.
        if (!client) {
            std::memcpy(s->relayMark, body.mark, 4);
            s->clientAddr = body.relayAddr;
        } else if (std::memcmp(body.mark, s->relayMark, 4) != 0) {
            WZ_LOGV("invalid---pkt-magic:%.4s ,myown:%.4s, from %s\n\n", reinterpret_cast<const char *>(body.mark),
                    reinterpret_cast<const char *>(s->relayMark), addrText(node->from).c_str());
            return;
        } else {
            s->devAddr = body.relayAddr;
        }
        // namedRelay is what lets RlyRdy and HelloToAck from this relay pass the set-up filter.
        s->namedRelay = body.relayAddr;
        std::memcpy(mark, s->relayMark, 4);
    }
    sockaddr_in6 relay6{};
    if (s->isIPv6 && CSession_MapTo6(body.relayAddr, &relay6) < 0) return;
    PktNode ack;
    if (Pkt_Build_HelloToAck(&ack, mark, s->uid, s->bCorD) <= 0) return;
    // The ack goes to the relay twice, 10 ms apart; an IPv6 session that cannot map its address
    // sends nothing.
    repeatTo(s, ack, body.relayAddr, 2, 10);
    WZ_LOGV("nono my pack_helloToAck to relay addr %s:%d\n\n", addrText(body.relayAddr).c_str(),
            ntohs(body.relayAddr.sin_port));
}

void CSession_HelloToAck_Deal(CSession *s, const PktNode *node, int status) {
    HelloToAckBody body;
    if (Pkt_Parse_HelloToAck(node->data, node->length, &body) < 0) return countDrop(s);
    // Ignored once direct mode was reached, and when the mark does not match the stored relay
    // mark.
    if (s->bMode == kModeDirect) {
        WZ_LOGA("should be P2Ptype, from %s\n\n", addrText(node->from).c_str());
        return;
    }
    uint8_t mark[4];
    {
        std::lock_guard<std::mutex> g(s->addrLock);
        std::memcpy(mark, s->relayMark, 4);
    }
    if (std::memcmp(body.mark, mark, 4) != 0) {
        WZ_LOGA("get hellotoack from %d!! magic[%.4s][%.4s]\n", int(body.senderKind),
                reinterpret_cast<const char *>(body.mark), reinterpret_cast<const char *>(mark));
        return;
    }
    WZ_LOGV("my bCorD=%d get hellotoack from %s!![%s:%d]\n", s->bCorD, body.senderKind ? "device" : "client",
            addrText(node->from).c_str(), ntohs(node->from.sin_port));
    PktNode alive;
    if (Pkt_Build_Alive(&alive) <= 0) return;
    // On a super device (the relay node) at set-up, senderKind says which end spoke: nonzero sets
    // the device address, 0 the client address. Once both are known, the UID is taken over and
    // RlyRdy goes to both. After set-up the packet is forwarded instead.
    if (s->bCorD == kKindSuperDevice) {
        if (status <= 0) {
            _SForward_Deal(s, node);
            return;
        }
        sockaddr_in dev, cli;
        {
            std::lock_guard<std::mutex> g(s->addrLock);
            if (body.senderKind != 0) s->devAddr = node->from;
            else s->clientAddr = node->from;
            dev = s->devAddr;
            cli = s->clientAddr;
        }
        if (dev.sin_addr.s_addr != 0 && cli.sin_addr.s_addr != 0) {
            {
                std::lock_guard<std::mutex> g(s->addrLock);
                s->uid = body.uid;
            }
            PktNode rdy;
            if (Pkt_Build_RlyRdy(&rdy, body.uid) <= 0) return;
            if (CSession_SendTo(s, rdy.data, rdy.length, dev) < rdy.length) WZ_LOGA("send error!!\n");
            if (CSession_SendTo(s, rdy.data, rdy.length, cli) < rdy.length) WZ_LOGA("send error!!\n");
        }
        return;
    }
    // An ordinary end with a matching UID answers with one Alive and takes the relay as peer in
    // relay mode; it connects later, with RlyRdy or the heartbeat answer.
    if (!(body.uid == s->uid)) return;
    if (sendToSource(s, alive, node) < alive.length) WZ_LOGA("send error!!\n");
    storePeerFromSource(s, node);
    s->bMode = kModeRelay;
}

void CSession_RlyRdy_Deal(CSession *s, const PktNode *node) {
    UidRecord uid;
    if (Pkt_Parse_Uid(node->data, node->length, PktType::RlyRdy, &uid) < 0) return countDrop(s);
    sockaddr_in wan;
    {
        std::lock_guard<std::mutex> g(s->addrLock);
        wan = s->wanAddr;
    }
    // Ignored in direct mode, from this host's own WAN IP, or for another UID.
    if (s->bMode == kModeDirect || sameIp(node->from, wan) || !(uid == s->uid)) return;
    PktNode alive;
    if (Pkt_Build_Alive(&alive) <= 0) return;
    // Clients send two Alives 10 ms apart, a device sends one, other kinds send none; every kind
    // then stores the peer and connects in relay mode.
    if (isClientKind(s->bCorD)) repeatToSource(s, alive, node, 2, 10);
    else if (s->bCorD == kKindDevice) repeatToSource(s, alive, node, 1, 0);
    storePeerFromSource(s, node);
    s->bMode = kModeRelay;
    setConnected(s);
}

// ---- relay node side ---------------------------------------------------------

void CSession_RlyTo_Deal(CSession *s, const PktNode *node) {
    RlyToBody body;
    if (Pkt_Parse_RlyTo(node->data, node->length, &body) < 0) return countDrop(s);
    // The relay node answers the server's probe by sending RlyToAck to both ends named in the
    // body.
    WZ_LOGV("relayPort[%d] get relay detect packet!!!!\n\n", s->localPort);
    PktNode ack;
    if (Pkt_Build_RlyToAck(&ack) <= 0) return;
    WZ_LOGV("-client_addr----%s:%d--\n\n", addrText(body.clientAddr).c_str(), ntohs(body.clientAddr.sin_port));
    if (CSession_SendTo(s, ack.data, ack.length, body.clientAddr) < ack.length) WZ_LOGA("send error!!\n");
    WZ_LOGV("-dev_addr----%s:%d--\n\n", addrText(body.devAddr).c_str(), ntohs(body.devAddr.sin_port));
    if (CSession_SendTo(s, ack.data, ack.length, body.devAddr) < ack.length) WZ_LOGA("send error!!\n");
}

void CSession_RlyHello_Deal(CSession *s, const PktNode *node) {
    if (Pkt_Parse_Empty(node->data, node->length, PktType::RlyHello) < 0) return countDrop(s);
    WZ_LOGA("relayPort[%d] get relay CSession_RlyHello_Deal packet!!!!\n\n", s->localPort);
    PktNode ack;
    if (Pkt_Build_RlyHelloAck(&ack) <= 0) return;
    if (sendToSource(s, ack, node) < ack.length) WZ_LOGA("send error!!\n");
}

void CSession_RlyPort_Deal(CSession *s, const PktNode *node) {
    if (Pkt_Parse_Empty(node->data, node->length, PktType::RlyPort) < 0) return countDrop(s);
    // The answer carries the relay mark and the WAN port, read together under addrLock.
    if (CSession_RlyPortAck_SendTo(s, node->from) < 0) WZ_LOGA("send error!!\n");
}

int _SForward_Deal(CSession *s, const PktNode *node) {
    // Only a super device forwards; others return 0 at once. Packets from the client end go to the
    // device end, packets from anyone else go to the client end.
    if (s->bCorD != kKindSuperDevice) return 0;
    sockaddr_in dev, cli;
    {
        std::lock_guard<std::mutex> g(s->addrLock);
        dev = s->devAddr;
        cli = s->clientAddr;
    }
    const sockaddr_in &to = CSession_SameAddr(node->from, cli) ? dev : cli;
    // The header says how long the datagram is; Pkt_Check made sure it is all there.
    int len = 4 + wz::rb16(node->data + 2);
    // Example: a header length of 20 forwards 24 bytes; a datagram of only 22 bytes is not
    // forwarded. The result is 0 in every case.
    if (len > node->length) return 0;
    if (Udp_PktSend(node->data, len, s->socket, to) < len) WZ_LOGA("send error!!\n");
    uint8_t type = node->data[1];
    if (type == uint8_t(PktType::Drw) || type == uint8_t(PktType::DrwAck))
        WZ_LOGV("get packet for relay-----%02x [%s:%d]to[%s:%d]\r\n\n", type, addrText(node->from).c_str(),
                ntohs(node->from.sin_port), addrText(to).c_str(), ntohs(to.sin_port));
    return 0;
}

// ---- heartbeat and close --------------------------------------------------------

void CSession_Alive_Deal(CSession *s, const PktNode *node, int status) {
    PktNode ack;
    if (Pkt_Build_AliveAck(&ack) <= 0) return;
    bool super = s->bCorD == kKindSuperDevice;
    // At set-up an Alive connects the session: a super device forwards it, others take the source
    // as peer and answer with AliveAck.
    if (status > 0) {  // the dispatcher took it from the peer only
        setConnected(s);
        if (super) {
            _SForward_Deal(s, node);
            return;
        }
        storePeerFromSource(s, node);
        if (sendToSource(s, ack, node) < ack.length) WZ_LOGA("send error!!\n");
        return;
    }
    // Connected: a super device forwards; others send AliveAck to the stored peer, not to the
    // source, and a sender that is not the peer also gets a Close.
    if (super) {
        _SForward_Deal(s, node);
    } else if (CSession_SendPeer(s, ack.data, ack.length) < ack.length) {
        WZ_LOGA("send error!!\n");
    }
    if (!super && !fromPeer(s, node)) {
        PktNode close;
        if (Pkt_Build_Close(&close) > 0 && sendToSource(s, close, node) < close.length) WZ_LOGA("send error!!\n");
    }
}

void CSession_AliveAck_Deal(CSession *s, const PktNode *node, int status) {
    bool super = s->bCorD == kKindSuperDevice;
    // A super device forwards at any status; at set-up the answer also connects the session, and
    // non-super kinds take its source as peer.
    if (super) _SForward_Deal(s, node);
    if (status > 0) {
        setConnected(s);
        if (!super) storePeerFromSource(s, node);
    }
}

void CSession_Close_Deal(CSession *s, const PktNode *node) {
    // A super device forwards the Close and ends itself with -12.
    if (s->bCorD == kKindSuperDevice) {
        _SForward_Deal(s, node);
        CSession_Status_Set(s, -12);
        return;
    }
    bool match;
    {
        std::lock_guard<std::mutex> g(s->addrLock);
        // An IPv6 client compares only the device's IPv6 address; all other cases compare both
        // peer addresses. Either way, proven set-up addresses also match.
        if (s->isIPv6 && isClientKind(s->bCorD)) match = CSession_SameAddr6(s->devAddr6, node->from6);
        else match = CSession_SameAddr(s->clientAddr, node->from) || CSession_SameAddr(s->devAddr, node->from);
        match = match || CSession_PeerAddrKnownLocked(s, node->from);
    }
    // A Close from anywhere else is ignored.
    if (!match) return;
    // The Close of a session that just ended on this same port towards this
    // same peer, arriving late: it is not this session's.
    if (s->stack && s->stack->sessionEndedLately(s->localPort, node->from, kStaleCloseMs)) {
        WZ_LOGV("ignore close from %s:%d: a session on port %d to it just ended\n", addrText(node->from).c_str(),
                ntohs(node->from.sin_port), s->localPort);
        return;
    }
    CSession_Status_Set(s, -12);
}

int CSession_Maintain(CSession *s, int sendAlive) {
    if (!s) return -11;
    bool relayed = s->bMode != kModeDirect;
    // Any mode other than direct, the unknown mode included, gets the longer limit.
    int limit = relayed ? 15 : 10;
    bool super = s->bCorD == kKindSuperDevice;
    int status;
    uint16_t counter;
    // One hold for the read and the update, so an answer from the peer that
    // lands in between (counter cleared, or a Close) is never overwritten.
    {
        std::lock_guard<std::mutex> g(s->statusLock);
        status = s->status;
        counter = s->hbCounter;
        // Only a connected session is aged; any other status is returned unchanged and the counter
        // is left as it is.
        if (status != 0) return status;
        // The counter is tested before it is incremented. Example, direct mode: values 0 to 10
        // pass, 11 > 10 sets -13, so the twelfth call without a packet from the peer ends the
        // session.
        if (counter > limit) s->status = -13;
        s->hbCounter = uint16_t(s->hbCounter + 1);
        status = s->status;
    }
    if (counter >= 11) WZ_LOGV("pHBCounter=%d _Status=%d yes\n", counter, status);
    if (status == -13) {
        WZ_LOGA("%s pHBCounter=%d session close\n", relayed ? "Relay" : "P2P", counter);
        // A super device sends no Close; every kind tells its readers of the end.
        if (!super) CSession_Close_Send(s);
        // Readers learn of the end now, as of any other.
        CSession_TellEnd(s);
    } else if (sendAlive && !super) {
        CSession_Alive_Send(s);
    }
    return status;
}

// ---- senders ------------------------------------------------------------------

int CSession_Hello_Send(CSession *s) {
    // Hello goes to every server with an address set, or to every AF_INET6 entry in an IPv6
    // session; each send result is discarded.
    PktNode pkt;
    if (Pkt_Build_Hello(&pkt) <= 0) return -1;
    for (uint32_t i = 0; i < s->svrNmb && i < 6; ++i) {
        if (s->isIPv6) {
            if (s->servers6[i].sin6_family == AF_INET6) Udp_PktSendExt(pkt.data, pkt.length, s->socket, s->servers6[i]);
        } else if (s->servers[i].sin_addr.s_addr != 0) {
            Udp_PktSend(pkt.data, pkt.length, s->socket, s->servers[i]);
        }
    }
    return -1;
}

int CSession_P2PReq_Send(CSession *s) {
    PktNode pkt;
    // Returns 0 once the packet is built, whatever the sends did; the request carries the LAN
    // address.
    if (Pkt_Build_P2PReq(&pkt, s->uid, s->lanAddr) <= 0) return -1;
    toServers(s, pkt, true);
    return 0;
}

int CSession_DevLgn_Send(CSession *s, int16_t natType, uint16_t version) {
    PktNode pkt;
    // Logins go to the IPv4 server entries even in an IPv6 session.
    if (Pkt_Build_DevLgn(&pkt, s->uid, natType, version, s->lanAddr) <= 0) return -1;
    return toServers(s, pkt, false);
}

int CSession_SDevLgn_Send(CSession *s) {
    PktNode pkt;
    if (Pkt_Build_SDevLgn(&pkt, s->uid) <= 0) return -1;
    return toServers(s, pkt, false);
}

int CSession_ListReq_Send(CSession *s) {
    PktNode pkt;
    if (Pkt_Build_ListReq(&pkt, s->uid) <= 0) return -1;
    return toServers(s, pkt, true);
}

int CSession_RlyReq_Send(CSession *s, const uint8_t mark[4], uint16_t port, const sockaddr_in &relay) {
    PktNode pkt;
    // The request names the relay at the given port instead of its own.
    sockaddr_in r = relay;
    r.sin_port = htons(port);
    if (Pkt_Build_RlyReq(&pkt, s->uid, r, mark) <= 0) return -1;
    return toServers(s, pkt, false);
}

sockaddr_in LanSearch_BroadcastAddr(const sockaddr_in &lanAddr) {
    uint32_t ip = ntohl(lanAddr.sin_addr.s_addr);
    uint32_t o1 = ip >> 24, o2 = (ip >> 16) & 255, o3 = (ip >> 8) & 255;
    if (o1 == 10) o2 = 255;
    if (o1 == 172) o3 = 255;
    return SockAddr_Make(o1 << 24 | o2 << 16 | o3 << 8 | 255, LAN_SEARCH_PORT);
}

int S_Pkt_LanSearch(CSession *s) {
    PktNode pkt;
    if (Pkt_Build_LanSearch(&pkt) <= 0) return -1;
    sockaddr_in to = LanSearch_BroadcastAddr(s->lanAddr);
    WZ_LOGA("send broadcast to %s:%d\n\n", addrText(to).c_str(), LAN_SEARCH_PORT);
    // The directed broadcast is sent twice; only the second result is kept in r.
    Udp_PktSend(pkt.data, pkt.length, s->socket, to);
    int r = Udp_PktSend(pkt.data, pkt.length, s->socket, to);
    // The directed address above follows the class of the first octet, so a
    // LAN with another mask (10.1.2.0/24) never hears it: the search also
    // goes to the limited broadcast, which every LAN delivers.
    int all = Udp_PktSend(pkt.data, pkt.length, s->socket, SockAddr_Make(0xFFFFFFFFu, LAN_SEARCH_PORT));
    // The limited broadcast's result is returned only when the second directed send came up short.
    return r < pkt.length ? all : r;
}

int CSession_LanSearch_SendTo(CSession *s, const char *ipText) {
    in_addr a{};
    // Text that is not a dotted IPv4 address gives -1 and sends nothing.
    if (!ipText || inet_pton(AF_INET, ipText, &a) != 1) return -1;
    PktNode pkt;
    if (Pkt_Build_LanSearch(&pkt) <= 0) return -1;
    const sockaddr_in to = SockAddr_Make(ntohl(a.s_addr), LAN_SEARCH_PORT);
    CSession_PunchHostAdd(s, to);  // the device answers with PunchPkt
    return Udp_PktSend(pkt.data, pkt.length, s->socket, to);
}

int CSession_LanSearchExt_Send(CSession *s) {
    PktNode pkt;
    if (Pkt_Build_LanSearchExt(&pkt) <= 0) return -1;
    return Udp_PktSend(pkt.data, pkt.length, s->socket, SockAddr_Make(0xFFFFFFFFu, LAN_SEARCH_PORT));
}

int CSession_LanSearchExtAck_SendTo(CSession *s, const char *nodeName, const sockaddr_in &to) {
    PktNode pkt;
    // A null node name is replaced by a default; the ack is sent three times and the last result
    // returned.
    if (Pkt_Build_LanSearchExtAck(&pkt, s->uid, nodeName ? nodeName : "p2p_node") <= 0) return -1;
    int r = -1;
    for (int i = 0; i < 3; ++i) r = Udp_PktSend(pkt.data, pkt.length, s->socket, to);
    return r;
}

namespace {
// Three sends to the same address; only the last result is returned.
int sendThrice(CSession *s, const PktNode &pkt, const sockaddr_in &to) {
    int r = -1;
    for (int i = 0; i < 3; ++i) r = CSession_SendTo(s, pkt.data, pkt.length, to);
    return r;
}
}  // namespace

int CSession_PunchPkt_SendTo(CSession *s, const sockaddr_in &to) {
    PktNode pkt;
    if (Pkt_Build_PunchPkt(&pkt, s->uid) <= 0) return -1;
    // This address is added as a punch host before the sends.
    CSession_PunchHostAdd(s, to);  // its P2pRdy comes back from there
    return sendThrice(s, pkt, to);
}

int CSession_HelloToAck_SendTo(CSession *s, const uint8_t mark[4], const sockaddr_in &to) {
    PktNode pkt;
    // Three sends carrying the mark, the UID and this session's kind.
    if (Pkt_Build_HelloToAck(&pkt, mark, s->uid, s->bCorD) <= 0) return -1;
    return sendThrice(s, pkt, to);
}

int CSession_P2pRdy_SendTo(CSession *s, const sockaddr_in &to) {
    PktNode pkt;
    if (Pkt_Build_P2pRdy(&pkt, s->uid) <= 0) return -1;
    return CSession_SendTo(s, pkt.data, pkt.length, to);
}

namespace {
int sendEmptyTo(CSession *s, PktType type, const sockaddr_in &to) {
    // Builds a packet of the given type with no body and sends it once; -1 when it cannot be
    // built.
    PktNode pkt;
    if (Pkt_Build_Empty(&pkt, type) <= 0) return -1;
    return CSession_SendTo(s, pkt.data, pkt.length, to);
}
int sendEmptyToPeer(CSession *s, PktType type) {
    // Same as sendEmptyTo, addressed to the stored peer through CSession_SendPeer.
    PktNode pkt;
    if (Pkt_Build_Empty(&pkt, type) <= 0) return -1;
    return CSession_SendPeer(s, pkt.data, pkt.length);
}
}  // namespace

int CSession_RlyHello_SendTo(CSession *s, const sockaddr_in &to) { return sendEmptyTo(s, PktType::RlyHello, to); }
int CSession_RlyHelloAck_SendTo(CSession *s, const sockaddr_in &to) { return sendEmptyTo(s, PktType::RlyHelloAck, to); }
int CSession_RlyPort_SendTo(CSession *s, const sockaddr_in &to) { return sendEmptyTo(s, PktType::RlyPort, to); }
int CSession_RlyToAck_SendTo(CSession *s, const sockaddr_in &to) { return sendEmptyTo(s, PktType::RlyToAck, to); }

int CSession_RlyPortAck_SendTo(CSession *s, const sockaddr_in &to) {
    PktNode pkt;
    uint8_t mark[4];
    sockaddr_in wan;
    {
        std::lock_guard<std::mutex> g(s->addrLock);
        // Mark and WAN address are read under one hold of addrLock, so the pair sent belongs
        // together.
        std::memcpy(mark, s->relayMark, 4);
        wan = s->wanAddr;
    }
    if (Pkt_Build_RlyPortAck(&pkt, mark, ntohs(wan.sin_port)) <= 0) return -1;
    return CSession_SendTo(s, pkt.data, pkt.length, to);
}

int CSession_RlyRdy_SendTo(CSession *s, const UidRecord &uid, const sockaddr_in &to) {
    PktNode pkt;
    if (Pkt_Build_RlyRdy(&pkt, uid) <= 0) return -1;
    return CSession_SendTo(s, pkt.data, pkt.length, to);
}

int CSession_Alive_Send(CSession *s) { return sendEmptyToPeer(s, PktType::Alive); }
int CSession_AliveAck_Send(CSession *s) { return sendEmptyToPeer(s, PktType::AliveAck); }
int CSession_Close_Send(CSession *s) {
    // A super device never sends a Close of its own; it only forwards those of its ends.
    if (s->bCorD == kKindSuperDevice) return -1;
    return sendEmptyToPeer(s, PktType::Close);
}
