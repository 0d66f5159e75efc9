// Both connect roads at once: the client searches the LAN while the server
// arranges hole punching to both ends, so each end may hear the other at its
// LAN address and at its loopback address and settle on either. Whatever
// each end took, the session must carry data and stay up past the first
// heartbeat, and neither end may close it.
#include <gtest/gtest.h>

#include <arpa/inet.h>

#include <atomic>
#include <chrono>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "p2pstack/P2PApi.h"
#include "p2pstack/Packets.h"
#include "p2pstack/Stack.h"
#include "p2pstack/Utils.h"
#include "tests/p2pstack/AddrText.h"
#include "tests/p2pstack/ConnectKit.h"
#include "tests/support/TestSupport.h"
#include "tools/camsim/P2PServer.h"
#include "tools/camsim/SimDevice.h"

using camsim::P2PServer;
using camsim::SimDevice;

namespace {

using wztest::waitUntil;

// Logins per UID, so a client can wait for a device's next listen.
class LoginCounter {
public:
    void add(const std::string &uid) {
        std::lock_guard<std::mutex> g(m_);
        ++n_[uid];
    }
    int of(const std::string &uid) {
        std::lock_guard<std::mutex> g(m_);
        return n_[uid];
    }

private:
    std::mutex m_;
    std::map<std::string, int> n_;
};

// Opens and closes `rounds` sessions to the device `uid`. The failure text
// of the first open that went wrong, or "".
std::string openRounds(P2PServer &server, LoginCounter &logins, const std::string &uid, int rounds) {
    SimDevice::Options o;
    o.uid = uid;
    o.serverString = server.serverString();
    SimDevice device(o);
    Stack client;
    if (device.start() != 0 || P2P_Init(client, server.serverString().c_str(), 2, 8, 256, 1024, "client") != 0)
        return "stacks did not start";
    std::string failure;
    std::vector<uint8_t> out(3000), back(3000);
    for (int round = 0; round < rounds && failure.empty(); ++round) {
        std::string where = "open " + std::to_string(round) + ": ";
        // Both roads need the device's current session: wait for its login.
        if (!waitUntil([&] { return logins.of(uid) > round; }, 5000)) {
            failure = where + "no login";
            break;
        }
        int h = P2P_Connect(client, uid.c_str(), 1, 0, 20);
        if (h < 0) {
            failure = where + "connect " + std::to_string(h);
            break;
        }
        // Data both ways, then past the first heartbeat (one every 310 ms)
        // and data again: a disagreement about addresses shows as dropped
        // data or as a Close from either end.
        for (int pass = 0; pass < 2 && failure.empty(); ++pass) {
            for (size_t i = 0; i < out.size(); ++i) out[i] = uint8_t(i * 7 + round + pass);
            int len = int(back.size());
            int w = PPPP_Write(client, h, 1, out.data(), int(out.size()));
            int r = P2P_Read(client, h, 1, back.data(), &len, 3000);
            if (w != int(out.size()) || r != 0 || back != out)
                failure = where + "pass " + std::to_string(pass) + ": write " + std::to_string(w) + " read " +
                          std::to_string(r) + " status " + std::to_string(_SessionStatusGet(client, h));
            if (pass == 0 && failure.empty() &&
                !wztest::quietFor(std::chrono::milliseconds(400), [&] { return _SessionStatusGet(client, h) != 0; }))
                failure = where + "status " + std::to_string(_SessionStatusGet(client, h)) + " before the heartbeat";
        }
        if (failure.empty() && _SessionStatusGet(client, h) != 0)
            failure = where + "status " + std::to_string(_SessionStatusGet(client, h));
        P2P_Close(client, h);
        if (failure.empty() && !waitUntil([&] { return device.sessionsAccepted() == round + 1; }, 5000))
            failure = where + "device did not count the session";
    }
    P2P_DeInit(client);
    device.stop();
    return failure;
}

}  // namespace

TEST(RoadRace, LanAndPunchedRoadsTogetherKeepEverySessionUp) {
    sockaddr_in lan{};
    GetLanIP(&lan);
    if (wztest::ipText(lan).rfind("10.77.0.", 0) != 0) GTEST_SKIP() << "not inside the test network namespace";
    P2PServer server;
    LoginCounter logins;
    server.onEvent = [&](const camsim::P2PServerEvent &e) {
        if (e.type == uint8_t(PktType::DevLgn)) logins.add(e.uid);
    };
    ASSERT_EQ(server.start(), 0);  // every road, none forced
    // The device hears of the client after the client's punch has reached
    // it, as a device farther from the server would: the punched road then
    // runs its longest handshake, and the LAN answers of eight devices at
    // once land in the middle of it.
    server.setDevicePunchDelay(20);

    // Eight devices with four opens each, side by side.
    std::vector<std::string> uids;
    std::vector<std::future<std::string>> runs;
    for (int i = 1; i <= 8; ++i) {
        uids.push_back("RACE-00000" + std::to_string(i) + "-ABCDEF");
        runs.push_back(std::async(std::launch::async, [&, uid = uids.back()] { return openRounds(server, logins, uid, 4); }));
    }
    for (size_t i = 0; i < runs.size(); ++i) EXPECT_EQ(runs[i].get(), "") << uids[i];
    // The punched road did run alongside the LAN.
    EXPECT_GE(server.count(uint8_t(PktType::P2PReq)), 32);
}
