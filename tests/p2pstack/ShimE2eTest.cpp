// The stack's entry points that nothing in the client calls, through the
// PPPP shim: the second initialiser, device listen and its break, the break
// by UID, the LAN-only, by-address and low-power connects, the second close,
// the open-session lookup, the stand-alone LAN searches and the two entries
// that only return 0. Each against camsim's server and simulated devices.
#include <gtest/gtest.h>

#include <future>
#include <memory>
#include <string>

#include "p2pstack/LanRoles.h"
#include "p2pstack/P2PApi.h"
#include "p2pstack/Packets.h"
#include "p2pstack/Stack.h"
#include "p2pstack/Utils.h"
#include "tests/p2pstack/AddrText.h"
#include "tests/p2pstack/ConnectKit.h"
#include "tools/camsim/P2PServer.h"
#include "tools/camsim/SimDevice.h"
#include "tools/camsim/WakeUpServer.h"

using camsim::P2PRoad;
using camsim::P2PServer;
using camsim::SimDevice;
using wztest::ClientStack;
using wztest::echoRoundTrip;
using wztest::insideTestLan;
using wztest::waitUntil;

namespace {

constexpr const char *kUid = "SHIM-246810-ABCDEF";

class Shim : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(server.start(), 0);
        server.forceRoad(P2PRoad::P2P);
    }
    std::unique_ptr<SimDevice> startDevice(bool login) { return wztest::startSimDevice(server, kUid, login); }
    P2PServer server;
};

TEST_F(Shim, SecondInitialiserNeedsACheckPartAndUsesItsOwnLimits) {
    Stack st;
    EXPECT_EQ(PPPP_InitializeNewAPI(st, nullptr), -5);
    EXPECT_EQ(PPPP_InitializeNewAPI(st, "NOCHECKPART"), -5);
    EXPECT_FALSE(st.initialised.load());
    const std::string ss = server.serverString();
    ASSERT_EQ(PPPP_InitializeNewAPI(st, ss.c_str()), 0);
    EXPECT_EQ(st.maxSessions, 32);
    EXPECT_EQ(st.channels, 8);
    EXPECT_EQ(st.queueSize, 128);
    EXPECT_EQ(st.nodeName, "newAPI");
    EXPECT_EQ(PPPP_InitializeNewAPI(st, ss.c_str()), -2);
    EXPECT_EQ(PPPP_DeInitialize(st), 0);
}

// A device made with the shim's listen registers at the server and takes a
// client; the client closes with the second close entry, and the lookup in
// the open-session queue finds the device's peer only while it is open.
TEST_F(Shim, ListenConnectLookupAndSecondClose) {
    Stack device;
    EXPECT_EQ(PPPP_Listen(device, kUid, 5, 1), -1);  // not initialised
    ASSERT_EQ(PPPP_Initialize(device, server.serverString().c_str(), 4, 8, 256, 1024, "dev"), 0);
    EXPECT_EQ(PPPP_Listen(device, "not a uid", 5, 1), -4);
    auto listen = std::async(std::launch::async, [&] { return PPPP_Listen(device, kUid, 20, 1); });
    ASSERT_TRUE(server.waitDeviceLogin(kUid, 5000));

    ClientStack client(server.serverString());
    int h = PPPP_Connect(client.st, kUid, 0, 0);
    ASSERT_GE(h, 0);
    int dh = listen.get();
    ASSERT_GE(dh, 0);

    SessionInfo info;
    ASSERT_EQ(PPPP_Check(device, dh, &info), 0);
    EXPECT_EQ(PPPP_FindSession(device, -1, info.RemoteAddr), 0);
    EXPECT_EQ(PPPP_FindSession(device, info.Socket, info.RemoteAddr), -1);  // its own socket is not "another"
    EXPECT_EQ(PPPP_FindSession(device, -1, wztest::v4("127.9.9.9", 1)), -1);

    EXPECT_EQ(PPPP_Close(client.st, h), 0);
    EXPECT_EQ(PPPP_Close(client.st, 999), -11);
    EXPECT_EQ(PPPP_Close(device, dh), 0);
    EXPECT_EQ(PPPP_FindSession(device, -1, info.RemoteAddr), -1);
    PPPP_DeInitialize(device);
    EXPECT_EQ(PPPP_FindSession(device, -1, info.RemoteAddr), -1);
    EXPECT_EQ(PPPP_Close(device, 0), -1);
}

