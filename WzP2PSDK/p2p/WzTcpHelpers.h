#pragma once
// Small TCP helpers shared by the UID-list download and the push client:
// connect with a time-out (NAT64-aware, so dotted IPv4 server texts work on
// IPv6-only networks), send everything, read exactly N bytes. Every wait is
// bounded; plain C++, results are ints.
#include <netinet/in.h>

#include "p2pstack/Sockets.h"

// Connects to ip:port within timeoutMs. 0 and a connected, blocking socket
// (TCP_NODELAY set) in *fd; -1 on failure, with no socket left open.
int Wz_Push_Connect(const char *ip, int port, int timeoutMs, int *fd);

// 0 when the system offers an IPv6 form of the IPv4 address first (v6 is then
// filled, same port); -1 when it offers the IPv4 form first or cannot resolve.
int Addr_IPV4toIPV6(const sockaddr_in *v4, sockaddr_in6 *v6);
int Addr_IPV4toIPV6_With(const sockaddr_in *v4, sockaddr_in6 *v6, const WZ_Resolver &resolve);

// Sends every byte within timeoutMs in all. 0 (also for len 0), -1 on time-out
// or error.
int WZ_Push_Socket_Send(int fd, const void *data, int len, int timeoutMs);

// Reads exactly n bytes within timeoutMs in all. n when complete; -1 when the
// time ran out; 0 when the peer closed or the read failed; the count so far
// when the wait itself failed; 0 for n <= 0.
int WZ_Push_Socket_Read(int fd, void *buf, int n, int timeoutMs);
