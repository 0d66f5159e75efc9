/*
 * Wraps POSIX sockets in int-returning helpers used by the rest of the stack: UDP open, send and
 * receive, a short TCP connect and exchange, and IPv4-to-NAT64 address mapping. Each wait goes
 * through waitFor, which uses poll with a time-out. An interrupted wait counts as no event, and a
 * descriptor poll rejects counts as a failure. UDP sockets are made non-blocking once at open.
 * udpSend therefore loops on sendto and only waits when the buffer is full. The TCP helpers switch
 * between blocking and non-blocking sends per call.
 */
#include "p2pstack/Sockets.h"

#include "p2pstack/StackLog.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <unistd.h>

WZ_STACK_LOG_FILE_SWITCH();

namespace {

// Waits for events on fd; poll rather than select so any descriptor number
// works. Returns poll's result; an interrupted wait counts as "nothing yet".
int waitFor(int fd, short events, int timeoutMs)
{
    pollfd p{fd, events, 0};
    // One descriptor with a time-out in milliseconds. 0 returns at once and a negative value would
    // wait without limit.
    int r = poll(&p, 1, timeoutMs);
    if (r < 0 && errno == EINTR)
        return 0;
    // POLLNVAL means the descriptor is not open. Reporting it as an EBADF failure lets callers
    // that loop on waitFor stop instead of seeing endless readiness.
    if (r > 0 && (p.revents & POLLNVAL)) {
        errno = EBADF;
        return -1;
    }
    return r;
}

bool setNonBlocking(int fd, bool on)
{
    int flags = fcntl(fd, F_GETFL, 0);
    if (flags < 0)
        return false;
    // Only O_NONBLOCK changes, so SOCK_CLOEXEC and the other status flags set at creation are
    // kept.
    flags = on ? (flags | O_NONBLOCK) : (flags & ~O_NONBLOCK);
    return fcntl(fd, F_SETFL, flags) == 0;
}

// The common body of the two UDP opens.
int udpOpen(int family, int *port, uint32_t address = 0)
{
    // SOCK_CLOEXEC keeps the descriptor from leaking into child processes started by exec.
    int fd = socket(family, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd <= 0) {
        WZ_LOGA("socket create error![%s]\n\n", strerror(errno));
        if (fd == 0)
            close(fd);
        return -1;
    }
    int on = 1;
    // Broadcast is enabled on every UDP socket, so a socket opened here can also be used for
    // LAN-search sends to a broadcast address. Its result is not checked.
    setsockopt(fd, SOL_SOCKET, SO_BROADCAST, &on, sizeof on);

    sockaddr_storage ss{};
    socklen_t len;
    // A null port pointer binds to port 0 and reads nothing back.
    uint16_t want = uint16_t(port ? *port : 0);
    // The IPv6 branch always binds the wildcard address, so the address argument only affects IPv4
    // sockets.
    if (family == AF_INET6) {
        auto *a = reinterpret_cast<sockaddr_in6 *>(&ss);
        a->sin6_family = AF_INET6;
        a->sin6_addr = in6addr_any;
        a->sin6_port = htons(want);
        len = sizeof(sockaddr_in6);
    } else {
        auto *a = reinterpret_cast<sockaddr_in *>(&ss);
        a->sin_family = AF_INET;
        a->sin_addr.s_addr = address;
        a->sin_port = htons(want);
        len = sizeof(sockaddr_in);
    }
    if (bind(fd, reinterpret_cast<sockaddr *>(&ss), len) != 0) {
        if (family == AF_INET6)
            WZ_LOGA("bind end port error![%s]\n\n", strerror(errno));
        close(fd);
        return -1;
    }
    if (!setNonBlocking(fd, true)) {
        WZ_LOGA("set O_NONBLOCK error!\n\n");
        close(fd);
        return -1;
    }
    // The chosen port is written back only when 0 was asked for. For example *port == 0 binds an
    // ephemeral port, say 40123, and *port becomes 40123. A non-zero request is left as it was.
    if (port && *port == 0) {
        sockaddr_storage bound{};
        socklen_t blen = sizeof bound;
        if (getsockname(fd, reinterpret_cast<sockaddr *>(&bound), &blen) == 0)
            *port = ntohs(family == AF_INET6 ? reinterpret_cast<sockaddr_in6 *>(&bound)->sin6_port
                                             : reinterpret_cast<sockaddr_in *>(&bound)->sin_port);
    }
    return fd;
}

// Sends one datagram; only when the socket's send buffer is full does it wait
// (1 s rounds, no overall limit) for writability and try again. A wait that
// fails outright (a closed or invalid descriptor) ends at once with -1
// instead of spinning for ever.
int udpSend(const void *data, int len, int fd, const sockaddr *to, socklen_t toLen)
{
    for (;;) {
        // A negative len sends an empty datagram instead of passing a huge size_t to sendto.
        // MSG_NOSIGNAL stops SIGPIPE from ending the process.
        const ssize_t n = sendto(fd, data, size_t(len < 0 ? 0 : len), MSG_NOSIGNAL, to, toLen);
        // Success, or any error other than a full buffer or an interrupt, returns sendto's own
        // result: the byte count, or -1 with errno set.
        if (n >= 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR))
            return int(n);
        int r;
        // Each round waits up to 1 s. A time-out (0) simply waits again, so only writability or a
        // failed poll ends the wait.
        while ((r = waitFor(fd, POLLOUT, 1000)) == 0) {
        }
        if (r < 0)
            return -1;
    }
}

}  // namespace

