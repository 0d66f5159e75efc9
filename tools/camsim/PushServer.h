#pragma once
// Simulated push server: reads requests (16-byte head: command, big-endian
// payload length, 0x8888, second command; then the payload) and answers each
// with a 20-byte head (command, big-endian length, 0x8888, result) and, on
// success, the payload its command calls for: a session value for a login,
// the subscription id for a register (alone or combined with a login).
#include "tools/camsim/LoopbackTcpServer.h"

#include <cstdint>
#include <mutex>
#include <vector>

namespace camsim {

class PushServer {
public:
    // The serving thread ends before the members it uses go.
    ~PushServer() { stop(); }

    static constexpr uint32_t kLogin = 0x10000, kRegister = 0x10002, kBind = 0x10004, kUnbind = 0x10006;

    int start(int port = 0) { return server_.start(port, [this](int fd) { serve(fd); }); }
    void stop() { server_.stop(); }
    int port() const { return server_.port(); }

    struct Behaviour {
        int32_t result = 0;             // result field of every reply
        uint32_t magic = 0x8888;        // magic of every reply
        uint32_t subscriptionId = 4242; // handed out for a register
        int announcedLength = -1;       // >= 0: length written in the head instead
    };
    void setBehaviour(const Behaviour &b);

    // Every byte each connection sent, one entry per connection.
    std::vector<std::vector<uint8_t>> connections() const;

private:
    void serve(int fd);
    LoopbackTcpServer server_;
    mutable std::mutex mutex_;
    Behaviour behaviour_;
    std::vector<std::vector<uint8_t>> connections_;
};

}  // namespace camsim
