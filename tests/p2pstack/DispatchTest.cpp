// The receive side of a session over real loopback sockets: handshake and
// relay handlers, heartbeat, close, and the dropping of bad datagrams.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "base/ByteStream.h"
#include "p2pstack/Channel.h"
#include "p2pstack/Dispatch.h"
#include "tests/p2pstack/SessionTestKit.h"

using namespace sessiontest;

namespace {

// Parses kTestUid into a UidRecord. The tests below expect punch, ready and relay packets to name
// this UID before the session acts on them.
UidRecord testUid() {
    UidRecord u;
    UidRecord_FromText(kTestUid, &u);
    return u;
}

// A well-formed UID that differs from testUid(). Packets naming it are expected to draw no answer
// and change nothing.
UidRecord otherUid() {
    UidRecord u;
    UidRecord_FromText("ZZZZ-000001-QQQ", &u);
    return u;
}

// The mark the tests treat as the session's own relay mark. kMarkB below is a mark that does not
// match it.
const uint8_t kMarkA[4] = {'W', 'X', 'Y', 'Z'};

// The relay mark is the receive thread's, under the address lock.
void setRelayMark(CSession *s, const uint8_t *mark) {
    // Copies exactly 4 bytes, so relayMark must hold at least 4. The lock keeps the receive thread
    // from reading a half-written mark.
    std::lock_guard<std::mutex> g(s->addrLock);
    std::memcpy(s->relayMark, mark, 4);
}
// Compares under the same lock for the same reason: the receive thread may be writing the mark at
// that moment.
bool relayMarkIs(CSession *s, const uint8_t *mark) {
    std::lock_guard<std::mutex> g(s->addrLock);
    return std::memcmp(s->relayMark, mark, 4) == 0;
}
// A mark that is never stored in a session here. HelloTo packets carrying it must be dropped.
const uint8_t kMarkB[4] = {'Q', 'Q', 'Q', 'Q'};

}  // namespace

// punchTowards leaves the client waiting at status 4. A punch naming another UID must be silent. A
// punch naming ours must bring three P2pRdy and one Alive back to the sender, set status 0 and
// direct mode, and make the sender the peer address.
TEST(Dispatch, PunchPktForItsUidConnectsTheClientDirectly) {
    TestStack ts;
    RawPeer peer;
    CSessionPtr s = makeSession(ts.stack, kKindClient);
    punchTowards(s.get());
    PktNode n;
    Pkt_Build_PunchPkt(&n, otherUid());
    peer.send(n, s->localPort);
    // Waits 150 ms. Any reply here would mean the wrong UID was accepted.
    EXPECT_TRUE(peer.drain(150).empty());
    EXPECT_EQ(CSession_Status_Get(s.get()), 4);

    Pkt_Build_PunchPkt(&n, testUid());
    peer.send(n, s->localPort);
    // countTypes tallies the drained datagrams by packet type, so the checks below read how many
    // of each kind arrived.
    auto types = countTypes(peer.drain(300));
    EXPECT_EQ(types[uint8_t(PktType::P2pRdy)], 3);
    EXPECT_EQ(types[uint8_t(PktType::Alive)], 1);
    EXPECT_EQ(CSession_Status_Get(s.get()), 0);
    EXPECT_EQ(s->bMode, kModeDirect);
    EXPECT_TRUE(CSession_SameAddr(CSession_PeerAddr(s.get()), peer.addr()));
    CSession_Free(s);
}

TEST(Dispatch, TwoSessionsPunchAndExchangeAliveToConnect) {
    TestStack ts;
    CSessionPtr client = makeSession(ts.stack, kKindClient);
    CSessionPtr device = makeSession(ts.stack, kKindDevice);
    // punchConnect drives both sessions through the punch handshake. Each is told the other's
    // local port.
    ASSERT_TRUE(punchConnect(client.get(), device.get(), device->localPort, client->localPort));
    EXPECT_EQ(client->bMode, kModeDirect);
    EXPECT_EQ(device->bMode, kModeDirect);
    // The device must have stored the client's own socket port as its peer. It must not store some
    // other port.
    EXPECT_EQ(ntohs(CSession_PeerAddr(device.get()).sin_port), client->localPort);
    CSession_Free(client);
    CSession_Free(device);
}