int Udp_ScktOpen(int *port)
{
    return udpOpen(AF_INET, port);
}

int Udp_ScktOpen_IPv6(int *port)
{
    return udpOpen(AF_INET6, port);
}

int Udp_ScktOpenOn(uint32_t address, int *port)
{
    return udpOpen(AF_INET, port, address);
}

// A short send is always reported: it means a lost datagram.
#define WZ_LOG_SHORT_SEND(sent, len)                                                               \
    do {                                                                                           \
        if ((sent) < (len)) {                                                                      \
            int e = errno;                                                                         \
            WZ_LOGA("sendto error:[%d] %s,THEN SENDLEN IS %d\n\n", e, strerror(e), len);           \
        }                                                                                          \
    } while (0)

int Udp_PktSend(const void *data, int len, int fd, sockaddr_in to)
{
    // A sockaddr_in passed by value is reinterpreted as a generic sockaddr with its own size as
    // the length.
    int sent = udpSend(data, len, fd, reinterpret_cast<const sockaddr *>(&to), sizeof to);
    WZ_LOG_SHORT_SEND(sent, len);
    return sent;
}

int Udp_PktSendExt(const void *data, int len, int fd, sockaddr_in6 to)
{
    int sent = udpSend(data, len, fd, reinterpret_cast<const sockaddr *>(&to), sizeof to);
    WZ_LOG_SHORT_SEND(sent, len);
    return sent;
}

int Udp_PktRecv(void *buf, int size, int fd, sockaddr *from, socklen_t *fromLen, int timeoutSec)
{
    // A negative time-out becomes a single non-blocking check. Seconds are turned into
    // milliseconds for poll.
    int r = waitFor(fd, POLLIN, timeoutSec < 0 ? 0 : timeoutSec * 1000);
    if (r <= 0) {
        WZ_LOGV("recev failed,ret is %d recv_sktfd=%d  %s\n", r, fd, strerror(errno));
        return r;
    }
    // Data is read only after poll reported it, so this recvfrom does not block on a non-blocking
    // socket. A datagram larger than size is cut.
    int n = int(recvfrom(fd, buf, size_t(size < 0 ? 0 : size), 0, from, fromLen));
    WZ_LOGV("recev ok,ret is %d recv_sktfd=%d\n", n, fd);
    return n;
}

