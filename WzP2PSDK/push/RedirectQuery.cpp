// The HTTP redirect query of the push module: one GET, the reply head read
// byte by byte, the "Location:" of a 301 or 302 reply.
#include "WzP2PSDK/p2p/WzTcpHelpers.h"
#include "WzP2PSDK/push/WzPush.h"

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>

namespace {
// Caps the formatted GET request; a longer path or host is rejected before any connection is made.
constexpr size_t kMaxRequest = 256;
// Caps the reply head read, so a server that never sends the blank line cannot grow it without
// bound.
constexpr size_t kMaxHead = 1024;
}  // namespace

int WZUPGrade_TimeoutMs(int seconds)
{
    const long long ms = (long long)seconds * 1000;
    // For example, 5 s gives 10000 ms, 30 s gives 30000 ms, and 5000 s is capped at 3600000 ms.
    // The `long long` product keeps large inputs from overflowing before the clamp.
    return ms < 10000 ? 10000 : (ms > 3600000 ? 3600000 : int(ms));
}

std::optional<std::string> WZUPGrade_ParseRedirect(const std::string &head)
{
    if (head.find("302 Found") == std::string::npos && head.find("301 Moved Permanently") == std::string::npos)
        return std::nullopt;
    size_t loc = head.find("Location:");
    if (loc == std::string::npos)
        return std::nullopt;
    size_t nl = head.find('\n', loc);
    if (nl == std::string::npos)
        return std::nullopt;
    size_t end = (nl > 0 && head[nl - 1] == '\r') ? nl - 1 : nl;
    size_t begin = loc + 10;
    if (begin >= end)
        return std::nullopt;
    return head.substr(begin, end - begin);
}

std::optional<std::string> WZUPGrade_GetRedirctUrl_EXT(const char *host, int port, const char *path, int seconds)
{
    if (!host || !*host || !path || !*path)
        return std::nullopt;
    char request[kMaxRequest + 1];
    int n = std::snprintf(request, sizeof request,
                          "GET %s HTTP/1.1\r\nAccept: */*\r\nAccept-Language: zh-cn\r\n"
                          "User-Agent: Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.1; SV1)\r\n"
                          "Host: %s\r\nConnection: Keep-Alive\r\n\r\n",
                          path, host);
    // `snprintf` returns the length it would have written, so a value above `kMaxRequest` means
    // the request was truncated.
    if (n < 0 || size_t(n) > kMaxRequest)
        return std::nullopt;
    const int timeoutMs = WZUPGrade_TimeoutMs(seconds);
    int fd = -1;
    if (Wz_Push_Connect(host, port, timeoutMs, &fd) != 0)
        return std::nullopt;
    std::optional<std::string> result;
    if (WZ_Push_Socket_Send(fd, request, n, timeoutMs) == 0) {
        // One deadline bounds the whole head, so a trickling server cannot hold us.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        std::string head;
        while (head.size() < kMaxHead) {
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            char c;
            // The byte-by-byte read stops at the blank line that ends the head, so no body bytes
            // are consumed. A failed or timed-out read still parses whatever head was gathered.
            if (left.count() <= 0 || WZ_Push_Socket_Read(fd, &c, 1, int(left.count())) != 1)
                break;
            head.push_back(c);
            if (head.size() >= 4 && head.compare(head.size() - 4, 4, "\r\n\r\n") == 0)
                break;
        }
        result = WZUPGrade_ParseRedirect(head);
    }
    close(fd);
    return result;
}

std::optional<std::string> WZUPGrade_GetRedirctUrl(const char *host, int port, const char *path)
{
    return WZUPGrade_GetRedirctUrl_EXT(host, port, path, 10);
}
