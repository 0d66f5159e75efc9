// Reliable-channel throughput and one-way latency between two sessions at 0,
// 1, 5 and 10% datagram loss (a proxy drops datagrams in both directions),
// over the loopback address (the stack's Internet rules) and over the test
// namespace's LAN address (its LAN rules), beside a TCP connection on
// loopback for scale. Every byte is checked on arrival: the writers send a
// known byte stream, the readers compare each byte in order and the run
// prints a checksum of what was sent beside one of what arrived.
// Run it under netns-run like the tests (the LAN address exists only there).
#include <netinet/tcp.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "p2pstack/Channel.h"
#include "tests/p2pstack/SessionTestKit.h"

using namespace sessiontest;

namespace {

// Throughput is counted over this many seconds, after a one-second warm-up that is not counted.
constexpr int kThroughputSeconds = 4;
// 300 messages 5 ms apart keep each latency run at least 1.5 s long. Each message is 64 bytes,
// room for the 8-byte send time at its start.
constexpr int kLatencyMessages = 300;
constexpr int kLatencyGapMs = 5;
constexpr int kMessageSize = 64;

// One row's figures. The channel rows fill only p50 and p99 here; runTcp fills all three.
struct Result {
    double mbps = 0;
    double p50 = 0, p99 = 0;  // ms
};

// Takes v by value, so the caller's samples stay unsorted, and returns 0 when empty. It picks
// index floor(p*n) clamped to the last: of 300 samples, p 0.5 picks index 150 and p 0.99 picks
// 297.
double percentile(std::vector<double> v, double p) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, size_t(p * double(v.size())))];
}

// Messages carry their send time; the reader takes the difference.
struct LatencyProbe {
    std::vector<double> samples;
    // Writes the microsecond clock into the first 8 bytes. take() reads them back and stores the
    // difference in milliseconds. Writer and reader are threads of one process, so both stamps
    // come from the same clock.
    void stampInto(uint8_t *msg) {
        int64_t t = nowUs();
        std::memcpy(msg, &t, sizeof t);
    }
    void take(const uint8_t *msg) {
        int64_t t;
        std::memcpy(&t, msg, sizeof t);
        samples.push_back(double(nowUs() - t) / 1000.0);
    }
};

constexpr uint32_t kLanHost = 0x0A4D0001;  // 10.77.0.1, the namespace's LAN side

// The byte stream a writer sends and its reader expects: a 64-bit LCG, one
// byte per step.
struct Stream {
    // Writer and reader each build a Stream from the same seed, so the reader can regenerate every
    // byte the writer sent. Each byte is the state's top 8 bits.
    uint64_t state;
    explicit Stream(uint32_t seed) : state(seed * 0x9E3779B97F4A7C15ull + 1) {}
    uint8_t next() {
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        return uint8_t(state >> 56);
    }
};

// FNV-1a, to print what was sent beside what arrived.
struct Checksum {
    uint64_t h = 0xcbf29ce484222325ull;
    void add(const uint8_t *d, size_t n) {
        for (size_t i = 0; i < n; ++i) h = (h ^ d[i]) * 0x100000001b3ull;
    }
};

struct Pair {
    Stack stack;
    CSessionPtr client, device;
    LossyProxy proxy;
    uint32_t host;
    // Both sessions live on one stack, with the proxy between their local ports. throughput() and
    // latency() call connect() before any data moves.
    Pair(double loss, uint32_t h) : proxy({loss, 0, 0, 99, h}), host(h) {
        stack.setLimits(4, 8, 256, nullptr);
        stack.createState();
        stack.RespThread_Start();
        client = makeSession(stack, kKindClient);
        device = makeSession(stack, kKindDevice);
        proxy.start(client->localPort, device->localPort);
    }
    bool connect() {
        if (!punchConnect(client.get(), device.get(), proxy.portFacingA(), proxy.portFacingB(), host)) return false;
        stack.attachSession(client);
        stack.attachSession(device);
        // Loss is switched on only after both sessions are connected and attached to the stack.
        proxy.impair(true);
        return true;
    }
    ~Pair() {
        stack.destroyState();
        proxy.stop();
    }
};

struct Throughput {
    double mbps = 0;
    // Cleared by the final check when checksums or byte counts disagree, or when a reader saw a
    // wrong byte.
    bool intact = true;  // every byte arrived in order, checksums equal
};

