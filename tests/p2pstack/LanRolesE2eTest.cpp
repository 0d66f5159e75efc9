// The LAN roles over the test namespace's LAN: a listening device answers
// searches on UDP 32108 (and logs in to the servers only when asked), a
// connected one stays silent, the stand-alone searches list each answering
// address once, and the super-node session is opened, switched off and
// closed. Everything that broadcasts needs the 10.77.0.0/24 namespace LAN.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <future>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "p2pstack/LanRoles.h"
#include "p2pstack/P2PApi.h"
#include "p2pstack/Packets.h"
#include "p2pstack/Session.h"
#include "p2pstack/SessionQueue.h"
#include "p2pstack/Stack.h"
#include "p2pstack/Utils.h"
#include "tests/p2pstack/AddrText.h"
#include "tests/p2pstack/ConnectKit.h"
#include "tools/camsim/P2PServer.h"
#include "tools/camsim/SimDevice.h"

using camsim::P2PServer;
using camsim::SimDevice;
using wztest::ipText;
using wztest::insideTestLan;
using wztest::v4;

namespace {

constexpr const char *kUid = "LANDEV-654321-QWERTY";

#define REQUIRE_TEST_LAN()                                                         \
    do {                                                                           \
        if (!insideTestLan()) GTEST_SKIP() << "not inside the test network namespace"; \
    } while (0)

// Hears what arrives on the broadcast port, and answers LanSearch like an
// old device from a socket bound to one namespace address.
class BroadcastPeer {
public:
    explicit BroadcastPeer(const char *answerFrom = nullptr, const char *uid = nullptr) {
        hear_ = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        int on = 1;
        setsockopt(hear_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        sockaddr_in a = v4("0.0.0.0", LAN_SEARCH_PORT);
        ok_ = bind(hear_, reinterpret_cast<sockaddr *>(&a), sizeof a) == 0;
        if (answerFrom) {
            answer_ = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
            sockaddr_in b = v4(answerFrom, 0);
            ok_ = ok_ && bind(answer_, reinterpret_cast<sockaddr *>(&b), sizeof b) == 0;
            UidRecord_FromText(uid, &uid_);
        }
        run_ = true;
        thread_ = std::thread([this] { loop(); });
    }
    ~BroadcastPeer() {
        run_ = false;
        thread_.join();
        close(hear_);
        if (answer_ >= 0) close(answer_);
    }
    bool ok() const { return ok_; }
    int heard(PktType t) {
        std::lock_guard<std::mutex> g(m_);
        return counts_[uint8_t(t)];
    }

private:
    void loop() {
        while (run_) {
            pollfd p{hear_, POLLIN, 0};
            if (poll(&p, 1, 20) <= 0) continue;
            uint8_t buf[PKT_MAX_DATAGRAM];
            sockaddr_in from{};
            socklen_t len = sizeof from;
            ssize_t n = recvfrom(hear_, buf, sizeof buf, 0, reinterpret_cast<sockaddr *>(&from), &len);
            if (n < 4) continue;
            {
                std::lock_guard<std::mutex> g(m_);
                counts_[buf[1]]++;
            }
            if (answer_ >= 0 && Pkt_Parse_Empty(buf, size_t(n), PktType::LanSearch) == 0) {
                PktNode punch;
                Pkt_Build_PunchPkt(&punch, uid_);
                sendto(answer_, punch.data, punch.length, 0, reinterpret_cast<sockaddr *>(&from), sizeof from);
            }
        }
    }
    int hear_ = -1, answer_ = -1;
    bool ok_ = false;
    UidRecord uid_{};
    std::atomic<bool> run_{false};
    std::thread thread_;
    std::mutex m_;
    std::map<uint8_t, int> counts_;
};

std::unique_ptr<SimDevice> startDevice(P2PServer &server, bool login) {
    return wztest::startSimDevice(server, kUid, login);
}

}  // namespace

TEST(LanSearch, RefusesBadArguments) {
    LanSearchEntry e[4];
    LanSearchExtEntry x[4];
    EXPECT_EQ(P2P_NodesLanSearch(nullptr, 4, 500), -5);
    EXPECT_EQ(P2P_NodesLanSearch(e, 0, 500), -5);
    EXPECT_EQ(P2P_NodesLanSearch(e, 4, 2001), -5);
    EXPECT_EQ(P2P_NodesLanSearchExt(nullptr, 4, 500), -5);
    EXPECT_EQ(P2P_NodesLanSearchExt(x, 0, 500), -5);
    EXPECT_EQ(P2P_NodesLanSearchExt(x, 4, 2001), -5);
}

TEST(LanSearch, EmptyLanRepeatsTheSearchAndFindsNothing) {
    REQUIRE_TEST_LAN();
    BroadcastPeer peer;
    ASSERT_TRUE(peer.ok());
    LanSearchEntry e[4];
    EXPECT_EQ(P2P_NodesLanSearch(e, 4, 500), 0);
    // Sent at the start and again after each empty 100-ms wait.
    EXPECT_GE(peer.heard(PktType::LanSearch), 3);

    BroadcastPeer extPeer;
    LanSearchExtEntry x[4];
    EXPECT_EQ(P2P_NodesLanSearchExt(x, 4, 2000), 0);
    EXPECT_EQ(extPeer.heard(PktType::LanSearchExt), LAN_SEARCH_EXT_EMPTY_WAITS);
    EXPECT_EQ(extPeer.heard(PktType::LanSearch), LAN_SEARCH_EXT_EMPTY_WAITS);
}

TEST(LanSearch, DevicesAtTwoAddressesListedOnceEach) {
    REQUIRE_TEST_LAN();
    BroadcastPeer a("10.77.0.1", "AAAA-000001-XYZ"), b("10.77.0.2", "BBBB-000002-XYZ");
    ASSERT_TRUE(a.ok() && b.ok());
    LanSearchEntry e[8];
    int n = P2P_NodesLanSearch(e, 8, 500);
    ASSERT_EQ(n, 2);  // each answers every repeat, but is listed once
    std::map<std::string, std::string> found;
    for (int i = 0; i < n; ++i) found[e[i].ip] = e[i].uid;
    EXPECT_EQ(found["10.77.0.1"], "AAAA-000001-XYZ");
    EXPECT_EQ(found["10.77.0.2"], "BBBB-000002-XYZ");

    // Room for one: the first answer only.
    EXPECT_EQ(P2P_NodesLanSearch(e, 1, 300), 1);

    // Devices that answer only LanSearch are old nodes to the extended search.
    LanSearchExtEntry x[8];
    n = P2P_NodesLanSearchExt(x, 2, 2000);
    ASSERT_EQ(n, 2);
    for (int i = 0; i < n; ++i) EXPECT_STREQ(x[i].name, "old_node");
}

TEST(LanRoles, ListeningDeviceAnswersSearchesAndLogsInOnlyWhenAsked) {
    REQUIRE_TEST_LAN();
    P2PServer server;
    ASSERT_EQ(server.start(), 0);
    {
        auto device = startDevice(server, false);
        LanSearchEntry e[4];
        ASSERT_EQ(P2P_NodesLanSearch(e, 4, 500), 1);
        EXPECT_STREQ(e[0].uid, kUid);
        LanSearchExtEntry x[4];
        ASSERT_EQ(P2P_NodesLanSearchExt(x, 1, 2000), 1);
        EXPECT_STREQ(x[0].uid, kUid);
        EXPECT_STREQ(x[0].name, "camsim");  // the device stack's node name
        EXPECT_EQ(server.count(uint8_t(PktType::DevLgn)), 0);
    }
    auto device = startDevice(server, true);
    EXPECT_TRUE(server.waitDeviceLogin(kUid, 5000));
    EXPECT_GE(server.count(uint8_t(PktType::DevLgn)), 1);
}

TEST(LanRoles, ConnectedDeviceNoLongerAnswers) {
    REQUIRE_TEST_LAN();
    P2PServer server;
    ASSERT_EQ(server.start(), 0);
    // A device with one listen: once its client is connected nothing waits.
    Stack dev;
    ASSERT_EQ(P2P_Init(dev, server.serverString().c_str(), 4, 8, 256, 1024, nullptr), 0);
    P2PConnectControl ctl;
    auto listen = std::async(std::launch::async, [&] { return P2P_Listen(dev, kUid, 20, 0, 0, &ctl); });
    for (int i = 0; i < 200 && dev.bcastSocket.load() < 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));

