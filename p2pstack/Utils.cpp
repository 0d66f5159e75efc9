/*
 * Implements the stack's small helpers on Linux: UID text parsing and formatting, interface
 * listing with getifaddrs, and a LAN-address choice steered by the default route in
 * /proc/net/route. It also covers broadcast and subnet tests, monotonic time differences, random
 * values from getrandom with rejection sampling, an integer RTT estimator, and pthread and
 * semaphore wrappers. GetIP chains WZ_ListInterfaces, readDefaultRouteIf and WZ_ChooseLanIf, and
 * the pure steps take their inputs as arguments so they can run without the system. The RTT
 * functions share one caller-owned RttState: WZ_RttUpdate per sample, WZ_RttTimeout to read it,
 * WZ_RttDecay at each period's end.
 */
#include "p2pstack/Utils.h"

#include "base/ByteStream.h"
#include "p2pstack/StackLog.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <ifaddrs.h>
#include <memory>
#include <net/if.h>
#include <random>
#include <sys/random.h>

WZ_STACK_LOG_FILE_SWITCH();

namespace {

bool isLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isSeparator(char c) { return c == '-' || c == '_'; }

// %06u pads to at least six digits, so 123 prints as 000123, while an eight-digit number prints in
// full; num holds any 32-bit value.
std::string uidText(std::string_view prefix, uint32_t number, std::string_view check)
{
    char num[16];
    std::snprintf(num, sizeof num, "%06u", number);
    std::string s;
    s.reserve(prefix.size() + check.size() + 12);
    s.append(prefix).append("-").append(num).append("-").append(check);
    return s;
}

bool startsWith(std::string_view s, std::string_view p) { return s.substr(0, p.size()) == p; }

}  // namespace

// ---- UID texts ----------------------------------------------------------

std::string WZ_UidNormalize(std::string_view text)
{
    // Longer inputs cannot be a UID even with separators between the parts.
    if (text.empty() || text.size() > 32)
        return {};
    // Each part is read greedily. For "abcd_123-xyz" the prefix takes "abcd" and stops at '_', and
    // the number loop skips '_' and '-' and collects 123. The check then takes "xyz", giving
    // "ABCD-000123-XYZ".
    size_t i = 0, n = text.size();

    std::string prefix;
    // At most 8 letters; a ninth letter reaches the number loop as a non-digit and ends it with no
    // digits, so the text is refused.
    while (i < n && isLetter(text[i]) && prefix.size() < 8)
        prefix += text[i++];
    if (prefix.empty() || i == n)
        return {};

    uint32_t number = 0;
    int digits = 0;
    // Separators between digits are skipped, so "12-34" reads as 1234; the loop stops after 8
    // digits.
    for (; i < n && digits < 8; ++i) {
        if (isDigit(text[i])) {
            number = number * 10 + uint32_t(text[i] - '0');
            ++digits;
        } else if (!isSeparator(text[i])) {
            break;
        }
    }
    // i == n means nothing is left for the check part, as in "ABCD123".
    if (digits == 0 || i == n)
        return {};

    std::string check;
    // At most 6 letters; anything after them, or after the first character that is neither letter
    // nor separator, is ignored.
    for (; i < n && check.size() < 6; ++i) {
        if (isLetter(text[i]))
            check += text[i];
        else if (!isSeparator(text[i]))
            break;
    }
    if (check.empty())
        return {};

    std::string out = uidText(prefix, number, check);
    for (char &c : out)
        if (c >= 'a' && c <= 'z')
            c = char(c - 'a' + 'A');
    return out;
}

// Wire order is 8 prefix bytes, a big-endian 32-bit number and 8 check bytes, WZ_UID_WIRE_SIZE in
// all.
std::string WZ_UidToText(const uint8_t *wire)
{
    if (!wire)
        return {};
    wz::ByteReader r(wire, WZ_UID_WIRE_SIZE);
    std::string prefix = r.text(8);
    uint32_t number = r.rb32();
    std::string check = r.text(8);
    return uidText(prefix, number, check);
}

// ---- local addresses ----------------------------------------------------

