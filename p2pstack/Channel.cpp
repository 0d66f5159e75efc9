/*
 * Moves a session's data between its channel queues and the network and runs its send thread.
 * Writes go into per-channel send queues and wake the send thread; received Drw packets go into
 * receive queues and their sequence numbers into the channel's DrwAckList, while received DrwAcks
 * become records in the PktAck set. Each tick of _SendThread takes those records into
 * CSession_AckStep, where PktQueue_ackCheck frees acknowledged packets, samples round-trip time
 * and resends lost ones. CSession_PeriodStep then adjusts the window once per period, and
 * CSession_SendStep moves new packets from the send queues into sentQueue within the window. The
 * congestion state in s->cc has three kinds chosen at start: relay, LAN and other paths.
 */
#include "p2pstack/Channel.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <thread>

#include "p2pstack/AckSets.h"
#include "p2pstack/Dispatch.h"
#include "p2pstack/PktQueue.h"
#include "p2pstack/Session.h"
#include "p2pstack/Sockets.h"
#include "p2pstack/StackLog.h"
#include "p2pstack/Utils.h"

WZ_STACK_LOG_FILE_SWITCH();

namespace {

// Time-out in ms given to a packet sent again early, in place of its own rto.
constexpr int kFastRto = 100;
// Packets on channel 8 and above get only time-out resends, never the early or reorder ones.
constexpr int kTrackedChannels = 8;  // channels the early-resend table covers
// Resends one acknowledgement pass may make. A lost DrwAck leaves up to 24
// delivered packets unacknowledged at once; one resend a tick could never
// clear them, and they would hold the window shut.
constexpr int kPassResendsMax = 32;
// A resent packet still unacknowledged when a packet sent this much later
// on its channel was acknowledged is taken as lost again.
constexpr int kReorderMs = 10;

PktQueue *queueAt(const std::vector<std::shared_ptr<PktQueue>> &v, uint32_t ch) {
    // An out-of-range channel gives nullptr, which each caller turns into its own error code.
    return ch < v.size() ? v[ch].get() : nullptr;
}

int sendNode(const PktNode *n, int isIPv6) {
    // Returns the byte count of the send, which callers compare with the packet length.
    if (isIPv6) return Udp_PktSendExt(n->data, n->length, n->socket, n->to6);
    return Udp_PktSend(n->data, n->length, n->socket, n->to);
}

// b - a as a signed serial difference of 16-bit sequence numbers.
int serialDiff(uint16_t a, uint16_t b) { return PktSeq_Diff(a, b); }

}  // namespace

// ---- writing and reading ------------------------------------------------------

int CSession_DataWrite(CSession *s, uint32_t channel, const uint8_t *data, int len) {
    PktQueue *q = s ? queueAt(s->sendQueues, channel) : nullptr;
    // -1 for no session, an unknown channel or a negative length.
    if (!q || len < 0) return -1;
    int r = PktQueue_dataWrite(q, data, len, uint8_t(channel));
    // The sender is woken only when the write queued something or was an accepted empty write.
    if (r > 0 || (r == 0 && len == 0)) CSession_WakeSender(s);
    return r;
}

void CSession_WakeSender(CSession *s) {
    // Taking wakeLock orders this with the send thread's pending check and wait, so data pushed
    // after that check still wakes it; sendIdle is true only while it waits idle.
    std::lock_guard<std::mutex> g(s->wakeLock);
    if (s->sendIdle) s->wakeCond.notify_all();
}

int CSession_DataRead(CSession *s, uint32_t channel, uint8_t *buf, int len) {
    PktQueue *q = s ? queueAt(s->recvQueues, channel) : nullptr;
    // -14 for no session or channel; a missing buffer or zero length reads nothing and gives 0.
    if (!q) return -14;
    if (!buf || len <= 0) return 0;
    return PktQueue_dataRead(q, buf, len);
}

