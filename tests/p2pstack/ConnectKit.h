#pragma once
// Helpers of the connect tests: a polled wait, a client stack that
// de-initialises itself, and an echo round trip through a simulated device.
#include <algorithm>
#include <chrono>
#include <future>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "p2pstack/P2PApi.h"
#include "p2pstack/Stack.h"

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
