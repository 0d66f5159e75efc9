/*
 * Builds IPv4 and IPv6 socket addresses from an address string and a port, storing the port in
 * network byte order, and turns an address back into text, so test tables can write peers as plain
 * strings.
 */
#pragma once
// Socket addresses from text and back, for readable test tables.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <string>

namespace wztest {

inline sockaddr_in v4(const char *ip, uint16_t port = 0)
{
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    inet_pton(AF_INET, ip, &a.sin_addr);
    return a;
}

inline sockaddr_in6 v6(const char *ip, uint16_t port = 0)
{
    sockaddr_in6 a{};
    a.sin6_family = AF_INET6;
    a.sin6_port = htons(port);
    inet_pton(AF_INET6, ip, &a.sin6_addr);
    return a;
}

// Only the address is written out; the port is left out of the text.
inline std::string ipText(const sockaddr_in &a)
{
    char t[INET_ADDRSTRLEN] = {};
    inet_ntop(AF_INET, &a.sin_addr, t, sizeof t);
    return t;
}

inline std::string ipText(const sockaddr_in6 &a)
{
    char t[INET6_ADDRSTRLEN] = {};
    inet_ntop(AF_INET6, &a.sin6_addr, t, sizeof t);
    return t;
}

}  // namespace wztest
