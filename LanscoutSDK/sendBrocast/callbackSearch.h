#pragma once
// The LAN set-up tool's protocol layer: the continuous search (one sender of
// 2 × 6 "SEARCH * VNS/1.0" datagrams, two receivers until stopped), the
// acceptance of replies into 21 values, wake-on-LAN, the local address, and
// the timed search that returns one list per half. Plain C++: functions over
// process-wide state, threads of their own, no user interface.
#include "WzP2PSDK/lansearch/VnsWire.h"

#include <netinet/in.h>

#include <cstddef>
#include <cstdint>

namespace lanscout {

// One accepted reply. Texts are zero-terminated inside their fields; a value
// that does not fit its field is refused, never cut.
struct search_info {
    char uid[48];
    char mac[40];
    char ip[20];
    int32_t httpPort;
    char name[40];
    char version[40];
    char mask[64];
    char gateway[64];
    int32_t dhcp;
    int32_t ddns;
    char fdns[64];
    char sdns[64];
    char platformType[64];
    char product[64];
    char vendor[64];
    char ddnsEnable[8];
    char ddnsUser[64];
    char ddnsPasswd[64];
    char ddnsHost[64];
    int32_t ddnsPort;
    char deviceId[64];
};

// The result callback: the 21 values of one reply, on the receiver thread
// that accepted it (two may call at once). The texts are valid only during
// the call. The result is ignored.
using s_callback = long (*)(const char *uid, const char *mac, const char *ip, int port, const char *name,
                            const char *version, const char *mask, const char *gateway, int dhcp, int ddns,
                            const char *fdns, const char *sdns, const char *platformType, const char *product,
                            const char *vendor, const char *ddnsEnable, const char *ddnsUser,
                            const char *ddnsPasswd, const char *ddnsHost, int ddnsPort, const char *deviceId);

// Search modes: which "Platform-Type=" values a search keeps.
constexpr int SEARCH_MODE_CAMERAS = 0;  // 7 and 8
constexpr int SEARCH_MODE_NVR = 1;      // 9
constexpr int SEARCH_MODE_ALL = 2;      // any other mode: every type

// Starts a search. While one is running (not yet ended) it only replaces the
// callback and the mode, which the running receivers use from their next
// datagram on. A start after end_search always starts a new search, even
// while the ended one's threads still wind down.
void start_search(s_callback callback, int mode);
// Ends the running search without waiting: the callback is cleared first, so
// once this returns no reply is delivered except by a call already begun;
// the receivers leave at once. The sender finishes its bursts.
void end_search();

// The process's Client-ID (32 letters), made on first use from the system's
// random source; every search of the process uses it.
const char *createClientID_one();

// Reads the value of `key` (the first occurrence anywhere in the
// NUL-terminated text, up to the next CR LF) into `destination`:
//   kind 1: text into `size` bytes (zero-terminated); the value must fit.
//   kind 0: integer into an int32_t: leading blanks and a sign allowed,
//           conversion stops at the first non-digit, no digits give 0; a
//           value outside the int32_t range or of 32 characters or more is
//           refused.
//   other kinds store nothing and return 0.
// A value between double quotes is taken without them; a value that opens a
// quote without closing it is refused. 0 when read, -1 when the key or its
// line end is missing (or an argument is), -2 when the value is refused.
int ParseData_callback(const char *text, int length, const char *key, int kind, void *destination, size_t size);
// The same without diagnostics.
int ParseData_quiet(const char *text, int length, const char *key, int kind, void *destination, size_t size);

// Whether the text of one datagram (NUL-terminated) is a reply to this
// Client-ID that the mode keeps, with every required field; fills `out`
// (cleared first). 0 accepted, -1 dropped.
int Search_AcceptReply(const char *text, int length, const char *clientId, int mode, search_info *out);

// ---- local address --------------------------------------------------------

// The interface that carries the default route (the first up, non-loopback
// IPv4 interface when there is no default route).
struct LocalInterface {
    char name[16];
    in_addr address;
    in_addr netmask;
    in_addr broadcast;  // the subnet's broadcast address
    uint8_t mac[6];
    bool hasMac;
};
// 0 and `out` filled; -1 when no interface qualifies or the lists cannot be read.
int LocalInterface_Default(LocalInterface *out);
// The IPv4 address of that interface into `address` (port 0). 0 on success,
// also when no interface qualifies (the address is then all zero); -1 when
// the interface list cannot be read.
int GetLocalIP(sockaddr_in *address);

// ---- wake-on-LAN ----------------------------------------------------------

constexpr int WOL_DATAGRAM = 116;  // the magic packet and 14 zero bytes
constexpr int WOL_GAP_MS = 250;

// The wake-on-LAN datagram for a 6-byte MAC.
void Wol_BuildPacket(uint8_t out[WOL_DATAGRAM], const uint8_t mac[6]);
// The broadcast address of the subnet of `address` under `netmask`.
in_addr Wol_DirectedBroadcast(in_addr address, in_addr netmask);
// Starts sending the packet for `mac` (6 bytes and a zero) every 250 ms to
// the broadcast address of the default route's subnet (255.255.255.255 when
// there is none or a send fails), until Wol_WakeUpEnd. While a wake-up
// runs, a start only asks for a restart and keeps the first MAC.
void Wol_wakeUpStart(const uint8_t mac[7]);
// Ends the wake-up; the sender stops before its next packet.
void Wol_WakeUpEnd();
bool Wol_IsRunning();

// ---- timed search ---------------------------------------------------------

constexpr int SYNC_SEARCH_MAX = 53;

struct search_info_brief {
    char uid[48];
    char ip[20];
    int32_t httpPort;
    char name[40];
    char version[40];
};

// One half's result: the cameras found, each UID once, at most 53.
struct SyncSearchArray {
    int32_t count;
    search_info_brief records[SYNC_SEARCH_MAX];
};

// Runs one half on the calling thread for `seconds`: three search datagrams
// with a fresh Client-ID of the half, then the replies until the time is up.
// The broadcast half keeps platform type 8, the multicast half 7 and 8.
// Returns 0 when the listener has ended; the array then holds the result.
int sync_search_broadcast(SyncSearchArray *array, int seconds);
int sync_search_mulip(SyncSearchArray *array, int seconds);

// ---- for tests and diagnostics --------------------------------------------

// The pause after each search datagram of a burst (500 ms); tests shorten it.
void Search_SetBurstGapMs(int ms);
// Whether receivers of a search have not yet left their loops.
bool Search_ReceiversRunning();
// Threads of the search, the timed search and wake-on-LAN still running.
int Search_LiveThreads();

}  // namespace lanscout