int Udp_PktRecvMany(int fd, UdpDatagram *datagrams, int count, int timeoutSec)
{
    if (!datagrams || count <= 0)
        return -1;
    int r = waitFor(fd, POLLIN, timeoutSec < 0 ? 0 : timeoutSec * 1000);
    if (r <= 0) {
        WZ_LOGV("recev failed,ret is %d recv_sktfd=%d  %s\n", r, fd, strerror(errno));
        return r;
    }
    // The stack arrays are fixed at 64 entries, so a request for 100 datagrams reads at most 64.
    constexpr int kMost = 64;
    count = count < kMost ? count : kMost;
    mmsghdr msgs[kMost];
    iovec iov[kMost];
    for (int i = 0; i < count; ++i) {
        UdpDatagram &d = datagrams[i];
        iov[i].iov_base = d.buf;
        iov[i].iov_len = size_t(d.size < 0 ? 0 : d.size);
        msgs[i] = mmsghdr{};
        // Each datagram's source goes straight into its UdpDatagram. msg_namelen is reset every
        // call because the kernel shrinks it to the real address size.
        msgs[i].msg_hdr.msg_name = &d.from;
        msgs[i].msg_hdr.msg_namelen = sizeof d.from;
        msgs[i].msg_hdr.msg_iov = &iov[i];
        msgs[i].msg_hdr.msg_iovlen = 1;
    }
    // Whatever is waiting now, without waiting for more.
    int n = recvmmsg(fd, msgs, unsigned(count), MSG_DONTWAIT, nullptr);
    // Nothing is read into datagrams past n, and their length and fromLen fields keep their old
    // values.
    if (n < 0)
        return -1;
    for (int i = 0; i < n; ++i) {
        datagrams[i].fromLen = msgs[i].msg_hdr.msg_namelen;
        datagrams[i].length = int(msgs[i].msg_len);
    }
    WZ_LOGV("recev ok,%d datagrams recv_sktfd=%d\n", n, fd);
    return n;
}

int Tcp_ScktConnect(const sockaddr *addr, socklen_t addrLen, int timeoutMs)
{
    int family;
    // The family comes from the address length alone: 28 bytes means IPv6 and 16 means IPv4.
    if (addr && addrLen == sizeof(sockaddr_in6))
        family = AF_INET6;
    else if (addr && addrLen == sizeof(sockaddr_in))
        family = AF_INET;
    else
        return -1;
    int fd = socket(family, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    bool ok = setNonBlocking(fd, true);
    // A non-blocking connect either finishes at once or returns EINPROGRESS. The second case is
    // finished by waiting for writability and then reading SO_ERROR.
    if (ok && connect(fd, addr, addrLen) != 0) {
        ok = false;
        if (errno == EINPROGRESS && waitFor(fd, POLLOUT, timeoutMs < 0 ? 0 : timeoutMs) > 0) {
            int err = -1;
            socklen_t elen = sizeof err;
            // Writability alone does not mean success. A refused connect also wakes poll, and only
            // SO_ERROR == 0 confirms the link.
            ok = getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &elen) == 0 && err == 0;
        }
    }
    // The socket goes back to blocking mode for its caller. If that fails, the descriptor is
    // closed and -1 is returned.
    if (ok && setNonBlocking(fd, false))
        return fd;
    close(fd);
    return -1;
}

int Tcp_PktSendAll(int fd, const void *data, int len)
{
    const char *p = static_cast<const char *>(data);
    int left = len;
    while (left > 0) {
        // Each round may wait 1 s. A silent peer that never drains its window ends the send with
        // -1 after one second without progress.
        if (waitFor(fd, POLLOUT, 1000) <= 0)
            return -1;
        // MSG_DONTWAIT sends only what fits now, whatever mode the socket is in. The remainder
        // goes in later rounds.
        ssize_t n = send(fd, p, size_t(left), MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n < 0) {
            if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)
                continue;
            return -1;
        }
        p += n;
        left -= int(n);
    }
    return 0;
}

int Tcp_PktRecv(int fd, void *buf, int want, int timeoutMs)
{
    char *p = static_cast<char *>(buf);
    int got = 0;
    while (got < want) {
        // The time-out applies to each wait, not to the whole read. For example, want 8 with 5
        // bytes arriving and then silence for timeoutMs returns 5.
        if (waitFor(fd, POLLIN, timeoutMs < 0 ? 0 : timeoutMs) <= 0)
            break;
        ssize_t n = recv(fd, p + got, size_t(want - got), MSG_DONTWAIT);
        // 0 means the peer closed and a negative value is an error. Both stop the loop and return
        // the bytes gathered so far.
        if (n <= 0)
            break;
        got += int(n);
    }
    return got;
}

