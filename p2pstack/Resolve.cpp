/*
 * Filters host text, asks a caller-chosen WZ_Resolver, and turns its answers into either the first
 * IPv4 address or every address with a port set. It also learns the local IPv4 source address the
 * routing table would choose. Each _With function takes the resolver explicitly, and the plain
 * forms pass WZ_SystemResolve. Failures are negative numbers, and out is written only after the
 * lookup succeeds.
 */
#include "p2pstack/Resolve.h"

#include "p2pstack/StackDeployment.h"

#include <arpa/inet.h>
#include <cstring>
#include <unistd.h>

bool WZ_HostTextUsable(const char *host)
{
    if (!host)
        return false;
    size_t n = std::strlen(host);
    if (n == 0 || n > 253)
        return false;
    for (size_t i = 0; i < n; ++i) {
        char c = host[i];
        // ':' admits IPv6 literals; '_', spaces and any other byte are refused, so such text never
        // reaches the resolver.
        bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
                  c == '-' || c == ':';
        if (!ok)
            return false;
    }
    return true;
}

namespace {

// Asks the resolver about a usable host text. 0, -1 for an unusable text or
// no resolver, or the resolver's error as a negative number.
int ask(const char *host, const WZ_Resolver &resolve, std::vector<sockaddr_storage> *answers)
{
    if (!WZ_HostTextUsable(host) || !resolve)
        return -1;
    // A positive resolver result is negated so every failure is negative: 3 becomes -3, -2 stays
    // -2, and 0 means success.
    const int r = resolve(host, answers);
    return r < 0 ? r : -r;
}

}  // namespace

int WZ_GetHostIPv4_With(const char *host, in_addr *out, const WZ_Resolver &resolve)
{
    std::vector<sockaddr_storage> answers;
    if (!out)
        return -1;
    if (const int r = ask(host, resolve, &answers); r != 0)
        return r;
    // Only the first AF_INET answer is taken; a list holding only IPv6 answers ends in -1 with out
    // untouched.
    for (const sockaddr_storage &a : answers) {
        if (a.ss_family == AF_INET) {
            *out = reinterpret_cast<const sockaddr_in &>(a).sin_addr;
            return 0;
        }
    }
    return -1;
}

int WZ_GetHostIPv4(const char *host, in_addr *out) { return WZ_GetHostIPv4_With(host, out, WZ_SystemResolve); }

int WZ_GetHostAddrs_With(const char *host, uint16_t port, std::vector<sockaddr_storage> *out,
                         const WZ_Resolver &resolve)
{
    std::vector<sockaddr_storage> answers;
    if (!out)
        return -1;
    if (const int r = ask(host, resolve, &answers); r != 0)
        return r;
    int n = 0;
    // a is a copy, so setting its port leaves answers unchanged; families other than IPv4 and IPv6
    // are skipped and not counted.
    for (sockaddr_storage a : answers) {
        if (a.ss_family == AF_INET)
            reinterpret_cast<sockaddr_in &>(a).sin_port = htons(port);
        else if (a.ss_family == AF_INET6)
            reinterpret_cast<sockaddr_in6 &>(a).sin6_port = htons(port);
        else
            continue;
        out->push_back(a);
        ++n;
    }
    // Only what this call appended is counted; entries already in out are kept.
    return n;
}

int WZ_GetHostAddrs(const char *host, uint16_t port, std::vector<sockaddr_storage> *out)
{
    return WZ_GetHostAddrs_With(host, port, out, WZ_SystemResolve);
}

int WZ_ProbeLocalIPTowards(const sockaddr_in &probe, sockaddr_in *out)
{
    if (!out || probe.sin_family != AF_INET || probe.sin_port == 0)
        return -1;
    int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -18;
    // connect() on a datagram socket only fixes the peer and picks a route
    // and source address; no packet leaves.
    int r = -7;
    sockaddr_in local{};
    socklen_t len = sizeof local;
    if (connect(fd, reinterpret_cast<const sockaddr *>(&probe), sizeof probe) == 0 &&
        getsockname(fd, reinterpret_cast<sockaddr *>(&local), &len) == 0 && local.sin_family == AF_INET) {
        // The port the kernel gave the socket is cleared so that only the address is reported.
        local.sin_port = 0;
        *out = local;
        r = 0;
    }
    // The socket is closed on both the success and the no-route path.
    close(fd);
    return r;
}

int WZ_ProbeLocalIP(sockaddr_in *out)
{
    StackDeployment d = StackDeployment_Get();
    sockaddr_in probe{};
    probe.sin_family = AF_INET;
    probe.sin_port = htons(d.localProbePort);
    // The deployment's probe host must be dotted IPv4 text; a name is not resolved here.
    if (inet_pton(AF_INET, d.localProbeHost.c_str(), &probe.sin_addr) != 1)
        return -1;
    return WZ_ProbeLocalIPTowards(probe, out);
}
