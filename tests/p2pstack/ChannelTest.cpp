// Reliable channels: writing and reading in order, acknowledgement batches,
// the acknowledgement pass (round-trip samples, early and time-out
// retransmission, the sequence wrap) and the window rules of the send thread.
#include <gtest/gtest.h>

#include <cstring>

#include "p2pstack/AckSets.h"
#include "p2pstack/Channel.h"
#include "p2pstack/PktQueue.h"
#include "p2pstack/Utils.h"
#include "tests/p2pstack/SessionTestKit.h"

using namespace sessiontest;

namespace {

// Returns the time ms milliseconds before now. It works in 64-bit microseconds so the subtraction
// can borrow across a second. For example, now = 10 s 20000 us and ms = 30 gives 9990000 us, which
// is {9, 990000}.
timeval msAgo(int ms) {
    timeval t = WZ_TimeNow();
    int64_t us = int64_t(t.tv_sec) * 1000000 + t.tv_usec - int64_t(ms) * 1000;
    return timeval{time_t(us / 1000000), suseconds_t(us % 1000000)};
}

// A sent packet as the send thread leaves it in the sent queue.
PktNode *sentPacket(uint8_t ch, uint16_t seq, int fd, const sockaddr_in &to, int rto = 210, int ageMs = 0) {
    // Builds a DRW packet carrying 16 zero bytes. It sets the socket, the destination, one
    // transmission and the given rto. The defaults are rto 210 and an age of 0 ms.
    PktNode *n = PktNode_New();
    const uint8_t payload[16] = {};
    Pkt_Build_Drw(n, ch, seq, payload, sizeof payload);
    n->socket = fd;
    n->to = to;
    n->rto = uint16_t(rto);
    n->transmissions = 1;
    // Backdating the stamp by ageMs sets how long the packet has been in flight. The ack pass
    // weighs that age against rto times transmissions.
    n->stamp = msAgo(ageMs);
    return n;
}

// Builds an acknowledgement record for one DRW packet, keyed by channel and sequence, received
// now. The ack pass later marks matched records through their used field.
PktAckRecord ackOf(uint8_t ch, uint16_t seq) {
    PktAckRecord r;
    r.marker = DRW_MARKER;
    r.channel = ch;
    r.seq = seq;
    r.received = WZ_TimeNow();
    return r;
}

// Owns one queue for the length of a scope and frees it on exit, so each loop case below starts
// from an empty sent queue.
struct SentQueue {
    PktQueue *q = PktQueue_New(256, 1024);
    ~SentQueue() { PktQueue_Free(q); }
};

}  // namespace

TEST(ChannelWrite, CutsDataIntoPacketsWithConsecutiveNumbersAcrossTheWrap) {
    TestStack ts;
    CSessionPtr s = makeSession(ts.stack, kKindClient);
    // Channel 3 starts at 0xFFFF, so the three packets number 0xFFFF, 0 and 1 across the wrap.
    CSession_SeqPreset(s.get(), 3, 0xFFFF);
    std::vector<uint8_t> data(3000, 0x5A);
    EXPECT_EQ(CSession_DataWrite(s.get(), 3, data.data(), 3000), 3000);
    uint32_t pending = 0, readable = 0;
    EXPECT_EQ(CSession_BufferCheck(s.get(), 3, &pending, &readable), 0);
    // Pending counts the three queued packets at 1024 each, which is 3072 rather than the 3000
    // bytes written.
    EXPECT_EQ(pending, 3u * 1024);
    // 3000 bytes split as 1024 + 1024 + 952, and each packet adds 8 bytes, giving 1032, 1032 and
    // 960.
    const int wantLen[] = {1032, 1032, 960};
    const uint16_t wantSeq[] = {0xFFFF, 0, 1};
    for (int i = 0; i < 3; ++i) {
        PktNode *p = PktQueue_pktPop(s->sendQueues[3].get());
        ASSERT_TRUE(p);
        EXPECT_EQ(p->length, wantLen[i]);
        EXPECT_EQ(PktNode_Seq(p), wantSeq[i]);
        EXPECT_EQ(PktNode_Channel(p), 3);
        PktNode_Free(p);
    }
    // Channel 8 does not exist, and each call reports it with its own code: -1 for write, -14 for
    // read and -30 for the buffer check.
    EXPECT_EQ(CSession_DataWrite(s.get(), 8, data.data(), 10), -1) << "no such channel";
    EXPECT_EQ(CSession_DataRead(s.get(), 8, data.data(), 10), -14);
    EXPECT_EQ(CSession_BufferCheck(s.get(), 8, &pending, &readable), -30);
    CSession_Free(s);
}