int WZ_ListInterfaces(std::vector<WZ_LanIf> *out)
{
    ifaddrs *list = nullptr;
    if (getifaddrs(&list) != 0) {
        perror("getifaddrs");
        return -1;
    }
    int count = 0;
    for (ifaddrs *a = list; a; a = a->ifa_next) {
        // Only IPv4 entries with an address count, and an interface holding several IPv4 addresses
        // appears once per address.
        if (!a->ifa_addr || a->ifa_addr->sa_family != AF_INET || !a->ifa_name)
            continue;
        WZ_LanIf f;
        f.name = a->ifa_name;
        f.up = (a->ifa_flags & IFF_UP) != 0;
        f.loopback = (a->ifa_flags & IFF_LOOPBACK) != 0;
        std::memcpy(&f.addr, a->ifa_addr, sizeof f.addr);
        if ((a->ifa_flags & IFF_BROADCAST) && a->ifa_broadaddr && a->ifa_broadaddr->sa_family == AF_INET)
            std::memcpy(&f.broadcast, a->ifa_broadaddr, sizeof f.broadcast);
        if (a->ifa_netmask && a->ifa_netmask->sa_family == AF_INET)
            std::memcpy(&f.netmask, a->ifa_netmask, sizeof f.netmask);
        out->push_back(std::move(f));
        ++count;
    }
    freeifaddrs(list);
    return count;
}

std::string WZ_DefaultRouteIf(std::string_view text)
{
    // Columns: Iface Destination Gateway Flags RefCnt Use Metric Mask ...; the
    // default route has destination and mask 0 and the up flag. The lowest
    // metric wins, as the kernel picks it.
    std::string best;
    long bestMetric = -1;
    size_t pos = 0;
    bool header = true;
    while (pos < text.size()) {
        size_t end = text.find('\n', pos);
        if (end == std::string_view::npos)
            end = text.size();
        std::string line(text.substr(pos, end - pos));
        pos = end + 1;
        // The first line is the column header.
        if (header) {
            header = false;
            continue;
        }
        char iface[64];
        unsigned long dest, gateway, mask;
        unsigned flags;
        long refcnt, use, metric;
        if (std::sscanf(line.c_str(), "%63s %lx %lx %x %ld %ld %ld %lx", iface, &dest, &gateway, &flags, &refcnt,
                        &use, &metric, &mask) != 8)
            continue;
        // 0x1 is the up bit of the hexadecimal Flags column.
        if (dest != 0 || mask != 0 || !(flags & 0x1 /* RTF_UP */))
            continue;
        // For eth0 at metric 100 and wlan0 at metric 600, both with destination and mask 00000000
        // and flags 0003, eth0 wins; on equal metrics the earlier line stays.
        if (bestMetric < 0 || metric < bestMetric) {
            best = iface;
            bestMetric = metric;
        }
    }
    return best;
}

int WZ_ChooseLanIf(const std::vector<WZ_LanIf> &ifs, std::string_view defaultIf, sockaddr_in *chosen)
{
    // Loopback is told by its flag, not by a name containing "lo": that test
    // would throw away wireless interfaces such as wlo1.
    std::vector<const WZ_LanIf *> cand;
    for (const WZ_LanIf &f : ifs)
        if (f.up && !f.loopback && f.addr.sin_family == AF_INET)
            cand.push_back(&f);

    // With candidates docker0 then eth0 and no default interface, the name test picks eth0; with
    // only docker0 and br0, the last one, br0, is taken.
    const WZ_LanIf *pick = nullptr;
    for (const WZ_LanIf *f : cand)
        if (!defaultIf.empty() && f->name == defaultIf) {
            pick = f;
            break;
        }
    for (const WZ_LanIf *f : cand) {
        if (pick)
            break;
        if (startsWith(f->name, "en") || startsWith(f->name, "eth") || startsWith(f->name, "wl"))
            pick = f;
    }
    if (!pick && !cand.empty())
        pick = cand.back();

    // chosen is cleared first, so with no pick it holds family 0 and address 0.
    if (chosen) {
        *chosen = sockaddr_in{};
        if (pick) {
            chosen->sin_family = AF_INET;
            chosen->sin_addr = pick->addr.sin_addr;
        }
    }
    // The returned count stops at 4, though every candidate took part in the pick.
    return cand.size() > 4 ? 4 : int(cand.size());
}

namespace {

std::string readDefaultRouteIf()
{
    // The "e" mode (glibc) opens close-on-exec, so the descriptor is not inherited by a child
    // started meanwhile.
    std::FILE *f = std::fopen("/proc/net/route", "re");
    if (!f)
        return {};
    std::string text;
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0)
        text.append(buf, n);
    std::fclose(f);
    return WZ_DefaultRouteIf(text);
}

}  // namespace

