#pragma once
// Wake-up of sleeping devices: while a low-power connect runs, up to three
// wake-up servers are asked over TCP about the device's state; a sleeping
// device is woken, and the outcome reaches the connect loop through the
// session's wakeDone.
//
// Request (72 bytes): 0x20, command (0x0A state, 0x0B wake), 0x0040 BE, the
// magic 0x20160831 LE, the device's 20-byte UID record, the one-at-a-time hash
// of the caller's UID text LE, the request time LE, its microseconds LE, a
// 31-character token, a zero byte. Reply (12 bytes): bytes 8..11 are the state
// LE: 0 online, 1 asleep, anything else off-line.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include <netinet/in.h>

class Stack;

constexpr int WAKEUP_REQUEST_SIZE = 72;
constexpr int WAKEUP_REPLY_SIZE = 12;
constexpr int WAKEUP_MAX_SERVERS = 3;
constexpr uint8_t WAKEUP_CMD_STATE = 0x0A;
constexpr uint8_t WAKEUP_CMD_WAKE = 0x0B;
constexpr uint32_t WAKEUP_MAGIC = 0x20160831;

enum WakeUpState : int32_t { WAKEUP_ONLINE = 0, WAKEUP_ASLEEP = 1 };

// What the wake-up threads of one StartCheck did, for callers that want to
// know when they are over (all counters only grow).
struct WakeUpWatch {
    std::atomic<int> started{0};   // threads started
    std::atomic<int> finished{0};  // threads that have ended
    std::atomic<int> marked{0};    // threads that changed wakeDone from 0 to 1
};

// Jenkins one-at-a-time hash of a text; 0 for no text.
uint32_t WZ_OneAtATime(const char *text);

// Standard Base64 with "=" padding of a text, zero-terminated, into out of
// outSize bytes. The output length, or -1 (out untouched) when out is missing
// or too small (it needs 4 * ceil(n / 3) + 1 bytes).
int WZ_Base64Encode(const char *text, char *out, size_t outSize);

// Builds the request for command 0x0A into out (72 bytes): the UID record
// from uidRecord (20 bytes), the hash and token from uidText, the time fields
// from the given time of day. 0, or -1 for a missing argument.
int WakeUp_BuildRequest(uint8_t out[WAKEUP_REQUEST_SIZE], const uint8_t *uidRecord, const char *uidText,
                        int64_t sec, int64_t usec);

// Starts one detached wake-up thread per server (at most the first 3) for the
// handle's session. 0 (also when the handle names no session or count is 0),
// or -1 when a thread could not be started: wakeDone is then set to 1 so the
// connect goes on as an ordinary one. servers holds IPv4 socket addresses.
int StartCheck(Stack &st, int handle, const char *uidText, int count, const sockaddr_in *servers,
               std::shared_ptr<WakeUpWatch> watch = nullptr);

// Test seam: the next n wake-up thread starts fail as if no thread could be made.
void WakeUp_TestFailThreadStarts(int n);
