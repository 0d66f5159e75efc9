#pragma once
// Helpers for tests and benchmarks of sessions and channels: a raw UDP peer on
// loopback, a proxy that drops, duplicates, delays and reorders datagrams,
// and a pair of sessions (client and device) joined by the punch handshake.
// Everything binds 127.0.0.1, except a proxy given another host of this
// machine (the test namespace's LAN address, for the LAN rules).
#include <arpa/inet.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <random>
#include <thread>
#include <vector>

#include "p2pstack/Packets.h"
#include "p2pstack/Session.h"
#include "p2pstack/Stack.h"

namespace sessiontest {

inline sockaddr_in loopback(uint16_t port) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return a;
}

inline uint16_t portOf(int fd) {
    sockaddr_in a{};
    socklen_t len = sizeof a;
    getsockname(fd, reinterpret_cast<sockaddr *>(&a), &len);
    return ntohs(a.sin_port);
}

// host:port, host in host byte order.
inline sockaddr_in hostAddr(uint32_t host, uint16_t port) {
    sockaddr_in a = loopback(port);
    a.sin_addr.s_addr = htonl(host);
    return a;
}

inline int openUdpOn(uint32_t host) {
    int fd = socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK, 0);
    sockaddr_in a = hostAddr(host, 0);
    bind(fd, reinterpret_cast<sockaddr *>(&a), sizeof a);
    return fd;
}

inline int openLoopbackUdp() { return openUdpOn(INADDR_LOOPBACK); }

