// Session objects: creation, release, status rules, session information, and
// the two shared stores (open-session queue, network record).
#include <gtest/gtest.h>

#include <cctype>
#include <cstring>

#include "p2pstack/SessionQueue.h"
#include "tests/p2pstack/SessionTestKit.h"

using namespace sessiontest;

// A fresh session has status 4 and reqAck 99 before any packet arrives. Two sessions from one
// stack get different local ports and different relay marks, and both run flags start at 1.
TEST(Session, CreationOpensAnIpv4SocketAndRunsBothThreads) {
    TestStack ts;
    CSessionPtr a = makeSession(ts.stack, kKindClient);
    CSessionPtr b = makeSession(ts.stack, kKindClient);
    ASSERT_TRUE(a && b);
    EXPECT_EQ(CSession_Status_Get(a.get()), 4);
    EXPECT_EQ(a->isIPv6, 0);
    EXPECT_GT(a->socket, 0);
    EXPECT_NE(a->localPort, 0);
    EXPECT_NE(a->localPort, b->localPort);
    EXPECT_EQ(a->bMode, kModeUnknown);
    int reqAck = 0;
    CSession_Status_Get(a.get(), &reqAck);
    EXPECT_EQ(reqAck, 99);
    // Every byte of relayMark must be alphanumeric, and the memcmp below compares its first 4
    // bytes across the two sessions.
    for (uint8_t c : a->relayMark) EXPECT_TRUE(std::isalnum(c));
    EXPECT_NE(std::memcmp(a->relayMark, b->relayMark, 4), 0);
    EXPECT_EQ(UidRecord_ToString(a->uid), kTestUid);
    EXPECT_EQ(a->sendRun.load(), 1);
    EXPECT_EQ(a->recvRun.load(), 1);
    CSession_Free(a);
    CSession_Free(b);
    // CSession_Free leaves the caller's pointer empty, so a second release through it has nothing
    // to act on.
    EXPECT_FALSE(a);
}

TEST(Session, CreationFailsWith22WhenTheReceiveThreadCannotStart) {
    TestStack ts;
    // The receive-thread failure is armed with 4 and disarmed with 0 right after CSession_Get
    // returns, so the injected failure cannot reach later tests.
    CSession_TestFailRecvThreadStarts(4);
    int result = 0;
    CSessionPtr s = CSession_Get(&ts.stack, kKindClient, 0, kTestUid, 0, 20, 0, nullptr, nullptr, 8, 16, 1024, &result);
    CSession_TestFailRecvThreadStarts(0);
    EXPECT_FALSE(s);
    EXPECT_EQ(result, -22);
}

TEST(Session, FreeSendsThreeClosesOnlyWhenConnected) {
    TestStack ts;
    RawPeer peer;
    // Both passes point devAddr at the same peer. Only the connected pass may produce Close
    // packets on release, and then exactly 3.
    for (bool connected : {true, false}) {
        SCOPED_TRACE(connected ? "connected" : "connecting");
        CSessionPtr s = makeSession(ts.stack, kKindClient);
        ASSERT_TRUE(s);
        {
            // devAddr is written under addrLock, the same lock forceConnected holds when it sets
            // the peer address.
            std::lock_guard<std::mutex> g(s->addrLock);
            s->devAddr = peer.addr();
        }
        if (connected) forceConnected(s.get(), peer.addr());
        CSession_Free(s);
        // drain waits 150 ms and then also takes datagrams already queued, so Closes sent during
        // CSession_Free are counted even if this thread ran late.
        auto types = countTypes(peer.drain(150));
        EXPECT_EQ(types[uint8_t(PktType::Close)], connected ? 3 : 0);
    }
}

TEST(Session, ClosingThroughTheStatusSetterTellsTheConnectedPeer) {
    TestStack ts;
    RawPeer peer;
    CSessionPtr s = makeSession(ts.stack, kKindDevice);
    forceConnected(s.get(), peer.addr());
    // Moving a connected session to -14 must send a Close to the peer within 500 ms, and the
    // status then reads back as -14.
    CSession_Status_Set(s.get(), -14);
    EXPECT_FALSE(peer.recvType(PktType::Close, 500).empty());
    EXPECT_EQ(CSession_Status_Get(s.get()), -14);
    CSession_Free(s);
    EXPECT_TRUE(peer.drain(100).empty()) << "a closed session sends no more Close on release";
}

TEST(Session, ReqAckOnceAcceptedNeverChanges) {
    TestStack ts;
    CSessionPtr s = makeSession(ts.stack, kKindClient);
    int reqAck = 0;
    // Trace of reqAck: 99 at creation, then -6 after the first set, then 0. The later -4 leaves it
    // at 0.
    CSession_Status_Set(s.get(), {}, -6);
    CSession_Status_Get(s.get(), &reqAck);
    EXPECT_EQ(reqAck, -6);
    CSession_Status_Set(s.get(), {}, 0);
    CSession_Status_Set(s.get(), {}, -4);
    CSession_Status_Get(s.get(), &reqAck);
    EXPECT_EQ(reqAck, 0);
    CSession_Free(s);
}