// Walks the whole relay road: list, hello, port, request, HelloTo, HelloToAck, RlyRdy. Status
// steps down 3, 2, 1, 0 on the way and the session ends in relay mode towards relayA.
TEST(Dispatch, ClientWalksTheRelayRoadToAConnectedRelayedSession) {
    TestStack ts;
    RawPeer server, relayA, relayB;
    CSessionPtr s = makeSessionWithServer(ts.stack, kKindClient, server.addr());
    ASSERT_TRUE(s);
    PktNode n;

    // The relay list: a repeated entry is greeted once per pass.
    sockaddr_in relays[3] = {relayA.addr(), relayA.addr(), relayB.addr()};
    Pkt_Build_ListReqAck(&n, relays, 3);
    server.send(n, s->localPort);
    // relayA is listed twice and relayB once, yet each gets two RlyHello. So the hello count
    // follows the passes, not the number of listings.
    EXPECT_EQ(countTypes(relayA.drain(150))[uint8_t(PktType::RlyHello)], 2);
    EXPECT_EQ(countTypes(relayB.drain(50))[uint8_t(PktType::RlyHello)], 2);
    EXPECT_EQ(CSession_Status_Get(s.get()), 3);

    Pkt_Build_RlyHelloAck(&n);
    relayA.send(n, s->localPort);
    // Answering relayA's hello draws two RlyPort from the client and moves status from 3 to 2.
    EXPECT_EQ(countTypes(relayA.drain(150))[uint8_t(PktType::RlyPort)], 2);
    EXPECT_EQ(CSession_Status_Get(s.get()), 2);

    // The relay's mark and port go to the servers in a relay request.
    Pkt_Build_RlyPortAck(&n, kMarkA, 4321);
    relayA.send(n, s->localPort);
    // Both relay requests land on the one server peer given to makeSessionWithServer. Only the
    // first is parsed.
    auto reqs = server.drain(200);
    ASSERT_EQ(reqs.size(), 2u);
    RlyReqBody req;
    ASSERT_EQ(Pkt_Parse_RlyReq(reqs[0].data(), reqs[0].size(), &req), 0);
    EXPECT_EQ(ntohs(req.relayAddr.sin_port), 4321);
    // The relay address in the request joins the IP the RlyPortAck came from (loopback) with the
    // port the ack carries (4321).
    EXPECT_EQ(req.relayAddr.sin_addr.s_addr, htonl(INADDR_LOOPBACK));
    EXPECT_EQ(std::memcmp(req.mark, kMarkA, 4), 0);
    EXPECT_EQ(CSession_Status_Get(s.get()), 1);
    // The mark from the RlyPortAck is stored as the session's relay mark. The HelloTo checks
    // further down rely on this.
    EXPECT_TRUE(relayMarkIs(s.get(), kMarkA));

    // A second RlyPortAck within 2 s of the request is ignored.
    relayA.send(n, s->localPort);
    // The same RlyPortAck, sent again at once, must not produce a new request to the server.
    EXPECT_TRUE(server.drain(100).empty());

    // HelloTo with another mark is dropped; with ours it is answered.
    Pkt_Build_HelloTo(&n, relayA.addr(), kMarkB);
    server.send(n, s->localPort);
    // No HelloToAck must reach relayA while the mark is foreign.
    EXPECT_TRUE(relayA.drain(100).empty());
    Pkt_Build_HelloTo(&n, relayA.addr(), kMarkA);
    server.send(n, s->localPort);
    auto acks = relayA.drain(150);
    // Two HelloToAck come back. Only the first is parsed: it carries our mark and our UID, and
    // senderKind 0 from this client session.
    ASSERT_EQ(acks.size(), 2u);
    HelloToAckBody ack;
    ASSERT_EQ(Pkt_Parse_HelloToAck(acks[0].data(), acks[0].size(), &ack), 0);
    EXPECT_EQ(std::memcmp(ack.mark, kMarkA, 4), 0);
    EXPECT_TRUE(ack.uid == testUid());
    EXPECT_EQ(ack.senderKind, 0u);

    // The relay's own HelloToAck, with senderKind 1, draws one Alive and switches the session to
    // relay mode before RlyRdy arrives.
    Pkt_Build_HelloToAck(&n, kMarkA, testUid(), 1);
    relayA.send(n, s->localPort);
    EXPECT_EQ(countTypes(relayA.drain(100))[uint8_t(PktType::Alive)], 1);
    EXPECT_EQ(s->bMode, kModeRelay);

    Pkt_Build_RlyRdy(&n, testUid());
    relayA.send(n, s->localPort);
    // RlyRdy naming our UID draws two more Alive and completes the connect. SessionInfo then
    // reports the relay as the remote address.
    EXPECT_EQ(countTypes(relayA.drain(150))[uint8_t(PktType::Alive)], 2);
    EXPECT_EQ(CSession_Status_Get(s.get()), 0);
    SessionInfo info;
    CSession_SessionInfo_Get(s.get(), &info);
    EXPECT_EQ(info.bMode, kModeRelay);
    EXPECT_TRUE(CSession_SameAddr(info.RemoteAddr, relayA.addr()));
    CSession_Free(s);
}

// A session already in direct mode ignores a HelloTo even when its mark matches. The HelloTo comes
// from the kit's shared server, so only the mode is left to explain the silence.
TEST(Dispatch, DirectClientRejectsRelayGreeting) {
    TestStack ts;
    RawPeer &server = testServer();
    RawPeer relay;
    CSessionPtr s = makeSession(ts.stack, kKindClient);
    s->bMode = kModeDirect;
    setRelayMark(s.get(), kMarkA);
    PktNode n;
    Pkt_Build_HelloTo(&n, relay.addr(), kMarkA);
    server.send(n, s->localPort);
    EXPECT_TRUE(relay.drain(150).empty());
    CSession_Free(s);
}

