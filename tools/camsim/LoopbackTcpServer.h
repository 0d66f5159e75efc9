#pragma once
// A TCP server on 127.0.0.1 for the test peer's small request/reply services:
// one thread accepts and serves each connection in turn with the handler.
#include <atomic>
#include <cstdint>
#include <functional>
#include <thread>
#include <vector>

namespace camsim {

class LoopbackTcpServer {
public:
    using Handler = std::function<void(int fd)>;

    LoopbackTcpServer() = default;
    ~LoopbackTcpServer() { stop(); }
    LoopbackTcpServer(const LoopbackTcpServer &) = delete;
    LoopbackTcpServer &operator=(const LoopbackTcpServer &) = delete;

    // Listens on 127.0.0.1:port (0: a port of the system's choice). Returns
    // the port, or -1.
    int start(int port, Handler handler);
    void stop();
    int port() const { return port_; }

    // Reads exactly n bytes within timeoutMs; false when the peer closed first.
    static bool readExact(int fd, void *buf, size_t n, int timeoutMs = 3000);
    static bool writeAll(int fd, const void *data, size_t n);

private:
    void run();
    Handler handler_;
    std::atomic<bool> running_{false};
    std::thread thread_;
    int listenFd_ = -1;
    int port_ = -1;
};

}  // namespace camsim
