/*
 * Asks up to three wake-up servers, each over TCP on its own detached thread, whether a device is
 * online, and wakes it when it is asleep. StartCheck runs under the slot's mutex: it copies the
 * session's UID record, then builds one request per server and moves it into a WakeJob owned by
 * the new thread. Each thread connects, sends the state query and reads the 12-byte reply. On an
 * asleep reply it resends the same request with the wake command. An online or woken device makes
 * markDone set the session's wakeDone once, under statusLock; an optional WakeUpWatch counts
 * threads as they start, finish and mark.
 */
#include "p2pstack/WakeUp.h"

#include <arpa/inet.h>
#include <sys/time.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <thread>

#include "base/ByteStream.h"
#include "p2pstack/Packets.h"
#include "p2pstack/Session.h"
#include "p2pstack/SlotAccess.h"
#include "p2pstack/Sockets.h"
#include "p2pstack/Stack.h"
#include "p2pstack/StackLog.h"
#include "p2pstack/Utils.h"
#include "p2pstack/WakeUpDeployment.h"

WZ_STACK_LOG_FILE_SWITCH();

namespace {

// One exchange with one wake-up server. The session is held weakly: a
// thread that outlives its connect finds the session gone and changes
// nothing, and never touches a session that later took the same slot.
struct WakeJob {
    // IPv4 address of the server; the socket is IPv6 only when the session is, through
    // CSession_MapTo6.
    sockaddr_in server{};
    // Used only in log lines.
    int handle = -1;
    bool ipv6 = false;
    std::weak_ptr<CSession> session;
    std::shared_ptr<WakeUpWatch> watch;
    // Each job owns its copy, so one thread turning byte 1 into the wake command leaves the other
    // servers' requests as built.
    uint8_t request[WAKEUP_REQUEST_SIZE] = {};
};

// While positive, each thread start takes one from it and fails; set only through
// WakeUp_TestFailThreadStarts.
std::atomic<int> g_failThreadStarts{0};

void sleepMs(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

std::string ipText(const sockaddr_in &a) {
    char t[INET_ADDRSTRLEN] = {};
    inet_ntop(AF_INET, &a.sin_addr, t, sizeof t);
    return t;
}

// Answers a socket or a negative value; a failed mapping to IPv6 counts as a failed connect.
int connectOnce(const WakeJob &job) {
    if (job.ipv6) {
        sockaddr_in6 v6{};
        if (CSession_MapTo6(job.server, &v6) < 0) return -1;
        return Tcp_ScktConnect(reinterpret_cast<const sockaddr *>(&v6), sizeof v6, 5000);
    }
    return Tcp_ScktConnect(reinterpret_cast<const sockaddr *>(&job.server), sizeof job.server, 5000);
}

// Step 6: the wake-up phase of the connect is over.
void markDone(WakeJob &job) {
    // A session that ended or left its slot no longer locks, and the job changes nothing.
    CSessionPtr s = job.session.lock();
    if (!s) return;
    std::lock_guard<std::mutex> g(s->statusLock);
    // Checked under statusLock, so when two servers answer together only the first sets wakeDone
    // and counts in watch->marked.
    if (s->wakeDone != 0) return;
    s->wakeDone = 1;
    if (job.watch) ++job.watch->marked;
}

// Steps 2 to 5; true when the device is online or a wake command went out.
bool exchange(WakeJob &job, const std::string &ip, int port, int *fdOut) {
    int fd = -1;
    // At most two connects, with a one-second pause after each failure, the last one included.
    for (int attempt = 0; attempt < 2 && fd < 0; ++attempt) {
        fd = connectOnce(job);
        if (fd < 0) {
            WZ_LOGA("connect %s:%d failed!!\n\n", ip.c_str(), port);
            sleepMs(1000);
        }
    }
    *fdOut = fd;
    if (fd < 0) return false;
    WZ_LOGV("connect wakeup server  %s:%d success!!\n\n", ip.c_str(), port);
    if (Tcp_PktSendAll(fd, job.request, WAKEUP_REQUEST_SIZE) != 0) return false;
    uint8_t reply[WAKEUP_REPLY_SIZE] = {};
    // A reply shorter than the full 12 bytes counts as a failure.
    if (Tcp_PktRecv(fd, reply, WAKEUP_REPLY_SIZE, 5000) < WAKEUP_REPLY_SIZE) {
        WZ_LOGA("recv %s:%d failed!!\n\n", ip.c_str(), port);
        return false;
    }
    // The state is little-endian in bytes 8..11 of the reply.
    int32_t state = int32_t(wz::rl32(reply + 8));
    if (state == WAKEUP_ONLINE) {
        WZ_LOGV("recv wakeup server %s:%d online\n\n", ip.c_str(), port);
        return true;
    }
    if (state == WAKEUP_ASLEEP) {
        WZ_LOGV("recv wakeup server %s:%d sleep\n\n", ip.c_str(), port);
        // Only the command byte changes; the wake request keeps the time fields and token of the
        // state query.
        job.request[1] = WAKEUP_CMD_WAKE;
        if (Tcp_PktSendAll(fd, job.request, WAKEUP_REQUEST_SIZE) != 0) return false;
        sleepMs(2000);  // the device needs a moment before it answers its servers
        return true;
    }
    // Any state other than 0 or 1 counts as off-line, and the session is not marked.
    WZ_LOGV("recv wakeup server %s:%d off-line\n\n", ip.c_str(), port);
    return false;
}

// Owns its job until the end; the socket is closed whatever the exchange answered.
void wakeup_thread(std::unique_ptr<WakeJob> job) {
    WZ_LOGV("SessionHandle = %d \n", job->handle);
    timeval start = WZ_TimeNow();
    std::string ip = ipText(job->server);
    int port = ntohs(job->server.sin_port);
    int fd = -1;
    if (exchange(*job, ip, port, &fd)) markDone(*job);
    WZ_LOGA("SessionHandle = %d wakeup server %s:%d use time %u ms\n", job->handle, ip.c_str(), port,
            unsigned(WZ_TimeDiffMs(WZ_TimeNow(), start)));
    if (fd >= 0) Skt_Close(fd);
    // Counted after the close and after markDone, so a watcher seeing finished equal to started
    // knows every thread's outcome is in place.
    if (job->watch) ++job->watch->finished;
}

bool startThread(std::unique_ptr<WakeJob> &job) {
    // The plain load first keeps the counter from being decremented at all while no test has set
    // it.
    if (g_failThreadStarts.load() > 0 && g_failThreadStarts.fetch_sub(1) > 0) return false;
    try {
        std::thread([j = std::move(job)]() mutable { wakeup_thread(std::move(j)); }).detach();
        return true;
    } catch (const std::system_error &) {
        return false;
    }
}

}  // namespace

void WakeUp_TestFailThreadStarts(int n) { g_failThreadStarts = n; }

// Each byte is added, then mixed by a shift-add of 10 and an xor-shift of 6; three final shift
// steps spread the last bytes. A null text answers 0.
uint32_t WZ_OneAtATime(const char *text) {
    if (!text) return 0;
    uint32_t h = 0;
    for (const unsigned char *p = reinterpret_cast<const unsigned char *>(text); *p; ++p) {
        h += *p;
        h += h << 10;
        h ^= h >> 6;
    }
    h += h << 3;
    h ^= h >> 11;
    h += h << 15;
    return h;
}

int WZ_Base64Encode(const char *text, char *out, size_t outSize) {
    static const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    if (!text || !out) return -1;
    size_t n = std::strlen(text);
    // Every started group of three bytes gives four characters: 5 bytes need (5 + 2) / 3 * 4 = 8
    // characters plus the terminator, so outSize must be at least 9.
    size_t need = (n + 2) / 3 * 4;
    if (outSize < need + 1) return -1;
    const unsigned char *p = reinterpret_cast<const unsigned char *>(text);
    size_t o = 0;
    // A short last group is read with zero bytes, and its missing characters are written as '='.
    for (size_t i = 0; i < n; i += 3) {
        uint32_t v = uint32_t(p[i]) << 16;
        if (i + 1 < n) v |= uint32_t(p[i + 1]) << 8;
        if (i + 2 < n) v |= p[i + 2];
        out[o++] = kAlphabet[(v >> 18) & 63];
        out[o++] = kAlphabet[(v >> 12) & 63];
        out[o++] = i + 1 < n ? kAlphabet[(v >> 6) & 63] : '=';
        out[o++] = i + 2 < n ? kAlphabet[v & 63] : '=';
    }
    out[o] = 0;
    return int(o);
}

int WakeUp_BuildRequest(uint8_t out[WAKEUP_REQUEST_SIZE], const uint8_t *uidRecord, const char *uidText,
                        int64_t sec, int64_t usec) {
    if (!out || !uidRecord) return -1;
    // A null UID still hashes as null (0) below, but reads as empty text here.
    const char *uid = uidText ? uidText : "";
    char text[64];
    // sec and usec are cut to 32-bit signed values; the text is cut to 63 characters.
    std::snprintf(text, sizeof text, "%s:%d:%d", uid, int32_t(sec), int32_t(usec));
    char b64[96];
    std::string token;
    // 63 characters encode to 84 plus the terminator, so b64 always fits; a failed encode leaves
    // the token empty and the run all zeros.
    if (WZ_Base64Encode(text, b64, sizeof b64) >= 0) token = b64;
    char run[WAKEUP_TOKEN_SIZE];
    WakeUp_TokenRun(token, run);

    wz::ByteWriter w(out, WAKEUP_REQUEST_SIZE);
    w.u8(0x20);
    w.u8(WAKEUP_CMD_STATE);
    // Big-endian length of what follows the first 8 bytes, 72 - 8 = 64.
    w.wb16(WAKEUP_REQUEST_SIZE - 8);
    w.wl32(WAKEUP_MAGIC);
    w.write(uidRecord, UID_RECORD_SIZE);
    w.wl32(WZ_OneAtATime(uidText));
    w.wl32(WakeUp_RequestTime(sec, usec));
    w.wl32(uint32_t(usec));
    w.write(run, WAKEUP_TOKEN_SIZE);
    w.u8(0);
    // -1 when the writer reports a failure.
    return w.ok() ? 0 : -1;
}

// The slot's mutex is held over the whole loop, so the session cannot leave its slot while its
// jobs are being built.
int StartCheck(Stack &st, int handle, const char *uidText, int count, const sockaddr_in *servers,
               std::shared_ptr<WakeUpWatch> watch) {
    StackSlot *s = Stack_SlotAt(st, handle);
    if (!s || count <= 0 || !servers) return 0;
    std::lock_guard<std::mutex> g(s->mutex);
    CSession *session = Slot_SessionLocked(*s, handle);
    if (!session) return 0;
    uint8_t uidRecord[UID_RECORD_SIZE];
    {
        std::lock_guard<std::mutex> a(session->addrLock);
        UidRecord_Write(uidRecord, session->uid);
    }
    int used = count < WAKEUP_MAX_SERVERS ? count : WAKEUP_MAX_SERVERS;
    for (int i = 0; i < used; ++i) {
        auto job = std::make_unique<WakeJob>();
        job->server = servers[i];
        job->handle = handle;
        job->ipv6 = session->isIPv6 != 0;
        // A weak reference, taken from the slot rather than the raw pointer, so a thread can find
        // out whether the session is still there.
        job->session = s->session;
        job->watch = watch;
        timeval now{};
        gettimeofday(&now, nullptr);  // wall clock: the time travels in the request
        WakeUp_BuildRequest(job->request, uidRecord, uidText, now.tv_sec, now.tv_usec);
        // Counted before the start so finished can never run ahead of started; taken back if the
        // start fails.
        if (watch) ++watch->started;
        if (!startThread(job)) {
            if (watch) --watch->started;
            WZ_LOGA("wakeup_thread failed!!\n\n");
            // Set directly rather than through markDone, so watch->marked does not count it;
            // threads already started for earlier servers keep running.
            std::lock_guard<std::mutex> sl(session->statusLock);
            session->wakeDone = 1;
            return -1;
        }
    }
    return 0;
}
