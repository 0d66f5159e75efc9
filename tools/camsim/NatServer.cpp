/*
 * A UDP server whose thread receives on one socket and counts each well-formed Hello. Unless it is
 * silent, it answers the sender with a HelloAck that carries either Options::reported or the
 * sender's own address. start() stops any earlier run, binds bindIp:port, reads back the bound
 * port and starts the thread. stop() joins the thread before closing the socket.
 */
#include "tools/camsim/NatServer.h"

#include <arpa/inet.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "p2pstack/Packets.h"

namespace camsim {

bool NatServer::start(const Options &options) {
    stop();
    options_ = options;
    int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(options.port);
    socklen_t len = sizeof a;
    if (inet_pton(AF_INET, options.bindIp.c_str(), &a.sin_addr) != 1 ||
        bind(fd, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0 ||
        getsockname(fd, reinterpret_cast<sockaddr *>(&a), &len) != 0) {
        close(fd);
        return false;
    }
    fd_ = fd;
    port_ = ntohs(a.sin_port);
    running_ = true;
    thread_ = std::thread([this] { run(); });
    return true;
}

void NatServer::stop() {
    running_ = false;
    if (thread_.joinable()) thread_.join();
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
}

sockaddr_in NatServer::addr() const {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port_);
    inet_pton(AF_INET, options_.bindIp.c_str(), &a.sin_addr);
    return a;
}

void NatServer::run() {
    while (running_) {
        pollfd p{fd_, POLLIN, 0};
        if (poll(&p, 1, 50) <= 0) continue;
        uint8_t buf[PKT_MAX_DATAGRAM];
        sockaddr_in from{};
        socklen_t len = sizeof from;
        ssize_t n = recvfrom(fd_, buf, sizeof buf, 0, reinterpret_cast<sockaddr *>(&from), &len);
        // Datagrams shorter than a header, or not an empty Hello, are dropped without being
        // counted.
        if (n < PKT_HEADER_SIZE || Pkt_Parse_Empty(buf, size_t(n), PktType::Hello) < 0) continue;
        ++hellos_;
        if (options_.silent) continue;
        PktNode ack;
        int alen = Pkt_Build_HelloAck(&ack, options_.reported.value_or(from));
        if (alen <= 0) continue;
        // A short answer keeps its header but loses the tail of the record.
        if (options_.answerLength >= PKT_HEADER_SIZE && options_.answerLength < alen) {
            alen = options_.answerLength;
            ack.data[2] = 0;
            ack.data[3] = uint8_t(alen - PKT_HEADER_SIZE);
        }
        sendto(fd_, ack.data, size_t(alen), 0, reinterpret_cast<sockaddr *>(&from), sizeof from);
    }
}

}  // namespace camsim
