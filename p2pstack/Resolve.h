#pragma once
// Name resolution for the stack's callers, and the probe that learns which
// local IPv4 address the routing table picks towards a given address. The
// stack itself takes its LAN address from the interface list (GetLanIP) and
// resolves server hosts through WZ_Resolver; these are offered beside them.
#include <cstdint>
#include <netinet/in.h>
#include <sys/socket.h>
#include <vector>

#include "p2pstack/Sockets.h"

// True when host can be a host name or an address literal: 1 to 253
// characters of letters, digits, ".", "-" and ":" (IPv6 literals). Anything
// else is refused before a resolver is asked.
bool WZ_HostTextUsable(const char *host);

// The first IPv4 address of host (a name or dotted text) into out. 0; -1 for
// an unusable host text or when the answers hold no IPv4 address; or the
// resolver's error as a negative number. out is untouched on failure.
int WZ_GetHostIPv4(const char *host, in_addr *out);
int WZ_GetHostIPv4_With(const char *host, in_addr *out, const WZ_Resolver &resolve);

// Every address of host (IPv4 and IPv6, in the resolver's order) with port
// set, appended to out. The number appended; -1 for an unusable host text or
// a missing out; or the resolver's error as a negative number.
int WZ_GetHostAddrs(const char *host, uint16_t port, std::vector<sockaddr_storage> *out);
int WZ_GetHostAddrs_With(const char *host, uint16_t port, std::vector<sockaddr_storage> *out,
                         const WZ_Resolver &resolve);

// The local IPv4 address (port 0) that the routing table picks for traffic
// to probe: a datagram socket is connected to it and its local name read.
// Connecting a datagram socket sends nothing. 0; -1 for a probe that is not
// an IPv4 address with a port, -18 when no socket can be opened, or -7 when
// there is no route to it.
int WZ_ProbeLocalIPTowards(const sockaddr_in &probe, sockaddr_in *out);

// WZ_ProbeLocalIPTowards the deployment's probe address (StackDeployment).
int WZ_ProbeLocalIP(sockaddr_in *out);
