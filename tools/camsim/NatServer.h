#pragma once
// A P2P server stand-in for network detection: answers every Hello with a
// HelloAck that reports a chosen public address (by default the address the
// Hello came from, as a real server sees it). Binds a loopback or namespace
// address only.
#include <netinet/in.h>

#include <atomic>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

namespace camsim {

class NatServer {
public:
    struct Options {
        std::string bindIp = "127.0.0.1";
        uint16_t port = 0;                   // 0: a port of the system's choice
        std::optional<sockaddr_in> reported; // the public address to report
        int answerLength = 20;               // a shorter answer (12) carries no whole address
        bool silent = false;                 // counts Hellos but never answers
    };

    NatServer() = default;
    ~NatServer() { stop(); }
    NatServer(const NatServer &) = delete;
    NatServer &operator=(const NatServer &) = delete;

    // Binds and starts answering. false when the address cannot be bound.
    bool start(const Options &options);
    void stop();

    uint16_t port() const { return port_; }
    // The server's own address (what a client puts in its server list).
    sockaddr_in addr() const;
    int hellos() const { return hellos_.load(); }

private:
    void run();
    Options options_;
    int fd_ = -1;
    uint16_t port_ = 0;
    std::atomic<bool> running_{false};
    std::atomic<int> hellos_{0};
    std::thread thread_;
};

}  // namespace camsim
