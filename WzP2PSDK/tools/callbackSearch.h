#pragma once
// The client's LAN search ("SEARCH * VNS/1.0" by broadcast to port 12222 and
// multicast to 239.255.255.250:12109; one sender and two receivers) and the
// wake-on-LAN sender (magic packets to UDP port 50000). One search or
// wake-on-LAN run at a time in the process. Plain C++.
#include "WzP2PSDK/lansearch/VnsWire.h"

#include <cstddef>
#include <cstdint>

constexpr int SEARCH_BROADCAST_PORT = VNS_BROADCAST_PORT;
constexpr int SEARCH_MULTICAST_PORT = VNS_MULTICAST_PORT;
constexpr const char *SEARCH_BROADCAST_ADDR = VNS_BROADCAST_ADDR;
constexpr const char *SEARCH_MULTICAST_ADDR = VNS_MULTICAST_ADDR;
constexpr int SEARCH_DATAGRAM = VNS_DATAGRAM;
constexpr int SEARCH_RECV_BUFFER = VNS_RECV_BUFFER;
constexpr int WOL_PORT = VNS_WOL_PORT;
constexpr int WOL_PACKET = VNS_MAGIC_PACKET;
constexpr int SEARCH_CLIENT_ID_LEN = VNS_CLIENT_ID_LEN;

// One accepted reply; texts are NUL-terminated within their fields.
struct SearchInfo {
    char uid[48];
    char mac[40];
    char ip[20];
    int32_t httpPort;
    char name[40];
    char version[40];
};

// Receives (UID, MAC, IP, HTTP port, device name, software version); the
// texts are valid only during the call, which comes on a receiver thread.
using SearchResultFn = void (*)(const char *uid, const char *mac, const char *ip, int port, const char *name,
                                const char *version);

// Starts a search, or asks the running one to send its bursts again; the
// function replaces the previous one in both cases. A start while an ended
// search still winds down starts a new one.
void start_search(SearchResultFn fn);
// Ends the search (or wake-on-LAN run) without waiting; once it returns no
// result is delivered any more.
void end_search();

// Starts a wake-on-LAN run for the MAC, or asks the running one to repeat.
void Wol_wakeUpStart(const uint8_t mac[6]);
// Ends a wake-on-LAN run.
void Wol_WakeUpEnd();

// The process's Client-ID (32 letters), made on first use from the system's
// random source.
const char *createClientID_one();

// The search datagram: the request text in a zeroed 1024-byte buffer.
void Search_BuildRequest(char out[SEARCH_DATAGRAM], const char *clientId);
// The magic packet: six 0xFF bytes and the MAC sixteen times.
void Wol_BuildMagic(uint8_t out[WOL_PACKET], const uint8_t mac[6]);

// Looks up one "key" value (up to the next CR LF, a leading double quote and
// the last character dropped) in a NUL-terminated text. kind 1: text into
// dest (destSize bytes, cut to fit); kind 0: integer (atoi of at most 32
// characters) into *(int32_t *)dest. 0 when found, -1 otherwise.
int ParseData_callback(const char *text, int length, const char *key, int kind, void *dest, size_t destSize);

// Whether a received datagram (NUL-terminated text) is a reply to this
// Client-ID from a camera (platform type 7 or 8) with every field the client
// needs; fills out. 0 accepted, -1 dropped.
int Search_AcceptReply(const char *text, int length, const char *clientId, SearchInfo *out);

// The two older receivers, one per port (broadcast 12222; the group
// 239.255.255.250 on 12109): each takes the replies a search's receiver
// would accept and hands them to fn, and ends by itself after 20 s. They
// send nothing and take no part in a search run (end_search does not end
// them). 0 when the thread started, -1 without fn or when it cannot start.
int start_search_recv_broadcast(SearchResultFn fn);
int start_search_recv_mulip(SearchResultFn fn);

// Pauses between sends (the protocol's are 500 ms) and the older receivers'
// life (20 s). Tests shorten them.
struct SearchTiming {
    int burstGapMs = 500;
    int wolGapMs = 500;
    int olderReceiverLifeMs = 20000;
};
void Search_SetTiming(const SearchTiming &timing);
// Whether a search or wake-on-LAN run holds the module (running or winding down).
bool Search_IsStarted();
// Threads of this module still running, ended runs included.
int Search_LiveThreads();