int CSession_BufferCheck(CSession *s, uint32_t channel, uint32_t *writePending, uint32_t *readable) {
    PktQueue *sq = s ? queueAt(s->sendQueues, channel) : nullptr;
    PktQueue *rq = s ? queueAt(s->recvQueues, channel) : nullptr;
    if (!sq || !rq) return -30;
    // The send queue's count from PktQueue_info times payloadSize; readable is the byte figure the
    // receive queue reports.
    if (writePending) *writePending = uint32_t(PktQueue_info(sq, nullptr, nullptr, nullptr)) * uint32_t(s->payloadSize);
    if (readable) {
        int bytes = 0;
        PktQueue_info(rq, nullptr, &bytes, nullptr);
        *readable = uint32_t(bytes);
    }
    return 0;
}

int CSession_ChannelStatus_Get(CSession *s, uint32_t channel, ChannelStat *recvStat, ChannelStat *sendStat) {
    PktQueue *sq = s ? queueAt(s->sendQueues, channel) : nullptr;
    PktQueue *rq = s ? queueAt(s->recvQueues, channel) : nullptr;
    // -30 when either queue of the channel is missing.
    if (!sq || !rq) return -30;
    if (recvStat) PktQueue_stat(rq, recvStat);
    if (sendStat) PktQueue_stat(sq, sendStat);
    return 0;
}

// ---- received data and acknowledgements -------------------------------------------

void CSession_Drw_Deal(CSession *s, PktNode *node) {
    // A super device forwards the packet and frees it here; it is neither queued nor acknowledged.
    if (s->bCorD == kKindSuperDevice) {
        _SForward_Deal(s, node);
        PktNode_Free(node);
        return;
    }
    DrwBody body;
    // An unparsable packet is counted in droppedPkts and freed.
    if (Pkt_Parse_Drw(node->data, node->length, &body) < 0) {
        s->droppedPkts.fetch_add(1, std::memory_order_relaxed);
        PktNode_Free(node);
        return;
    }
    PktQueue *q = queueAt(s->recvQueues, body.channel);
    // A channel beyond channelCount, or one without a receive queue, frees the packet
    // unacknowledged; only the second case is logged.
    if (body.channel >= s->channelCount || !q) {
        if (body.channel < s->channelCount) WZ_LOGA("dataRecvQueue1  ==NULL\n");
        PktNode_Free(node);
        return;
    }
    int r = PktQueue_pktPush(q, node);
    if (r < 0) {
        PktNode_Free(node);  // refused: not acknowledged, so the peer sends it again
        return;
    }
    // Only PKTQ_PUSHED and PKTQ_REPLACED note the sequence number for a DrwAck; other non-negative
    // push results add none.
    if (r == PKTQ_PUSHED || r == PKTQ_REPLACED) {
        DrwAckList *list = s->ackLists[body.channel].get();
        // IPv6 clients answer to devAddr6, copied under addrLock; every other kind answers to the
        // IPv4 peer address.
        if (s->isIPv6 && (s->bCorD == kKindClient || s->bCorD == kKindClientByIp || s->bCorD == kKindClientLan)) {
            sockaddr_in6 to;
            {
                std::lock_guard<std::mutex> g(s->addrLock);
                to = s->devAddr6;
            }
            DrwAckList_add(list, body.seq, body.channel, s->socket, to);
        } else {
            DrwAckList_add(list, body.seq, body.channel, s->socket, CSession_PeerAddr(s));
        }
        s->acksPending.store(true, std::memory_order_release);
        // The reader is told only for channels 0 to 31 whose bit is set in readNotifyMask.
        if (body.channel < 32 && (s->readNotifyMask.load() & (1u << body.channel))) CSession_TellReader(s);
    }
}

