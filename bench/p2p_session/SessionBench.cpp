// Reliable-channel throughput and round trip over a real connected session:
// the client stack connects by UID through camsim's P2P server to a
// simulated device running our stack, on the punching road and through the
// relay, and pushes data through the stack API (PPPP_Write / PPPP_Read).
// Loopback only; run it under netns-run like the tests.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>
#include <vector>

#include "p2pstack/P2PApi.h"
#include "p2pstack/Stack.h"
#include "tools/camsim/P2PServer.h"
#include "tools/camsim/SimDevice.h"

using namespace std::chrono;
using camsim::P2PRoad;

namespace {

constexpr const char *kUid = "BENCH-000001-ABCDEF";
constexpr int kSeconds = 4;
constexpr int kPings = 300;
constexpr uint8_t kBulk = 1, kPing = 0;

std::atomic<uint64_t> g_received{0};

// Counts what arrives on the bulk channel; echoes the ping channel.
void sinkAndEcho(Stack &st, int h, const std::atomic<bool> &running) {
    std::vector<uint8_t> buf(64 * 1024);
    while (running.load() && _SessionStatusGet(st, h) == 0) {
        bool any = false;
        for (uint8_t ch : {kBulk, kPing}) {
            uint32_t pending = 0, readable = 0;
            if (P2P_ChannelBufferCheck(st, h, ch, &pending, &readable) < 0 || readable == 0) continue;
            int len = int(buf.size());
            P2P_Read(st, h, ch, buf.data(), &len, 0);
            if (len <= 0) continue;
            any = true;
            if (ch == kBulk) g_received += uint64_t(len);
            else P2P_Write(st, h, ch, buf.data(), len, 1000);
        }
        if (!any) std::this_thread::sleep_for(microseconds(200));
    }
}

double percentile(std::vector<double> v, double p) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, size_t(p * double(v.size())))];
}

void runRoad(const char *name, P2PRoad road) {
    camsim::P2PServer server;
    camsim::P2PRelay relay;
    if (server.start() != 0 || relay.start() != 0) {
        std::printf("%-8s could not bind the simulated servers\n", name);
        return;
    }
    server.addRelay(relay.addr());
    server.forceRoad(road);
    camsim::SimDevice::Options o;
    o.uid = kUid;
    o.serverString = server.serverString();
    camsim::SimDevice device(o);
    device.serve = sinkAndEcho;
    if (device.start() != 0 || !server.waitDeviceLogin(kUid, 5000)) {
        std::printf("%-8s device did not log in\n", name);
        return;
    }
    Stack client;
    P2P_Init(client, server.serverString().c_str(), 4, 8, 256, 1024, "bench");
    auto t0 = steady_clock::now();
    int h = P2P_Connect(client, kUid, 0, 0, 20);
    double connectMs = double(duration_cast<microseconds>(steady_clock::now() - t0).count()) / 1000.0;
    if (h < 0) {
        std::printf("%-8s connect failed: %d\n", name, h);
        P2P_DeInit(client);
        return;
    }

    // Throughput: one writer keeps the bulk channel full for kSeconds.
    g_received = 0;
    std::vector<uint8_t> chunk(16 * 1024, 0xA5);
    auto start = steady_clock::now();
    while (steady_clock::now() - start < seconds(kSeconds))
        if (P2P_Write(client, h, kBulk, chunk.data(), int(chunk.size()), 1000) < 0) break;
    // Let what is in flight land before taking the figure.
    uint64_t last = 0;
    do {
        last = g_received;
        std::this_thread::sleep_for(milliseconds(200));
    } while (g_received != last);
    double secs = double(duration_cast<milliseconds>(steady_clock::now() - start).count()) / 1000.0;
    double mbps = double(g_received) / secs / 1e6;

    // Round trip of 64-byte messages, one at a time.
    std::vector<double> rtt;
    uint8_t msg[64] = {}, back[64];
    for (int i = 0; i < kPings; ++i) {
        msg[0] = uint8_t(i);
        auto s = steady_clock::now();
        if (PPPP_Write(client, h, kPing, msg, 64) != 64) break;
        int len = 64;
        if (PPPP_Read(client, h, kPing, back, &len, 2000) != 0 || back[0] != msg[0]) break;
        rtt.push_back(double(duration_cast<microseconds>(steady_clock::now() - s).count()) / 1000.0);
    }
    std::printf("%-8s connect %7.1f ms  throughput %7.2f MB/s  round trip p50 %6.2f ms  p99 %6.2f ms  (%zu pings)\n",
                name, connectMs, mbps, percentile(rtt, 0.5), percentile(rtt, 0.99), rtt.size());
    P2P_Close(client, h);
    P2P_DeInit(client);
    device.stop();
}

}  // namespace

int main() {
    std::printf("Connected-session benchmark over loopback (stack API, %d s per throughput run)\n", kSeconds);
    runRoad("p2p", P2PRoad::P2P);
    runRoad("relay", P2PRoad::Relay);
    return 0;
}