int GetIP(sockaddr_in *addr)
{
    std::vector<WZ_LanIf> ifs;
    if (WZ_ListInterfaces(&ifs) < 0)
        return -1;
    int n = WZ_ChooseLanIf(ifs, readDefaultRouteIf(), addr);
    // addr may be null; then only the candidate count is returned.
    if (addr) {
        char text[INET_ADDRSTRLEN] = {};
        inet_ntop(AF_INET, &addr->sin_addr, text, sizeof text);
        WZ_LOGV("loop0 ----%d  %s\n", n, text);
    }
    return n;
}

int GetLanIP(sockaddr_in *addr)
{
    GetIP(addr);
    return 0;
}

int WZ_BrdAddrsOf(const std::vector<WZ_LanIf> &ifs, int port, sockaddr_in *out, int max)
{
    int n = 0;
    for (const WZ_LanIf &f : ifs) {
        if (n >= max)
            break;
        if (!f.up || f.loopback || f.broadcast.sin_family != AF_INET)
            continue;
        out[n] = sockaddr_in{};
        out[n].sin_family = AF_INET;
        // The port is stored in network order through htons.
        out[n].sin_port = htons(uint16_t(port));
        out[n].sin_addr = f.broadcast.sin_addr;
        ++n;
    }
    return n;
}

int WZ_GetBrdAddrs(sockaddr_in *out, int max, int port)
{
    std::vector<WZ_LanIf> ifs;
    if (!out || WZ_ListInterfaces(&ifs) < 0)
        return -1;
    // A max above 7 is lowered to 7; a max of 0 or below writes nothing.
    return WZ_BrdAddrsOf(ifs, port, out, max > 7 ? 7 : max);
}

// ---- address tests ------------------------------------------------------

bool WZ_OnLocalNet(const std::vector<WZ_LanIf> &ifs, in_addr host)
{
    for (const WZ_LanIf &f : ifs) {
        if (!f.up || f.netmask.sin_family != AF_INET)
            continue;
        const uint32_t mask = f.netmask.sin_addr.s_addr;
        if ((host.s_addr & mask) == (f.addr.sin_addr.s_addr & mask))
            return true;
    }
    return false;
}

bool WZ_IsLanIP(sockaddr_in addr)
{
    uint32_t a = ntohl(addr.sin_addr.s_addr);
    // 10 is 10/8; 0xAC1 is the top 12 bits shared by 172.16 to 172.31; 0xC0A8 is 192.168; 0xA9FE
    // is 169.254.
    return (a >> 24) == 10 || (a >> 20) == 0xAC1 || (a >> 16) == 0xC0A8 || (a >> 16) == 0xA9FE;
}

int WZ_ChkIPLegal(const char *text)
{
    // Strict: the text must be exactly what inet_pton accepts, so a text that
    // passes here can never turn into another address on conversion.
    in_addr a;
    return text && inet_pton(AF_INET, text, &a) == 1 ? 0 : -1;
}

// ---- time ---------------------------------------------------------------

timeval WZ_TimeNow()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    timeval tv{};
    tv.tv_sec = ts.tv_sec;
    tv.tv_usec = ts.tv_nsec / 1000;
    return tv;
}

int64_t WZ_TimeDiffUs(const timeval &later, const timeval &earlier)
{
    // Signed, so a "later" before "earlier" gives a negative value; WZ_TimeDiffMs then truncates
    // toward zero, e.g. -1500 µs becomes -1 ms.
    return (int64_t(later.tv_sec) - int64_t(earlier.tv_sec)) * 1000000 +
           (int64_t(later.tv_usec) - int64_t(earlier.tv_usec));
}

int64_t WZ_TimeDiffMs(const timeval &later, const timeval &earlier)
{
    return WZ_TimeDiffUs(later, earlier) / 1000;
}

int64_t WZ_TimeDiffUs64(const timeval *later, const timeval *earlier)
{
    return later && earlier ? WZ_TimeDiffUs(*later, *earlier) : 0;
}

// ---- random values ------------------------------------------------------

int WZ_RandBytes(void *buf, size_t n)
{
    auto *p = static_cast<uint8_t *>(buf);
    // getrandom may return fewer bytes than asked, so the loop advances and repeats; EINTR is
    // retried, any other error gives -1.
    while (n > 0) {
        ssize_t r = getrandom(p, n, 0);
        if (r < 0) {
            if (errno == EINTR)
                continue;
            return -1;
        }
        p += r;
        n -= size_t(r);
    }
    return 0;
}