void CSession_DrwAck_Deal(CSession *s, PktNode *node) {
    if (s->bCorD == kKindSuperDevice) {
        _SForward_Deal(s, node);
        return;
    }
    // The body from byte 4 is passed with its length; the packet's arrival stamp becomes each
    // record's received time, later used for the round-trip sample.
    int pos = PktAck_ackSet(s->ackSet.get(), node->data + 4, size_t(node->length) - 4, node->stamp.tv_sec,
                            node->stamp.tv_usec);
    // Nothing held in the set: logged, and the sender is not woken.
    if (pos <= 0) {
        WZ_LOGA("can not push Ack------ret[%d]\n", pos);
        return;
    }
    CSession_WakeSender(s);
}

int CSession_DrwAck_Flush(CSession *s, uint8_t, uint32_t channel) {
    // 0 for no session, a channel beyond the lists or a missing list.
    if (!s || channel >= s->ackLists.size() || !s->ackLists[channel]) return 0;
    uint16_t seqs[DRWACK_MAX_SEQS];
    // The batch holds the new numbers plus repeats, at most DRWACK_MAX_SEQS, and the return counts
    // both.
    int n = DrwAckList_takeBatch(s->ackLists[channel].get(), seqs);
    if (n <= 0) return 0;
    PktNode pkt;
    if (Pkt_Build_DrwAck(&pkt, uint8_t(channel), seqs, size_t(n)) <= 0) return 0;
    CSession_SendPeer(s, pkt.data, pkt.length);
    return n;
}

// ---- the acknowledgement pass ---------------------------------------------------------

int Pkt_FastSend(PktNode *node, const uint16_t highest[8], const bool has[8], int threshold, const timeval &now,
                 int isIPv6) {
    // A packet is sent again early when a newer one on its channel was acknowledged in this batch
    // and it lies within `threshold` behind it.
    uint8_t ch = PktNode_Channel(node);
    // A channel the batch did not acknowledge has no newer packet to judge by.
    if (ch >= kTrackedChannels || !has[ch] || node->resentFlag) return 0;
    uint16_t seq = PktNode_Seq(node);
    // Distance modulo 65536: highest 3 and seq 65534 give 5; a packet newer than highest, such as
    // 101 against 100, gives 65535 and is not sent.
    int d = uint16_t(highest[ch] - seq);
    if (d <= 0 || d >= threshold) return 0;
    sendNode(node, isIPv6);
    // resentFlag keeps the packet out of round-trip samples and further early resends; rto drops
    // to kFastRto.
    node->resentFlag = 1;
    node->fastCount++;
    node->stamp = now;
    node->rto = kFastRto;
    if (ch == 0) WZ_LOGV("\n[%d]p-nmb/ack[%d--%d[%d]]  myoffset[%d]\n\n", ch, seq, highest[ch] - 1, highest[ch], d);
    return 1;
}

