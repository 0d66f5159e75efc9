// A client stack reaches a simulated device (our stack in the device role)
// through camsim's P2P server: on the LAN, by hole punching and through a
// relay, each road forced in turn; and sees the refusals, the time-out, the
// slot limit and the breaks of a connect in progress.
#include <gtest/gtest.h>

#include <arpa/inet.h>

#include <future>
#include <memory>
#include <mutex>
#include <set>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "p2pstack/P2PApi.h"
#include "p2pstack/Packets.h"
#include "p2pstack/Session.h"
#include "p2pstack/Stack.h"
#include "p2pstack/Utils.h"
#include "bench/common/LossyFront.h"
#include "tests/p2pstack/ConnectKit.h"
#include "tools/camsim/P2PServer.h"
#include "tools/camsim/SimDevice.h"
#include "tools/camsim/WakeUpServer.h"

using camsim::P2PRelay;
using camsim::P2PRoad;
using camsim::P2PServer;
using camsim::SimDevice;
using wztest::ClientStack;
using wztest::echoRoundTrip;
using wztest::waitUntil;

namespace {

constexpr const char *kDeviceUid = "WZTEST-123456-ABCDEF";

std::string ipOf(const sockaddr_in &a) {
    char t[INET_ADDRSTRLEN] = {};
    inet_ntop(AF_INET, &a.sin_addr, t, sizeof t);
    return t;
}

class ConnectE2e : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(server.start(), 0); }

    std::unique_ptr<SimDevice> startDevice(bool login, const std::string &uid = kDeviceUid) {
        return wztest::startSimDevice(server, uid, login);
    }

    P2PServer server;
};

struct RoadCase {
    const char *name;
    P2PRoad road;
    int lanSearch;
    bool deviceLogsIn;
    uint8_t mode;  // expected bMode
};

class Roads : public ConnectE2e, public ::testing::WithParamInterface<RoadCase> {};

TEST_P(Roads, ClientReachesDeviceAndMovesDataBothWays) {
    const RoadCase &c = GetParam();
    P2PRelay relay;
    if (c.road == P2PRoad::Relay) {
        ASSERT_EQ(relay.start(), 0);
        server.addRelay(relay.addr());
    }
    if (c.road == P2PRoad::Lan) {
        // The LAN road broadcasts: only inside the test namespace, whose LAN
        // is the 10.77.0.0/24 pair.
        if (!wztest::insideTestLan()) GTEST_SKIP() << "not inside the test network namespace";
    }
    server.forceRoad(c.road);
    auto device = startDevice(c.deviceLogsIn);
    ClientStack client(server.serverString());

    int h = P2P_Connect(client.st, kDeviceUid, c.lanSearch, 0, 20);
    ASSERT_GE(h, 0) << c.name;
    SessionInfo info;
    ASSERT_EQ(PPPP_Check(client.st, h, &info), 0);
    EXPECT_EQ(info.bMode, c.mode);
    EXPECT_EQ(info.bCorD, 0);
    EXPECT_STREQ(info.UID, kDeviceUid);
    std::string remote = ipOf(info.RemoteAddr);
    if (c.road == P2PRoad::Lan) {
        EXPECT_EQ(remote.rfind("10.77.0.", 0), 0u) << remote;
    }
    if (c.road == P2PRoad::P2P) {
        EXPECT_EQ(remote, "127.0.0.1");
    }
    if (c.road == P2PRoad::Relay) {
        EXPECT_EQ(remote, relay.host());
        EXPECT_EQ(ntohs(info.RemoteAddr.sin_port), relay.port());
    }
    // Commands on channel 0, a bulk stream on channel 2, both echoed back.
    EXPECT_TRUE(echoRoundTrip(client.st, h, 0, 3000, 1));
    EXPECT_TRUE(echoRoundTrip(client.st, h, 2, 256 * 1024, 2));
    if (c.road == P2PRoad::Relay) {
        EXPECT_GT(relay.forwarded(), 256u);
    }
    EXPECT_EQ(device->sessionsAccepted(), 1);
    // Roads the server was told not to arrange were never offered.
    if (c.road != P2PRoad::Relay) {
        EXPECT_EQ(server.count(uint8_t(PktType::RlyReq)), 0);
    }

    EXPECT_EQ(P2P_Close(client.st, h), 0);
    EXPECT_EQ(_SessionStatusGet(client.st, h), -11);  // the slot is free again
}

INSTANTIATE_TEST_SUITE_P(
    ForcedRoad, Roads,
    ::testing::Values(RoadCase{"lan", P2PRoad::Lan, 1, false, kModeDirect},
                      RoadCase{"p2p", P2PRoad::P2P, 0, true, kModeDirect},
                      RoadCase{"relay", P2PRoad::Relay, 0, true, kModeRelay}),
    [](const auto &info) { return std::string(info.param.name); });