namespace {

// A uniform value below bound (> 0), by rejection so no value is favoured.
uint64_t randBelow(uint64_t bound)
{
    // limit is the largest multiple of bound not above UINT64_MAX, so drawing only below it makes
    // every residue equally likely; a bound of 0 would divide by zero.
    const uint64_t limit = UINT64_MAX - UINT64_MAX % bound;
    for (;;) {
        uint64_t v = 0;
        if (WZ_RandBytes(&v, sizeof v) != 0) {
            // The kernel generator is missing only on very old systems.
            static thread_local std::random_device dev;
            // Builds 64 bits from two 32-bit draws, overwriting whatever WZ_RandBytes had written.
            v = uint64_t(dev()) << 32 | dev();
        }
        if (v < limit)
            return v % bound;
    }
}

}  // namespace

int WZ_RandRange(int low, int high)
{
    if (high <= low)
        return low;
    // The span is formed in 64 bits so INT_MIN..INT_MAX (2^32 values) fits; low 1 and high 6 give
    // span 6 and results 1 to 6.
    uint64_t span = uint64_t(int64_t(high) - int64_t(low)) + 1;
    return int(int64_t(low) + int64_t(randBelow(span)));
}

std::string WZ_RandString(int n)
{
    // The stack's own alphabet, kept as it has always been (it repeats w and x
    // and lacks v and z); peers treat the text as opaque.
    static const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuwwxyx1234567890";
    std::string s;
    // n of 0 or less gives ""; every index is below 62, the alphabet's length without its
    // terminating NUL.
    for (int i = 0; i < n; ++i)
        s += kAlphabet[randBelow(62)];
    return s;
}

// ---- round-trip-time estimator ------------------------------------------

int WZ_RttUpdate(RttState *rtt, uint32_t sampleMs)
{
    // Cap absurd samples so the ×8 arithmetic cannot overflow.
    int32_t m = sampleMs == 0 ? 1 : int32_t(sampleMs > (1u << 24) ? (1u << 24) : sampleMs);
    // First sample of 100 ms: srtt8 800, mdev4 200, rttvar and mdevMax 200 (the floor is 200), so
    // the time-out is 100 + 200 = 300.
    if (rtt->srtt8 == 0) {
        rtt->srtt8 = m * 8;
        rtt->mdev4 = m * 2;
        rtt->rttvar = rtt->mdevMax = rtt->mdev4 > 200 ? rtt->mdev4 : 200;
    } else {
        // A next sample of 140 ms: err 40, srtt8 840 (105 ms), err 40 - 50 = -10, mdev4 190, so
        // the time-out becomes 305.
        int32_t err = m - (rtt->srtt8 >> 3);
        rtt->srtt8 += err;
        // A falling RTT adds only an eighth of its excess over mdev4/4. After the 100 ms start, a
        // 1 ms sample gives err 99 - 50 = 49, which becomes 6. That makes mdev4 206 and lifts
        // mdevMax and rttvar to 206.
        if (err < 0) {
            err = -err - rtt->mdev4 / 4;
            if (err > 0)
                err >>= 3;
        } else {
            err -= rtt->mdev4 / 4;
        }
        rtt->mdev4 += err;
        if (rtt->mdev4 > rtt->mdevMax) {
            rtt->mdevMax = rtt->mdev4;
            if (rtt->mdevMax > rtt->rttvar)
                rtt->rttvar = rtt->mdevMax;
        }
    }
    return WZ_RttTimeout(rtt);
}

int WZ_RttTimeout(const RttState *rtt)
{
    // The shift removes the ×8 scale of srtt8.
    return (rtt->srtt8 >> 3) + rtt->rttvar;
}

void WZ_RttDecay(RttState *rtt)
{
    // With rttvar 300 and mdevMax 220, rttvar falls by 20 to 280; mdevMax then restarts at the 200
    // floor for the next period.
    if (rtt->rttvar > rtt->mdevMax)
        rtt->rttvar -= (rtt->rttvar - rtt->mdevMax) / 4;
    rtt->mdevMax = 200;
}

// ---- threads and locks ----------------------------------------------------

