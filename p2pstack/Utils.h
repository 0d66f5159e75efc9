#pragma once
// Small services every layer of the stack uses: the local LAN address, address
// tests, time differences, random values, the textual UID, the round-trip-time
// estimator of the reliable channels, and thin thread and lock wrappers.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <netinet/in.h>
#include <pthread.h>
#include <semaphore.h>
#include <string>
#include <string_view>
#include <sys/time.h>
#include <vector>

// ---- UID texts ----------------------------------------------------------

// Longest normalised UID text: 8 prefix letters, "-", 8 digits, "-", 6 check
// letters. Callers size their limits by it (24, not 20: such UIDs are valid).
constexpr int WZ_UID_TEXT_MAX = 24;
// Size of the UID on the wire: prefix[8], number (big-endian 32), check[8].
constexpr int WZ_UID_WIRE_SIZE = 20;

// Normalises an entered UID ("abcd_123-xyz", "ABCD123XYZ") to
// "PREFIX-NNNNNN-CHECK" in upper case. Returns "" for a malformed text.
std::string WZ_UidNormalize(std::string_view text);

// The text "%s-%06u-%s" of a UID in its 20-byte wire form.
std::string WZ_UidToText(const uint8_t *wire);

// ---- local addresses ----------------------------------------------------

// One IPv4 interface address as the system lists it.
struct WZ_LanIf {
    std::string name;
    bool up = false;
    bool loopback = false;
    sockaddr_in addr{};
    sockaddr_in broadcast{};  // sin_family 0 when the interface has none
    sockaddr_in netmask{};    // sin_family 0 when the system gave none
};

// The IPv4 addresses of this host's interfaces (getifaddrs). Returns the
// count, or -1 when the list cannot be read.
int WZ_ListInterfaces(std::vector<WZ_LanIf> *out);

// The interface of the IPv4 default route in a /proc/net/route text, or "".
std::string WZ_DefaultRouteIf(std::string_view procNetRoute);

// Chooses the LAN address among up, non-loopback interfaces: the default
// route's interface, else the first wired or wireless one (en*, eth*, wl*),
// else the last. Writes the zero address when there is none. Returns the
// number of candidates, at most 4.
int WZ_ChooseLanIf(const std::vector<WZ_LanIf> &ifs, std::string_view defaultIf, sockaddr_in *chosen);

// This host's LAN IPv4 address (port 0). Returns the number of candidate
// interfaces (0 to 4; 0 writes the zero address), or -1 when the interface
// list cannot be read (addr is left as it was).
int GetIP(sockaddr_in *addr);

// GetIP, returning 0 whatever happened.
int GetLanIP(sockaddr_in *addr);

// Broadcast addresses (with port, host order) of up to max up, non-loopback
// interfaces of ifs. Returns the count written.
int WZ_BrdAddrsOf(const std::vector<WZ_LanIf> &ifs, int port, sockaddr_in *out, int max);

// WZ_BrdAddrsOf over this host's interfaces (at most 7). Returns the count,
// or -1 when the interface list cannot be read.
int WZ_GetBrdAddrs(sockaddr_in *out, int max, int port);

// ---- address tests ------------------------------------------------------

// Whether host (network order) lies in the subnet of one of the up
// interfaces of ifs.
bool WZ_OnLocalNet(const std::vector<WZ_LanIf> &ifs, in_addr host);

// True for 10/8, 172.16/12, 192.168/16 and 169.254/16.
bool WZ_IsLanIP(sockaddr_in addr);

// 0 when text is exactly a dotted IPv4 address (four numbers 0 to 255, no
// leading zeros, nothing after), else -1. Such a text converts with inet_pton.
int WZ_ChkIPLegal(const char *text);

// ---- time ---------------------------------------------------------------

// Now on the monotonic clock as (seconds, microseconds); every time-out and
// round-trip time of the stack is measured from these values.
timeval WZ_TimeNow();