int PktQueue_ackCheck(PktQueue *sent, PktAckRecord *records, int n, int *rto, int *fastResent, int *resent,
                      RttState *rtt, uint8_t *sampled, uint8_t *congested, int isIPv6) {
    (void)congested;
    *fastResent = 0;
    *resent = 0;
    std::lock_guard<std::mutex> g(sent->mutex);
    if (!sent->head) return 0;

    // Newest acknowledged sequence number per channel, in serial order so a
    // batch that spans the wrap still finds the newest.
    uint16_t highest[kTrackedChannels] = {};
    bool has[kTrackedChannels] = {};
    // Records 65535 then 2 give serialDiff(65535, 2) > 0, so 2 is the newest for that channel.
    for (int i = 0; i < n; ++i) {
        uint8_t ch = records[i].channel;
        if (ch >= kTrackedChannels) continue;
        uint16_t seq = records[i].seq;
        if (!has[ch] || serialDiff(highest[ch], seq) > 0) highest[ch] = seq;
        has[ch] = true;
    }

    // Per channel, the last transmission of the newest-sent packet this
    // batch acknowledged.
    timeval newestAckedSend[kTrackedChannels] = {};
    if (n > 0) {
        // Each sent packet is matched against the records by marker, channel and sequence number
        // from its bytes 4, 5 and header; the first unused match is consumed.
        for (PktNode *p = sent->head; p;) {
            PktNode *next = p->next;
            for (int i = 0; i < n; ++i) {
                PktAckRecord &r = records[i];
                if (r.used || r.marker != p->data[4] || r.channel != p->data[5] || r.seq != PktNode_Seq(p)) continue;
                r.used = 1;
                // The zeroed start value means the first match on a channel always sets it.
                if (r.channel < kTrackedChannels && WZ_TimeDiffMs(p->stamp, newestAckedSend[r.channel]) > 0)
                    newestAckedSend[r.channel] = p->stamp;
                // Only a packet never sent again gives a sample, as its acknowledgement can belong
                // to one transmission only; a negative difference counts as 0.
                if (!p->resentFlag) {
                    int64_t sample = WZ_TimeDiffMs(r.received, p->stamp);
                    *rto = WZ_RttUpdate(rtt, uint32_t(sample < 0 ? 0 : sample));
                    *sampled = 1;
                }
                // next was saved before, so unlinking and freeing p leaves the walk intact.
                PktQueue_unlinkLocked(sent, p);
                PktNode_Free(p);
                break;
            }
            p = next;
        }
    }
    if (*sampled) WZ_RttDecay(rtt);

    timeval now = WZ_TimeNow();
    int resends = 0;
    // At most kPassResendsMax packets go out again in one pass; the rest wait for the next.
    for (PktNode *p = sent->head; p && resends < kPassResendsMax; p = p->next) {
        // Early resends need acknowledgements in this batch to judge by.
        if (n > 0 && Pkt_FastSend(p, highest, has, sent->payloadLimit, now, isIPv6)) {
            *fastResent = 1;
            ++resends;
            continue;
        }
        // A resend that was lost too: waiting out its time-out would stall
        // the channel while the receiver holds everything behind the gap.
        const uint8_t ch = PktNode_Channel(p);
        // For example, a packet sent again at t stays unacknowledged while one sent at t+15 on its
        // channel is acknowledged: 15 > kReorderMs, so it goes out again. A channel without
        // acknowledgements here keeps a zero time and never triggers this.
        if (n > 0 && p->resentFlag && ch < kTrackedChannels &&
            WZ_TimeDiffMs(newestAckedSend[ch], p->stamp) > kReorderMs) {
            sendNode(p, isIPv6);
            p->transmissions++;
            p->fastCount++;
            p->stamp = now;
            p->rto = kFastRto;
            *fastResent = 1;
            ++resends;
            continue;
        }
        // The wait grows with transmissions: rto 210 and two transmissions resend after more than
        // 420 ms.
        if (WZ_TimeDiffMs(now, p->stamp) > int64_t(p->rto) * p->transmissions) {
            p->resentFlag = 1;
            p->transmissions++;
            p->stamp = now;
            sendNode(p, isIPv6);
            ++*resent;
            ++resends;
        }
    }
    // m_pNmb becomes inFlight in CSession_AckStep.
    return sent->m_pNmb;
}

// ---- the send thread ------------------------------------------------------------------

int CSession_CongestionInit(CSession *s) {
    // Relay starts at window 2 of 12 with rto 600; LAN at 12 of 32 and other paths at 3 of 24,
    // both with rto 210.
    CongestionState &c = s->cc;
    c.sampled = 0;
    c.congested = 0;
    sockaddr_in peer = CSession_PeerAddr(s);
    int type;
    if (s->bMode == kModeRelay) {
        type = 3;
        c.window = 2;
        c.maxWindow = 12;
        c.rto = 600;
    } else if (WZ_IsLanIP(peer)) {
        type = 1;
        c.window = 12;
        c.maxWindow = 32;
        c.rto = 210;
    } else {
        type = 2;
        c.window = 3;
        c.maxWindow = 24;
        c.rto = 210;
    }
    // A restart keeps the kind first chosen, though window, maximum and rto come from the current
    // path.
    if (!c.initialised) c.ccType = type;  // a restart keeps the first kind
    c.initialised = true;
    c.tickMs = 20;
    c.periodMs = 1000;
    c.periodStart = WZ_TimeNow();
    // -1 means no base round-trip yet; the first sample in CSession_AckStep sets it.
    c.baseRtt = -1;
    c.srttMs = 600;
    c.rtt = RttState{};
    c.rtt.rttvar = 10;
    WZ_RttDecay(&c.rtt);
    return c.ccType;
}

