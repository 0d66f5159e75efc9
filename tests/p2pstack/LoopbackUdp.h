#pragma once
// A UDP socket bound to 127.0.0.1 on a port of the system's choice, for tests
// that watch what the stack sends.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <vector>

struct LoopbackUdp {
    int fd = -1;
    sockaddr_in addr{};

    LoopbackUdp() {
        fd = socket(AF_INET, SOCK_DGRAM, 0);
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof addr;
        if (fd < 0 || bind(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr) != 0 ||
            getsockname(fd, reinterpret_cast<sockaddr *>(&addr), &len) != 0) {
            if (fd >= 0) close(fd);
            fd = -1;
        }
    }
    ~LoopbackUdp() {
        if (fd >= 0) close(fd);
    }
    LoopbackUdp(const LoopbackUdp &) = delete;
    LoopbackUdp &operator=(const LoopbackUdp &) = delete;

    // Whether a datagram is waiting now.
    bool pending() const {
        pollfd p{fd, POLLIN, 0};
        return poll(&p, 1, 0) == 1;
    }
    // The next datagram within timeoutMs, or an empty vector.
    std::vector<uint8_t> receive(int timeoutMs = 5000) const {
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, timeoutMs) != 1) return {};
        std::vector<uint8_t> buf(2048);
        ssize_t n = recv(fd, buf.data(), buf.size(), 0);
        buf.resize(n > 0 ? size_t(n) : 0);
        return buf;
    }
};
