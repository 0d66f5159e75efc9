#pragma once
// A wake-up server stand-in on 127.0.0.1: answers each 72-byte state request
// with a 12-byte reply carrying a chosen device state, and for a sleeping
// device takes the wake request that follows on the same connection. It
// keeps every request it received, per connection, for tests to compare.
#include <netinet/in.h>

#include <array>
#include <cstdint>
#include <mutex>
#include <vector>

#include "tools/camsim/LoopbackTcpServer.h"

namespace camsim {

class WakeUpServer {
public:
    using Request = std::array<uint8_t, 72>;

    // state: 0 online, 1 asleep, any other value off-line.
    explicit WakeUpServer(int32_t state = 0) : state_(state) {}
    ~WakeUpServer() { stop(); }

    // Listens on a port of the system's choice; the port, or -1.
    int start();
    void stop() { server_.stop(); }
    sockaddr_in addr() const;

    int connections() const;
    // The requests of each connection, in order.
    std::vector<std::vector<Request>> requests() const;

private:
    void serve(int fd);
    int32_t state_;
    LoopbackTcpServer server_;
    mutable std::mutex mutex_;
    std::vector<std::vector<Request>> requests_;
};

}  // namespace camsim