// Bytes per second over `channels` channels, each kept full by its own writer.
Throughput throughput(double loss, int channels, uint32_t host) {
    // Each channel gets a writer thread and a reader thread sharing this Pair. They run until
    // `run` is cleared after the measuring window.
    Pair p(loss, host);
    if (!p.connect()) return {0, false};
    std::atomic<bool> run{true};
    std::atomic<uint64_t> got{0};
    std::atomic<bool> intact{true};
    std::vector<uint64_t> sentSum(static_cast<size_t>(channels)), gotSum(static_cast<size_t>(channels));
    std::vector<uint64_t> sentBytes(static_cast<size_t>(channels)), gotBytes(static_cast<size_t>(channels));
    std::vector<std::thread> threads;
    for (int ch = 0; ch < channels; ++ch) {
        threads.emplace_back([&, ch] {
            Stream stream(uint32_t(ch) + 1);
            std::vector<uint8_t> buf(16384);
            // off starts at the end, so the first pass fills buf. A partial write leaves off
            // inside buf and the next write resumes there, so the bytes sent stay in stream order.
            size_t off = buf.size();
            uint64_t total = 0;
            while (run) {
                if (off == buf.size()) {
                    for (auto &b : buf) b = stream.next();
                    off = 0;
                }
                int w = CSession_DataWrite(p.client.get(), uint32_t(ch), buf.data() + off, int(buf.size() - off));
                // A write that takes nothing waits 1 ms instead of spinning.
                if (w > 0) off += size_t(w), total += uint64_t(w);
                else std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
            sentBytes[size_t(ch)] = total;
        });
        threads.emplace_back([&, ch] {
            Stream stream(uint32_t(ch) + 1);
            Checksum sum;
            std::vector<uint8_t> buf(65536);
            uint64_t total = 0;
            while (run) {
                int r = CSession_DataRead(p.device.get(), uint32_t(ch), buf.data(), int(buf.size()));
                if (r > 0) {
                    for (int i = 0; i < r; ++i)
                        if (buf[size_t(i)] != stream.next()) intact = false;
                    sum.add(buf.data(), size_t(r));
                    total += uint64_t(r);
                    // got is shared by all channels, so with 8 channels the figure is their sum.
                    got += uint64_t(r);
                } else {
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
                }
            }
            gotSum[size_t(ch)] = sum.h;
            gotBytes[size_t(ch)] = total;
        });
    }
    std::this_thread::sleep_for(std::chrono::seconds(1));  // past the window's start
    // Taking the difference from here leaves out the bytes that arrived during the warm-up.
    uint64_t start = got;
    int64_t t0 = nowUs();
    std::this_thread::sleep_for(std::chrono::seconds(kThroughputSeconds));
    // For example, 200,000,000 bytes in 4,000,000 us is 50 bytes per us, which is 50 MB/s.
    double mbps = double(got - start) / double(nowUs() - t0);  // bytes per us = MB/s
    run = false;
    for (auto &t : threads) t.join();
    // The sent stream's checksum over as many bytes as arrived.
    bool same = intact;
    for (int ch = 0; ch < channels; ++ch) {
        Stream stream(uint32_t(ch) + 1);
        Checksum sum;
        // A reader can stop at any point in the stream, so only the first gotBytes bytes of the
        // writer's stream are hashed. Equal sums then show that the received prefix matches what
        // was sent.
        for (uint64_t i = 0; i < gotBytes[size_t(ch)]; ++i) {
            uint8_t b = stream.next();
            sum.add(&b, 1);
        }
        sentSum[size_t(ch)] = sum.h;
        // This also requires that no channel received more than its writer counted as sent.
        same = same && sum.h == gotSum[size_t(ch)] && gotBytes[size_t(ch)] <= sentBytes[size_t(ch)];
    }
    return {mbps, same};
}

// One-way latency of small messages on an otherwise idle session.
void latency(double loss, uint32_t host, Result *res) {
    // If connect fails, res keeps p50 and p99 at zero.
    Pair p(loss, host);
    if (!p.connect()) return;
    LatencyProbe probe;
    std::thread reader([&] {
        std::vector<uint8_t> buf(kMessageSize);
        size_t have = 0;
        // The reader gives up after 30 s, so lost messages cannot hang the run.
        auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (int(probe.samples.size()) < kLatencyMessages && std::chrono::steady_clock::now() < end) {
            int r = CSession_DataRead(p.device.get(), 0, buf.data() + have, int(kMessageSize - have));
            if (r > 0) {
                have += size_t(r);
                // A message can arrive over several reads. Its bytes gather in buf until all 64
                // are there, then the stamp is taken and the buffer starts again.
                if (have == size_t(kMessageSize)) {
                    probe.take(buf.data());
                    have = 0;
                }
            } else {
                std::this_thread::sleep_for(std::chrono::microseconds(200));
            }
        }
    });
    for (int i = 0; i < kLatencyMessages; ++i) {
        uint8_t msg[kMessageSize] = {};
        probe.stampInto(msg);
        CSession_DataWrite(p.client.get(), 0, msg, kMessageSize);
        std::this_thread::sleep_for(std::chrono::milliseconds(kLatencyGapMs));
    }
    reader.join();
    res->p50 = percentile(probe.samples, 0.50);
    res->p99 = percentile(probe.samples, 0.99);
}

Result runTcp() {
    Result res;
    // Binding port 0 lets the system pick a port, and portOf reads it back.
    int ls = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a = loopback(0);
    bind(ls, reinterpret_cast<sockaddr *>(&a), sizeof a);
    listen(ls, 1);
    int port = portOf(ls);
    int c = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in to = loopback(uint16_t(port));
    connect(c, reinterpret_cast<sockaddr *>(&to), sizeof to);
    int s = accept(ls, nullptr, nullptr);
    int one = 1;
    // TCP_NODELAY on the sending side makes each 64-byte message go out at once instead of waiting
    // to be combined with later data.
    setsockopt(c, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);

    std::atomic<bool> run{true};
    std::atomic<uint64_t> got{0};
    std::thread reader([&] {
        std::vector<uint8_t> buf(65536);
        while (run) {
            ssize_t r = recv(s, buf.data(), buf.size(), 0);
            if (r <= 0) break;
            got += uint64_t(r);
        }
    });
    std::vector<uint8_t> buf(16384, 0x42);
    int64_t t0 = nowUs();
    while (nowUs() - t0 < int64_t(kThroughputSeconds) * 1000000) send(c, buf.data(), buf.size(), 0);
    // got is read the moment sending stops, so bytes still in flight are not counted.
    res.mbps = double(got) / double(nowUs() - t0);
    run = false;
    // Shutting the write side makes the reader's blocked recv return 0, so the reader leaves its
    // loop. Clearing run alone would not wake it.
    shutdown(c, SHUT_WR);
    reader.join();
    close(s);
    close(c);

    // Latency over a fresh connection.
    c = socket(AF_INET, SOCK_STREAM, 0);
    connect(c, reinterpret_cast<sockaddr *>(&to), sizeof to);
    s = accept(ls, nullptr, nullptr);
    setsockopt(c, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    LatencyProbe probe;
    std::thread lreader([&] {
        uint8_t msg[kMessageSize];
        for (int i = 0; i < kLatencyMessages; ++i) {
            size_t have = 0;
            while (have < sizeof msg) {
                ssize_t r = recv(s, msg + have, sizeof msg - have, 0);
                // On an error or end of stream the reader stops early, leaving fewer than 300
                // samples.
                if (r <= 0) return;
                have += size_t(r);
            }
            probe.take(msg);
        }
    });
    for (int i = 0; i < kLatencyMessages; ++i) {
        uint8_t msg[kMessageSize] = {};
        probe.stampInto(msg);
        send(c, msg, sizeof msg, 0);
        std::this_thread::sleep_for(std::chrono::milliseconds(kLatencyGapMs));
    }
    lreader.join();
    res.p50 = percentile(probe.samples, 0.50);
    res.p99 = percentile(probe.samples, 0.99);
    close(s);
    close(c);
    close(ls);
    return res;
}

}  // namespace

int main() {
    for (const auto &[host, label] : {std::pair<uint32_t, const char *>{INADDR_LOOPBACK, "loopback"},
                                      std::pair<uint32_t, const char *>{kLanHost, "LAN 10.77.0.1"}}) {
        std::printf("%s\n", label);
        std::printf("%-22s %12s %9s %12s %10s %10s %10s\n", "path", "MB/s 1 ch", "of 0%", "MB/s 8 ch", "p50 ms",
                    "p99 ms", "bytes");
        double lossFree = 0;
        // Each row builds three fresh Pairs: throughput on one channel, throughput on eight
        // channels, then latency.
        for (double loss : {0.0, 0.01, 0.05, 0.10}) {
            Result r;
            const Throughput one = throughput(loss, 1, host);
            const Throughput eight = throughput(loss, 8, host);
            latency(loss, host, &r);
            // The 0% row comes first, so each later row's "of 0%" column is relative to it. For
            // example, 50 MB/s loss-free and 40 MB/s at 5% prints 80%.
            if (loss == 0.0) lossFree = one.mbps;
            char name[64];
            std::snprintf(name, sizeof name, "channel, %2.0f%% loss", loss * 100);
            std::printf("%-22s %12.2f %8.0f%% %12.2f %10.2f %10.2f %10s\n", name, one.mbps,
                        lossFree > 0 ? 100 * one.mbps / lossFree : 0.0, eight.mbps, r.p50, r.p99,
                        one.intact && eight.intact ? "in order" : "DAMAGED");
            std::fflush(stdout);
        }
    }
    // The TCP row is printed once, after both hosts, with no loss figure and no 8-channel figure.
    Result t = runTcp();
    std::printf("%-22s %12.2f %9s %12s %10.3f %10.3f\n", "TCP loopback", t.mbps, "", "", t.p50, t.p99);
    return 0;
}
