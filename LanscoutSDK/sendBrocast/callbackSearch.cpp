// The continuous search: one sender thread sends the search datagram six
// times by broadcast and six times by multicast; one receiver per port hands
// every accepted reply to the result callback until the search is ended.
#include "LanscoutSDK/sendBrocast/callbackSearch.h"

#include "LanscoutSDK/sendBrocast/Diagnostics.h"
#include "LanscoutSDK/sendBrocast/Threads.h"
#include "WzP2PSDK/lansearch/VnsSockets.h"

#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <memory>
#include <mutex>

namespace lanscout {
namespace {

constexpr int kSendsPerBurst = 6;
constexpr int kReceiverWaitMs = 1000;
constexpr int kReceiverPauseMs = 15;

// One search. Its threads share it, so ending one search and starting the
// next never frees what a thread of the first still reads.
struct SearchRun {
    std::atomic<bool> stopRequested{false};
    const int wakeFd = Vns_WakeCreate();  // signalled by the stop
    ~SearchRun() { Vns_WakeClose(wakeFd); }
};

// Leaked on purpose: detached threads may outlive static destruction.
struct SearchState {
    std::mutex mutex;  // callback, current
    s_callback callback = nullptr;
    std::atomic<int> mode{SEARCH_MODE_CAMERAS};
    std::shared_ptr<SearchRun> current;  // the search started last
    std::atomic<int> receiversInLoop{0};
    std::atomic<int> burstGapMs{500};
    std::once_flag idOnce;
    char clientId[VNS_CLIENT_ID_LEN + 1] = {};
};
SearchState &state()
{
    static SearchState *s = new SearchState;
    return *s;
}

void sendBurst(const char *ip, int port)
{
    const int fd = Vns_SenderSocket();
    if (fd < 0)
        return;
    char datagram[VNS_DATAGRAM];
    Vns_BuildSearch(datagram, createClientID_one());
    const sockaddr_in to = Vns_Address(ip, port);
    for (int i = 0; i < kSendsPerBurst; ++i) {
        sendto(fd, datagram, sizeof datagram, 0, reinterpret_cast<const sockaddr *>(&to), sizeof to);
        detail::sleepMs(state().burstGapMs);
    }
    close(fd);
}

// Hands one reply to the callback, unless its search has been ended (a new
// search's callback must never see an old search's replies).
void deliver(const std::shared_ptr<SearchRun> &run, const search_info &i)
{
    s_callback callback = nullptr;
    {
        SearchState &s = state();
        std::lock_guard<std::mutex> lock(s.mutex);
        if (s.current == run && !run->stopRequested)
            callback = s.callback;
    }
    if (callback)
        callback(i.uid, i.mac, i.ip, i.httpPort, i.name, i.version, i.mask, i.gateway, i.dhcp, i.ddns, i.fdns,
                 i.sdns, i.platformType, i.product, i.vendor, i.ddnsEnable, i.ddnsUser, i.ddnsPasswd, i.ddnsHost,
                 i.ddnsPort, i.deviceId);
}

void receive(const std::shared_ptr<SearchRun> &run, int port, bool group)
{
    char clientId[VNS_CLIENT_ID_LEN + 1];
    std::memcpy(clientId, createClientID_one(), sizeof clientId);
    const int fd = Vns_ReceiverSocket(port, !group, group);
    switch (fd) {
    case VNS_RECV_SOCKET:
        LS_PRINT("WZ_SearchSvr_Proc: create socket failed");
        return;
    case VNS_RECV_BIND:
        LS_PRINT("WZ_SearchSvr_Proc: bind %d error", port);
        return;
    case VNS_RECV_MEMBERSHIP:
        LS_PRINT("WZ_SearchSvr_Proc: add membership failed");
        return;
    case VNS_RECV_LOOP:
        LS_PRINT("WZ_SearchSvr_Proc: set IP_MULTICAST_LOOP failed!");
        return;
    default:
        break;
    }
    SearchState &s = state();
    s.receiversInLoop.fetch_add(1);
    while (!run->stopRequested) {
        const int ready = Vns_Wait(fd, run->wakeFd, kReceiverWaitMs);
        if (ready < 0)
            break;
        if (ready == 0) {
            if (!run->stopRequested)
                detail::sleepMs(kReceiverPauseMs);
            continue;
        }
        char text[VNS_RECV_BUFFER + 1];
        const long n = Vns_ReceiveText(fd, text, sizeof text, nullptr);
        if (n == -2)
            continue;
        if (n <= 0)
            break;
        search_info info;
        if (Search_AcceptReply(text, int(n), clientId, s.mode, &info) != 0)
            continue;
        deliver(run, info);
        detail::sleepMs(kReceiverPauseMs);
    }
    Vns_CloseReceiver(fd, group);
    LS_PRINT("!!!===searcher client(%d) exit===!!!", port);
    if (s.receiversInLoop.fetch_sub(1) == 1)
        LS_PRINT("真 停止接收线程");
}

}  // namespace

const char *createClientID_one()
{
    SearchState &s = state();
    std::call_once(s.idOnce, [&s] { Vns_RandomClientId(s.clientId); });
    return s.clientId;
}

void start_search(s_callback callback, int mode)
{
    SearchState &s = state();
    std::shared_ptr<SearchRun> run;
    {
        std::lock_guard<std::mutex> lock(s.mutex);
        s.callback = callback;
        s.mode = mode;
        if (s.current && !s.current->stopRequested) {
            LS_PRINT("还没真正停止接收线程");
            return;
        }
        LS_PRINT("真正停止接收线程了，开始！");
        createClientID_one();
        run = std::make_shared<SearchRun>();
        s.current = run;
    }
    // A failed start leaves the threads already started running.
    detail::spawn([] {
        sendBurst(VNS_BROADCAST_ADDR, VNS_BROADCAST_PORT);
        sendBurst(VNS_MULTICAST_ADDR, VNS_MULTICAST_PORT);
    }) && detail::spawn([run] { receive(run, VNS_BROADCAST_PORT, false); }) &&
        detail::spawn([run] { receive(run, VNS_MULTICAST_PORT, true); });
}

void end_search()
{
    SearchState &s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.callback = nullptr;
    if (s.current) {
        s.current->stopRequested = true;
        Vns_WakeSignal(s.current->wakeFd);
    }
}

void Search_SetBurstGapMs(int ms) { state().burstGapMs = ms; }

bool Search_ReceiversRunning() { return state().receiversInLoop.load() > 0; }

int Search_LiveThreads() { return detail::liveThreads(); }

}  // namespace lanscout