    LanSearchExtEntry x[2];
    ASSERT_EQ(P2P_NodesLanSearchExt(x, 1, 2000), 1);
    EXPECT_STREQ(x[0].name, "p2p_node");  // no node name given at initialisation

    Stack client;
    ASSERT_EQ(P2P_Init(client, server.serverString().c_str(), 4, 8, 256, 1024, nullptr), 0);
    int h = P2P_Connect(client, kUid, 1, 0, 10);
    ASSERT_GE(h, 0);
    int dh = listen.get();
    ASSERT_GE(dh, 0);
    EXPECT_EQ(_SessionStatusGet(dev, dh), 0);

    LanSearchEntry e[2];
    EXPECT_EQ(P2P_NodesLanSearch(e, 2, 500), 0);
    EXPECT_EQ(P2P_NodesLanSearchExt(x, 2, 2000), 0);

    P2P_Close(client, h);
    P2P_DeInit(client);
    P2P_DeInit(dev);
}

TEST(SuperNode, OpenSwitchOffAndClose) {
    P2PServer server;
    ASSERT_EQ(server.start(), 0);
    Stack st;
    EXPECT_EQ(P2P_SuperNode(st, 0, 0), -1);  // not initialised
    ASSERT_EQ(P2P_Init(st, server.serverString().c_str(), 4, 8, 256, 1024, nullptr), 0);

    // Off without a session only records "off".
    SuperNode_Set(st, "", 1, -1);
    EXPECT_EQ(P2P_SuperNode(st, 0, 0), 0);
    uint8_t on = 9;
    EXPECT_EQ(SuperNode_Get(st, nullptr, 0, &on), -1);
    EXPECT_EQ(on, 0);

    // Behind a port-restricted NAT (the start value 8 too) or without an ID
    // the node does not qualify.
    SuperNode_Set(st, kUid, 0, -1);
    EXPECT_EQ(SuperNode_Open(st), 0);
    EXPECT_EQ(SuperNode_Get(st, nullptr, 0, &on), -1);
    EXPECT_EQ(on, 1);
    NetInfoStore_SetNatType(st.netInfo.get(), 1);
    SuperNode_Set(st, "", 0, -1);
    EXPECT_EQ(SuperNode_Open(st), 0);

    SuperNode_Set(st, kUid, 0, -1);
    int h = SuperNode_Open(st);
    ASSERT_GE(h, 0);
    char id[32];
    EXPECT_EQ(SuperNode_Get(st, id, sizeof id, &on), h);
    EXPECT_STREQ(id, kUid);
    EXPECT_EQ(on, 1);
    // Its thread steps the session, which offers itself to the server.
    auto sdevLgns = [&] { return server.count(uint8_t(PktType::SDevLgn)); };
    for (int i = 0; i < 300 && sdevLgns() == 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_GE(sdevLgns(), 1);
    // Opening again keeps the session.
    EXPECT_EQ(SuperNode_Open(st), h);

    // Switching off breaks the session still connecting and frees its slot.
    EXPECT_EQ(P2P_SuperNode(st, 0, 0), 0);
    EXPECT_EQ(SuperNode_Get(st, nullptr, 0, &on), -1);
    EXPECT_EQ(on, 0);
    EXPECT_EQ(_SessionStatusGet(st, h), -11);

    h = SuperNode_Open(st);
    ASSERT_GE(h, 0);
    EXPECT_EQ(SuperNode_Close(st), h);
    EXPECT_EQ(SuperNode_Get(st, nullptr, 0, &on), -1);
    EXPECT_EQ(on, 0);
    EXPECT_EQ(_SessionStatusGet(st, h), -11);
    EXPECT_EQ(SuperNode_Close(st), -1);

    // De-initialising with the super-node thread still stepping its session
    // ends that thread before the slot table goes (a sanitizer build sees
    // any step into the freed table).
    ASSERT_GE(SuperNode_Open(st), 0);
    EXPECT_EQ(P2P_DeInit(st), 0);
    EXPECT_EQ(SuperNode_Get(st, nullptr, 0, &on), -1);

    // Nor does the thread outlive its stack: a stack that goes while the
    // thread steps its session waits for it.
    {
        Stack gone;
        ASSERT_EQ(P2P_Init(gone, server.serverString().c_str(), 4, 8, 256, 1024, nullptr), 0);
        NetInfoStore_SetNatType(gone.netInfo.get(), 1);
        SuperNode_Set(gone, kUid, 0, -1);
        ASSERT_GE(SuperNode_Open(gone), 0);
    }
}
