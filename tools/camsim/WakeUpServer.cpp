/*
 * Accepts loopback TCP connections and, for each one, records its 72-byte requests in a
 * per-connection list, replying to the first with a 12-byte reply that carries the configured
 * state. Only for state 1 does it then read a second request on the same connection. The request
 * lists are shared across connection handlers under one mutex.
 */
#include "tools/camsim/WakeUpServer.h"

#include <arpa/inet.h>

#include "base/ByteStream.h"

namespace camsim {

int WakeUpServer::start() {
    // Port 0 lets the system pick the port.
    return server_.start(0, [this](int fd) { serve(fd); });
}

sockaddr_in WakeUpServer::addr() const {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(uint16_t(server_.port()));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return a;
}

int WakeUpServer::connections() const {
    std::lock_guard<std::mutex> g(mutex_);
    return int(requests_.size());
}

std::vector<std::vector<WakeUpServer::Request>> WakeUpServer::requests() const {
    std::lock_guard<std::mutex> g(mutex_);
    return requests_;
}

void WakeUpServer::serve(int fd) {
    size_t index;
    {
        std::lock_guard<std::mutex> g(mutex_);
        // The slot is reserved before any read, so a connection that sends nothing still counts;
        // the fixed index keeps concurrent connections in their own lists.
        index = requests_.size();
        requests_.emplace_back();
    }
    auto take = [&](Request *r) {
        // Only a complete 72-byte request is recorded.
        if (!LoopbackTcpServer::readExact(fd, r->data(), r->size())) return false;
        std::lock_guard<std::mutex> g(mutex_);
        requests_[index].push_back(*r);
        return true;
    };
    Request req{};
    if (!take(&req)) return;
    uint8_t reply[12] = {};
    std::copy(req.begin(), req.begin() + 8, reply);  // not read by the client
    // Bytes 8 to 11 of the reply carry the state as a 32-bit word.
    wz::wl32(reply + 8, uint32_t(state_));
    if (!LoopbackTcpServer::writeAll(fd, reply, sizeof reply)) return;
    // req is reused for the second request.
    if (state_ == 1) take(&req);  // the wake request
}

}  // namespace camsim
