// Network detection over loopback against test servers that report chosen
// public addresses.
#include <gtest/gtest.h>

#include <cstring>
#include <sys/socket.h>
#include <unistd.h>
#include <string>

#include "p2pstack/NatDetect.h"
#include "p2pstack/P2PApi.h"
#include "p2pstack/ServerString.h"
#include "p2pstack/SessionQueue.h"
#include "p2pstack/Stack.h"
#include "tests/p2pstack/AddrText.h"
#include "tools/camsim/NatServer.h"

using camsim::NatServer;
using wztest::v4;

namespace {

constexpr int kWaitMs = 300;  // per-answer wait; the stack's own is 3 s

// The IP text fields may fill all 16 bytes without a terminator, so at most 16 characters are
// read.
std::string text16(const char *t) { return std::string(t, strnlen(t, 16)); }

// A UDP port that was free a moment ago, so a test knows the client's port.
int freeUdpPort() {
    // Binding to port 0 lets the system pick a port, which is read back and released for the
    // client to bind later.
    int fd = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in a = v4("0.0.0.0", 0);
    socklen_t len = sizeof a;
    int port = -1;
    if (bind(fd, reinterpret_cast<sockaddr *>(&a), sizeof a) == 0 &&
        getsockname(fd, reinterpret_cast<sockaddr *>(&a), &len) == 0)
        port = ntohs(a.sin_port);
    close(fd);
    return port;
}

// Port 0 lets the test server pick its own port unless a test needs it fixed.
NatServer::Options at(const char *ip, uint16_t port = 0) {
    NatServer::Options o;
    o.bindIp = ip;
    o.port = port;
    return o;
}

}  // namespace

TEST(NetworkDetect, NoAnswerIsTimeoutWithLanAddressAndInternetFlag) {
    NatServer silent;
    NatServer::Options o = at("127.0.0.1");
    o.silent = true;
    ASSERT_TRUE(silent.start(o));
    sockaddr_in servers[1] = {silent.addr()};
    NetInfo info;
    info.NAT_Type = 5;  // stale content is cleared
    // With no answer within kWaitMs the result is -3, yet the record is still rebuilt: the
    // internet flag and LAN address are set, the stale NAT type is reset to 0 and the WAN text
    // stays empty.
    EXPECT_EQ(NetworkDetect(&info, 0, 1, servers, kWaitMs), -3);
    // Exactly one Hello reaches the silent server; none is resent within the wait.
    EXPECT_EQ(silent.hellos(), 1);
    EXPECT_EQ(info.bFlagInternet, 1);
    EXPECT_EQ(info.bFlagServerHello, 0);
    EXPECT_EQ(info.bFlagHostResolved, 0);
    EXPECT_EQ(info.NAT_Type, 0);
    EXPECT_FALSE(text16(info.MyLanIP).empty());
    EXPECT_TRUE(text16(info.MyWanIP).empty());
}

TEST(NetworkDetect, TypesFromTwoServers) {
    struct Row {
        const char *name;
        const char *ip2;
        bool samePort;          // the second server listens on the first's port
        const char *reported2;  // what the second reports; nullptr: the real source
        int portShift;          // added to the client's port in that report
        int natType;
    };
    // The NAT type depends on whether the two answers agree on address and port, and on whether
    // the two servers share a port.
    const Row rows[] = {
        {"agreeing servers on one port", "127.0.0.2", true, nullptr, 0, 2},
        {"agreeing servers on two ports", "127.0.0.1", false, nullptr, 0, 1},
        {"public port differs per server", "127.0.0.1", false, "127.0.0.1", 1, 3},
        {"public address differs", "127.0.0.1", false, "198.51.100.9", 0, 8},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.name);
        // The client's port must be known in advance so that the second server's faked report can
        // reuse it, or shift it by portShift.
        int localPort = freeUdpPort();
        ASSERT_GT(localPort, 0);
        NatServer s1, s2;
        ASSERT_TRUE(s1.start(at("127.0.0.1")));
        // Sharing the first server's port needs another address, which is why that row binds
        // 127.0.0.2.
        NatServer::Options o2 = at(r.ip2, r.samePort ? s1.port() : 0);
        if (r.reported2) o2.reported = v4(r.reported2, uint16_t(localPort + r.portShift));
        ASSERT_TRUE(s2.start(o2));
        sockaddr_in servers[2] = {s1.addr(), s2.addr()};
        NetInfo info;
        EXPECT_EQ(NetworkDetect(&info, localPort, 2, servers, kWaitMs), 0);
        EXPECT_EQ(s1.hellos(), 1);
        EXPECT_EQ(s2.hellos(), 1);
        EXPECT_EQ(info.NAT_Type, r.natType);
        EXPECT_EQ(info.bFlagServerHello, 1);
        EXPECT_EQ(info.bFlagHostResolved, 1);
    }
}

TEST(NetworkDetect, ShortAnswerSetsFlagsOnly) {
    NatServer s;
    NatServer::Options o = at("127.0.0.1");
    // A 12-byte HelloAck carries no public address, so only the hello and resolved flags change.
    o.answerLength = 12;
    ASSERT_TRUE(s.start(o));
    sockaddr_in servers[1] = {s.addr()};
    NetInfo info;
    EXPECT_EQ(NetworkDetect(&info, 0, 1, servers, kWaitMs), 0);
    EXPECT_EQ(info.bFlagServerHello, 1);
    EXPECT_EQ(info.bFlagHostResolved, 1);
    EXPECT_EQ(info.NAT_Type, 0);
    EXPECT_TRUE(text16(info.MyWanIP).empty());
}

TEST(NetworkDetect, StackDetectionStoresTheRecord) {
    NatServer s;
    NatServer::Options o = at("127.0.0.1");
    o.reported = v4("203.0.113.7", 40000);
    ASSERT_TRUE(s.start(o));
    auto serverString = WZ_MakeServerString({"127.0.0.1"});
    ASSERT_TRUE(serverString.has_value());

    Stack st;
    NetInfo info;
    EXPECT_EQ(P2P_NetDetect(st, &info, 0), -1);  // not initialised
    ASSERT_EQ(P2P_Init(st, serverString->c_str(), 4, 8, 64, 1024, nullptr), 0);
    st.servers = {s.addr()};  // the test server's own port instead of 32100
    // Naming the servers with "ZZ" fails with -7, and the stored record is not touched before the
    // detection that follows.
    EXPECT_EQ(P2P_NetDetectByServer(st, &info, 0, "ZZ"), -7);
    EXPECT_EQ(P2P_NetDetect(st, &info, 0), 0);
    EXPECT_EQ(info.NAT_Type, 2);
    EXPECT_EQ(text16(info.MyWanIP), "203.0.113.7");
    NetInfo stored;
    // The stack keeps the detected record, so later readers of netInfo see the same NAT type and
    // WAN address.
    NetInfoStore_Get(st.netInfo.get(), &stored);
    EXPECT_EQ(stored.NAT_Type, 2);
    EXPECT_EQ(text16(stored.MyWanIP), "203.0.113.7");
    P2P_DeInit(st);
}
