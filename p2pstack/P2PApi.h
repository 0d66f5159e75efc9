#pragma once
// The public face of the own P2P stack: the PPPP-style entry points the
// transport back-end calls, the stack API under them, and the slot
// operations. Every function has a form on the process-default stack and one
// that names its Stack, so tests, the simulated peers and a second transport
// can run several stacks in one process. All results are ints: 0 or more
// success (a handle, a count, a length), negative PPPPResult codes failure.
#include <atomic>
#include <functional>
#include <cstdint>

#include <netinet/in.h>

#include "p2pstack/InfoRecords.h"
#include "p2pstack/PktQueue.h"

class Stack;
struct PktNode;
struct LanSearchEntry;
struct LanSearchExtEntry;

enum PPPPResult : int {
    ERROR_PPPP_SUCCESSFUL = 0,
    ERROR_PPPP_NOT_INITIALIZED = -1,
    ERROR_PPPP_ALREADY_INITIALIZED = -2,
    ERROR_PPPP_TIME_OUT = -3,
    ERROR_PPPP_INVALID_ID = -4,
    ERROR_PPPP_INVALID_PARAMETER = -5,
    ERROR_PPPP_DEVICE_NOT_ONLINE = -6,
    ERROR_PPPP_INVALID_ADDRESS = -7,
    ERROR_PPPP_ID_OUT_OF_DATE = -8,
    ERROR_PPPP_REFUSED = -9,
    ERROR_PPPP_INVALID_SESSION_HANDLE = -11,
    ERROR_PPPP_SESSION_CLOSED_REMOTE = -12,
    ERROR_PPPP_SESSION_CLOSED_TIMEOUT = -13,
    ERROR_PPPP_SESSION_CLOSED_CALLED = -14,
    ERROR_PPPP_PARTIAL_WRITE = -15,
    ERROR_PPPP_SUPER_DEVICE_BROKEN = -16,
    ERROR_PPPP_MAX_SESSION = -17,
    ERROR_PPPP_NO_SOCKET = -18,
    ERROR_PPPP_RESOURCE = -22,
    ERROR_PPPP_QUEUE_REFUSED = -30,
    ERROR_PPPP_NO_WAKEUP_SERVER = -31,
    ERROR_PPPP_LOGIN_REFUSED = -9001,
};

constexpr uint32_t P2P_API_VERSION = 0x120B0E01;  // printed as 18.11.14.1
constexpr int P2P_CHECK_ALL = 999;                // P2P_Check: every slot
constexpr int P2P_CHANNELS_MAX = 16;

// Break types of P2P_BreakAll and _SessionBreak.
enum : int { kBreakAny = 0, kBreakClients = 1, kBreakDevices = 2, kBreakSuperDevices = 3 };

// What P2P_Check fills for one slot.
struct P2PStatusRecord {
    uint16_t reserved = 0;  // left as the caller set it
    uint16_t channelCount = 0;
    SessionInfo info{};
    ChannelStat sendStat[P2P_CHANNELS_MAX]{};
    ChannelStat recvStat[P2P_CHANNELS_MAX]{};
};

// Lets a caller abandon one connect or listen in progress without touching
// any other (the break calls act on every session still connecting). handle
// shows the slot once one is taken (-1 before and after).
struct P2PConnectControl {
    std::atomic<bool> cancel{false};
    std::atomic<int> handle{-1};
};
// Asks the connect or listen that uses ctl to give up; it returns -11 within
// one 10-ms turn and frees its slot.
void P2P_ConnectCancel(P2PConnectControl *ctl);

// ---- the entry points of the transport back-end (process-default stack) ----

int PPPP_GetAPIVersion();
int PPPP_Initialize(const char *serverString, int maxSessions, int channels, int queueSize, int payloadSize,
                    const char *nodeName);
