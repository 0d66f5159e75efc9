#pragma once
// The two records the stack hands to its callers: NetInfo (network detection)
// and SessionInfo (one session's state). Both transports fill the same fixed
// byte layouts, so the records are written and read field by field at fixed
// offsets and never copied as memory images.
#include <cstddef>
#include <cstdint>
#include <netinet/in.h>

constexpr int NETINFO_SIZE = 36;
constexpr int SESSIONINFO_SIZE = 84;
// An IPv4 socket address inside SessionInfo: length byte (16), family byte,
// port and address in network order, 8 zero bytes.
constexpr int SOCKADDR_IN_RECORD_SIZE = 16;

// Result of network detection.
struct NetInfo {
    uint8_t bFlagInternet = 0;      // a Hello could be sent to the servers
    uint8_t bFlagHostResolved = 0;  // a server answered
    uint8_t bFlagServerHello = 0;   // an answer to Hello was received
    int8_t NAT_Type = 0;            // 0 unknown, 1 IP-restricted, 2 port-restricted, 3 symmetric, 4 full cone, 8 unknown
    char MyLanIP[16] = {};          // dotted text, zero-padded
    char MyWanIP[16] = {};          // dotted text, zero-padded
};

// State of one session.
struct SessionInfo {
    int32_t Socket = 0;
    sockaddr_in RemoteAddr{};  // the device, the client, or the relay when relayed
    sockaddr_in MyLanAddr{};   // LAN address and the session's local port
    sockaddr_in MyWanAddr{};   // public address as the servers reported it
    uint32_t ConnectTime = 0;  // whole seconds since the session started
    char UID[25] = {};         // "%s-%06d-%s"; up to 24 characters travel
    uint8_t bCorD = 0;         // 0 client, 1 device, 2 super device, 3 client by IP, 4 client on the LAN only
    uint8_t bMode = 0;         // 0 direct, 1 relayed, 2 not yet known
};

// Writes info in its 36-byte layout into out (size bytes). Returns 36, or -1
// when out is null or too small.
int NetInfo_Write(const NetInfo &info, uint8_t *out, size_t size);

// Reads a 36-byte NetInfo from data. Returns 36, or -1 when data is short.
int NetInfo_Read(NetInfo *info, const uint8_t *data, size_t size);

// Writes info in its 84-byte layout (the reserved 2 bytes zero). Returns 84, or -1.
int SessionInfo_Write(const SessionInfo &info, uint8_t *out, size_t size);

// Reads an 84-byte SessionInfo. Returns 84, or -1 when data is short.
int SessionInfo_Read(SessionInfo *info, const uint8_t *data, size_t size);