TEST(ChannelReceive, OutOfOrderAndRepeatedPacketsAreReadInOrderAndAllAcknowledged) {
    TestStack ts;
    RawPeer peer;
    CSessionPtr s = makeSession(ts.stack, kKindDevice);
    forceConnected(s.get(), peer.addr());
    // The receiver expects sequence 5 first on channel 2. Sequence 7 therefore arrives ahead of 6,
    // and 6 arrives twice.
    CSession_SeqPreset(s.get(), 2, 5);
    std::vector<uint8_t> payload(300);
    for (uint16_t seq : {5, 7, 6, 6}) {
        // Every byte of a packet equals its sequence number, so the check at 103 can see order.
        // Byte i of the reassembled data must be 5 + i / 300.
        std::memset(payload.data(), seq, payload.size());
        PktNode n;
        Pkt_Build_Drw(&n, 2, seq, payload.data(), payload.size());
        peer.send(n, s->localPort);
    }
    uint32_t readable = 0;
    ASSERT_TRUE(waitFor(
        [&] {
            CSession_BufferCheck(s.get(), 2, nullptr, &readable);
            std::lock_guard<std::mutex> g(s->ackLists[2]->mutex);
            // Readable reaches 900 from three distinct 300-byte packets, while the acknowledgement
            // list holds 4 entries. The duplicate is acknowledged but not stored twice. The list
            // is read under its own mutex.
            return readable == 900 && s->ackLists[2]->count == 4;
        },
        2000));
    std::vector<uint8_t> got(900);
    // A read of 100 stops inside the first packet, and the next read of 800 carries on from byte
    // 100.
    EXPECT_EQ(CSession_DataRead(s.get(), 2, got.data(), 100), 100);
    EXPECT_EQ(CSession_DataRead(s.get(), 2, got.data() + 100, 800), 800);
    for (size_t i = 0; i < got.size(); ++i) ASSERT_EQ(got[i], 5 + i / 300) << i;

    // One flush sends all 4 sequences in arrival order, duplicate included. It empties the list,
    // so the second flush at 112 returns 0.
    EXPECT_EQ(CSession_DrwAck_Flush(s.get(), DRW_MARKER, 2), 4);
    auto ack = peer.recvType(PktType::DrwAck, 500);
    DrwAckBody body;
    ASSERT_EQ(Pkt_Parse_DrwAck(ack.data(), ack.size(), &body), 0);
    ASSERT_EQ(body.count, 4);
    const uint16_t want[] = {5, 7, 6, 6};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(body.seq(size_t(i)), want[i]);
    EXPECT_EQ(CSession_DrwAck_Flush(s.get(), DRW_MARKER, 2), 0);
    CSession_Free(s);
}