int PPPP_DeInitialize();
int PPPP_Connect(const char *uid, int lanSearch, int port);
int PPPP_ConnectByServer(const char *uid, int lanSearch, int port, const char *serverString);
int PPPP_Connect_Break();
// Breaks the one session on handle when it is still connecting: what a
// camera uses to stop its own connect without stopping other cameras'.
int PPPP_Connect_BreakHandle(int handle);
int PPPP_Check(int handle, SessionInfo *info);
int PPPP_ForceClose(int handle);
int PPPP_Write(int handle, uint8_t channel, const uint8_t *data, int length);
int PPPP_Read(int handle, uint8_t channel, uint8_t *buffer, int *length, int timeoutMs);
int PPPP_Check_Buffer(int handle, uint8_t channel, uint32_t *writePending, uint32_t *readable);

int PPPP_NetworkDetect(NetInfo *info, int timeoutMs);
// The client switches the relay role off right after initialising.
int PPPP_SuperNode(int on);
// Entries with no caller in the client, kept for devices and tools: an
// initialiser for strings with a check part ("-" required; 32 sessions,
// node "newAPI"), device listen, breaks of every device session and of one
// UID's sessions, the LAN-only, by-address and low-power connects, a second
// close, and the open-session lookup by peer address (0 when found).
int PPPP_InitializeNewAPI(const char *serverString);
int PPPP_Listen(const char *uid, int timeoutSec, int lanSearch);
int PPPP_Listen_Break();
int PPPP_Connect_BreakUid(const char *uid);
int PPPP_ConnectLan(const char *uid, int lanSearch, int port);
int PPPP_ConnectByIP(const char *ipText, const char *uid);
int PPPP_ConnectLP(const char *uid, int lanSearch, int port, const char *serverString, int wakeCount,
                   const sockaddr_in *wakeServers);
int PPPP_Close(int handle);
int PPPP_FindSession(int socket, const sockaddr_in &peer);
// The stand-alone LAN searches (P2P_NodesLanSearch, P2P_NodesLanSearchExt):
// they need no initialised stack.
int PPPP_LanSearch(LanSearchEntry *entries, int maxEntries, int timeLimitMs);
int PPPP_LanSearchExt(LanSearchExtEntry *entries, int maxEntries, int timeLimitMs);
// Two entries that only keep the interface's shape: they do nothing and
// return 0.
int PPPP_ReservedA();
int PPPP_ReservedB();

// The same on a named stack.
int PPPP_NetworkDetect(Stack &st, NetInfo *info, int timeoutMs);
int PPPP_SuperNode(Stack &st, int on);
int PPPP_InitializeNewAPI(Stack &st, const char *serverString);
int PPPP_Listen(Stack &st, const char *uid, int timeoutSec, int lanSearch);
int PPPP_Listen_Break(Stack &st);
int PPPP_Connect_BreakUid(Stack &st, const char *uid);
int PPPP_ConnectLan(Stack &st, const char *uid, int lanSearch, int port);
int PPPP_ConnectByIP(Stack &st, const char *ipText, const char *uid);
int PPPP_ConnectLP(Stack &st, const char *uid, int lanSearch, int port, const char *serverString, int wakeCount,
                   const sockaddr_in *wakeServers);
int PPPP_Close(Stack &st, int handle);
int PPPP_FindSession(Stack &st, int socket, const sockaddr_in &peer);
int PPPP_Initialize(Stack &st, const char *serverString, int maxSessions, int channels, int queueSize,
                    int payloadSize, const char *nodeName);
int PPPP_DeInitialize(Stack &st);
int PPPP_Connect(Stack &st, const char *uid, int lanSearch, int port);
int PPPP_ConnectByServer(Stack &st, const char *uid, int lanSearch, int port, const char *serverString);
int PPPP_Connect_Break(Stack &st);
int PPPP_Connect_BreakHandle(Stack &st, int handle);
int PPPP_Check(Stack &st, int handle, SessionInfo *info);
int PPPP_ForceClose(Stack &st, int handle);
int PPPP_Write(Stack &st, int handle, uint8_t channel, const uint8_t *data, int length);
int PPPP_Read(Stack &st, int handle, uint8_t channel, uint8_t *buffer, int *length, int timeoutMs);
int PPPP_Check_Buffer(Stack &st, int handle, uint8_t channel, uint32_t *writePending, uint32_t *readable);

// ---- stack API -----------------------------------------------------------------