inline int64_t nowUs() {
    return std::chrono::duration_cast<std::chrono::microseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// A bare UDP endpoint that plays a server, a relay or a peer by hand, on
// 127.0.0.1 or another loopback host (another host to the sessions).
class RawPeer {
public:
    explicit RawPeer(uint32_t host = INADDR_LOOPBACK) : host_(host), fd_(openUdpOn(host)) {}
    ~RawPeer() { close(fd_); }
    uint16_t port() const { return portOf(fd_); }
    sockaddr_in addr() const { return hostAddr(host_, port()); }
    void send(const PktNode &n, uint16_t toPort) { sendBytes(n.data, n.length, toPort); }
    void sendBytes(const uint8_t *d, size_t len, uint16_t toPort) {
        sockaddr_in to = loopback(toPort);
        sendto(fd_, d, len, 0, reinterpret_cast<sockaddr *>(&to), sizeof to);
    }
    // Next datagram within ms, or an empty vector.
    std::vector<uint8_t> recv(int ms, sockaddr_in *from = nullptr) {
        pollfd p{fd_, POLLIN, 0};
        if (poll(&p, 1, ms) <= 0) return {};
        std::vector<uint8_t> buf(2048);
        sockaddr_in src{};
        socklen_t len = sizeof src;
        ssize_t n = recvfrom(fd_, buf.data(), buf.size(), 0, reinterpret_cast<sockaddr *>(&src), &len);
        if (n < 0) return {};
        buf.resize(size_t(n));
        if (from) *from = src;
        return buf;
    }
    // Waits up to ms for a datagram of the given type, skipping others.
    std::vector<uint8_t> recvType(PktType type, int ms, sockaddr_in *from = nullptr) {
        auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (std::chrono::steady_clock::now() < end) {
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
            auto d = recv(int(left.count()) + 1, from);
            if (d.size() >= 4 && d[1] == uint8_t(type)) return d;
        }
        return {};
    }
    // Every datagram arriving within ms.
    std::vector<std::vector<uint8_t>> drain(int ms) {
        std::vector<std::vector<uint8_t>> all;
        auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (std::chrono::steady_clock::now() < end) {
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
            auto d = recv(int(left.count()) + 1);
            if (!d.empty()) all.push_back(std::move(d));
        }
        // What had already arrived counts too, however late this thread ran.
        for (auto d = recv(0); !d.empty(); d = recv(0)) all.push_back(std::move(d));
        return all;
    }

private:
    uint32_t host_;
    int fd_;
};

// The server of the sessions makeSession makes: their set-up takes server
// answers only from it.
inline RawPeer &testServer() {
    static RawPeer server;
    return server;
}

// Forwards datagrams between two endpoints A and B. Each side sends to the
// port facing it; the proxy sends on from the port facing the other side, so
// each end sees the proxy as its peer. Impairments apply only while enabled.
class LossyProxy {
public:
    struct Options {
        double loss = 0;       // probability a datagram is dropped
        double duplicate = 0;  // probability a datagram is sent twice
        int maxDelayUs = 0;    // uniform delay 0..max; unequal delays reorder
        uint32_t seed = 1;
        uint32_t host = INADDR_LOOPBACK;  // where the proxy and both ends are, host byte order
    };

    explicit LossyProxy(Options o)
        : opt_(o), rng_(o.seed), fa_(openUdpOn(o.host)), fb_(openUdpOn(o.host)) {}
    ~LossyProxy() {
        stop();
        close(fa_);
        close(fb_);
    }
    uint16_t portFacingA() const { return portOf(fa_); }
    uint16_t portFacingB() const { return portOf(fb_); }
    void start(uint16_t aPort, uint16_t bPort) {
        aPort_ = aPort;
        bPort_ = bPort;
        run_ = true;
        thread_ = std::thread([this] { loop(); });
    }
    void stop() {
        run_ = false;
        if (thread_.joinable()) thread_.join();
    }
    void impair(bool on) { impair_ = on; }
    uint64_t dropped() const { return dropped_; }
    uint64_t duplicated() const { return duplicated_; }
    uint64_t forwarded() const { return forwarded_; }

private:
    struct Pending {
        int fd;
        uint16_t toPort;
        std::vector<uint8_t> data;
    };

    void take(int fromFd) {
        uint8_t buf[2048];
        for (;;) {
            ssize_t n = recv(fromFd, buf, sizeof buf, 0);
            if (n < 0) return;
            // From A (it sends to the port facing A) on to B, and back.
            int outFd = fromFd == fa_ ? fb_ : fa_;
            uint16_t to = fromFd == fa_ ? bPort_ : aPort_;
            std::vector<uint8_t> d(buf, buf + n);
            int copies = 1;
            if (impair_) {
                if (unit_(rng_) < opt_.loss) {
                    ++dropped_;
                    continue;
                }
                if (unit_(rng_) < opt_.duplicate) {
                    ++duplicated_;
                    copies = 2;
                }
            }
            for (int i = 0; i < copies; ++i) {
                int64_t delay = impair_ && opt_.maxDelayUs > 0 ? int64_t(unit_(rng_) * opt_.maxDelayUs) : 0;
                queue_.emplace(nowUs() + delay, Pending{outFd, to, d});
            }
        }
    }

    void flushDue() {
        int64_t now = nowUs();
        while (!queue_.empty() && queue_.begin()->first <= now) {
            Pending &p = queue_.begin()->second;
            sockaddr_in to = hostAddr(opt_.host, p.toPort);
            sendto(p.fd, p.data.data(), p.data.size(), 0, reinterpret_cast<sockaddr *>(&to), sizeof to);
            ++forwarded_;
            queue_.erase(queue_.begin());
        }
    }

    void loop() {
        while (run_) {
            int wait = 5;
            if (!queue_.empty()) {
                int64_t due = queue_.begin()->first - nowUs();
                wait = due <= 0 ? 0 : int(due / 1000);
            }
            pollfd p[2] = {{fa_, POLLIN, 0}, {fb_, POLLIN, 0}};
            poll(p, 2, wait);
            if (p[0].revents & POLLIN) take(fa_);
            if (p[1].revents & POLLIN) take(fb_);
            flushDue();
        }
    }

    Options opt_;
    std::mt19937 rng_;
    std::uniform_real_distribution<double> unit_{0.0, 1.0};
    int fa_, fb_;
    uint16_t aPort_ = 0, bPort_ = 0;
    std::atomic<bool> run_{false}, impair_{false};
    std::atomic<uint64_t> dropped_{0}, duplicated_{0}, forwarded_{0};
    std::multimap<int64_t, Pending> queue_;
    std::thread thread_;
};

inline const char *kTestUid = "ABCD-123456-EFGH";

inline CSessionPtr makeSession(Stack &stack, uint8_t kind, const char *uid = kTestUid) {
    int result = 0;
    const sockaddr_in server = testServer().addr();
    CSessionPtr s = CSession_Get(&stack, kind, 0, uid, 0, 20, 1, &server, stack.netInfo.get(),
                                 uint32_t(stack.channels), uint32_t(stack.queueSize), stack.payloadSize, &result);
    return s;
}

// As if a server had named this host to punch towards: the session then
// takes punch packets from every port of it.
inline void punchTowards(CSession *s, uint32_t host = INADDR_LOOPBACK) { CSession_PunchHostAdd(s, hostAddr(host, 0)); }

inline CSessionPtr makeSessionWithServer(Stack &stack, uint8_t kind, const sockaddr_in &server) {
    int result = 0;
    return CSession_Get(&stack, kind, 0, kTestUid, 0, 20, 1, &server, stack.netInfo.get(), uint32_t(stack.channels),
                        uint32_t(stack.queueSize), stack.payloadSize, &result);
}

// Puts a session straight into the connected state with `peer` as its peer.
inline void forceConnected(CSession *s, const sockaddr_in &peer, uint8_t mode = kModeDirect) {
    {
        std::lock_guard<std::mutex> g(s->addrLock);
        if (s->bCorD == kKindDevice) s->clientAddr = peer;
        else s->devAddr = peer;
    }
    s->bMode = mode;
    CSession_Status_Set(s, 0, {}, uint16_t(0));
}

template <class F>
inline bool waitFor(F cond, int ms) {
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < end) {
        if (cond()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return cond();
}

// Counts datagrams by packet type.
inline std::map<uint8_t, int> countTypes(const std::vector<std::vector<uint8_t>> &all) {
    std::map<uint8_t, int> m;
    for (const auto &d : all)
        if (d.size() >= 4) m[d[1]]++;
    return m;
}

// A stack with its stores, for tests that make sessions by hand.
struct TestStack {
    Stack stack;
    TestStack(int channels = 8, int queue = 256) {
        stack.setLimits(8, channels, queue, nullptr);
        stack.createState();
    }
};

inline bool waitStatus(CSession *s, int want, int ms) {
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < end) {
        if (CSession_Status_Get(s) == want) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return CSession_Status_Get(s) == want;
}

// Joins a client and a device session (made by makeSession) by the punch
// road: their server sends each a PunchTo naming the port at which it reaches the other (a
// proxy's ports, or the other session's own). True once both are connected.
inline bool punchConnect(CSession *client, CSession *device, uint16_t devicePortForClient,
                         uint16_t clientPortForDevice, uint32_t host = INADDR_LOOPBACK) {
    RawPeer &server = testServer();
    PktNode n;
    for (int attempt = 0; attempt < 5; ++attempt) {
        Pkt_Build_PunchTo(&n, hostAddr(host, devicePortForClient));
        server.send(n, client->localPort);
        Pkt_Build_PunchTo(&n, hostAddr(host, clientPortForDevice));
        server.send(n, device->localPort);
        if (waitStatus(client, 0, 1000) && waitStatus(device, 0, 1000)) return true;
    }
    return false;
}

}  // namespace sessiontest