// Each step sends one server verdict and gives the status and reqAck expected after it. A
// P2pReqAck refusal sets status 4 and the code. DevLgnAck 0 sets status 3 and reqAck 0. A later
// refusal then leaves both alone.
TEST(Dispatch, ServerVerdictsReachStatusAndReqAck) {
    TestStack ts;
    RawPeer &server = testServer();
    struct Step {
        PktType type;
        int code;
        int wantStatus, wantReqAck;
    } steps[] = {
        {PktType::P2pReqAck, -6, 4, -6},
        {PktType::P2pReqAck, -4, 4, -4},  // a refusal can be replaced
        {PktType::DevLgnAck, 0, 3, 0},
        {PktType::P2pReqAck, -9001, 3, 0},  // once accepted it stays
    };
    CSessionPtr s = makeSession(ts.stack, kKindDevice);
    // Steps run in order on one session, because each expectation depends on the verdicts before
    // it.
    for (const Step &st : steps) {
        PktNode n;
        if (st.type == PktType::DevLgnAck) Pkt_Build_DevLgnAck(&n, st.code);
        else Pkt_Build_P2pReqAck(&n, st.code);
        server.send(n, s->localPort);
        int reqAck = 0;
        // The receive thread handles each datagram asynchronously, so this polls up to 1 s until
        // both values match together.
        EXPECT_TRUE(waitFor(
            [&] { return CSession_Status_Get(s.get(), &reqAck) == st.wantStatus && reqAck == st.wantReqAck; }, 1000))
            << "code " << st.code;
    }
    CSession_Free(s);
}

// forceConnected puts the client in the connected state with the peer's address. A stranger's
// Alive must bring the stranger a Close and leave the session at 0. The peer is expected to
// receive an AliveAck in that time.
TEST(Dispatch, ConnectedClientAnswersAStrangersAliveWithClose) {
    TestStack ts;
    RawPeer peer, stranger;
    CSessionPtr s = makeSession(ts.stack, kKindClient);
    forceConnected(s.get(), peer.addr());
    PktNode n;
    Pkt_Build_Alive(&n);
    stranger.send(n, s->localPort);
    EXPECT_FALSE(peer.recvType(PktType::AliveAck, 500).empty());
    EXPECT_FALSE(stranger.recvType(PktType::Close, 500).empty());
    EXPECT_EQ(CSession_Status_Get(s.get()), 0);

    // Close counts only from the peer.
    Pkt_Build_Close(&n);
    stranger.send(n, s->localPort);
    // The 100 ms drain also gives the receive thread time to handle the stranger's Close before
    // the status is read.
    peer.drain(100);
    EXPECT_EQ(CSession_Status_Get(s.get()), 0);
    peer.send(n, s->localPort);
    // Only the peer's Close ends the session, with status -12.
    EXPECT_TRUE(waitStatus(s.get(), -12, 1000));
    CSession_Free(s);
}

// Each malformed datagram, and channel data from a non-peer, must be dropped and add one to
// droppedPkts. The session must stay connected and deliver nothing.
TEST(Dispatch, ShortCorruptAndForeignDatagramsAreDroppedAndCounted) {
    TestStack ts;
    RawPeer peer, stranger;
    CSessionPtr s = makeSession(ts.stack, kKindDevice);
    forceConnected(s.get(), peer.addr());
    PktNode drw;
    const uint8_t payload[4] = {1, 2, 3, 4};
    // A valid Drw for channel 0 with four payload bytes. It is sent only from the stranger, so
    // channel 0 must stay empty.
    Pkt_Build_Drw(&drw, 0, 0, payload, 4);
    std::vector<std::vector<uint8_t>> bad = {
        {0xF1, 0xE0},                                       // shorter than a header
        {0xF2, 0xE0, 0x00, 0x00},                           // bad magic
        {0xF1, 0xE0, 0x00, 0x08},                           // header promises a body that is missing
        {0xF1, 0xD0, 0x00, 0x02, 0xD1, 0x00},               // Drw body cut inside its header
        {0xF1, 0xD1, 0x00, 0x06, 0xD1, 0x00, 0x00, 0x05, 0, 1},  // DrwAck count disagrees
        {0xF1, 0x77, 0x00, 0x00},                           // unknown type
    };
    // Taken before sending, so drops from set-up do not count towards the total checked below.
    uint32_t before = s->droppedPkts;
    for (const auto &d : bad) peer.sendBytes(d.data(), d.size(), s->localPort);
    stranger.send(drw, s->localPort);  // channel data from someone else
    // Expects seven more drops: six bad datagrams plus the stranger's Drw. On failure the message
    // shows the count actually reached.
    EXPECT_TRUE(waitFor([&] { return s->droppedPkts - before == bad.size() + 1; }, 2000)) << s->droppedPkts - before;
    uint8_t buf[8];
    // A zero-byte read shows that the stranger's Drw reached no channel.
    EXPECT_EQ(CSession_DataRead(s.get(), 0, buf, sizeof buf), 0);
    EXPECT_EQ(CSession_Status_Get(s.get()), 0);
    CSession_Free(s);
}

// Each CSession_Maintain(s, 1) call is one heartbeat step. Steps before the closing one return 0,
// and the closing one returns -13. The peer then holds closingStep − 1 Alive (11 direct, 16
// relayed) and one Close.
TEST(Heartbeat, SilentPeerIsClosedAtTheTwelfthStepDirectAndSeventeenthRelayed) {
    TestStack ts;
    RawPeer peer;
    struct Case {
        uint8_t mode;
        int closingStep;
    } cases[] = {{kModeDirect, 12}, {kModeRelay, 17}};
    for (const Case &c : cases) {
        SCOPED_TRACE(int(c.mode));
        CSessionPtr s = makeSession(ts.stack, kKindClient);
        forceConnected(s.get(), peer.addr(), c.mode);
        // Stops at the first step that does not return 0, and reports its number.
        for (int step = 1; step < c.closingStep; ++step) ASSERT_EQ(CSession_Maintain(s.get(), 1), 0) << step;
        EXPECT_EQ(CSession_Maintain(s.get(), 1), -13);
        auto types = countTypes(peer.drain(150));
        EXPECT_EQ(types[uint8_t(PktType::Alive)], c.closingStep - 1);
        EXPECT_EQ(types[uint8_t(PktType::Close)], 1);
        // Once closed, a later Maintain still returns -13.
        EXPECT_EQ(CSession_Maintain(s.get(), 1), -13);
        CSession_Free(s);
    }
}

