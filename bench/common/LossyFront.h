#pragma once
// A lossy UDP link in front of one service, for benches: whoever sends to
// the front reaches the service from a socket of its own (so the service
// still tells its peers apart) and hears the answers from the front, as if
// it spoke to the service itself. Each datagram is dropped with the given
// probability in either direction, from a fixed seed, so runs compare.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <map>
#include <random>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace wzbench {

class LossyFront {
public:
    // Binds the front on host:port (a loopback address); ok() tells.
    LossyFront(const std::string &host, uint16_t port, double loss, uint32_t seed = 47)
        : loss_(loss), rng_(seed) {
        host_ = addr(host, 0);
        front_ = openOn(addr(host, port));
    }
    ~LossyFront() {
        run_ = false;
        if (thread_.joinable()) thread_.join();
        for (const auto &f : flows_) close(f.second);
        if (front_ >= 0) close(front_);
    }
    LossyFront(const LossyFront &) = delete;
    LossyFront &operator=(const LossyFront &) = delete;

    bool ok() const { return front_ >= 0; }
    // Starts forwarding to the service.
    void start(const sockaddr_in &service) {
        service_ = service;
        run_ = true;
        thread_ = std::thread([this] { loop(); });
    }
    uint64_t forwarded() const { return forwarded_; }
    uint64_t dropped() const { return dropped_; }

    static sockaddr_in addr(const std::string &host, uint16_t port) {
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(port);
        inet_pton(AF_INET, host.c_str(), &a.sin_addr);
        return a;
    }

private:
    static int openOn(const sockaddr_in &at) {
        const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        if (fd < 0) return -1;
        // Room for the bursts of many cameras' key frames while this thread waits its turn.
        const int buffer = 4 << 20;
        setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &buffer, sizeof buffer);
        setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &buffer, sizeof buffer);
        if (bind(fd, reinterpret_cast<const sockaddr *>(&at), sizeof at) != 0) {
            close(fd);
            return -1;
        }
        return fd;
    }

    static uint64_t key(const sockaddr_in &a) { return (uint64_t(a.sin_addr.s_addr) << 16) | a.sin_port; }

    bool keep() {
        if (unit_(rng_) >= loss_) return true;
        ++dropped_;
        return false;
    }

    void send(int fd, const uint8_t *data, ssize_t n, const sockaddr_in &to) {
        sendto(fd, data, size_t(n), 0, reinterpret_cast<const sockaddr *>(&to), sizeof to);
        ++forwarded_;
    }

    void loop() {
        uint8_t buf[2048];
        std::vector<pollfd> fds;
        std::vector<sockaddr_in> peers;  // beside fds[1..]: whom each flow answers
        while (run_) {
            fds.assign(1, pollfd{front_, POLLIN, 0});
            peers.assign(1, sockaddr_in{});
            for (const auto &[k, fd] : flows_) {
                fds.push_back({fd, POLLIN, 0});
                peers.push_back(flowPeer_[fd]);
            }
            if (poll(fds.data(), fds.size(), 20) <= 0) continue;
            for (size_t i = 0; i < fds.size(); ++i) {
                if (!(fds[i].revents & POLLIN)) continue;
                for (;;) {
                    sockaddr_in from{};
                    socklen_t len = sizeof from;
                    const ssize_t n = recvfrom(fds[i].fd, buf, sizeof buf, 0, reinterpret_cast<sockaddr *>(&from), &len);
                    if (n < 0) break;
                    if (i > 0) {
                        // The service's answer, back to its sender from the front.
                        if (keep()) send(front_, buf, n, peers[i]);
                        continue;
                    }
                    auto it = flows_.find(key(from));
                    if (it == flows_.end()) {
                        const int fd = openOn(host_);
                        if (fd < 0) continue;
                        it = flows_.emplace(key(from), fd).first;
                        flowPeer_[fd] = from;
                    }
                    if (keep()) send(it->second, buf, n, service_);
                }
            }
        }
    }

    double loss_;
    std::mt19937 rng_;
    std::uniform_real_distribution<double> unit_{0.0, 1.0};
    sockaddr_in host_{}, service_{};
    int front_ = -1;
    std::map<uint64_t, int> flows_;         // sender -> its socket towards the service
    std::map<int, sockaddr_in> flowPeer_;  // that socket -> the sender
    std::atomic<bool> run_{false};
    std::atomic<uint64_t> forwarded_{0}, dropped_{0};
    std::thread thread_;
};

}  // namespace wzbench