TEST(AckPass, AcknowledgedPacketLeavesAndGivesARoundTripSample) {
    RawPeer peer;
    int fd = openLoopbackUdp();
    SentQueue sq;
    // Sequence 1 was sent 30 ms ago, which gives a round-trip sample of at least 30 ms. Sequence 2
    // is not acknowledged and stays.
    PktQueue_appendChain(sq.q, sentPacket(0, 1, fd, peer.addr(), 210, 30));
    PktQueue_appendChain(sq.q, sentPacket(0, 2, fd, peer.addr(), 210, 0));
    PktAckRecord recs[] = {ackOf(0, 1)};
    RttState rtt;
    int rto = 0, fast = 0, resent = 0;
    uint8_t sampled = 0, congested = 0;
    // The pass returns how many packets remain in the queue: two queued, one acknowledged, leaving
    // 1.
    EXPECT_EQ(PktQueue_ackCheck(sq.q, recs, 1, &rto, &fast, &resent, &rtt, &sampled, &congested, 0), 1);
    EXPECT_EQ(sampled, 1);
    // srtt8 holds eight times the smoothed round trip, so shifting right by 3 gives milliseconds.
    EXPECT_GE(rtt.srtt8 >> 3, 30);
    EXPECT_GE(rto, 200);
    // The matched record is flagged as used.
    EXPECT_EQ(recs[0].used, 1);
    close(fd);
}

TEST(AckPass, EarlyResendOfPacketsBehindTheNewestAcknowledged) {
    struct Case {
        const char *name;
        std::vector<std::pair<uint8_t, uint16_t>> acks;
        uint8_t ch;
        uint16_t seq;
        bool resent;
    } cases[] = {
        {"channel 0", {{0, 10}}, 0, 8, true},
        {"channel 1", {{1, 10}}, 1, 8, true},
        {"channel 5 follows the same rule", {{5, 10}}, 5, 8, true},
        {"only another channel acknowledged", {{1, 10}}, 0, 8, false},
        {"newest acknowledged is older", {{0, 3}}, 0, 8, false},
        {"across the wrap", {{0, 2}}, 0, 65534, true},
        {"batch spanning the wrap", {{0, 65535}, {0, 1}}, 0, 0, true},
        {"no acknowledgement of its channel near the wrap", {{1, 5}}, 0, 65534, false},
    };
    RawPeer peer;
    int fd = openLoopbackUdp();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        SentQueue sq;
        // An rto of 10000 keeps the time-out rule out of the way, so only the early rule can
        // resend within the case.
        PktNode *p = sentPacket(c.ch, c.seq, fd, peer.addr(), 10000);
        PktQueue_appendChain(sq.q, p);
        std::vector<PktAckRecord> recs;
        for (auto [ch, seq] : c.acks) recs.push_back(ackOf(ch, seq));
        RttState rtt;
        int rto = 0, fast = 0, resent = 0;
        uint8_t sampled = 0, congested = 0;
        EXPECT_EQ(PktQueue_ackCheck(sq.q, recs.data(), int(recs.size()), &rto, &fast, &resent, &rtt, &sampled,
                                    &congested, 0),
                  1);
        EXPECT_EQ(fast, c.resent ? 1 : 0);
        EXPECT_EQ(p->resentFlag, c.resent ? 1 : 0);
        EXPECT_EQ(p->fastCount, c.resent ? 1 : 0);
        // An early resend cuts the packet's rto from 10000 to 100, sets resentFlag and counts one
        // fast resend. The peer must get exactly one datagram.
        EXPECT_EQ(p->rto, c.resent ? 100 : 10000);
        EXPECT_EQ(peer.drain(30).size(), c.resent ? 1u : 0u);
    }
    close(fd);
}