// Ten silent steps, then one Alive from the peer, must reset the heartbeat counter to 0. After
// that a full 11 steps pass and the 12th closes. If the count had gone on from 10, the close would
// have come on the second step.
TEST(Heartbeat, APacketFromThePeerRestartsTheCount) {
    TestStack ts;
    RawPeer peer;
    CSessionPtr s = makeSession(ts.stack, kKindClient);
    forceConnected(s.get(), peer.addr());
    for (int step = 0; step < 10; ++step) CSession_Maintain(s.get(), 1);
    PktNode n;
    Pkt_Build_Alive(&n);
    peer.send(n, s->localPort);
    ASSERT_TRUE(waitFor([&] {
        // Starts at 99 so that an output left unwritten cannot pass as 0.
        uint16_t hb = 99;
        CSession_Status_Get(s.get(), nullptr, &hb);
        return hb == 0;
    }, 1000));
    for (int step = 1; step < 12; ++step) ASSERT_EQ(CSession_Maintain(s.get(), 1), 0) << step;
    EXPECT_EQ(CSession_Maintain(s.get(), 1), -13);
    CSession_Free(s);
}

// With both sessions attached, the response thread must run their heartbeats on its own until each
// reaches -13. The Alive counts must match the step counts of the Maintain test above: 11 direct,
// 16 relayed.
TEST(Heartbeat, TheResponseThreadClosesSilentSessions) {
    TestStack ts;
    RawPeer directPeer, relayPeer;
    CSessionPtr direct = makeSession(ts.stack, kKindClient);
    CSessionPtr relayed = makeSession(ts.stack, kKindDevice);
    forceConnected(direct.get(), directPeer.addr(), kModeDirect);
    forceConnected(relayed.get(), relayPeer.addr(), kModeRelay);
    ts.stack.attachSession(direct);
    ts.stack.attachSession(relayed);
    ASSERT_EQ(ts.stack.RespThread_Start(), 0);
    EXPECT_TRUE(waitStatus(direct.get(), -13, 8000));
    EXPECT_TRUE(waitStatus(relayed.get(), -13, 8000));
    // The thread is stopped before draining, so the counts are read after it has stopped running
    // the sessions.
    ts.stack.RespThread_Stop();
    auto d = countTypes(directPeer.drain(50));
    auto r = countTypes(relayPeer.drain(50));
    EXPECT_EQ(d[uint8_t(PktType::Alive)], 11);
    EXPECT_EQ(d[uint8_t(PktType::Close)], 1);
    EXPECT_EQ(r[uint8_t(PktType::Alive)], 16);
    EXPECT_EQ(r[uint8_t(PktType::Close)], 1);
}

// Each case pairs a LAN address with the broadcast address the search is expected to use. The port
// is expected to be 32108 in every case.
TEST(Dispatch, SessionLanSearchGoesToTheDirectedBroadcast) {
    struct Case {
        const char *lan, *want;
    } cases[] = {{"192.168.0.5", "192.168.0.255"}, {"192.168.1.20", "192.168.1.255"},
                 {"172.20.5.7", "172.20.255.255"}, {"10.1.2.3", "10.255.2.255"}};
    for (const Case &c : cases) {
        sockaddr_in lan{};
        // Only sin_addr is filled in. The function is given no port, yet the port check below
        // expects 32108.
        inet_pton(AF_INET, c.lan, &lan.sin_addr);
        sockaddr_in b = LanSearch_BroadcastAddr(lan);
        char text[INET_ADDRSTRLEN];
        inet_ntop(AF_INET, &b.sin_addr, text, sizeof text);
        EXPECT_STREQ(text, c.want);
        EXPECT_EQ(ntohs(b.sin_port), 32108);
    }
}

// With the request stamp back-dated past the window, a RlyPortAck is expected to send one RlyReq
// to the single server and to renew the stamp.
TEST(Dispatch, LateRelayAnswerRepeatsTheRequestOncePerServer) {
    TestStack ts;
    RawPeer server, relay;
    CSessionPtr s = makeSessionWithServer(ts.stack, kKindClient, server.addr());
    PktNode n;
    const sockaddr_in listed = relay.addr();
    Pkt_Build_ListReqAck(&n, &listed, 1);
    server.send(n, s->localPort);
    ASSERT_EQ(countTypes(relay.drain(150))[uint8_t(PktType::RlyHello)], 2);
    timeval old = WZ_TimeNow();
    // Moved 3 s into the past, beyond the 2 s in which the earlier test saw a repeated RlyPortAck
    // ignored.
    old.tv_sec -= 3;
    // Sets status 1 with the old stamp and leaves the two middle arguments at their defaults.
    CSession_Status_Set(s.get(), 1, {}, {}, old);
    Pkt_Build_RlyPortAck(&n, kMarkA, 4321);
    relay.send(n, s->localPort);
    EXPECT_EQ(countTypes(server.drain(150))[uint8_t(PktType::RlyReq)], 1);
    timeval stamp{};
    EXPECT_EQ(CSession_Status_Get(s.get(), nullptr, nullptr, &stamp), 1);
    // The renewed stamp must lie within 1 s of now. The old stamp was 3 s back.
    EXPECT_LT(WZ_TimeDiffMs(WZ_TimeNow(), stamp), 1000) << "stamp renewed";
    CSession_Free(s);
}

