// What the two transport back-ends decide on their own: the connect mode
// each reads from a session record, the LAN-address and address-text rules,
// and the framing choices they hand to the P2P API.
#include <gtest/gtest.h>

#include <arpa/inet.h>

#include "WzP2PSDK/p2p/WzGnP2P.h"
#include "WzP2PSDK/p2p/WzRdP2P.h"

namespace {

// The return of inet_pton is ignored; every address text given to this helper in these tests is
// valid dotted IPv4.
in_addr ip(const char *text)
{
    in_addr a{};
    inet_pton(AF_INET, text, &a);
    return a;
}

// Sets only the relay flag, the peer address and the two local ports, the ports through htons as a
// socket address holds them; with both ports left at 0 they count as equal.
SessionInfo session(uint8_t bMode, const char *remote, uint16_t lanPort = 0, uint16_t wanPort = 0)
{
    SessionInfo s;
    s.bMode = bMode;
    s.RemoteAddr.sin_addr = ip(remote);
    s.MyLanAddr.sin_port = htons(lanPort);
    s.MyWanAddr.sin_port = htons(wanPort);
    return s;
}

TEST(OwnStackBackend, ModeComesFromRelayFlagThenPeerAddress)
{
    struct {
        uint8_t bMode;
        const char *remote;
        int mode;
    } cases[] = {
        {0, "172.20.1.5", 2}, {0, "172.32.1.5", 0}, {0, "172.15.255.1", 0}, {1, "10.0.0.1", 1},
        {1, "8.8.4.4", 1},    {0, "192.168.0.9", 2}, {0, "169.254.3.3", 2}, {0, "127.0.0.1", 0},
        {2, "10.77.0.2", 2},  // not yet known counts as direct
    };
    for (const auto &c : cases)
        EXPECT_EQ(WzRdP2P::modeOf(session(c.bMode, c.remote)), c.mode) << c.remote << " bMode " << int(c.bMode);
}

// With bMode 0, equal LAN and WAN ports give 2 and differing ports give 0. Unlike the own-stack
// back-end, bMode 2 here reads as 1.
TEST(PpcsBackend, ModeComesFromRelayFlagThenPorts)
{
    struct {
        uint8_t bMode;
        uint16_t lan, wan;
        int mode;
    } cases[] = {{0, 4000, 4000, 2}, {0, 4000, 4001, 0}, {1, 4000, 4000, 1}, {2, 4000, 4001, 1}};
    for (const auto &c : cases)
        EXPECT_EQ(WzGnP2P::modeOf(session(c.bMode, "10.0.0.1", c.lan, c.wan)), c.mode)
            << int(c.bMode) << " " << c.lan << "/" << c.wan;
}

// 0 accepts and -1 refuses. Both ends of the octet range pass, while 256, a fifth part, commas, a
// sign, letters, empty text and a null pointer are each refused.
TEST(OwnStackBackend, IpTextCheck)
{
    struct {
        const char *text;
        int result;
    } cases[] = {{"192.168.1.10", 0}, {"0.0.0.0", 0},         {"255.255.255.255", 0}, {"192.168.1", -1},
                 {"1.2.3.256", -1},   {"1.2.3.4.5", -1},      {"1,2,3,4", -1},       {"-1.2.3.4", -1},
                 {"", -1},            {"a.b.c.d", -1},        {nullptr, -1}};
    for (const auto &c : cases)
        EXPECT_EQ(WZ_RD_P2P_CheckIpText(c.text), c.result) << (c.text ? c.text : "(null)");
}

// The own stack cuts payloads into 32768-byte pieces with 100 ms timeouts and pauses. The PPCS
// rule has no piece size and a negative fixed timeout, and the two drain rules are exact
// opposites.
TEST(Backends, FramingChoicesDiffer)
{
    WzRdP2P own;
    WzGnP2P ppcs;
    EXPECT_TRUE(own.sendsExtensionFields());
    EXPECT_FALSE(ppcs.sendsExtensionFields());

    const P2PPayloadPieceRule ownRule = own.framePayloadRule();
    EXPECT_EQ(ownRule.maxPiece, 32768);
    EXPECT_EQ(ownRule.fixedTimeoutMs, 100);
    EXPECT_EQ(ownRule.pauseAfterTimeoutMs, 100);
    const P2PPayloadPieceRule ppcsRule = ppcs.framePayloadRule();
    EXPECT_EQ(ppcsRule.maxPiece, 0);
    EXPECT_LT(ppcsRule.fixedTimeoutMs, 0);
    EXPECT_EQ(ppcsRule.pauseAfterTimeoutMs, 0);

    EXPECT_FALSE(own.drainRule().checkBufferEachPass);
    EXPECT_TRUE(own.drainRule().readFailureEndsDrain);
    EXPECT_TRUE(ppcs.drainRule().checkBufferEachPass);
    EXPECT_FALSE(ppcs.drainRule().readFailureEndsDrain);

    EXPECT_EQ(own.apiVersion(), 0x120B0E01u);
    EXPECT_EQ(ppcs.apiVersion(), 0x03000700u);
}

// Before initialisation every session call fails with the stack's "not
// initialised" and nothing is written to the caller's outputs.
TEST(Backends, UninitialisedCallsFailCleanly)
{
    WzRdP2P own;
    WzGnP2P ppcs;
    // Runs identical calls through the P2PBackend base pointer so both implementations meet the
    // same checks.
    for (P2PBackend *b : {static_cast<P2PBackend *>(&own), static_cast<P2PBackend *>(&ppcs)}) {
        // Preset so the test can tell that a failed call left the output untouched.
        int mode = 77;
        EXPECT_LT(b->sessionMode(0, &mode), 0) << b->name();
        EXPECT_EQ(mode, 77) << b->name();
        uint8_t buf[8];
        int count = 8;
        EXPECT_LT(b->read(0, 0, buf, &count, 10), 0) << b->name();
        EXPECT_LT(b->write(0, 0, buf, 8), 0) << b->name();
        EXPECT_EQ(b->read(0, 8, buf, &count, 10), -5) << b->name();  // channels stop at 7
        // A negative channel gets the same -5 as channel 8, even with null outputs.
        EXPECT_EQ(b->checkBuffer(0, -1, nullptr, nullptr), -5) << b->name();
        // Connect reports a plain -1 rather than the stack's session error code.
        EXPECT_EQ(b->connect("WZTEST-123456-ABCDEF"), -1) << b->name();
    }
}

}  // namespace
