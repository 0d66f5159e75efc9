#include "tools/camsim/LoopbackTcpServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>

namespace camsim {

int LoopbackTcpServer::start(int port, Handler handler)
{
    // Restarting is allowed: the old thread and socket are released first.
    stop();
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    int one = 1;
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(uint16_t(port));
    socklen_t len = sizeof a;
    if (bind(fd, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0 || listen(fd, 16) != 0 ||
        getsockname(fd, reinterpret_cast<sockaddr *>(&a), &len) != 0) {
        close(fd);
        return -1;
    }
    listenFd_ = fd;
    port_ = ntohs(a.sin_port);
    handler_ = std::move(handler);
    running_ = true;
    thread_ = std::thread([this] { run(); });
    return port_;
}

void LoopbackTcpServer::stop()
{
    running_ = false;
    if (thread_.joinable())
        thread_.join();
    if (listenFd_ >= 0)
        close(listenFd_);
    listenFd_ = -1;
}

void LoopbackTcpServer::run()
{
    while (running_) {
        pollfd p{listenFd_, POLLIN, 0};
        // The 50 ms timeout bounds how long stop() waits for the loop to see running_ cleared.
        if (poll(&p, 1, 50) <= 0)
            continue;
        int c = accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
        if (c < 0)
            continue;
        handler_(c);
        close(c);
    }
}

bool LoopbackTcpServer::readExact(int fd, void *buf, size_t n, int timeoutMs)
{
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    char *p = static_cast<char *>(buf);
    size_t got = 0;
    while (got < n) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        pollfd pf{fd, POLLIN, 0};
        // The time left is recomputed each pass, so timeoutMs covers the whole read rather than
        // each recv. Timeout, error and the peer closing (recv returning 0) all give false.
        if (left.count() <= 0 || poll(&pf, 1, int(left.count())) <= 0)
            return false;
        ssize_t r = recv(fd, p + got, n - got, 0);
        if (r <= 0)
            return false;
        got += size_t(r);
    }
    return true;
}

bool LoopbackTcpServer::writeAll(int fd, const void *data, size_t n)
{
    const char *p = static_cast<const char *>(data);
    while (n > 0) {
        // MSG_NOSIGNAL turns a closed peer into an error return instead of SIGPIPE. EINTR is
        // retried, and partial sends advance the pointer.
        ssize_t w = send(fd, p, n, MSG_NOSIGNAL);
        if (w < 0 && errno == EINTR)
            continue;
        if (w <= 0)
            return false;
        p += w;
        n -= size_t(w);
    }
    return true;
}

}  // namespace camsim