// With a relay front the server gives the client the relay at another
// loopback host, where a proxy forwards to the relay: the client's relay leg
// crosses the proxy, the device's goes to the relay itself.
TEST_F(ConnectE2e, RelayFrontCarriesTheClientsLegOnly) {
    constexpr const char *kFront = "127.0.0.47";
    P2PRelay relay;
    std::mutex m;
    std::set<std::string> joinedFrom;  // hosts whose HelloToAck the relay took
    relay.onEvent = [&](const camsim::P2PServerEvent &e) {
        if (e.type != uint8_t(PktType::HelloToAck)) return;
        std::lock_guard<std::mutex> g(m);
        joinedFrom.insert(ipOf(e.from));
    };
    ASSERT_EQ(relay.start(), 0);
    server.addRelay(relay.addr());
    ASSERT_EQ(server.setRelayFront("not an address"), -1);
    ASSERT_EQ(server.setRelayFront(kFront), 0);
    server.forceRoad(P2PRoad::Relay);
    wzbench::LossyFront front(kFront, relay.port(), 0);
    ASSERT_TRUE(front.ok());
    front.start(relay.addr());
    auto device = startDevice(true);
    ClientStack client(server.serverString());

    int h = P2P_Connect(client.st, kDeviceUid, 0, 0, 20);
    ASSERT_GE(h, 0);
    SessionInfo info;
    ASSERT_EQ(PPPP_Check(client.st, h, &info), 0);
    EXPECT_EQ(info.bMode, kModeRelay);
    EXPECT_EQ(ipOf(info.RemoteAddr), kFront);
    EXPECT_EQ(ntohs(info.RemoteAddr.sin_port), relay.port());
    EXPECT_TRUE(echoRoundTrip(client.st, h, 2, 256 * 1024, 2));
    EXPECT_GT(front.forwarded(), 256u);
    EXPECT_EQ(front.dropped(), 0u);
    {
        std::lock_guard<std::mutex> g(m);
        EXPECT_EQ(joinedFrom.size(), 2u);  // the front for the client, the device's own host
        EXPECT_EQ(joinedFrom.count(kFront), 1u);
    }
    EXPECT_EQ(P2P_Close(client.st, h), 0);
}

// The servers' refusal ends the connect after about 4 s, not at the 20-s
// time-out, with the code of their answer; the slot is freed.
TEST_F(ConnectE2e, RefusalsEndTheConnectWithTheServersCode) {
    server.addKnownUid("WZOFF-000001-ABCDEF");
    ClientStack client(server.serverString(), 2);
    struct {
        const char *uid;
        int want;
    } cases[] = {{"WZNONE-654321-ZZZZZZ", -4}, {"WZOFF-000001-ABCDEF", -6}};
    std::vector<std::future<int>> runs;
    for (auto &c : cases)
        runs.push_back(std::async(std::launch::async, [&] { return P2P_Connect(client.st, c.uid, 0, 0, 20); }));
    for (size_t i = 0; i < runs.size(); ++i) EXPECT_EQ(runs[i].get(), cases[i].want) << cases[i].uid;
    for (int i = 0; i < 2; ++i) EXPECT_EQ(_SessionStatusGet(client.st, i), -11);
}

// A server that never answers: the connect times out with -3 after its own
// limit, having sent Hello and P2P requests.
TEST_F(ConnectE2e, SilenceTimesOut) {
    server.setSilent(true);
    ClientStack client(server.serverString(), 2);
    EXPECT_EQ(P2P_Connect(client.st, kDeviceUid, 0, 0, 2), -3);
    EXPECT_GE(server.count(uint8_t(PktType::Hello)), 1);
    EXPECT_GE(server.count(uint8_t(PktType::P2PReq)), 1);
    EXPECT_EQ(_SessionStatusGet(client.st, 0), -11);
}

TEST_F(ConnectE2e, ExhaustedSlotsRefuseTheNextConnect) {
    server.forceRoad(P2PRoad::P2P);
    auto device = startDevice(true);
    ClientStack client(server.serverString(), 1);
    int h = P2P_Connect(client.st, kDeviceUid, 0, 0, 20);
    ASSERT_EQ(h, 0);
    EXPECT_EQ(P2P_Connect(client.st, kDeviceUid, 0, 0, 20), -17);
    EXPECT_EQ(PPPP_ConnectByServer(client.st, kDeviceUid, 0, 0, server.serverString().c_str()), -17);
    EXPECT_TRUE(echoRoundTrip(client.st, h, 1, 4000, 3));  // the first session carries on
}