void CSession_AckStep(CSession *s, int ccType) {
    CongestionState &c = s->cc;
    // Takes at most ackBuf.size() records; any rest stays in the set for the next step.
    int n = PktAck_takeAll(s->ackSet.get(), s->ackBuf.data(), int(s->ackBuf.size()));
    c.acksInPeriod += n;
    c.sampled = 0;
    c.congested = 0;
    int fast = 0, timedOut = 0;
    c.inFlight = PktQueue_ackCheck(s->sentQueue.get(), s->ackBuf.data(), n, &c.rto, &fast, &timedOut, &c.rtt,
                                   &c.sampled, &c.congested, s->isIPv6);
    c.resent = timedOut;
    if (c.sampled) {
        // srtt8 holds eight times the smoothed time, so >>3 gives ms. Once baseRtt exceeds 200 ms,
        // every sampled step resets the window to 2 with maximum 6.
        if (c.baseRtt < 0) c.baseRtt = c.rtt.srtt8 >> 3;
        if (c.baseRtt > 200) {
            c.window = 2;
            c.maxWindow = 6;
        }
    }
    // k is srttMs in 20 ms ticks, 1 near zero: srttMs 120 gives k 6, so LAN allows (3*6+3)*window,
    // 252 at window 12.
    int k = (c.srttMs > -20 && c.srttMs < 20) ? 1 : c.srttMs / 20;
    int limit;
    if (ccType == 1) {
        limit = (3 * k + 3) * c.window;
    } else if (ccType == 2) {
        limit = (2 * k + 2) * c.window;
    } else {
        // Relay allows half the LAN limit and sets rto to 1.5 times srttMs capped at 600: srttMs
        // 600 gives 900, so 600.
        limit = ((3 * k + 3) * c.window) / 2;
        uint32_t r = uint32_t((3 * c.srttMs) / 2);
        c.rto = int(r > 600 ? 600 : r);
    }
    // Above the limit the window falls to 2 and the step is marked congested; otherwise it grows
    // by one up to maxWindow.
    if (limit > 0 && c.inFlight > limit) {
        c.congested = 1;
        c.window = 2;
    } else {
        c.congested = 0;
        if (c.window < c.maxWindow) c.window++;
    }
}

void CSession_PeriodStep(CSession *s, int ccType) {
    CongestionState &c = s->cc;
    timeval now = WZ_TimeNow();
    // Does work only once more than periodMs has passed since periodStart.
    if (WZ_TimeDiffMs(now, c.periodStart) <= c.periodMs) return;
    // A period with sends and acknowledgements resets the idle count; after the first idle period
    // (count 0 to 1) nothing happens, the second (1 to 2) restarts congestion state.
    if (c.sentInPeriod > 0 && c.acksInPeriod != 0) {
        c.idlePeriods = 0;
    } else {
        if (c.idlePeriods++ >= 1) CSession_CongestionInit(s);
    }
    int srtt = c.rtt.srtt8 >> 3;
    // 120 ms stands when no smoothed time is held yet.
    c.srttMs = srtt > 0 ? srtt : 120;
    int b = c.baseRtt;
    // Halving never goes below 2: window 3 gives 2, window 10 gives 5.
    auto halve = [&c] { c.window = c.window >= 4 ? c.window / 2 : 2; };
    if (ccType == 1) {
        // LAN halves above three times the base; otherwise it grows by 2 at or below the base and
        // by 1 between.
        if (c.srttMs > 3 * b) halve();
        else c.window += c.srttMs <= b ? 2 : 1;
    } else if (ccType == 2) {
        // Other paths only halve here, above twice the base; growth comes from CSession_AckStep.
        if (c.srttMs > 2 * b) halve();
    } else if (ccType == 3) {
        if (c.srttMs > (3 * b) / 2) {
            halve();
            // Relay also caps srttMs at 1.5 times the base after halving, which feeds the next
            // limit and rto in CSession_AckStep.
            c.srttMs = (3 * b) / 2;
        }
    }
    c.acksInPeriod = 0;
    c.sentInPeriod = 0;
    c.periodStart = WZ_TimeNow();
}