// A super-device session joins two ends that share its mark. A HelloToAck from one end alone draws
// nothing. Once the other kind has also answered, both ends get RlyRdy naming our UID, and
// datagrams are then passed between the ends.
TEST(Dispatch, RelayNodeJoinsBothEndsAndForwardsBetweenThem) {
    TestStack ts;
    RawPeer client, device;
    CSessionPtr relay = makeSession(ts.stack, kKindSuperDevice);
    setRelayMark(relay.get(), kMarkA);
    PktNode n;
    Pkt_Build_HelloToAck(&n, kMarkA, testUid(), 0);
    client.send(n, relay->localPort);
    EXPECT_TRUE(client.drain(100).empty()) << "one end alone is not joined";
    Pkt_Build_HelloToAck(&n, kMarkA, testUid(), 1);
    device.send(n, relay->localPort);
    // Checks both ends, each waiting up to 500 ms for its RlyRdy.
    for (RawPeer *end : {&device, &client}) {
        auto rdy = end->recvType(PktType::RlyRdy, 500);
        UidRecord uid;
        ASSERT_EQ(Pkt_Parse_Uid(rdy.data(), rdy.size(), PktType::RlyRdy, &uid), 0);
        EXPECT_TRUE(uid == testUid());
    }
    // An AliveAck during set-up is passed on once and connects the relay.
    Pkt_Build_AliveAck(&n);
    client.send(n, relay->localPort);
    // The client's AliveAck must arrive at the device exactly once, and the relay session must
    // then report status 0.
    EXPECT_EQ(countTypes(device.drain(100))[uint8_t(PktType::AliveAck)], 1);
    EXPECT_TRUE(waitStatus(relay.get(), 0, 500));
    // Channel data goes through unchanged, both ways.
    const uint8_t payload[5] = {9, 8, 7, 6, 5};
    Pkt_Build_Drw(&n, 3, 77, payload, sizeof payload);
    device.send(n, relay->localPort);
    auto fwd = client.recvType(PktType::Drw, 500);
    // The forwarded datagram must match the original byte for byte, in length and content.
    ASSERT_EQ(fwd.size(), size_t(n.length));
    EXPECT_EQ(std::memcmp(fwd.data(), n.data, n.length), 0);
    client.send(n, relay->localPort);
    EXPECT_FALSE(device.recvType(PktType::Drw, 500).empty());
    CSession_Free(relay);
}

// Both roads can reach the same peer socket at two addresses (its LAN and
// its punched one), and each end may settle on either. An address at which
// the peer sent a handshake packet naming our UID stays the peer's: its
// heartbeat, data and Close count, and it is never sent a Close.
TEST(PeerAddrs, ConnectedClientTakesThePeerAtAnAddressItProvedLate) {
    // The client connects through lanSide. A later P2pRdy from punchedSide naming our UID makes
    // that address the peer's too, but it gets no answer. From then on, punchedSide's Alive, data
    // and Close all count, while a stranger's Alive still draws a Close.
    TestStack ts;
    RawPeer lanSide, punchedSide, stranger;
    CSessionPtr s = makeSession(ts.stack, kKindClient);
    punchTowards(s.get());
    PktNode n;
    Pkt_Build_PunchPkt(&n, testUid());
    lanSide.send(n, s->localPort);
    ASSERT_TRUE(waitStatus(s.get(), 0, 1000));
    // Clears the handshake replies so that the recvType call below sees only new datagrams.
    lanSide.drain(100);

    // The punched road's answer comes after the connect: noted, not answered.
    Pkt_Build_P2pRdy(&n, testUid());
    punchedSide.send(n, s->localPort);
    Pkt_Build_P2pRdy(&n, otherUid());
    stranger.send(n, s->localPort);
    EXPECT_TRUE(punchedSide.drain(100).empty());

    Pkt_Build_Alive(&n);
    punchedSide.send(n, s->localPort);
    stranger.send(n, s->localPort);
    // The AliveAck goes to lanSide, the stored peer address, even though the Alive came from
    // punchedSide.
    EXPECT_FALSE(lanSide.recvType(PktType::AliveAck, 500).empty());
    EXPECT_FALSE(stranger.recvType(PktType::Close, 500).empty()) << "another UID proves nothing";
    EXPECT_TRUE(punchedSide.drain(100).empty()) << "no Close to the peer's other address";

    const uint8_t payload[3] = {4, 5, 6};
    Pkt_Build_Drw(&n, 1, 0, payload, sizeof payload);
    punchedSide.send(n, s->localPort);
    uint8_t buf[8];
    // Data from the second proven address is delivered: a read on channel 1 returns all 3 bytes.
    EXPECT_TRUE(waitFor([&] { return CSession_DataRead(s.get(), 1, buf, sizeof buf) == 3; }, 1000));
    EXPECT_EQ(CSession_Status_Get(s.get()), 0);

    Pkt_Build_Close(&n);
    punchedSide.send(n, s->localPort);
    EXPECT_TRUE(waitStatus(s.get(), -12, 1000));
    CSession_Free(s);
}