TEST(AckPass, TimedOutPacketIsResentAfterRtoTimesItsTransmissions) {
    RawPeer peer;
    int fd = openLoopbackUdp();
    SentQueue sq;
    // With rto 100 and one transmission, an age of 150 ms is past 100 × 1, so the first pass
    // resends and transmissions becomes 2.
    PktNode *p = sentPacket(4, 3, fd, peer.addr(), 100, 150);
    PktQueue_appendChain(sq.q, p);
    RttState rtt;
    int rto = 0, fast = 0, resent = 0;
    uint8_t sampled = 0, congested = 0;
    auto pass = [&] {
        // With no records, the pass only applies the time-out rule.
        PktQueue_ackCheck(sq.q, nullptr, 0, &rto, &fast, &resent, &rtt, &sampled, &congested, 0);
        return resent;
    };
    EXPECT_EQ(pass(), 1);
    EXPECT_EQ(p->transmissions, 2);
    EXPECT_EQ(p->resentFlag, 1);
    p->stamp = msAgo(150);  // more than one rto, less than two
    EXPECT_EQ(pass(), 0);
    // 250 ms is past 2 × 100, so the packet goes a third time. Two resends in all reach the peer.
    p->stamp = msAgo(250);
    EXPECT_EQ(pass(), 1);
    EXPECT_EQ(p->transmissions, 3);
    EXPECT_EQ(peer.drain(30).size(), 2u);
    close(fd);
}

// One pass resends every packet that is due, early or on time-out, so that
// the delivered packets of a lost DrwAck do not sit in flight one tick each;
// a pass never resends more than 32.
TEST(AckPass, ResendsEveryDuePacketUpToTheBound) {
    struct Case {
        const char *name;
        int timedOut;       // packets past their time-out
        int behindNewest;   // unacknowledged packets behind an acknowledged one
        int wantResent, wantFast, wantSent;
    } cases[] = {
        {"three timed out", 3, 0, 3, 0, 3},
        {"four behind the newest acknowledged", 0, 4, 0, 1, 4},
        {"forty timed out: the bound", 40, 0, 32, 0, 32},
    };
    RawPeer peer;
    int fd = openLoopbackUdp();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        SentQueue sq;
        // Timed-out packets sit on channel 0 and the early group on channel 2. Acknowledging
        // channel 2 therefore never early-resends the channel 0 group.
        uint16_t seq = 0;
        for (int i = 0; i < c.timedOut; ++i)
            PktQueue_appendChain(sq.q, sentPacket(0, seq++, fd, peer.addr(), 100, 150));
        for (int i = 0; i < c.behindNewest; ++i)
            PktQueue_appendChain(sq.q, sentPacket(2, seq++, fd, peer.addr(), 10000));
        std::vector<PktAckRecord> recs;
        if (c.behindNewest > 0) {
            // The acknowledged packet takes the next sequence, so every channel 2 packet before it
            // is behind the newest acknowledged.
            PktQueue_appendChain(sq.q, sentPacket(2, seq, fd, peer.addr(), 10000));
            recs.push_back(ackOf(2, seq));
        }
        RttState rtt;
        int rto = 0, fast = 0, resent = 0;
        uint8_t sampled = 0, congested = 0;
        EXPECT_EQ(PktQueue_ackCheck(sq.q, recs.data(), int(recs.size()), &rto, &fast, &resent, &rtt, &sampled,
                                    &congested, 0),
                  c.timedOut + c.behindNewest);
        EXPECT_EQ(resent, c.wantResent);
        EXPECT_EQ(fast, c.wantFast);
        EXPECT_EQ(int(peer.drain(30).size()), c.wantSent);
    }
    close(fd);
}