// later - earlier in microseconds.
int64_t WZ_TimeDiffUs(const timeval &later, const timeval &earlier);

// later - earlier in milliseconds, truncated toward zero.
int64_t WZ_TimeDiffMs(const timeval &later, const timeval &earlier);

// The microsecond difference for callers that hold the times by pointer: 0
// when either is missing.
int64_t WZ_TimeDiffUs64(const timeval *later, const timeval *earlier);

// ---- random values (system CSPRNG) --------------------------------------

// Fills buf with n random bytes from the system generator. Returns 0 or -1.
int WZ_RandBytes(void *buf, size_t n);

// A uniformly drawn integer in [low, high] (low when high < low).
int WZ_RandRange(int low, int high);

// n characters drawn from the stack's 62-letter alphabet of letters and digits.
std::string WZ_RandString(int n);

// ---- round-trip-time estimator ------------------------------------------

// The estimator of one session's reliable channels, all in ms. All zero: no
// sample taken yet.
struct RttState {
    int32_t srtt8 = 0;    // smoothed RTT times 8
    int32_t rttvar = 0;   // variance term added to form the time-out
    int32_t mdev4 = 0;    // mean deviation times 4
    int32_t mdevMax = 0;  // largest mean deviation in the current period
};

// Takes one RTT sample (0 counts as 1 ms). Returns the new retransmission
// time-out in ms.
int WZ_RttUpdate(RttState *rtt, uint32_t sampleMs);

// Smoothed RTT plus the variance term, in ms.
int WZ_RttTimeout(const RttState *rtt);

// End of a measuring period: lets the variance term fall by a quarter of its
// excess over the period's largest deviation, then resets that maximum to 200.
void WZ_RttDecay(RttState *rtt);

// ---- threads and locks ----------------------------------------------------

// Mutex init (default attributes unless given), lock, unlock, try-lock,
// destroy: each returns the pthread result.
int WZ_MutexInit(pthread_mutex_t *m, const pthread_mutexattr_t *attr = nullptr);
int WZ_MutexLock(pthread_mutex_t *m);
int WZ_MutexUnlock(pthread_mutex_t *m);
int WZ_MutexTryLock(pthread_mutex_t *m);
int WZ_MutexDestroy(pthread_mutex_t *m);

// Condition init on the monotonic clock (so WZ_CondTimedWait ignores wall
// clock jumps), signal, destroy: each returns the pthread result.
int WZ_CondInit(pthread_cond_t *c);
int WZ_CondSignal(pthread_cond_t *c);
int WZ_CondDestroy(pthread_cond_t *c);

// Locks m, waits once on c, unlocks. Returns the unlock result.
int WZ_CondWait(pthread_cond_t *c, pthread_mutex_t *m);

// Locks m, waits on c at most ms milliseconds, unlocks. Returns the wait result
// (0, or ETIMEDOUT).
int WZ_CondTimedWait(pthread_cond_t *c, pthread_mutex_t *m, int ms);

// Sets a thread handle to 0 (before the thread is started).
void WZ_ThreadClear(pthread_t *t);

// Starts a detached thread running fn(arg). Returns 0 or the creation error.
int WZCommoProcessCreateEx(pthread_t *t, void *(*fn)(void *), void *arg);

// Starts a detached thread running fn. Returns 0 or the creation error.
int WZCommoProcessCreateEx(pthread_t *t, std::function<void()> fn);

// Starts a joinable thread running fn(arg). Returns the creation result.
int WZ_ThreadCreate(pthread_t *t, void *(*fn)(void *), void *arg);

// Joins *t when it is not 0, then sets it to 0. Returns 0.
int WZ_ThreadJoin(pthread_t *t);

// Unnamed semaphore starting at 0; post; wait; destroy. Each returns 0.
int WZ_SemInit(sem_t *s);
int WZ_SemPost(sem_t *s);
int WZ_SemWait(sem_t *s);
int WZ_SemDestroy(sem_t *s);
