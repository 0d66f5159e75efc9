#pragma once
// The text protocol spoken on the LAN search ports ("SEARCH * VNS/1.0" and
// its replies, the set-up commands): constants, the search datagram, the
// lookup of one "key" value in a reply, Client-IDs and the wake-on-LAN magic
// packet. Both the client's search and the set-up tool build on these; each
// keeps its own acceptance rules. Plain C++.
#include <cstddef>
#include <cstdint>

constexpr int VNS_BROADCAST_PORT = 12222;
constexpr int VNS_MULTICAST_PORT = 12109;
constexpr const char *VNS_BROADCAST_ADDR = "255.255.255.255";
constexpr const char *VNS_MULTICAST_ADDR = "239.255.255.250";
// Every request is sent as one datagram of this size, zero-padded.
constexpr int VNS_DATAGRAM = 1024;
constexpr int VNS_RECV_BUFFER = 2048;
constexpr int VNS_CLIENT_ID_LEN = 32;
constexpr int VNS_WOL_PORT = 50000;
// Six 0xFF bytes and the MAC sixteen times.
constexpr int VNS_MAGIC_PACKET = 102;

// The search request with CSeq 1 for the Client-ID, written at the start of a
// zeroed VNS_DATAGRAM-byte buffer.
void Vns_BuildSearch(char out[VNS_DATAGRAM], const char *clientId);

// A new Client-ID of 32 letters A-Z, a-z and a terminating zero, drawn from
// the system's random source (never from the clock).
void Vns_RandomClientId(char out[VNS_CLIENT_ID_LEN + 1]);

// Finds the first occurrence of `key` anywhere in the NUL-terminated text and
// gives its raw value: the bytes after the key up to the next CR LF, quotes
// included. 0 when found, -1 when the key or the line end after it is missing.
int Vns_FindValue(const char *text, const char *key, const char **value, size_t *length);

// The magic packet for a 6-byte MAC.
void Vns_MagicPacket(uint8_t out[VNS_MAGIC_PACKET], const uint8_t mac[6]);