// A packet already resent goes again as soon as a packet of its channel sent
// more than 10 ms after that resend is acknowledged: its resend was lost
// too, and waiting out its time-out would stall the channel.
TEST(AckPass, ResentPacketGoesAgainWhenALaterSentOneIsAcknowledged) {
    struct Case {
        const char *name;
        uint8_t ackedCh;
        int ackedAgeMs;  // when the acknowledged packet was last sent
        bool resent;
    } cases[] = {
        {"sent 40 ms after the resend", 2, 10, true},
        {"sent before the resend", 2, 80, false},
        {"sent just after the resend: may still be on its way", 2, 45, false},
        {"on another channel", 3, 10, false},
    };
    RawPeer peer;
    int fd = openLoopbackUdp();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        SentQueue sq;
        // The lost packet was resent 50 ms ago, with transmissions 2. Its time-out is 100 × 2 =
        // 200 ms, so only the later-ack rule can send it again.
        PktNode *lost = sentPacket(2, 7, fd, peer.addr(), 100, 50);
        lost->resentFlag = 1;
        lost->transmissions = 2;
        PktQueue_appendChain(sq.q, lost);
        // The acknowledged packet was sent 50 − ackedAgeMs ms after the lost one's resend. Age 10
        // gives 40 ms and age 45 gives 5 ms, which is within 10. Age 80 gives −30 ms, meaning it
        // was sent before the resend.
        PktQueue_appendChain(sq.q, sentPacket(c.ackedCh, 9, fd, peer.addr(), 210, c.ackedAgeMs));
        PktAckRecord recs[] = {ackOf(c.ackedCh, 9)};
        RttState rtt;
        int rto = 0, fast = 0, resent = 0;
        uint8_t sampled = 0, congested = 0;
        EXPECT_EQ(PktQueue_ackCheck(sq.q, recs, 1, &rto, &fast, &resent, &rtt, &sampled, &congested, 0), 1);
        EXPECT_EQ(fast, c.resent ? 1 : 0);
        // A further send raises transmissions from 2 to 3.
        EXPECT_EQ(lost->transmissions, c.resent ? 3 : 2);
        EXPECT_EQ(int(peer.drain(30).size()), c.resent ? 1 : 0);
    }
    close(fd);
}

// Relay starts with type 3, window 2, cap 12 and rto 600. Direct to 192.168 or 10.x, and unknown
// mode to 169.254, start with type 1, window 12 and cap 32. Direct to loopback or a public address
// starts with type 2, window 3 and cap 24. Every path starts with no base round trip (-1) and
// srttMs 600.
TEST(Congestion, StartingWindowByPathKind) {
    struct Case {
        const char *peer;
        uint8_t mode;
        int ccType, window, maxWindow, rto;
    } cases[] = {
        {"127.0.0.1", kModeRelay, 3, 2, 12, 600},  {"192.168.1.5", kModeDirect, 1, 12, 32, 210},
        {"10.0.0.1", kModeDirect, 1, 12, 32, 210}, {"169.254.3.3", kModeUnknown, 1, 12, 32, 210},
        {"127.0.0.1", kModeDirect, 2, 3, 24, 210}, {"8.8.8.8", kModeDirect, 2, 3, 24, 210},
    };
    TestStack ts;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.peer);
        CSessionPtr s = makeSession(ts.stack, kKindClient);
        {
            // devAddr is written under addrLock, the lock the session keeps for it.
            std::lock_guard<std::mutex> g(s->addrLock);
            inet_pton(AF_INET, c.peer, &s->devAddr.sin_addr);
        }
        s->bMode = c.mode;
        EXPECT_EQ(CSession_CongestionInit(s.get()), c.ccType);
        EXPECT_EQ(s->cc.window, c.window);
        EXPECT_EQ(s->cc.maxWindow, c.maxWindow);
        EXPECT_EQ(s->cc.rto, c.rto);
        EXPECT_EQ(s->cc.baseRtt, -1);
        EXPECT_EQ(s->cc.srttMs, 600);
        CSession_Free(s);
    }
}

