#pragma once
// Loopback helpers for the SDK's TCP tests: a port where nothing listens and
// a count of the process's open descriptors (to see that none leaked).
#include <arpa/inet.h>
#include <dirent.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

inline int closedLoopbackPort()
{
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    bind(fd, reinterpret_cast<sockaddr *>(&a), sizeof a);
    getsockname(fd, reinterpret_cast<sockaddr *>(&a), &len);
    close(fd);
    return ntohs(a.sin_port);
}

inline int openFds()
{
    int n = 0;
    if (DIR *d = opendir("/proc/self/fd")) {
        while (readdir(d))
            ++n;
        closedir(d);
    }
    return n;
}

// The descriptor count once it has come back to `expected`, or after 2 s. The
// in-process test servers close their side of a connection on their own
// thread, a moment after the client is done; a real leak stays.
inline int openFdsSettled(int expected)
{
    int n = openFds();
    for (int i = 0; i < 200 && n != expected; ++i) {
        usleep(10000);
        n = openFds();
    }
    return n;
}