// Three connects wait on a silent server while a fourth session is connected
// to a device. Cancelling one connect, or breaking it by its handle, ends
// only that one; the global break ends the rest and leaves the connected
// session alone.
TEST_F(ConnectE2e, BreaksEndOnlyTheConnectsTheyName) {
    server.forceRoad(P2PRoad::P2P);
    auto device = startDevice(true);
    P2PServer silent;
    ASSERT_EQ(silent.start(), 0);
    silent.setSilent(true);
    std::string dead = silent.serverString();
    ClientStack client(server.serverString(), 4);
    int live = P2P_Connect(client.st, kDeviceUid, 0, 0, 20);
    ASSERT_GE(live, 0);

    P2PConnectControl a, b, c;
    auto start = [&](P2PConnectControl &ctl, const char *uid) {
        return std::async(std::launch::async,
                          [&, uid] { return P2P_ConnectByServer(client.st, uid, 0, 0, dead.c_str(), 20, &ctl); });
    };
    auto ra = start(a, "WZA-000001-AAAAAA");
    auto rb = start(b, "WZB-000002-BBBBBB");
    auto rc = start(c, "WZC-000003-CCCCCC");
    auto waitHandle = [](P2PConnectControl &ctl) {
        waitUntil([&] { return ctl.handle.load() >= 0; }, 5000);
        return ctl.handle.load();
    };
    int ha = waitHandle(a), hb = waitHandle(b), hc = waitHandle(c);
    ASSERT_GE(ha, 0);
    ASSERT_GE(hb, 0);
    ASSERT_GE(hc, 0);

    P2P_ConnectCancel(&b);
    EXPECT_EQ(rb.get(), -11);
    EXPECT_EQ(PPPP_Connect_BreakHandle(client.st, ha), 0);
    EXPECT_EQ(ra.get(), -11);
    EXPECT_GT(_SessionStatusGet(client.st, hc), 0) << "the third connect goes on";
    EXPECT_EQ(PPPP_Connect_Break(client.st), 0);
    EXPECT_EQ(rc.get(), -11);

    EXPECT_EQ(_SessionStatusGet(client.st, live), 0);
    EXPECT_TRUE(echoRoundTrip(client.st, live, 1, 2000, 4));
}

// The device's end: when the client closes, the device's session sees the
// peer's Close, and the device is ready for the next client.
TEST_F(ConnectE2e, ClientCloseReachesTheDeviceAndItTakesTheNextClient) {
    server.forceRoad(P2PRoad::P2P);
    auto device = startDevice(true);
    ClientStack client(server.serverString(), 2);
    int h = P2P_Connect(client.st, kDeviceUid, 0, 0, 20);
    ASSERT_GE(h, 0);
    ASSERT_TRUE(waitUntil([&] { return device->sessionsAccepted() == 1; }, 5000));
    ASSERT_EQ(P2P_Close(client.st, h), 0);
    // The device's next listen logs in again (a new socket) before the next client.
    ASSERT_TRUE(waitUntil([&] { return server.count(uint8_t(PktType::DevLgn)) >= 2; }, 5000));
    int h2 = P2P_Connect(client.st, kDeviceUid, 0, 0, 20);
    ASSERT_GE(h2, 0);
    EXPECT_TRUE(echoRoundTrip(client.st, h2, 3, 5000, 5));
    EXPECT_EQ(device->sessionsAccepted(), 2);
}

// A connect by address asks the device's search port directly; a device
// that only listens on the LAN answers it. Bad addresses are refused first.
TEST_F(ConnectE2e, ByAddressConnectReachesADeviceOnItsSearchPort) {
    auto device = startDevice(false);
    ClientStack client(server.serverString(), 2);
    for (const char *bad : {"", "\n127.0.0.1", "127.0.0.01", "1.2.3", "localhost", "127.0.0.1 "})
        EXPECT_EQ(P2P_ConnectByIP(client.st, bad, kDeviceUid, 1), -7) << bad;
    EXPECT_EQ(P2P_ConnectByIP(client.st, nullptr, kDeviceUid, 1), -7);
    EXPECT_EQ(P2P_ConnectByIP(client.st, "127.0.0.1", "", 1), -4);
    int h = P2P_ConnectByIP(client.st, "127.0.0.1", kDeviceUid, 10);
    ASSERT_GE(h, 0);
    SessionInfo info;
    ASSERT_EQ(PPPP_Check(client.st, h, &info), 0);
    EXPECT_EQ(info.bCorD, kKindClientByIp);
    EXPECT_TRUE(echoRoundTrip(client.st, h, 1, 5000, 7));
    EXPECT_EQ(server.count(uint8_t(PktType::Hello)), 0);  // no server took part
}

// The low-power connect asks the wake-up server first and then connects as
// usual; without wake-up servers it is refused before taking a slot.
TEST_F(ConnectE2e, LowPowerConnectAsksTheWakeUpServerAndConnects) {
    server.forceRoad(P2PRoad::P2P);
    auto device = startDevice(true);
    camsim::WakeUpServer wake(0);  // the device is online
    ASSERT_GT(wake.start(), 0);
    sockaddr_in wakeAddr = wake.addr();
    ClientStack client(server.serverString(), 2);
    std::string ss = server.serverString();
    EXPECT_EQ(P2P_ConnectLP(client.st, kDeviceUid, 0, 0, ss.c_str(), 20, 0, &wakeAddr), -31);
    int h = P2P_ConnectLP(client.st, kDeviceUid, 0, 0, ss.c_str(), 20, 1, &wakeAddr);
    ASSERT_GE(h, 0);
    EXPECT_EQ(wake.connections(), 1);
    EXPECT_TRUE(echoRoundTrip(client.st, h, 1, 3000, 6));
}

}  // namespace