PktNode *CSession_TakeNewPackets(CSession *s, int *count) {
    // count is in-out: the number wanted on entry, the number taken on return.
    int want = *count;
    int taken = 0;
    PktNode *head = nullptr, *tail = nullptr;
    sockaddr_in to = CSession_PeerAddr(s);
    sockaddr_in6 to6{};
    // Device kinds always send to the IPv4 peer; others copy devAddr6 once under addrLock.
    bool v6 = s->isIPv6 && s->bCorD != kKindDevice && s->bCorD != kKindSuperDevice;
    if (v6) {
        std::lock_guard<std::mutex> g(s->addrLock);
        to6 = s->devAddr6;
    }
    // One packet per channel each sweep: wanting 5 from two busy channels takes 0, 1, 0, 1, 0. A
    // sweep finding every queue empty ends it.
    while (taken < want) {
        bool any = false;
        for (uint32_t ch = 0; ch < s->channelCount && taken < want; ++ch) {
            PktNode *p = PktQueue_pktPop(s->sendQueues[ch].get());
            if (!p) continue;
            any = true;
            p->socket = s->socket;
            p->to = to;
            if (v6) p->to6 = to6;
            // Each packet starts a fresh transmission count and is linked onto the chain through
            // prev and next.
            p->transmissions = 1;
            p->resentFlag = 0;
            p->fastCount = 0;
            p->prev = tail;
            p->next = nullptr;
            if (tail) tail->next = p;
            else head = p;
            tail = p;
            ++taken;
        }
        if (!any) break;
    }
    *count = taken;
    return head;
}

int _sendNewData(int rto, PktNode *chain, int isIPv6) {
    int sent = 0;
    for (PktNode *p = chain; p; p = p->next) {
        p->rto = uint16_t(rto);
        int r = sendNode(p, isIPv6);
        // A short send stops here; the packets after it are not sent, yet CSession_SendStep still
        // appends the whole chain to sentQueue, where the resend pass finds them.
        if (r < p->length) {
            if (PktNode_Channel(p) == 1)
                WZ_LOGA("A---seq[%u]sendto error:[%d] %s,THEN SENDLEN IS %d\n\n", PktNode_Seq(p), errno,
                        strerror(errno), p->length);
            break;
        }
        // The stamp after sending starts the packet's time-out and its round-trip sample.
        p->stamp = WZ_TimeNow();
        ++sent;
    }
    return sent;
}

// Sends copies of the first `count` packets in sentQueue without touching their state; returns how
// many copies were made.
int _rawData_Send(CSession *s, int count) {
    int copied = 0;
    for (int i = 0; i < count; ++i) {
        PktNode copy;
        if (PktQueue_copyNth(s->sentQueue.get(), i, &copy) != 1) break;
        ++copied;
        if (sendNode(&copy, s->isIPv6) < copy.length)
            WZ_LOGA("sendto error:[%d] %s,THEN SENDLEN IS %d\n\n", errno, strerror(errno), copy.length);
    }
    return copied;
}