// The device's side of the race: the client's punch and its answer to the
// LAN search arrive from two addresses; the Alive from the first still
// connects the device although the second was stored last.
TEST(PeerAddrs, WaitingDeviceConnectsOnAnAliveFromEitherProvedAddress) {
    // A waiting device proves two addresses: punchedSide by its punch, lanSide by its P2pRdy. An
    // Alive from punchedSide must still connect the device and make punchedSide the peer address,
    // although lanSide was stored later.
    TestStack ts;
    RawPeer punchedSide, lanSide, stranger;
    CSessionPtr s = makeSession(ts.stack, kKindDevice);
    punchTowards(s.get());
    PktNode n;
    Pkt_Build_PunchPkt(&n, testUid());
    punchedSide.send(n, s->localPort);
    // A punch naming our UID draws three P2pRdy to its sender, the same count as the client test
    // above.
    EXPECT_EQ(countTypes(punchedSide.drain(150))[uint8_t(PktType::P2pRdy)], 3);
    Pkt_Build_P2pRdy(&n, testUid());
    lanSide.send(n, s->localPort);
    EXPECT_FALSE(lanSide.recvType(PktType::Alive, 500).empty());

    Pkt_Build_Alive(&n);
    stranger.send(n, s->localPort);
    // A stranger's Alive must get no reply at all while the device is still waiting.
    EXPECT_TRUE(stranger.drain(100).empty());
    EXPECT_GT(CSession_Status_Get(s.get()), 0) << "an Alive from a stranger connects nothing";
    punchedSide.send(n, s->localPort);
    EXPECT_FALSE(punchedSide.recvType(PktType::AliveAck, 500).empty());
    EXPECT_EQ(CSession_Status_Get(s.get()), 0);
    EXPECT_TRUE(CSession_SameAddr(CSession_PeerAddr(s.get()), punchedSide.addr()));
    CSession_Free(s);
}

// The other road's handshake counts only just after the connect: later, a
// packet naming our UID proves nothing, and an Alive from there is a stranger's.
TEST(PeerAddrs, HandshakeLongAfterTheConnectProvesNothing) {
    // A handshake from a new address counts only shortly after the connect. With connectedAt moved
    // 10 s back, a punch naming our UID proves nothing, and an Alive from there draws a Close.
    TestStack ts;
    RawPeer peer, late;
    CSessionPtr s = makeSession(ts.stack, kKindClient);
    punchTowards(s.get());
    PktNode n;
    Pkt_Build_PunchPkt(&n, testUid());
    peer.send(n, s->localPort);
    ASSERT_TRUE(waitStatus(s.get(), 0, 1000));
    {
        // connectedAt is changed under statusLock, the lock the session's status fields are read
        // under.
        std::lock_guard<std::mutex> g(s->statusLock);
        s->connectedAt.tv_sec -= 10;
    }
    Pkt_Build_PunchPkt(&n, testUid());
    late.send(n, s->localPort);
    Pkt_Build_Alive(&n);
    late.send(n, s->localPort);
    EXPECT_FALSE(late.recvType(PktType::Close, 500).empty());
    CSession_Free(s);
}

// A Close carries nothing that names its session. One that arrives from a
// peer just after a session on the same port towards that same peer ended
// is that session's late Close and leaves the new session up; a Close on
// another port, or after that moment, ends the session.
TEST(StaleClose, LateCloseOfTheSessionThatHadThisPortIsIgnored) {
    // One device address serves every session here, so only the local port and the time since the
    // earlier session ended can tell a late Close apart.
    TestStack ts;
    RawPeer device;  // one address for all its sessions
    PktNode punch, close, alive;
    Pkt_Build_PunchPkt(&punch, testUid());
    Pkt_Build_Close(&close);
    Pkt_Build_Alive(&alive);
    // Builds a client on the given port, then punches it to the connected state from the device
    // and clears the handshake replies. Port 0 leaves the choice of port to the stack, which
    // localPort reports back.
    auto connect = [&](uint16_t port) {
        int result = 0;
        CSessionPtr s = CSession_Get(&ts.stack, kKindClient, 0, kTestUid, port, 20, 0, nullptr, ts.stack.netInfo.get(),
                                     8, 64, 1024, &result);
        // Hands back the null pointer when CSession_Get fails, so that each caller's ASSERT
        // reports it.
        if (!s) return s;
        punchTowards(s.get());
        device.send(punch, s->localPort);
        EXPECT_TRUE(waitStatus(s.get(), 0, 1000));
        device.drain(100);
        return s;
    };
    CSessionPtr old = connect(0);
    ASSERT_TRUE(old);
    uint16_t port = old->localPort;
    CSession_Free(old);
    // Freeing the connected session sends three Close to the device.
    EXPECT_EQ(countTypes(device.drain(100))[uint8_t(PktType::Close)], 3);

    CSessionPtr s = connect(port);
    ASSERT_TRUE(s) << "port " << port << " taken again";
    // The new session must really sit on the old port, or the late-Close check proves nothing.
    ASSERT_EQ(s->localPort, port);
    device.send(close, port);  // the old session's, late
    device.send(alive, port);  // answered only once the Close was handled
    EXPECT_FALSE(device.recvType(PktType::AliveAck, 500).empty());
    // Status 0 after the AliveAck shows that the late Close left the new session up.
    EXPECT_EQ(CSession_Status_Get(s.get()), 0);

    // A session on another port to the same device takes its Close at once.
    CSessionPtr other = connect(0);
    ASSERT_TRUE(other);
    device.send(close, other->localPort);
    EXPECT_TRUE(waitStatus(other.get(), -12, 1000));

    // Once the ended session's Close can no longer be on its way (2 s after
    // its end, as the stack tells), a Close is the peer's own.
    ASSERT_TRUE(waitFor([&] { return !ts.stack.sessionEndedLately(port, device.addr(), 2000); }, 10000));
    device.send(close, port);
    EXPECT_TRUE(waitStatus(s.get(), -12, 1000));
    CSession_Free(other);
    CSession_Free(s);
}

