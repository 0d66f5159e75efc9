#pragma once
// The only place where the stack touches sockets: non-blocking UDP sockets
// (IPv4 and IPv6), bounded datagram waits, the small TCP exchange of the
// wake-up procedure, and the NAT64 mapping of the servers' IPv4 addresses.
// Every operation returns an int (-1 on failure) and never throws.
#include <functional>
#include <netinet/in.h>
#include <sys/socket.h>
#include <vector>

// Opens a non-blocking IPv4 UDP socket bound to the wildcard address and *port
// (host order; 0 lets the system choose and the chosen port is written back).
// Returns the descriptor, or -1.
int Udp_ScktOpen(int *port);

// As Udp_ScktOpen, for IPv6.
int Udp_ScktOpen_IPv6(int *port);
// As Udp_ScktOpen, bound to one local IPv4 address (network order; 0 is
// every address).
int Udp_ScktOpenOn(uint32_t address, int *port);

// Sends data as one datagram to an IPv4 address, waiting for the socket to
// become writable when its send buffer is full. Returns the count the system
// accepted, or -1.
int Udp_PktSend(const void *data, int len, int fd, sockaddr_in to);

// As Udp_PktSend, to an IPv6 address.
int Udp_PktSendExt(const void *data, int len, int fd, sockaddr_in6 to);

// Waits up to timeoutSec whole seconds for one datagram and reads at most size
// bytes of it (a longer datagram is cut), storing its source in from/fromLen.
// Returns the length read, 0 when the time-out passed, -1 on a failed wait.
int Udp_PktRecv(void *buf, int size, int fd, sockaddr *from, socklen_t *fromLen, int timeoutSec);

// One datagram of a batch read: the caller's buffer of `size` bytes; the read
// fills in the source and the length (a longer datagram is cut to `size`).
struct UdpDatagram {
    void *buf = nullptr;
    int size = 0;
    sockaddr_storage from{};
    socklen_t fromLen = 0;
    int length = 0;
};

// As Udp_PktRecv, then takes every datagram already waiting, up to count (at
// most 64), in one system call, in the order they arrived. Returns the number
// read (1 or more), 0 when the time-out passed, -1 on a failed wait or read.
int Udp_PktRecvMany(int fd, UdpDatagram *datagrams, int count, int timeoutSec);

// Connects a TCP socket to addr (addrLen 16: IPv4, 28: IPv6; any other length
// fails) within timeoutMs. Returns a connected, blocking descriptor, or -1 (no
// descriptor is left open on failure).
int Tcp_ScktConnect(const sockaddr *addr, socklen_t addrLen, int timeoutMs);

// Sends every byte of data, waiting at most 1 s for writability each round.
// Returns 0 when all was sent (also for len 0), -1 otherwise.
int Tcp_PktSendAll(int fd, const void *data, int len);

// Reads until want bytes have arrived, the peer closes, or one wait of
// timeoutMs passes without data. Returns the count read (want when complete).
int Tcp_PktRecv(int fd, void *buf, int want, int timeoutMs);

// Writes every byte of data; after a failed write closes fd and returns -1.
// Returns 0 when all was written (also for len 0 or less).
int Tcp_PktSend(const void *data, int len, int fd);

// Closes fd when it is above 0. Always returns 1.
int Skt_Close(int fd);

// One resolver answer: the addresses getaddrinfo gave for a dotted IPv4 text,
// in its order (family AF_INET or AF_INET6). Returns 0 or a getaddrinfo error.
using WZ_Resolver = std::function<int(const char *host, std::vector<sockaddr_storage> *answers)>;

// The system resolver (getaddrinfo, datagram sockets, any family, no flags).
int WZ_SystemResolve(const char *host, std::vector<sockaddr_storage> *answers);

// Maps n server addresses to their NAT64 IPv6 forms (out, n entries). Returns
// 1 when every server has an IPv6 form (an IPv6-only network; out is filled),
// 0 when IPv4 is usable, -1 on an error or a mixture.
int IOS_Server_IPV4toIPV6(int n, const sockaddr_in *v4, sockaddr_in6 *v6);

// As IOS_Server_IPV4toIPV6 with the given resolver in place of the system's.
int IOS_Server_IPV4toIPV6_With(int n, const sockaddr_in *v4, sockaddr_in6 *v6, const WZ_Resolver &resolve);

// Turns a NAT64 IPv6 address back into the IPv4 address in its last 32 bits,
// keeping the port. Returns 0, or -1 for a null pointer.
int IOS_IPV6toIPV4(const sockaddr_in6 *v6, sockaddr_in *v4);