void CSession_SendStep(CSession *s) {
    CongestionState &c = s->cc;
    int sent = 0;
    // Time-out resends of this step take their share of the window first.
    int budget = c.window - c.resent;
    if (budget > 0 && !c.congested) {
        int room = int(s->queueSize) - c.inFlight;
        int old = 0;
        // With window 12, no resends, queueSize 64 and inFlight 60: room is 4, the budget becomes
        // 4, and of the excess 8 two old packets are sent again.
        if (budget > room) {
            int excess = budget - room;
            budget = room;
            old = excess > 2 ? 2 : excess;
        }
        // The copies count as resends in sentInPeriod.
        if (old > 0) c.resent = _rawData_Send(s, old);
        int count = budget;
        PktNode *chain = count > 0 ? CSession_TakeNewPackets(s, &count) : nullptr;
        if (chain) {
            sent = _sendNewData(c.rto, chain, s->isIPv6);
            PktQueue_appendChain(s->sentQueue.get(), chain);
        }
    }
    // A local estimate until the next CSession_AckStep sets inFlight from the queue.
    c.inFlight += sent;
    c.sentInPeriod += c.resent + sent;
    // Cleared so the next step's time-outs set it anew.
    c.resent = 0;
}

bool CSession_SendPending(CSession *s) {
    // Work is pending while sent packets await acknowledgement, records wait in the set, or any
    // send queue holds data.
    if (PktQueue_info(s->sentQueue.get(), nullptr, nullptr, nullptr) > 0) return true;
    {
        std::lock_guard<std::mutex> g(s->ackSet->mutex);
        if (s->ackSet->pos > 0) return true;
    }
    for (const auto &q : s->sendQueues)
        if (PktQueue_info(q.get(), nullptr, nullptr, nullptr) > 0) return true;
    return false;
}

void _SendThread(CSession *s) {
    bool started = false;
    // Runs until sendRun is cleared or the session status turns negative.
    while (s->sendRun.load()) {
        int status = CSession_Status_Get(s);
        if (status < 0) break;
        // A positive status only waits 30 ms and does no work.
        int pause = status > 0 ? 30 : s->cc.tickMs;
        // Congestion state is set up on the first zero status only.
        if (status == 0 && !started) {
            CSession_CongestionInit(s);
            started = true;
            pause = s->cc.tickMs;
        }
        bool woken = false;
        {
            std::unique_lock<std::mutex> lk(s->wakeLock);
            if (status == 0 && !CSession_SendPending(s)) {
                // Nothing to send, resend or match: a tick would only look at
                // the period. Asleep until a write or an acknowledgement, a
                // stop, or the end of the period, which is stepped as before.
                const CongestionState &c = s->cc;
                // Time to the period's end plus 1 ms, clamped to 0 through periodMs+1: periodMs
                // 1000 with 400 ms gone gives 601.
                const int64_t left = std::clamp<int64_t>(
                    int64_t(c.periodMs) + 1 - WZ_TimeDiffMs(WZ_TimeNow(), c.periodStart), 0, int64_t(c.periodMs) + 1);
                const auto periodEnd = std::chrono::steady_clock::now() + std::chrono::milliseconds(left);
                // sendIdle is true only around this wait, so CSession_WakeSender notifies only
                // then.
                s->sendIdle = true;
                woken = s->wakeCond.wait_until(lk, periodEnd,
                                               [s] { return !s->sendRun.load() || CSession_SendPending(s); });
                s->sendIdle = false;
            } else {
                // The thread paces itself by this timer; the wait ends early
                // only for a stop.
                s->wakeCond.wait_for(lk, std::chrono::milliseconds(pause), [s] { return !s->sendRun.load(); });
            }
        }
        if (status != 0 || !s->sendRun.load()) continue;
        // Work that came while idle is taken at once; ticks pace it from there.
        const bool pending = woken || CSession_SendPending(s);
        if (pending) CSession_AckStep(s, s->cc.ccType);
        // The period step runs every tick, so idle periods are still counted and can restart
        // congestion state.
        CSession_PeriodStep(s, s->cc.ccType);
        if (pending) CSession_SendStep(s);
    }
}