TEST(Congestion, WindowGrowsUnderTheLimitAndFallsToTwoAboveIt) {
    TestStack ts;
    RawPeer peer;
    for (int inFlight : {20, 50}) {
        SCOPED_TRACE(inFlight);
        CSessionPtr s = makeSession(ts.stack, kKindClient);  // stays in set-up: the send thread only waits
        {
            std::lock_guard<std::mutex> g(s->addrLock);
            s->devAddr = peer.addr();
        }
        CSession_CongestionInit(s.get());
        s->cc.srttMs = 120;  // limit (2 x 6 + 2) x 3 = 42
        for (int i = 0; i < inFlight; ++i)
            PktQueue_appendChain(s->sentQueue.get(), sentPacket(0, uint16_t(i), s->socket, peer.addr(), 10000));
        uint8_t data[10] = {};
        // One new packet waits on channel 0. Whether SendStep takes it shows whether the window
        // let it through.
        CSession_DataWrite(s.get(), 0, data, sizeof data);
        // AckStep counts the sent queue into cc.inFlight. SendStep then weighs that count against
        // the limit of 42: 20 lets the window grow to 4, while 50 drops it to 2 and sets
        // congested.
        CSession_AckStep(s.get(), 2);
        EXPECT_EQ(s->cc.inFlight, inFlight);
        CSession_SendStep(s.get());
        if (inFlight == 20) {
            EXPECT_EQ(s->cc.window, 4);
            EXPECT_EQ(s->cc.congested, 0);
            // The info call returns the packets still queued on the channel.
            EXPECT_EQ(PktQueue_info(s->sendQueues[0].get(), nullptr, nullptr, nullptr), 0) << "new packet sent";
        } else {
            EXPECT_EQ(s->cc.window, 2);
            EXPECT_EQ(s->cc.congested, 1);
            EXPECT_EQ(PktQueue_info(s->sendQueues[0].get(), nullptr, nullptr, nullptr), 1) << "nothing sent";
        }
        CSession_Free(s);
    }
}

TEST(ChannelTransfer, EightChannelsThroughALossyProxyArriveWhole) {
    TestStack ts;
    ASSERT_EQ(ts.stack.RespThread_Start(), 0);
    CSessionPtr client = makeSession(ts.stack, kKindClient);
    CSessionPtr device = makeSession(ts.stack, kKindDevice);
    LossyProxy proxy({0.05, 0.02, 2000, 7});
    // The proxy sits between the two sessions' ports. Both sessions connect through it and are
    // attached to the stack before impair turns on loss.
    proxy.start(client->localPort, device->localPort);
    ASSERT_TRUE(punchConnect(client.get(), device.get(), proxy.portFacingA(), proxy.portFacingB()));
    ts.stack.attachSession(client);
    ts.stack.attachSession(device);
    proxy.impair(true);
    constexpr size_t kBytes = 48 << 10;
    std::vector<std::thread> threads;
    // The outer vectors are sized to 8 before any thread starts. Resizing sent[ch] for a later
    // channel therefore leaves the elements earlier threads use in place.
    std::vector<std::vector<uint8_t>> sent(8), got(8);
    for (uint32_t ch = 0; ch < 8; ++ch) {
        sent[ch].resize(kBytes);
        // The pattern differs by channel and shifts every 1000 bytes, so a chunk read on the wrong
        // channel or at the wrong offset fails the compare at 382.
        for (size_t i = 0; i < kBytes; ++i) sent[ch][i] = uint8_t(i * 7 + ch * 13 + i / 1000);
        // Both directions at once: client to device on even channels, back on odd ones.
        CSession *from = ch % 2 ? device.get() : client.get();
        CSession *to = ch % 2 ? client.get() : device.get();
        // The writer captures ch and from by value because both change with the loop. A return of
        // 0 means no room, so it sleeps 2 ms and retries. A negative return ends the thread, and
        // the 30 s deadline bounds it.
        threads.emplace_back([&, ch, from] {
            size_t off = 0;
            auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
            while (off < kBytes && std::chrono::steady_clock::now() < end) {
                int r = CSession_DataWrite(from, ch, sent[ch].data() + off, int(std::min<size_t>(kBytes - off, 3000)));
                if (r < 0) return;
                off += size_t(r);
                if (r == 0) std::this_thread::sleep_for(std::chrono::milliseconds(2));
            }
        });
        // The reader appends whatever each read returns until it has kBytes, sleeping 2 ms when a
        // read returns 0.
        threads.emplace_back([&, ch, to] {
            uint8_t buf[2000];
            auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
            while (got[ch].size() < kBytes && std::chrono::steady_clock::now() < end) {
                int r = CSession_DataRead(to, ch, buf, sizeof buf);
                if (r < 0) return;
                got[ch].insert(got[ch].end(), buf, buf + r);
                if (r == 0) std::this_thread::sleep_for(std::chrono::milliseconds(2));
            }
        });
    }
    for (auto &t : threads) t.join();
    for (uint32_t ch = 0; ch < 8; ++ch) EXPECT_TRUE(got[ch] == sent[ch]) << "channel " << ch;
    // A nonzero drop count shows loss really occurred, so the whole transfer depended on resends.
    EXPECT_GT(proxy.dropped(), 0u);
    ts.stack.RespThread_Stop();
    proxy.stop();
}

