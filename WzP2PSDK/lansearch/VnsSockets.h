#pragma once
// The sockets of the LAN search ports: senders to the broadcast address and
// the multicast group, receivers bound to either port, a wait that a stop can
// cut short, and datagram receipt as NUL-terminated text. Plain C++ over
// POSIX sockets; every function returns a negative value on failure.
#include <netinet/in.h>

#include <cstddef>
#include <string>

// A UDP socket for sending requests: address reuse and broadcast permission
// on. -1 when the socket or an option cannot be set (nothing stays open).
int Vns_SenderSocket();

// How opening a receiver failed; the socket is closed in every case.
enum VnsReceiverError {
    VNS_RECV_SOCKET = -1,
    VNS_RECV_BIND = -2,
    VNS_RECV_MEMBERSHIP = -3,
    VNS_RECV_LOOP = -4,
};

// A UDP socket bound to 0.0.0.0:port with address reuse, so that several
// searchers (and simulated devices) share the port. With `broadcast` it may
// receive broadcasts; with `group` it joins 239.255.255.250 on any
// interface. Multicast loop-back is switched off for what it sends. The
// descriptor, or a VnsReceiverError.
int Vns_ReceiverSocket(int port, bool broadcast, bool group);
// Leaves the group (when joined) and closes.
void Vns_CloseReceiver(int fd, bool group);

// An IPv4 address and port; 0.0.0.0 when the text is no address.
sockaddr_in Vns_Address(const char *ip, int port);
std::string Vns_AddressText(const sockaddr_in &address);

// An event descriptor that wakes Vns_Wait when signalled; -1 on failure.
int Vns_WakeCreate();
void Vns_WakeSignal(int wakeFd);
void Vns_WakeClose(int wakeFd);

// Waits up to `ms` for the socket to become readable: 1 readable, 0 time-out
// or woken through `wakeFd` (-1: none), -1 error.
int Vns_Wait(int fd, int wakeFd, int ms);

// Receives one datagram of at most `capacity` - 1 bytes into a zeroed
// buffer, so the text ends at the datagram's end or its first zero byte.
// The number of bytes received (0 for an empty datagram), -1 on an error,
// -2 when there was nothing to read after all.
long Vns_ReceiveText(int fd, char *buffer, size_t capacity, sockaddr_in *from);