int P2P_GetAPIVersion();
// Out-of-range limits fall back to 6 sessions, 8 channels, 128 packets; the
// payload is always 1024; nodeName (up to 32 characters) defaults to "p2p_node".
int P2P_Init(Stack &st, const char *serverString, int maxSessions, int channels, int queueSize, int payloadSize,
             const char *nodeName);
int P2P_DeInit(Stack &st);
int P2P_BreakAll(Stack &st, int breakType, const char *uid);
int P2P_Write(Stack &st, int handle, uint32_t channel, const uint8_t *data, int length, int budgetMs);
// *length in: bytes wanted; out: bytes read, also on -3 and on errors.
int P2P_Read(Stack &st, int handle, uint32_t channel, uint8_t *buffer, int *length, int timeoutMs);
// Waits up to timeoutMs until the channel holds bytes to read in order: 1
// then; 0 when the time came, the session ended or `stop` (optional) was
// set and P2P_ReadWake called; -1, -11 or -14 for no stack, slot or channel.
// With blockHeader and blockSize, it waits for a whole block as
// PktQueue_waitReadable describes.
int P2P_ReadWait(Stack &st, int handle, uint32_t channel, int timeoutMs, const std::atomic<uint8_t> *stop,
                 int blockHeader = 0, const std::function<int64_t(const uint8_t *header)> *blockSize = nullptr);
// Makes the readers waiting on the session's channels test their stop again.
void P2P_ReadWake(Stack &st, int handle);
// Has `notify` called on the session's receive thread whenever data arrives
// on a channel of channelMask (bit n: channel n), replacing what was set
// before; a mask of 0 or an empty notify ends it. It is also called when the
// session ends (the peer's close, a time-out, a break) and when the session
// is freed (a close, the stack's end), on the thread that ends it, so a
// reader asleep on it learns at once that its handle is done with.
// `notify` may run under the stack's locks: it must not call the stack.
// 0, or -1 / -11 for no stack or session.
int P2P_SetReadNotify(Stack &st, int handle, uint32_t channelMask, std::function<void()> notify);
int P2P_ChannelBufferCheck(Stack &st, int handle, uint32_t channel, uint32_t *writePending, uint32_t *readable);
int P2P_ChannelStatusCheck(Stack &st, int handle, uint32_t channel, ChannelStat *sendStat, ChannelStat *recvStat);
int P2P_Close(Stack &st, int handle);
// records: one for a handle, maxSessions for P2P_CHECK_ALL.
int P2P_Check(Stack &st, int handle, P2PStatusRecord *records);

// Client connects (the loop runs on the caller's thread). timeoutSec bounds
// the whole connect; ctl (optional) lets the caller cancel just this one.
int P2P_Connect(Stack &st, const char *uid, int lanSearch, int localPort, int timeoutSec,
                P2PConnectControl *ctl = nullptr);
int P2P_ConnectByServer(Stack &st, const char *uid, int lanSearch, int localPort, const char *serverString,
                        int timeoutSec, P2PConnectControl *ctl = nullptr);
int P2P_ConnectByIP(Stack &st, const char *ipText, const char *uid, int timeoutSec, P2PConnectControl *ctl = nullptr);
int P2P_ConnectLan(Stack &st, const char *uid, int lanSearch, int localPort, int timeoutSec,
                   P2PConnectControl *ctl = nullptr);

// Low-power connect: asks up to three wake-up servers (TCP) about a device
// that may sleep while the connect steps run; -31 without wake-up servers.
int P2P_ConnectLP(Stack &st, const char *uid, int lanSearch, int localPort, const char *serverString, int timeoutSec,
                  int wakeCount, const sockaddr_in *wakeServers, P2PConnectControl *ctl = nullptr);

// Device role: registers with the servers (lanSearch 1) and answers LAN
// searches until a client connects; the handle, or negative.
int P2P_Listen(Stack &st, const char *uid, int timeoutSec, int ignored, int lanSearch,
               P2PConnectControl *ctl = nullptr);
int P2P_ListenByServer(Stack &st, const char *uid, int timeoutSec, int ignored, int lanSearch,
                       const char *serverString, P2PConnectControl *ctl = nullptr);