// Every set-up packet is taken only from where the session asked for it: a
// UID is public, so naming it proves nothing. Each case sends the packet
// first from a stranger on another loopback host (dropped, counted, nothing
// changes), then from the expected sender (it takes effect).
TEST(SetupSenders, EachSetupPacketIsTakenOnlyFromWhereTheSessionAskedIt) {
    struct Ends {
        RawPeer server, relay, peer;
        RawPeer stranger{0x7F000002};
    };
    using Prepare = std::function<void(CSession *, Ends &)>;
    using Effect = std::function<bool(CSession *, Ends &, RawPeer &from)>;
    // Builds an Effect that reads the second output of CSession_Status_Get and compares it with
    // the wanted reqAck.
    const auto reqAckIs = [](int want) {
        return [want](CSession *s, Ends &, RawPeer &) {
            int reqAck = 0;
            CSession_Status_Get(s, &reqAck);
            return reqAck == want;
        };
    };
    // Builds an Effect that compares the main status with the wanted value.
    const auto statusIs = [](int want) { return [want](CSession *s, Ends &, RawPeer &) { return CSession_Status_Get(s) == want; }; };
    // Builds an Effect that waits up to 300 ms for one packet type at the end chosen by the member
    // pointer.
    const auto heard = [](PktType type, RawPeer Ends::*at) {
        return [type, at](CSession *, Ends &e, RawPeer &) { return !(e.*at).recvType(type, 300).empty(); };
    };
    // Builds an Effect that checks the given sender itself got the reply. It is used once with the
    // stranger, which must get nothing, and once with the real sender.
    const auto answered = [](PktType type) {
        return [type](CSession *, Ends &, RawPeer &from) { return !from.recvType(type, 300).empty(); };
    };
    // The relay road's first steps, as the servers and relays answer them.
    const Prepare greetRelay = [](CSession *s, Ends &e) {
        // Sends a one-entry relay list from the server and waits for the two RlyHello. The relay's
        // answers are then expected.
        PktNode n;
        const sockaddr_in listed = e.relay.addr();
        Pkt_Build_ListReqAck(&n, &listed, 1);
        e.server.send(n, s->localPort);
        ASSERT_EQ(countTypes(e.relay.drain(150))[uint8_t(PktType::RlyHello)], 2);
    };
    const Prepare nameRelay = [](CSession *s, Ends &e) {
        // Stores kMarkA, then has the server name the relay in a HelloTo, so that the relay's
        // HelloToAck and RlyRdy are expected.
        setRelayMark(s, kMarkA);
        PktNode n;
        Pkt_Build_HelloTo(&n, e.relay.addr(), kMarkA);
        e.server.send(n, s->localPort);
        ASSERT_EQ(countTypes(e.relay.drain(150))[uint8_t(PktType::HelloToAck)], 2);
    };
    const Prepare punchPeer = [](CSession *s, Ends &e) {
        // The server's PunchTo makes the session punch the peer twice. The peer's handshake is
        // then expected.
        PktNode n;
        Pkt_Build_PunchTo(&n, e.peer.addr());
        e.server.send(n, s->localPort);
        ASSERT_EQ(countTypes(e.peer.drain(150))[uint8_t(PktType::PunchPkt)], 2);
    };
    const Prepare peerKnown = [](CSession *s, Ends &e) {
        // Stores the peer as clientAddr under addrLock, the lock the receive thread reads
        // addresses under.
        std::lock_guard<std::mutex> g(s->addrLock);
        s->clientAddr = e.peer.addr();
    };
    struct Case {
        const char *name;
        uint8_t kind;
        Prepare prepare;
        std::function<void(PktNode *, Ends &)> build;
        RawPeer Ends::*sender;
        Effect tookEffect;
    };
    // For every case, tookEffect must be false after the stranger's copy and true after the same
    // packet from the expected sender.
    const Case cases[] = {
        {"HelloAck", kKindClient, {}, [](PktNode *n, Ends &) { Pkt_Build_HelloAck(n, hostAddr(0x01020304, 9)); },
         &Ends::server,
         [](CSession *s, Ends &, RawPeer &) {
             std::lock_guard<std::mutex> g(s->addrLock);
             return s->wanAddr.sin_addr.s_addr == htonl(0x01020304);
         }},
        {"DevLgnAck", kKindDevice, {}, [](PktNode *n, Ends &) { Pkt_Build_DevLgnAck(n, 0); }, &Ends::server,
         statusIs(3)},
        {"P2pReqAck", kKindClient, {}, [](PktNode *n, Ends &) { Pkt_Build_P2pReqAck(n, -6); }, &Ends::server,
         reqAckIs(-6)},
        {"RlyReqAck", kKindClient, [](CSession *s, Ends &) { CSession_Status_Set(s, 1); },
         [](PktNode *n, Ends &) { Pkt_Build_RlyReqAck(n, -6); }, &Ends::server, reqAckIs(-6)},
        {"PunchTo", kKindClient, {}, [](PktNode *n, Ends &e) { Pkt_Build_PunchTo(n, e.peer.addr()); },
         &Ends::server, heard(PktType::PunchPkt, &Ends::peer)},
        {"ListReqAck", kKindClient, {},
         [](PktNode *n, Ends &e) {
             const sockaddr_in r = e.relay.addr();
             Pkt_Build_ListReqAck(n, &r, 1);
         },
         &Ends::server, heard(PktType::RlyHello, &Ends::relay)},
        {"HelloTo", kKindDevice, {}, [](PktNode *n, Ends &e) { Pkt_Build_HelloTo(n, e.relay.addr(), kMarkA); },
         &Ends::server, heard(PktType::HelloToAck, &Ends::relay)},
        {"RlyTo", kKindSuperDevice, {},
         [](PktNode *n, Ends &e) { Pkt_Build_RlyTo(n, e.peer.addr(), e.relay.addr()); }, &Ends::server,
         heard(PktType::RlyToAck, &Ends::peer)},
        {"SdevRun", kKindDevice, {}, [](PktNode *n, Ends &) { Pkt_Build_SdevRun(n); }, &Ends::server,
         [](CSession *s, Ends &, RawPeer &) { return s->bSdev == 1; }},
        {"SDevLgn answer", kKindSuperDevice, {},
         [](PktNode *n, Ends &) { Pkt_Build_SDevLgnAnswer(n, hostAddr(0x01020304, 9)); }, &Ends::server,
         [](CSession *s, Ends &, RawPeer &) {
             std::lock_guard<std::mutex> g(s->addrLock);
             return s->wanAddr.sin_addr.s_addr == htonl(0x01020304);
         }},
        {"RlyHelloAck", kKindClient, greetRelay, [](PktNode *n, Ends &) { Pkt_Build_RlyHelloAck(n); },
         &Ends::relay, statusIs(2)},
        {"RlyPortAck", kKindClient, greetRelay, [](PktNode *n, Ends &) { Pkt_Build_RlyPortAck(n, kMarkA, 4321); },
         &Ends::relay, statusIs(1)},
        {"HelloToAck", kKindClient, nameRelay,
         [](PktNode *n, Ends &) { Pkt_Build_HelloToAck(n, kMarkA, testUid(), 1); }, &Ends::relay,
         answered(PktType::Alive)},
        {"RlyRdy", kKindClient, nameRelay, [](PktNode *n, Ends &) { Pkt_Build_RlyRdy(n, testUid()); }, &Ends::relay,
         statusIs(0)},
        {"PunchPkt", kKindClient, punchPeer, [](PktNode *n, Ends &) { Pkt_Build_PunchPkt(n, testUid()); },
         &Ends::peer, statusIs(0)},
        {"P2pRdy", kKindDevice, punchPeer, [](PktNode *n, Ends &) { Pkt_Build_P2pRdy(n, testUid()); }, &Ends::peer,
         answered(PktType::Alive)},
        {"Alive", kKindDevice, peerKnown, [](PktNode *n, Ends &) { Pkt_Build_Alive(n); }, &Ends::peer,
         statusIs(0)},
        {"AliveAck", kKindDevice, peerKnown, [](PktNode *n, Ends &) { Pkt_Build_AliveAck(n); }, &Ends::peer,
         statusIs(0)},
    };
    TestStack ts;
    // Each case gets fresh endpoints and a fresh session, so no state or queued datagram carries
    // over. Only the TestStack is shared.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Ends e;
        CSessionPtr s = makeSessionWithServer(ts.stack, c.kind, e.server.addr());
        ASSERT_TRUE(s);
        if (c.prepare) c.prepare(s.get(), e);
        PktNode n;
        c.build(&n, e);
        const uint32_t before = s->droppedPkts;
        e.stranger.send(n, s->localPort);
        // Exactly one drop for the stranger's copy. It is also the sign that the copy has been
        // handled before tookEffect is checked.
        EXPECT_TRUE(waitFor([&] { return s->droppedPkts == before + 1; }, 1000)) << "dropped and counted";
        EXPECT_FALSE(c.tookEffect(s.get(), e, e.stranger)) << "a stranger's changes nothing";
        (e.*c.sender).send(n, s->localPort);
        EXPECT_TRUE(waitFor([&] { return c.tookEffect(s.get(), e, e.*c.sender); }, 1000)) << "the sender's is taken";
        // The sender's copy must not be counted as a drop.
        EXPECT_EQ(s->droppedPkts, before + 1);
        CSession_Free(s);
    }
}

// After a LAN search broadcast the answer comes from a device on one of this
// host's subnets (the loopback one here), at an address nobody named.
TEST(SetupSenders, BroadcastingClientTakesAPunchFromItsSubnets) {
    TestStack ts;
    RawPeer device{0x7F000003};
    int result = 0;
    // Differs from the CSession_Get call in the StaleClose test only in its third argument, 1
    // rather than 0, and in leaving the port at 0.
    CSessionPtr s = CSession_Get(&ts.stack, kKindClient, 1, kTestUid, 0, 20, 0, nullptr, ts.stack.netInfo.get(), 8,
                                 64, 1024, &result);
    ASSERT_TRUE(s);
    PktNode n;
    Pkt_Build_PunchPkt(&n, testUid());
    device.send(n, s->localPort);
    EXPECT_TRUE(waitStatus(s.get(), 0, 1000));
    // No drop at all: the punch from the unnamed subnet address was taken.
    EXPECT_EQ(s->droppedPkts, 0u);
    CSession_Free(s);
}