int Tcp_PktSend(const void *data, int len, int fd)
{
    const char *p = static_cast<const char *>(data);
    int left = len;
    while (left > 0) {
        // A blocking send, so normally only an error or a return of 0 ends the loop early.
        ssize_t n = send(fd, p, size_t(left), MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        // After -1 the descriptor has already been closed here, so the caller must not use or
        // close it again.
        if (n <= 0) {
            WZ_LOGV("write error!!!!!\n\n");
            Skt_Close(fd);
            return -1;
        }
        p += n;
        left -= int(n);
    }
    return 0;
}

int Skt_Close(int fd)
{
    if (fd > 0)
        close(fd);
    return 1;
}

int WZ_SystemResolve(const char *host, std::vector<sockaddr_storage> *answers)
{
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_DGRAM;
    addrinfo *res = nullptr;
    // A non-zero getaddrinfo code is returned as it is, so callers can tell it apart from 0 but
    // not from -1 results of other functions.
    int r = getaddrinfo(host, nullptr, &hints, &res);
    if (r != 0)
        return r;
    // Answers are appended to whatever the vector already holds.
    for (addrinfo *a = res; a; a = a->ai_next) {
        sockaddr_storage ss{};
        // Each address is copied into a sockaddr_storage, which is large enough for either family.
        if (a->ai_addrlen <= sizeof ss) {
            std::memcpy(&ss, a->ai_addr, a->ai_addrlen);
            answers->push_back(ss);
        }
    }
    freeaddrinfo(res);
    return 0;
}

int IOS_Server_IPV4toIPV6(int n, const sockaddr_in *v4, sockaddr_in6 *v6)
{
    return IOS_Server_IPV4toIPV6_With(n, v4, v6, WZ_SystemResolve);
}

int IOS_Server_IPV4toIPV6_With(int n, const sockaddr_in *v4, sockaddr_in6 *v6, const WZ_Resolver &resolve)
{
    // Rejects a non-positive count and null arrays before any lookup.
    if (n <= 0 || !v4 || !v6)
        return -1;
    int mapped = 0;
    int result = -1;
    for (int i = 0; i < n; ++i) {
        char text[INET_ADDRSTRLEN] = {};
        // Each server's IPv4 address is resolved as dotted text. On a NAT64 network the resolver
        // synthesizes an IPv6 form for it.
        inet_ntop(AF_INET, &v4[i].sin_addr, text, sizeof text);
        std::vector<sockaddr_storage> answers;
        // One failed lookup ends the whole mapping with -1, whatever earlier servers gave.
        int err = resolve(text, &answers);
        if (err != 0) {
            WZ_LOGA("getaddrinfo error %d\n\n", err);
            return -1;
        }
        // The first answer decides: an IPv6 one is the NAT64 form of this
        // server, an IPv4 one means the network still speaks IPv4.
        result = 0;
        for (const sockaddr_storage &a : answers) {
            if (a.ss_family == AF_INET6) {
                v6[i] = sockaddr_in6{};
                v6[i].sin6_family = AF_INET6;
                v6[i].sin6_port = v4[i].sin_port;
                v6[i].sin6_addr = reinterpret_cast<const sockaddr_in6 *>(&a)->sin6_addr;
                ++mapped;
                // The value returned is the one set for the last server handled. With n = 2 and
                // both mapped, mapped ends at 2 and the result is 1. If only the first maps and
                // the second answers IPv4, the second server's pass leaves 0.
                result = mapped == n ? 1 : -1;
                break;
            }
            // Later answers are ignored once an IPv4 one comes first.
            if (a.ss_family == AF_INET)
                break;
        }
    }
    return result;
}

int IOS_IPV6toIPV4(const sockaddr_in6 *v6, sockaddr_in *v4)
{
    if (!v6 || !v4)
        return -1;
    char text6[INET6_ADDRSTRLEN] = {};
    if (!inet_ntop(AF_INET6, &v6->sin6_addr, text6, sizeof text6))
        return -1;
    std::memset(v4, 0, sizeof *v4);
    v4->sin_family = AF_INET;
    v4->sin_port = v6->sin6_port;
    // The IPv4 address is taken from bytes 12 to 15 of the IPv6 address, for example the suffix of
    // a 64:ff9b::/96 address. The prefix is not checked.
    std::memcpy(&v4->sin_addr, v6->sin6_addr.s6_addr + 12, 4);
    char text4[INET_ADDRSTRLEN] = {};
    inet_ntop(AF_INET, &v4->sin_addr, text4, sizeof text4);
    WZ_LOGV("========ipv6tov4====v6=%s===v4===%s\n\n", text6, text4);
    return 0;
}
