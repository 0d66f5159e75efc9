/*
 * Runs the LAN search and the wake-on-LAN sender as detached threads that share one SearchRun per
 * run, and parses the replies they receive. start_search and Wol_wakeUpStart go through claim,
 * which installs a new run as current or, while one is searching, only sets its again flag so the
 * sender repeats its sends. Each thread keeps a shared_ptr to its run, and the last count to end
 * clears current, so Search_IsStarted stays true while an ended run winds down. end_search and
 * Wol_WakeUpEnd only clear searching and signal the wake descriptor. deliver then rechecks that
 * flag under the deliver lock before calling back.
 */
#include "WzP2PSDK/tools/callbackSearch.h"

#include "WzP2PSDK/lansearch/VnsSockets.h"
#include "WzP2PSDK/tools/Wz_Log.h"

#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>

namespace {

// One search or wake-on-LAN run; its threads share it, so ending or replacing
// a run never frees state a thread still reads.
struct SearchRun {
    // Cleared by end(). The senders loop and the receivers read only while it holds, and deliver
    // drops results once it is false.
    std::atomic<bool> searching{true};
    // Set by claim when a start arrives during a search. The sender swaps it back to false and
    // sends again.
    std::atomic<bool> again{false};
    // The starter holds one count until its threads are all started, so a
    // thread that ends at once cannot hand the module back too early.
    std::atomic<int> threadsLeft{1};
    // An older receiver's own: where its results go, and when it ends by itself.
    SearchResultFn own = nullptr;
    // Only older receivers get a finite deadline. Module runs keep max, so their receivers stop
    // only on end() or a socket error.
    std::chrono::steady_clock::time_point deadline = std::chrono::steady_clock::time_point::max();
    // Signalled when the run is ended: its waits end at once.
    const int wakeFd = Vns_WakeCreate();
    // Threads hold shared_ptrs to the run, so the descriptor closes only after the last of them
    // has left its waits.
    ~SearchRun() { Vns_WakeClose(wakeFd); }
    void end()
    {
        searching = false;
        // The flag is cleared before the signal, so a woken wait sees searching false on its next
        // check.
        Vns_WakeSignal(wakeFd);
    }
    // Sleeps `ms`, or less when the run is ended meanwhile.
    void pause(int ms) const { Vns_Wait(-1, wakeFd, ms); }
};

// Leaked on purpose: detached threads may still run while statics are destroyed.
struct ModuleState {
    std::mutex mutex;                   // current run
    std::shared_ptr<SearchRun> current; // set while started
    // Recursive, so a result callback may call start_search or end_search, which take this lock,
    // on the same thread.
    std::recursive_mutex deliver;       // held while a result is delivered
    SearchResultFn result = nullptr;
    // Counts every spawned thread, older receivers included, until its body and threadEnded have
    // returned.
    std::atomic<int> liveThreads{0};
    std::atomic<int> burstGapMs{500};
    std::atomic<int> wolGapMs{500};
    std::atomic<int> olderReceiverLifeMs{20000};
    std::once_flag idOnce;
    char clientId[SEARCH_CLIENT_ID_LEN + 1] = {};
};
ModuleState &state()
{
    // Function-local static: the first call creates it once even across threads, and it is never
    // deleted.
    static ModuleState *s = new ModuleState;
    return *s;
}

void sleepMs(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

// The run gives the module back when its last thread ends.
void threadEnded(const std::shared_ptr<SearchRun> &run)
{
    ModuleState &s = state();
    // fetch_sub returns the old value, so 1 means this was the last count, whether a thread's or
    // the starter's.
    if (run->threadsLeft.fetch_sub(1) == 1) {
        std::lock_guard<std::mutex> lock(s.mutex);
        // After claim has replaced an ended run, a newer run may be current; only the run's own
        // entry is cleared.
        if (s.current == run)
            s.current.reset();
    }
}

template <class Fn>
bool spawn(const std::shared_ptr<SearchRun> &run, Fn fn)
{
    ModuleState &s = state();
    // Raised before the thread exists, so the thread's own threadEnded decrement is always
    // matched.
    run->threadsLeft.fetch_add(1);
    s.liveThreads.fetch_add(1);
    try {
        // The lambda copies run, which keeps the SearchRun alive until the thread finishes.
        std::thread([run, fn] {
            fn(run);
            threadEnded(run);
            state().liveThreads.fetch_sub(1);
        }).detach();
    } catch (const std::system_error &) {
        run->threadsLeft.fetch_sub(1);
        s.liveThreads.fetch_sub(1);
        WZ_LOG(Wz_LogE, "pthread_create failed", 1, 1);
        return false;
    }
    return true;
}

// Six sends of the search datagram; not cut short by an end.
void sendBurst(const char *ip, int port, bool broadcast)
{
    // A negative descriptor means no socket; the burst is then skipped without a log line.
    int fd = Vns_SenderSocket();
    if (fd < 0)
        return;
    char datagram[SEARCH_DATAGRAM];
    Search_BuildRequest(datagram, createClientID_one());
    WZ_LOG(Wz_LogE, datagram, 1, 0);
    const sockaddr_in to = Vns_Address(ip, port);
    ssize_t sent = -1;
    // Six sends with burstGapMs after each take about 3 s at the default 500 ms. Only the last
    // send's result is logged.
    for (int i = 0; i < 6; ++i) {
        sent = sendto(fd, datagram, sizeof datagram, 0, reinterpret_cast<const sockaddr *>(&to), sizeof to);
        sleepMs(state().burstGapMs);
    }
    WZ_LOG(Wz_LogE1, broadcast ? "sendto broadcastret" : "", int(sent), 0, 1, 0);
    close(fd);
}

void searchSender(const std::shared_ptr<SearchRun> &run)
{
    // The first bursts go out even when the search is ended at once.
    bool sent = false;
    // The body runs once even when searching is already false, so a run ended right after its
    // start still sends both bursts.
    for (bool first = true; first || run->searching; first = false) {
        if (!sent) {
            WZ_LOG(Wz_LogE, "thread_search_send ==========================", 1, 1);
            sendBurst(SEARCH_BROADCAST_ADDR, SEARCH_BROADCAST_PORT, true);
            sendBurst(SEARCH_MULTICAST_ADDR, SEARCH_MULTICAST_PORT, false);
            sent = true;
        }
        // Waits up to 100 ms, cut short by end(), before checking for a repeat request.
        run->pause(100);
        if (run->again.exchange(false))
            sent = false;
    }
}

void deliver(const std::shared_ptr<SearchRun> &run, const SearchInfo &info)
{
    ModuleState &s = state();
    std::lock_guard<std::recursive_mutex> lock(s.deliver);
    // An older receiver's own function wins over the module's. The module's is read under the
    // lock, so once end_search has cleared it, it is not called again.
    SearchResultFn fn = run->own ? run->own : s.result;
    // searching is checked again because an end can arrive between receiving and delivering.
    if (run->searching && fn)
        fn(info.uid, info.mac, info.ip, info.httpPort, info.name, info.version);
}

void searchReceiver(const std::shared_ptr<SearchRun> &run, int port, bool group)
{
    char clientId[SEARCH_CLIENT_ID_LEN + 1];
    std::memcpy(clientId, createClientID_one(), sizeof clientId);
    const int fd = Vns_ReceiverSocket(port, !group, group);
    // The VNS_RECV codes name the setup step that failed, and the thread then ends without
    // receiving; any other value is the socket.
    switch (fd) {
    case VNS_RECV_SOCKET:
        WZ_LOG(Wz_LogE1, "WZ_SearchSvr_Proc: create socket failed", fd, 0, 1, 1);
        return;
    case VNS_RECV_BIND:
        WZ_LOG(Wz_LogE2, "", -1, port, 0, 1, 1);
        return;
    case VNS_RECV_MEMBERSHIP:
        WZ_LOG(Wz_LogE, "WZ_SearchSvr_Proc: add membership failed", 1, 1);
        return;
    case VNS_RECV_LOOP:
        WZ_LOG(Wz_LogE, "WZ_SearchSvr_Proc: set IP_MULTICAST_LOOP failed!", 1, 1);
        return;
    default:
        break;
    }
    for (;;) {
        const auto now = std::chrono::steady_clock::now();
        if (!run->searching || now >= run->deadline)
            break;
        // Waits at most 1 s, or less near the deadline: 350 ms before an older receiver's end, the
        // wait is 350 ms.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(run->deadline - now).count();
        const int r = Vns_Wait(fd, run->wakeFd, int(std::min<long long>(1000, left)));
        // A negative wait result ends the receiver; 0 is a timeout.
        if (r < 0)
            break;
        // On a timeout the loop goes back to recheck searching and the deadline.
        if (r == 0) {
            if (run->searching)
                sleepMs(10);
            continue;
        }
        char buf[SEARCH_RECV_BUFFER + 1];
        const long n = Vns_ReceiveText(fd, buf, sizeof buf, nullptr);
        // An empty datagram from the network is dropped, not taken as an end.
        if (n == 0 || n == -2)
            continue;
        // Any other negative result ends the receiver.
        if (n < 0)
            break;
        SearchInfo info;
        // Replies to another Client-ID, from other platforms or missing a field are dropped here.
        if (Search_AcceptReply(buf, int(n), clientId, &info) != 0)
            continue;
        WZ_LOG(Wz_LogEstr, "mu search_info uid: \n", info.uid, 1, 1);
        deliver(run, info);
        sleepMs(10);
    }
    Vns_CloseReceiver(fd, group);
}

void wolSender(const std::shared_ptr<SearchRun> &run, std::array<uint8_t, 6> mac)
{
    WZ_LOG(Wz_LogE1, "thread_WolWakeUp_send is runing =========================================", 0, 0, 1, 0);
    bool sent = false;
    // Unlike the search sender, a run that has already ended sends nothing.
    while (run->searching) {
        if (!sent) {
            WZ_LOG(Wz_LogE, "thread_search_send ==========================", 1, 0);
            int fd = Vns_SenderSocket();
            if (fd >= 0) {
                uint8_t packet[WOL_PACKET];
                Wol_BuildMagic(packet, mac.data());
                char hex[WOL_PACKET * 2 + 1];
                // Each byte becomes two lowercase hex digits. The size of 3 leaves room for
                // snprintf's NUL, which the next pair overwrites.
                for (int i = 0; i < WOL_PACKET; ++i)
                    std::snprintf(hex + 2 * i, 3, "%02x", packet[i]);
                WZ_LOG(Wz_LogE, hex, 1, 0);
                const sockaddr_in to = Vns_Address(SEARCH_BROADCAST_ADDR, WOL_PORT);
                // An ended run stops between sends instead of sending on for 30 s.
                for (int i = 0; i < 60 && run->searching; ++i) {
                    ssize_t r = sendto(fd, packet, sizeof packet, 0, reinterpret_cast<const sockaddr *>(&to), sizeof to);
                    WZ_LOG(Wz_LogE1, "wol sendto", int(r), 0, 1, 0);
                    run->pause(state().wolGapMs);
                }
                close(fd);
            }
            // Marked as sent even when no socket could be made, so the sends are tried again only
            // on a repeat request.
            sent = true;
        }
        run->pause(100);
        if (run->again.exchange(false))
            sent = false;
    }
}

// The started run, or a new one installed as current. nullptr when a run is
// searching (its again flag is then set).
std::shared_ptr<SearchRun> claim(const char *busyText)
{
    ModuleState &s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    // A current run that is only winding down (searching false) does not block. A new run replaces
    // it, and the old threads keep their own shared_ptr.
    if (s.current && s.current->searching) {
        WZ_LOG(Wz_LogE, busyText, 1, 1);
        // The running sender sees this within about 100 ms and repeats its sends.
        s.current->again = true;
        return nullptr;
    }
    s.current = std::make_shared<SearchRun>();
    return s.current;
}

}  // namespace

const char *createClientID_one()
{
    ModuleState &s = state();
    // call_once makes the ID once even when several threads ask at the same time; every call
    // returns the same buffer.
    std::call_once(s.idOnce, [&s] { Vns_RandomClientId(s.clientId); });
    return s.clientId;
}

void Search_BuildRequest(char out[SEARCH_DATAGRAM], const char *clientId) { Vns_BuildSearch(out, clientId); }

void Wol_BuildMagic(uint8_t out[WOL_PACKET], const uint8_t mac[6]) { Vns_MagicPacket(out, mac); }

int ParseData_callback(const char *text, int length, const char *key, int kind, void *dest, size_t destSize)
{
    // kind below 0 is refused. Kinds other than 0 and 1 find the value, write nothing and still
    // return 0.
    if (!text || length <= 0 || !key || !dest || kind < 0)
        return -1;
    const char *value = nullptr;
    size_t len = 0;
    if (Vns_FindValue(text, key, &value, &len) != 0)
        return -1;
    // A quoted value loses its first character and one at the end: "cam" with its quotes, length
    // 5, becomes cam, length 3.
    if (len > 0 && value[0] == '"') {
        ++value;
        len = len >= 2 ? len - 2 : 0;
    }
    if (kind == 1) {
        if (destSize == 0)
            return -1;
        // Cut to destSize - 1 bytes so the NUL always fits. destSize 0 is refused above, where the
        // subtraction would wrap.
        const size_t n = len < destSize - 1 ? len : destSize - 1;
        std::memcpy(dest, value, n);
        static_cast<char *>(dest)[n] = '\0';
    } else if (kind == 0) {
        // At most 32 characters go into a zeroed 33-byte buffer, so atoi reads a terminated
        // string. Text that is not a number gives 0.
        char number[33] = {};
        std::memcpy(number, value, len < 32 ? len : 32);
        const int32_t v = std::atoi(number);
        std::memcpy(dest, &v, sizeof v);
    }
    return 0;
}

int Search_AcceptReply(const char *text, int length, const char *clientId, SearchInfo *out)
{
    if (!text || length <= 0 || !clientId || !out)
        return -1;
    // Either the request line or the reply status line may appear anywhere in the text.
    if (!std::strstr(text, "SEARCH * VNS/1.0") && !std::strstr(text, "VNS/1.0 200 OK"))
        return -1;
    char id[64] = {};
    // The Client-ID must match exactly, so replies meant for other clients on the LAN are dropped.
    if (ParseData_callback(text, length, "Client-ID:", 1, id, sizeof id) != 0 || std::strcmp(id, clientId) != 0)
        return -1;
    int32_t platform = 0;
    if (ParseData_callback(text, length, "Platform-Type=", 0, &platform, sizeof platform) != 0 ||
        (platform != 7 && platform != 8))
        return -1;
    // Cleared first, so every text field starts NUL-terminated before it is filled.
    std::memset(out, 0, sizeof *out);
    // A text field counts only when it is found and not empty.
    auto textField = [&](const char *key, char *field, size_t size) {
        return ParseData_callback(text, length, key, 1, field, size) == 0 && field[0] != '\0';
    };
    // Checked in order; the first missing field rejects the datagram.
    if (!textField("UID=", out->uid, sizeof out->uid) || !textField("MAC=", out->mac, sizeof out->mac) ||
        !textField("IP=", out->ip, sizeof out->ip) ||
        ParseData_callback(text, length, "Http-Port=", 0, &out->httpPort, sizeof out->httpPort) != 0 ||
        !textField("Device-Name=", out->name, sizeof out->name) ||
        !textField("Software-Version=", out->version, sizeof out->version))
        return -1;
    return 0;
}

void start_search(SearchResultFn fn)
{
    ModuleState &s = state();
    {
        // Swapped under the deliver lock, so a delivery already running finishes with the old
        // function.
        std::lock_guard<std::recursive_mutex> lock(s.deliver);
        s.result = fn;
    }
    std::shared_ptr<SearchRun> run = claim("searcher is runing =========================================");
    // When a search is running, claim only sets again; the new function was installed above in
    // either case.
    if (!run)
        return;
    WZ_LOG(Wz_LogE, createClientID_one(), 1, 0);
    // A failed start leaves the threads already started running.
    spawn(run, [](const std::shared_ptr<SearchRun> &r) { searchSender(r); }) &&
        spawn(run, [](const std::shared_ptr<SearchRun> &r) { searchReceiver(r, SEARCH_BROADCAST_PORT, false); }) &&
        spawn(run, [](const std::shared_ptr<SearchRun> &r) { searchReceiver(r, SEARCH_MULTICAST_PORT, true); });
    // Drops the starter's count. If every spawn failed, this clears current at once.
    threadEnded(run);
}

void end_search()
{
    ModuleState &s = state();
    WZ_LOG(Wz_LogE, "stop searcher =========================================", 1, 0);
    {
        std::lock_guard<std::recursive_mutex> lock(s.deliver);
        // Cleared under the deliver lock: a delivery already running finishes, and none follows.
        s.result = nullptr;
    }
    std::lock_guard<std::mutex> lock(s.mutex);
    // current may be a wake-on-LAN run too; end() ends either kind.
    if (s.current)
        s.current->end();
}

void Wol_wakeUpStart(const uint8_t mac[6])
{
    if (!mac)
        return;
    std::shared_ptr<SearchRun> run = claim("Wol_wakeUpStart is runing =========================================");
    if (!run)
        return;
    WZ_LOG(Wz_LogE, "Wol_wakeUpStart is runing =========================================", 1, 0);
    std::array<uint8_t, 6> copy;
    // Copied into the thread's lambda, so the caller's buffer may go away once this returns.
    std::memcpy(copy.data(), mac, 6);
    spawn(run, [copy](const std::shared_ptr<SearchRun> &r) { wolSender(r, copy); });
    threadEnded(run);
}

void Wol_WakeUpEnd()
{
    ModuleState &s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    // Same as end_search, but the search function stays installed.
    if (s.current)
        s.current->end();
}

namespace {

int startOlderReceiver(SearchResultFn fn, int port, bool group)
{
    if (!fn)
        return -1;
    // Not the module's run: it neither sends nor holds the module, and
    // end_search leaves it alone.
    auto run = std::make_shared<SearchRun>();
    // own makes deliver call fn whatever function the module holds.
    run->own = fn;
    // The life is read now, so a later Search_SetTiming does not change a receiver already
    // running.
    run->deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(state().olderReceiverLifeMs.load());
    bool started =
        spawn(run, [port, group](const std::shared_ptr<SearchRun> &r) { searchReceiver(r, port, group); });
    // This run is never current, so threadEnded here only drops the count.
    threadEnded(run);
    return started ? 0 : -1;
}

}  // namespace

int start_search_recv_broadcast(SearchResultFn fn)
{
    return startOlderReceiver(fn, SEARCH_BROADCAST_PORT, false);
}

int start_search_recv_mulip(SearchResultFn fn)
{
    return startOlderReceiver(fn, SEARCH_MULTICAST_PORT, true);
}

void Search_SetTiming(const SearchTiming &timing)
{
    // The gaps are read at each pause, so new values apply from the next send.
    state().burstGapMs = timing.burstGapMs;
    state().wolGapMs = timing.wolGapMs;
    state().olderReceiverLifeMs = timing.olderReceiverLifeMs;
}

bool Search_IsStarted()
{
    ModuleState &s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    // Stays true until the last thread of the current run ends, even after end_search.
    return s.current != nullptr;
}

int Search_LiveThreads() { return state().liveThreads.load(); }