TEST(Session, SessionInfoReportsPeerUidKindAndMode) {
    TestStack ts;
    RawPeer peer;
    CSessionPtr client = makeSession(ts.stack, kKindClient);
    CSessionPtr device = makeSession(ts.stack, kKindDevice);
    // The client is put in relay mode and the device in direct mode, so the loop checks bMode
    // against two different values over one peer address.
    forceConnected(client.get(), peer.addr(), kModeRelay);
    forceConnected(device.get(), peer.addr(), kModeDirect);
    for (CSession *s : {client.get(), device.get()}) {
        SessionInfo info;
        EXPECT_EQ(CSession_SessionInfo_Get(s, &info), 0);
        EXPECT_EQ(info.Socket, s->socket);
        EXPECT_TRUE(CSession_SameAddr(info.RemoteAddr, peer.addr()));
        EXPECT_EQ(ntohs(info.MyLanAddr.sin_port), s->localPort);
        EXPECT_STREQ(info.UID, kTestUid);
        EXPECT_EQ(info.bCorD, s->bCorD);
        EXPECT_EQ(info.bMode, s->bMode.load());
        // ConnectTime stays 0 for a session put into the connected state by forceConnected.
        EXPECT_EQ(info.ConnectTime, 0u);
    }
    // With a null session, both the info getter and the status getter return -11.
    EXPECT_EQ(CSession_SessionInfo_Get(nullptr, nullptr), -11);
    EXPECT_EQ(CSession_Status_Get(nullptr), -11);
    CSession_Free(client);
    CSession_Free(device);
}

TEST(SessionQueue, KeepsOneEntryPerPeerAndRespectsCapacity) {
    // Trace at capacity 2: socket 10 for port 5000 is added (count 1). Socket 11 for that peer is
    // refused with -1. Socket 10 again is added (count 2). A new peer on port 6000 then gets 0.
    auto q = SessionQueue_New(2);
    auto entry = [](int socket, uint16_t port, int handle) {
        SessionQueueEntry e;
        e.info.Socket = socket;
        e.info.RemoteAddr = loopback(port);
        e.handle = handle;
        return e;
    };
    EXPECT_EQ(SessionQueue_addSession(q.get(), entry(10, 5000, 0)), 1);
    EXPECT_EQ(SessionQueue_addSession(q.get(), entry(11, 5000, 1)), -1) << "same peer, other socket";
    EXPECT_EQ(SessionQueue_addSession(q.get(), entry(10, 5000, 0)), 2) << "same socket again is taken";
    EXPECT_EQ(SessionQueue_addSession(q.get(), entry(12, 6000, 2)), 0) << "full";
    // findAddr returns 0 only when a different socket holds that address. It returns -1 when the
    // only holder is the same socket, or when nothing matches.
    EXPECT_EQ(SessionQueue_findAddr(q.get(), 11, loopback(5000)), 0);
    EXPECT_EQ(SessionQueue_findAddr(q.get(), 10, loopback(5000)), -1);
    EXPECT_EQ(SessionQueue_findAddr(q.get(), 11, loopback(6000)), -1);
    // Two entries carry handle 0, yet one removal leaves count 1, so removeSession takes out a
    // single entry. An unknown handle gives -1.
    EXPECT_EQ(SessionQueue_removeSession(q.get(), 0), 0);
    EXPECT_EQ(SessionQueue_count(q.get()), 1);
    EXPECT_EQ(SessionQueue_removeSession(q.get(), 7), -1);
    SessionQueue_clean(q.get());
    EXPECT_EQ(SessionQueue_count(q.get()), 0);
    EXPECT_EQ(SessionQueue_addSession(nullptr, entry(1, 1, 1)), -1);
    SessionQueue_Free(q);
}

TEST(NetInfoStore, StartsUnknownAndSetsOnlyTheFlagsGiven) {
    auto store = NetInfoStore_New();
    // A new store reports NAT type 8. Zeros in the second SetFlags call do not clear flags set by
    // the first, so all three end up 1.
    EXPECT_EQ(NetInfoStore_GetNatType(store.get()), 8);
    EXPECT_EQ(NetInfoStore_SetFlags(store.get(), 1, 0, 1), 1);
    EXPECT_EQ(NetInfoStore_SetFlags(store.get(), 0, 1, 0), 1);
    NetInfo info;
    NetInfoStore_Get(store.get(), &info);
    EXPECT_EQ(info.bFlagInternet, 1);
    EXPECT_EQ(info.bFlagHostResolved, 1);
    EXPECT_EQ(info.bFlagServerHello, 1);
    EXPECT_EQ(NetInfoStore_GetNatType(nullptr), -1);
    EXPECT_EQ(NetInfoStore_Set(nullptr, &info), -1);
}

TEST(Stack, LimitsFallBackOutsideTheirRanges) {
    struct Case {
        int sessions, channels, queue;
        int wantSessions, wantChannels, wantQueue;
    } cases[] = {{0, 17, 0, 6, 8, 128}, {65, 0, 1025, 6, 8, 128}, {64, 16, 1024, 64, 16, 1024}, {1, 1, 1, 1, 1, 1}};
    for (const Case &c : cases) {
        Stack st;
        st.setLimits(c.sessions, c.channels, c.queue, nullptr);
        EXPECT_EQ(st.maxSessions, c.wantSessions);
        EXPECT_EQ(st.channels, c.wantChannels);
        EXPECT_EQ(st.queueSize, c.wantQueue);
        // payloadSize and nodeName come out the same whatever limits are passed.
        EXPECT_EQ(st.payloadSize, 1024);
        EXPECT_EQ(st.nodeName, "p2p_node");
    }
}
