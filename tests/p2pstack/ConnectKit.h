#pragma once
// Helpers of the connect tests: a polled wait, a client stack that
// de-initialises itself, a simulated device started against a server, the
// test namespace's LAN, and an echo round trip through a simulated device.
#include <algorithm>
#include <chrono>
#include <future>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include <arpa/inet.h>

#include <memory>

#include "p2pstack/P2PApi.h"
#include "p2pstack/Stack.h"
#include "p2pstack/Utils.h"
#include "tools/camsim/P2PServer.h"
#include "tools/camsim/SimDevice.h"

namespace wztest {

// Polls cond every 10 ms for up to ms; its last value.
template <class F>
bool waitUntil(F cond, int ms) {
    for (int i = 0; i < ms / 10 && !cond(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return cond();
}

// The client's stack, initialised for one server, de-initialised at the end.
struct ClientStack {
    Stack st;
    explicit ClientStack(const std::string &serverString, int sessions = 4) {
        EXPECT_EQ(P2P_Init(st, serverString.c_str(), sessions, 8, 256, 1024, "client"), 0);
    }
    ~ClientStack() { P2P_DeInit(st); }
};

// Whether the test runs inside the test network namespace, whose LAN is the
// 10.77.0.0/24 pair (broadcasts need it).
inline bool insideTestLan() {
    sockaddr_in lan{};
    GetLanIP(&lan);
    char t[INET_ADDRSTRLEN] = {};
    inet_ntop(AF_INET, &lan.sin_addr, t, sizeof t);
    return std::string(t).rfind("10.77.0.", 0) == 0;
}

// A simulated device of `uid` that listens with the server's string and,
// when it logs in, is registered at the server before this returns.
inline std::unique_ptr<camsim::SimDevice> startSimDevice(camsim::P2PServer &server, const std::string &uid,
                                                         bool login) {
    camsim::SimDevice::Options o;
    o.uid = uid;
    o.serverString = server.serverString();
    o.login = login;
    auto d = std::make_unique<camsim::SimDevice>(o);
    EXPECT_EQ(d->start(), 0);
    if (login) {
        EXPECT_TRUE(server.waitDeviceLogin(uid, 5000));
    }
    return d;
}

// Sends `bytes` on a channel while reading the device's echo back; true
// when every byte came back in order.
inline bool echoRoundTrip(Stack &st, int h, uint8_t channel, size_t bytes, uint32_t seed) {
    std::vector<uint8_t> out(bytes), back(bytes);
    std::mt19937 rng(seed);
    for (auto &b : out) b = uint8_t(rng());
    auto writer = std::async(std::launch::async, [&] {
        size_t off = 0;
        while (off < bytes) {
            int n = int(std::min<size_t>(8192, bytes - off));
            if (PPPP_Write(st, h, channel, out.data() + off, n) != n) return false;
            off += size_t(n);
        }
        return true;
    });
    int len = int(bytes);
    int r = P2P_Read(st, h, channel, back.data(), &len, 15000);
    bool wrote = writer.get();
    return wrote && r == 0 && len == int(bytes) && back == out;
}

}  // namespace wztest