TEST(SendThreadSteps, NewPacketsAreTakenOnePerChannelPerPass) {
    TestStack ts;
    RawPeer peer;
    CSessionPtr s = makeSession(ts.stack, kKindClient);
    uint8_t data[10] = {};
    // Three packets wait on channel 0, one on channel 2 and two on channel 5.
    for (int i = 0; i < 3; ++i) CSession_DataWrite(s.get(), 0, data, sizeof data);
    CSession_DataWrite(s.get(), 2, data, sizeof data);
    for (int i = 0; i < 2; ++i) CSession_DataWrite(s.get(), 5, data, sizeof data);
    {
        std::lock_guard<std::mutex> g(s->addrLock);
        s->devAddr = peer.addr();
    }
    // On entry count is the most packets to take; on return it is how many were taken. The third
    // channel 0 packet stays queued.
    int count = 5;
    PktNode *chain = CSession_TakeNewPackets(s.get(), &count);
    EXPECT_EQ(count, 5);
    // Taking goes one packet per channel per round in channel order: 0, 2, 5, then 0 and 5 again.
    const uint8_t wantCh[] = {0, 2, 5, 0, 5};
    int i = 0;
    while (chain) {
        // next is read before the node is freed.
        PktNode *next = chain->next;
        EXPECT_EQ(PktNode_Channel(chain), wantCh[i++]);
        // Each taken packet is addressed to devAddr and marked as its first transmission.
        EXPECT_TRUE(CSession_SameAddr(chain->to, peer.addr()));
        EXPECT_EQ(chain->transmissions, 1);
        PktNode_Free(chain);
        chain = next;
    }
    EXPECT_EQ(i, 5);
    CSession_Free(s);
}

TEST(SendThreadSteps, PeriodAdjustsTheWindowByRoundTripAgainstTheFirstSample) {
    struct Case {
        int ccType, baseRtt, srtt, window;
        int wantWindow, wantSrttMs;
    } cases[] = {
        {1, 10, 5, 12, 14, 5},   {1, 10, 20, 12, 13, 20}, {1, 10, 40, 12, 6, 40}, {2, 10, 25, 12, 6, 25},
        {2, 10, 15, 12, 12, 15}, {3, 10, 20, 3, 2, 15},   {3, 10, 12, 3, 3, 12},
    };
    TestStack ts;
    CSessionPtr s = makeSession(ts.stack, kKindClient);
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "ccType " << c.ccType << " srtt " << c.srtt);
        CongestionState &cc = s->cc;
        cc.ccType = c.ccType;
        cc.baseRtt = c.baseRtt;
        cc.rtt.srtt8 = c.srtt * 8;
        cc.window = c.window;
        cc.periodMs = 1000;
        // The period started 1100 ms ago and lasts 1000, so it is over and the step closes it,
        // resetting sentInPeriod.
        cc.periodStart = msAgo(1100);
        cc.sentInPeriod = 10;
        cc.acksInPeriod = 10;
        CSession_PeriodStep(s.get(), c.ccType);
        EXPECT_EQ(cc.window, c.wantWindow);
        EXPECT_EQ(cc.srttMs, c.wantSrttMs);
        EXPECT_EQ(cc.sentInPeriod, 0);
    }
    CSession_Free(s);
}