// The listen break frees every device session still waiting and leaves a
// client's connect alone; the break by UID ends only that UID's connects.
TEST_F(Shim, ListenBreakAndBreakByUid) {
    P2PServer silent;
    ASSERT_EQ(silent.start(), 0);
    silent.setSilent(true);
    const std::string dead = silent.serverString();
    ClientStack st(dead, 4);
    EXPECT_EQ(PPPP_Listen_Break(st.st), 0);  // nothing to break

    auto listen = std::async(std::launch::async, [&] { return PPPP_Listen(st.st, kUid, 20, 1); });
    P2PConnectControl a, b;
    auto ra = std::async(std::launch::async,
                         [&] { return P2P_ConnectByServer(st.st, "SHIMA-000001-AAAAAA", 0, 0, dead.c_str(), 20, &a); });
    auto rb = std::async(std::launch::async,
                         [&] { return P2P_ConnectByServer(st.st, "SHIMB-000002-BBBBBB", 0, 0, dead.c_str(), 20, &b); });
    ASSERT_TRUE(waitUntil([&] { return a.handle.load() >= 0 && b.handle.load() >= 0; }, 5000));
    ASSERT_TRUE(waitUntil(
        [&] {
            int used = 0;
            for (int i = 0; i < 4; ++i) used += _SessionStatusGet(st.st, i) > 0;
            return used == 3;
        },
        5000));

    EXPECT_EQ(PPPP_Listen_Break(st.st), 0);
    EXPECT_EQ(listen.get(), -11);
    EXPECT_GT(_SessionStatusGet(st.st, a.handle), 0) << "a client's connect is not a device's";

    EXPECT_EQ(PPPP_Connect_BreakUid(st.st, "garbage"), 0);  // normalises to nothing: frees nothing
    EXPECT_EQ(PPPP_Connect_BreakUid(st.st, "shima_000001_aaaaaa"), 0);
    EXPECT_EQ(ra.get(), -11);
    EXPECT_GT(_SessionStatusGet(st.st, b.handle), 0);
    EXPECT_EQ(PPPP_Connect_BreakUid(st.st, "SHIMB-000002-BBBBBB"), 0);
    EXPECT_EQ(rb.get(), -11);

    Stack idle;
    EXPECT_EQ(PPPP_Listen_Break(idle), -1);
    EXPECT_EQ(PPPP_Connect_BreakUid(idle, kUid), -1);
}

TEST_F(Shim, ByAddressAndLowPowerConnects) {
    auto device = startDevice(true);
    const int logins = server.count(uint8_t(PktType::DevLgn));
    ClientStack client(server.serverString());
    EXPECT_EQ(PPPP_ConnectByIP(client.st, "1.2.3", kUid), -7);
    EXPECT_EQ(PPPP_ConnectByIP(client.st, "127.0.0.1", ""), -4);
    int h = PPPP_ConnectByIP(client.st, "127.0.0.1", kUid);
    ASSERT_GE(h, 0);
    EXPECT_TRUE(echoRoundTrip(client.st, h, 2, 3000, 11));
    PPPP_ForceClose(client.st, h);

    camsim::WakeUpServer wake(0);
    ASSERT_GT(wake.start(), 0);
    sockaddr_in wakeAddr = wake.addr();
    const std::string ss = server.serverString();
    EXPECT_EQ(PPPP_ConnectLP(client.st, kUid, 0, 0, ss.c_str(), 0, &wakeAddr), -31);
    // The device logs in again once the first client has gone.
    ASSERT_TRUE(waitUntil([&] { return device->sessionsAccepted() == 1; }, 5000));
    ASSERT_TRUE(waitUntil([&] { return server.count(uint8_t(PktType::DevLgn)) >= logins + 1; }, 5000));
    h = PPPP_ConnectLP(client.st, kUid, 0, 0, ss.c_str(), 1, &wakeAddr);
    ASSERT_GE(h, 0);
    EXPECT_EQ(wake.connections(), 1);
    EXPECT_TRUE(echoRoundTrip(client.st, h, 1, 3000, 12));
}

// The LAN-only connect and the stand-alone searches broadcast: they need the
// test namespace's LAN.
TEST_F(Shim, LanOnlyConnectAndLanSearches) {
    LanSearchEntry e[4];
    LanSearchExtEntry x[4];
    EXPECT_EQ(PPPP_LanSearch(nullptr, 4, 300), -5);
    EXPECT_EQ(PPPP_LanSearch(e, 4, 2001), -5);
    EXPECT_EQ(PPPP_LanSearchExt(x, 0, 300), -5);
    if (!insideTestLan()) GTEST_SKIP() << "not inside the test network namespace";

    auto device = startDevice(false);  // on the LAN only
    ASSERT_EQ(PPPP_LanSearch(e, 4, 500), 1);
    EXPECT_STREQ(e[0].uid, kUid);
    ASSERT_EQ(PPPP_LanSearchExt(x, 1, 2000), 1);
    EXPECT_STREQ(x[0].uid, kUid);

    ClientStack client(server.serverString());
    EXPECT_EQ(PPPP_ConnectLan(client.st, "SHIM", 0, 0), -4);
    int h = PPPP_ConnectLan(client.st, kUid, 1, 0);
    ASSERT_GE(h, 0);
    EXPECT_TRUE(echoRoundTrip(client.st, h, 0, 3000, 13));
    EXPECT_EQ(server.count(uint8_t(PktType::Hello)), 0);  // no server took part
}

TEST(ShimReserved, TheTwoPlaceholdersReturnZero) {
    EXPECT_EQ(PPPP_ReservedA(), 0);
    EXPECT_EQ(PPPP_ReservedB(), 0);
}

}  // namespace