// The process-default stack's forms of the calls above.
int P2P_Init(const char *serverString, int maxSessions, int channels, int queueSize, int payloadSize,
             const char *nodeName);
int P2P_DeInit();
int P2P_BreakAll(int breakType, const char *uid);
int P2P_Write(int handle, uint32_t channel, const uint8_t *data, int length, int budgetMs);
int P2P_Read(int handle, uint32_t channel, uint8_t *buffer, int *length, int timeoutMs);
int P2P_ChannelBufferCheck(int handle, uint32_t channel, uint32_t *writePending, uint32_t *readable);
int P2P_ChannelStatusCheck(int handle, uint32_t channel, ChannelStat *sendStat, ChannelStat *recvStat);
int P2P_Close(int handle);
int P2P_Check(int handle, P2PStatusRecord *records);
int P2P_Connect(const char *uid, int lanSearch, int localPort, int timeoutSec, P2PConnectControl *ctl = nullptr);
int P2P_ConnectByServer(const char *uid, int lanSearch, int localPort, const char *serverString, int timeoutSec,
                        P2PConnectControl *ctl = nullptr);
int P2P_ConnectByIP(const char *ipText, const char *uid, int timeoutSec, P2PConnectControl *ctl = nullptr);
int P2P_ConnectLan(const char *uid, int lanSearch, int localPort, int timeoutSec, P2PConnectControl *ctl = nullptr);
int P2P_Listen(const char *uid, int timeoutSec, int ignored, int lanSearch, P2PConnectControl *ctl = nullptr);

// Binds the stack's new sessions and its broadcast listener to one local
// IPv4 address (dotted text; "" or "0.0.0.0" for every address), as a
// device that must answer on loopback only. Takes effect for sessions made
// and listeners opened afterwards. 0, or -5 for text that is not an address.
int P2P_SetBindAddress(Stack &st, const char *ipText);

// ---- slot operations (each holds the slot's mutex for its whole run) --------
// A handle names one session for ever: once its session is freed, every call
// with it gives -11, whatever session its slot holds since.

// A new session of the given kind in the first free slot: its handle, -4 for
// a UID that does not normalise (or is longer than 24 characters), -17 when
// every slot is taken, -22/-18 when the session cannot be made.
int GetSession(Stack &st, uint8_t kind, uint8_t lanSearch, const char *uid, uint16_t localPort, int timeoutSec,
               uint32_t svrNmb, const sockaddr_in *servers);
// A new session in the slot at index: 0 with its handle in *handle, 99 when
// the slot is taken, or the creation's negative result.
int _SessionCreate(Stack &st, int index, uint8_t kind, uint8_t lanSearch, const char *uid, uint16_t localPort,
                   int timeoutSec, uint32_t svrNmb, const sockaddr_in *servers, int *handle);
// One connect step: the status before the step, -11 for a bad handle.
int _SessionStart(Stack &st, int handle, const char *ipText);
int _SessionStartExt(Stack &st, int handle);
// The connect loops: 0 when connected, else the session's negative status.
int StartSession(Stack &st, int handle, const char *ipText, int timeoutSec, P2PConnectControl *ctl = nullptr);
int StartSessionExt(Stack &st, int handle, int timeoutSec, P2PConnectControl *ctl = nullptr);
int _SessionCheck(Stack &st, int handle, SessionInfo *info);
int _SessionStatusGet(Stack &st, int handle);
int _SessionStatusSet(Stack &st, int handle, int status);
int _SessionBreak(Stack &st, int handle, int breakType, const char *uid);
int _SessionRead(Stack &st, int handle, uint32_t channel, uint8_t *buf, int wanted);
int _SessionWrite(Stack &st, int handle, uint32_t channel, const uint8_t *data, int length);
int _SessionClose(Stack &st, int handle);

// The LAN listener's handler for one datagram on UDP 32108 (the caller keeps
// the node): waiting device sessions answer LanSearch and LanSearchExt.
void LanSearchDeal(Stack &st, const PktNode *node);
int _SessionRespLanSearchExt(Stack &st, int handle, const sockaddr_in &searcher, const char *nodeName);
