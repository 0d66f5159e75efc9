/*
 * Plain socket helpers for the push and redirect clients. Each send or read loops over
 * non-blocking `send`/`recv` calls. Before every call it polls for readiness with whatever is left
 * of one deadline fixed at entry, so the time-out bounds the whole transfer rather than each
 * piece. Connecting first resolves the dotted IPv4 text through the system resolver and uses an
 * IPv6 form when one is offered first.
 */
#include "WzP2PSDK/p2p/WzTcpHelpers.h"

#include "WzP2PSDK/tools/Wz_Log.h"

#include <arpa/inet.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>

namespace {

using Clock = std::chrono::steady_clock;

// Clamped at 0 because `poll` treats a negative time-out as "wait forever"; a passed deadline
// becomes a single immediate check.
int msLeft(Clock::time_point deadline)
{
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left > 0 ? int(left) : 0;
}

// 1 ready, 0 time-out, -1 failure.
int waitFor(int fd, short events, int timeoutMs)
{
    // An `EINTR` restarts the `poll` with the same `timeoutMs`, so a signal can stretch the wait
    // beyond the caller's figure. `poll` also reports 1 for `POLLERR` or `POLLHUP`; the following
    // `send` or `recv` then surfaces the error.
    for (;;) {
        pollfd p{fd, events, 0};
        int r = poll(&p, 1, timeoutMs);
        if (r < 0 && errno == EINTR)
            continue;
        if (r <= 0)
            return r;
        return 1;
    }
}

}  // namespace

// Only the first answer of a known family decides the result: an `AF_INET` answer ends the search
// with -1, and an `AF_INET6` answer is copied and given the original port. Answers of other
// families are passed over, and a list holding neither family also gives -1.
int Addr_IPV4toIPV6_With(const sockaddr_in *v4, sockaddr_in6 *v6, const WZ_Resolver &resolve)
{
    if (!v4 || !v6)
        return -1;
    char text[INET_ADDRSTRLEN] = {};
    if (!inet_ntop(AF_INET, &v4->sin_addr, text, sizeof text))
        return -1;
    std::vector<sockaddr_storage> answers;
    if (resolve(text, &answers) != 0)
        return -1;
    for (const sockaddr_storage &a : answers) {
        if (a.ss_family == AF_INET)
            return -1;
        if (a.ss_family == AF_INET6) {
            // Only `sizeof(sockaddr_in6)` bytes are taken from the larger `sockaddr_storage`,
            // which holds an `AF_INET6` address in that leading layout.
            std::memcpy(v6, &a, sizeof *v6);
            v6->sin6_port = v4->sin_port;
            return 0;
        }
    }
    return -1;
}

int Addr_IPV4toIPV6(const sockaddr_in *v4, sockaddr_in6 *v6)
{
    return Addr_IPV4toIPV6_With(v4, v6, WZ_SystemResolve);
}

int Wz_Push_Connect(const char *ip, int port, int timeoutMs, int *fd)
{
    // `inet_pton` below accepts only dotted IPv4 text, so a host name fails here with -1 rather
    // than being looked up.
    if (!ip || !fd || port <= 0 || port > 65535)
        return -1;
    sockaddr_in v4{};
    v4.sin_family = AF_INET;
    v4.sin_port = htons(uint16_t(port));
    if (inet_pton(AF_INET, ip, &v4.sin_addr) != 1)
        return -1;
    sockaddr_in6 v6{};
    int s = Addr_IPV4toIPV6(&v4, &v6) == 0
                ? Tcp_ScktConnect(reinterpret_cast<const sockaddr *>(&v6), sizeof v6, timeoutMs)
                : Tcp_ScktConnect(reinterpret_cast<const sockaddr *>(&v4), sizeof v4, timeoutMs);
    if (s < 0)
        return -1;
    int one = 1;
    // The results of both `setsockopt` calls are not checked; a failure still returns 0 with the
    // socket.
    setsockopt(s, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    setsockopt(s, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    *fd = s;
    return 0;
}

int WZ_Push_Socket_Send(int fd, const void *data, int len, int timeoutMs)
{
    if (len < 0 || (len > 0 && !data))
        return -1;
    const char *p = static_cast<const char *>(data);
    int left = len;
    // A negative time-out is treated as 0, so each wait only checks current readiness.
    Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMs < 0 ? 0 : timeoutMs);
    while (left > 0) {
        if (waitFor(fd, POLLOUT, msLeft(deadline)) <= 0)
            return -1;
        // `MSG_NOSIGNAL` turns a write to a closed peer into an `EPIPE` error instead of a
        // `SIGPIPE` that would end the process. `EAGAIN` after a positive poll just goes back to
        // polling under the same deadline.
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

// For example, with n = 20 and a peer that sends 12 bytes then closes, `recv` returns 0 and the
// function returns 0, not 12. The partial count is returned only when `poll` itself fails.
int WZ_Push_Socket_Read(int fd, void *buf, int n, int timeoutMs)
{
    if (n <= 0 || !buf)
        return 0;
    char *p = static_cast<char *>(buf);
    int got = 0;
    Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMs < 0 ? 0 : timeoutMs);
    while (got < n) {
        int w = waitFor(fd, POLLIN, msLeft(deadline));
        if (w == 0)
            return -1;
        if (w < 0)
            return got;
        ssize_t r = recv(fd, p + got, size_t(n - got), MSG_DONTWAIT);
        if (r < 0 && (errno == EAGAIN || errno == EINTR))
            continue;
        if (r <= 0)
            return 0;
        got += int(r);
        if (got < n)
            WZ_LOG(Wz_LogE1, "WARNNING,i read the buff ", got, 0, 1, 0);
    }
    return got;
}
