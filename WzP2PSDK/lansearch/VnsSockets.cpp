/*
 * Wraps the POSIX calls behind the LAN search: sockets for sending and receiving, an eventfd that
 * cuts a wait short, and the receipt of one datagram as text. A receiver joins the multicast group
 * through the same ip_mreq that Vns_CloseReceiver later uses to leave it, so callers must pass the
 * same `group` flag to both. A search loop calls Vns_Wait, then Vns_ReceiveText when it returns 1.
 * A stop calls Vns_WakeSignal to end that wait.
 */
#include "WzP2PSDK/lansearch/VnsSockets.h"

#include "WzP2PSDK/lansearch/VnsWire.h"

#include <arpa/inet.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>

namespace {

// The group address on every interface; both joining and leaving build it here so the two requests
// match.
ip_mreq groupRequest()
{
    ip_mreq m{};
    inet_pton(AF_INET, VNS_MULTICAST_ADDR, &m.imr_multiaddr);
    m.imr_interface.s_addr = htonl(INADDR_ANY);
    return m;
}

}  // namespace

int Vns_SenderSocket()
{
    const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    const int one = 1;
    // The || stops at the first failing option, and the socket is closed before returning -1.
    if (setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one) != 0 ||
        setsockopt(fd, SOL_SOCKET, SO_BROADCAST, &one, sizeof one) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

int Vns_ReceiverSocket(int port, bool broadcast, bool group)
{
    const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return VNS_RECV_SOCKET;
    const int one = 1, zero = 0;
    if (broadcast)
        setsockopt(fd, SOL_SOCKET, SO_BROADCAST, &one, sizeof one);
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in any{};
    any.sin_family = AF_INET;
    any.sin_port = htons(uint16_t(port));
    // Binds to every local address; SO_REUSEADDR is set before bind so that another socket can
    // share the port.
    if (bind(fd, reinterpret_cast<const sockaddr *>(&any), sizeof any) != 0) {
        close(fd);
        return VNS_RECV_BIND;
    }
    const ip_mreq m = groupRequest();
    // Membership is asked only with `group`, after a successful bind.
    if (group && setsockopt(fd, IPPROTO_IP, IP_ADD_MEMBERSHIP, &m, sizeof m) != 0) {
        close(fd);
        return VNS_RECV_MEMBERSHIP;
    }
    // Goes through Vns_CloseReceiver so that a group joined just above is left before the close.
    if (setsockopt(fd, IPPROTO_IP, IP_MULTICAST_LOOP, &zero, sizeof zero) != 0) {
        Vns_CloseReceiver(fd, group);
        return VNS_RECV_LOOP;
    }
    return fd;
}

void Vns_CloseReceiver(int fd, bool group)
{
    if (fd < 0)
        return;
    if (group) {
        const ip_mreq m = groupRequest();
        setsockopt(fd, IPPROTO_IP, IP_DROP_MEMBERSHIP, &m, sizeof m);
    }
    close(fd);
}

sockaddr_in Vns_Address(const char *ip, int port)
{
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(uint16_t(port));
    // A null or unparsable text falls back to INADDR_ANY rather than failing.
    if (!ip || inet_pton(AF_INET, ip, &a.sin_addr) != 1)
        a.sin_addr.s_addr = htonl(INADDR_ANY);
    return a;
}

std::string Vns_AddressText(const sockaddr_in &address)
{
    char text[INET_ADDRSTRLEN] = {};
    inet_ntop(AF_INET, &address.sin_addr, text, sizeof text);
    return text;
}

// Non-blocking, so a signal never blocks even when the counter is full.
int Vns_WakeCreate() { return eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK); }

void Vns_WakeSignal(int wakeFd)
{
    if (wakeFd < 0)
        return;
    const uint64_t one = 1;
    // A full counter already wakes every waiter; nothing to do on failure.
    [[maybe_unused]] ssize_t n = write(wakeFd, &one, sizeof one);
}

void Vns_WakeClose(int wakeFd)
{
    if (wakeFd >= 0)
        close(wakeFd);
}

int Vns_Wait(int fd, int wakeFd, int ms)
{
    pollfd p[2] = {{fd, POLLIN, 0}, {wakeFd, POLLIN, 0}};
    // Without a wake descriptor only the socket entry is polled.
    const int r = poll(p, wakeFd >= 0 ? 2 : 1, ms);
    if (r < 0)
        return errno == EINTR ? 0 : -1;
    // A wake counts as a time-out, even when the socket is readable too, so a stop takes
    // precedence over pending data.
    if (r == 0 || (p[1].revents & POLLIN))
        return 0;
    // POLLERR counts as readable so that the following receive reports the socket's error; any
    // other event, such as POLLHUP alone, gives -1.
    return (p[0].revents & (POLLIN | POLLERR)) ? 1 : -1;
}

long Vns_ReceiveText(int fd, char *buffer, size_t capacity, sockaddr_in *from)
{
    // Below 2 bytes no room is left for even one byte plus the terminator.
    if (!buffer || capacity < 2)
        return -1;
    // Zeroing the whole buffer, with capacity - 1 as the most read, always leaves a terminating
    // zero after the data.
    std::memset(buffer, 0, capacity);
    sockaddr_in source{};
    socklen_t sourceLength = sizeof source;
    const ssize_t n = recvfrom(fd, buffer, capacity - 1, MSG_DONTWAIT, reinterpret_cast<sockaddr *>(&source),
                               &sourceLength);
    if (n < 0)
        return (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) ? -2 : -1;
    if (from)
        *from = source;
    return long(n);
}