int WZ_MutexInit(pthread_mutex_t *m, const pthread_mutexattr_t *attr) { return pthread_mutex_init(m, attr); }
int WZ_MutexLock(pthread_mutex_t *m) { return pthread_mutex_lock(m); }
int WZ_MutexUnlock(pthread_mutex_t *m) { return pthread_mutex_unlock(m); }
int WZ_MutexTryLock(pthread_mutex_t *m) { return pthread_mutex_trylock(m); }
int WZ_MutexDestroy(pthread_mutex_t *m) { return pthread_mutex_destroy(m); }

int WZ_CondInit(pthread_cond_t *c)
{
    pthread_condattr_t attr;
    pthread_condattr_init(&attr);
    // WZ_CondTimedWait computes its deadline on CLOCK_MONOTONIC, and pthread reads it against the
    // condition's clock, so the two must agree.
    pthread_condattr_setclock(&attr, CLOCK_MONOTONIC);
    int r = pthread_cond_init(c, &attr);
    pthread_condattr_destroy(&attr);
    return r;
}

int WZ_CondSignal(pthread_cond_t *c) { return pthread_cond_signal(c); }
int WZ_CondDestroy(pthread_cond_t *c) { return pthread_cond_destroy(c); }

int WZ_CondWait(pthread_cond_t *c, pthread_mutex_t *m)
{
    pthread_mutex_lock(m);
    pthread_cond_wait(c, m);
    return pthread_mutex_unlock(m);
}

int WZ_CondTimedWait(pthread_cond_t *c, pthread_mutex_t *m, int ms)
{
    timespec until{};
    clock_gettime(CLOCK_MONOTONIC, &until);
    // Splits ms into seconds and nanoseconds and carries any overflow. tv_nsec 900,000,000 plus
    // 250 ms gives 1,150,000,000 ns, which becomes one more second and 150,000,000 ns. Negative ms
    // counts as 0.
    int64_t ns = int64_t(until.tv_nsec) + int64_t(ms < 0 ? 0 : ms) % 1000 * 1000000;
    until.tv_sec += (ms < 0 ? 0 : ms) / 1000 + time_t(ns / 1000000000);
    until.tv_nsec = long(ns % 1000000000);
    pthread_mutex_lock(m);
    int r = pthread_cond_timedwait(c, m, &until);
    pthread_mutex_unlock(m);
    return r;
}

void WZ_ThreadClear(pthread_t *t)
{
    if (t)
        *t = 0;
}

int WZCommoProcessCreateEx(pthread_t *t, void *(*fn)(void *), void *arg)
{
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED);
    pthread_t tmp;
    // With a null t, the handle goes to the local tmp; being detached, the thread is never joined.
    int r = pthread_create(t ? t : &tmp, &attr, fn, arg);
    pthread_attr_destroy(&attr);
    if (r != 0)
        WZ_LOGA("CREATE PROCESS ERROR:[%d].\n\n", r);
    return r;
}

int WZCommoProcessCreateEx(pthread_t *t, std::function<void()> fn)
{
    // The job lives on the heap because it must outlive this call; the thread's unique_ptr frees
    // it after running, and on creation failure it is freed here since no thread took it.
    auto *job = new std::function<void()>(std::move(fn));
    // A lambda without captures converts to the plain function pointer the other overload takes.
    int r = WZCommoProcessCreateEx(t, [](void *p) -> void * {
        std::unique_ptr<std::function<void()>> own(static_cast<std::function<void()> *>(p));
        (*own)();
        return nullptr;
    }, job);
    if (r != 0)
        delete job;
    return r;
}

int WZ_ThreadCreate(pthread_t *t, void *(*fn)(void *), void *arg)
{
    return pthread_create(t, nullptr, fn, arg);
}

int WZ_ThreadJoin(pthread_t *t)
{
    // 0 is the no-thread mark set by WZ_ThreadClear; it is restored after joining, so a second
    // join does nothing.
    if (t && *t != 0) {
        pthread_join(*t, nullptr);
        *t = 0;
    }
    return 0;
}

int WZ_SemInit(sem_t *s)
{
    // pshared 0: shared among this process's threads only.
    sem_init(s, 0, 0);
    return 0;
}

int WZ_SemPost(sem_t *s)
{
    sem_post(s);
    return 0;
}

int WZ_SemWait(sem_t *s)
{
    // Repeats only while the wait is interrupted by a signal.
    while (sem_wait(s) != 0 && errno == EINTR) {
    }
    return 0;
}

int WZ_SemDestroy(sem_t *s)
{
    sem_destroy(s);
    return 0;
}
