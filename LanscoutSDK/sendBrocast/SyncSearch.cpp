// The timed search: each half sends three search datagrams on its own path
// with its own Client-ID and collects the replies for a fixed time.
#include "LanscoutSDK/sendBrocast/Diagnostics.h"
#include "LanscoutSDK/sendBrocast/Threads.h"
#include "LanscoutSDK/sendBrocast/callbackSearch.h"
#include "WzP2PSDK/lansearch/VnsSockets.h"

#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <string>

namespace lanscout {
namespace {

constexpr int kSends = 3;
constexpr int kSendGapMs = 500;
constexpr int kListenBuffer = 1024;

struct Half {
    const char *address;
    int port;
    bool broadcast;
    bool keeps(int32_t platform) const { return platform == 8 || (!broadcast && platform == 7); }
};
constexpr Half kBroadcastHalf{VNS_BROADCAST_ADDR, VNS_BROADCAST_PORT, true};
constexpr Half kMulticastHalf{VNS_MULTICAST_ADDR, VNS_MULTICAST_PORT, false};

void sendSearches(const Half &half, const std::string &clientId)
{
    const int fd = Vns_SenderSocket();
    if (fd < 0) {
        if (half.broadcast)
            LS_PRINT("create socket error");
        return;
    }
    char datagram[VNS_DATAGRAM];
    Vns_BuildSearch(datagram, clientId.c_str());
    const sockaddr_in to = Vns_Address(half.address, half.port);
    for (int i = 0; i < kSends; ++i) {
        const ssize_t sent =
            sendto(fd, datagram, sizeof datagram, 0, reinterpret_cast<const sockaddr *>(&to), sizeof to);
        if (half.broadcast)
            LS_PRINT("sendto %zd", sent);
        detail::sleepMs(kSendGapMs);
    }
    close(fd);
}

// The reply's record, or false when the reply is not for this half.
bool readBrief(const char *text, int length, const std::string &clientId, const Half &half, search_info_brief *r)
{
    // Only the first 32 characters of the reply's Client-ID are compared.
    char id[VNS_RECV_BUFFER];
    if (ParseData_quiet(text, length, "Client-ID:", 1, id, sizeof id) != 0 ||
        std::strncmp(id, clientId.c_str(), VNS_CLIENT_ID_LEN) != 0 || std::strlen(id) < VNS_CLIENT_ID_LEN)
        return false;
    int32_t platform = 0;
    if (ParseData_quiet(text, length, "Platform-Type=", 0, &platform, sizeof platform) != 0 || !half.keeps(platform))
        return false;
    std::memset(r, 0, sizeof *r);
    if (ParseData_quiet(text, length, "UID=", 1, r->uid, sizeof r->uid) != 0 || std::strlen(r->uid) < 2)
        return false;
    // Optional values; one that does not fit its field drops the reply.
    return ParseData_quiet(text, length, "IP=", 1, r->ip, sizeof r->ip) != -2 &&
           ParseData_quiet(text, length, "Http-Port=", 0, &r->httpPort, sizeof r->httpPort) != -2 &&
           ParseData_quiet(text, length, "Device-Name=", 1, r->name, sizeof r->name) != -2 &&
           ParseData_quiet(text, length, "Software-Version=", 1, r->version, sizeof r->version) != -2;
}

bool listed(const SyncSearchArray &array, const char *uid)
{
    for (int i = 0; i < array.count; ++i) {
        if (std::strcmp(array.records[i].uid, uid) == 0)
            return true;
    }
    return false;
}

// Reads the replies on fd (open before the searches went out) for the
// half's time, then closes it.
void listen(int fd, SyncSearchArray *array, int seconds, const std::string &clientId, const Half &half)
{
    // The half ends at its time, however late the last reply came.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    for (;;) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0 || Vns_Wait(fd, -1, int(left.count())) != 1)
            break;
        char text[kListenBuffer + 1];
        const long n = Vns_ReceiveText(fd, text, sizeof text, nullptr);
        if (n == -2 || n == 0)
            continue;
        if (n < 0)
            break;
        search_info_brief record;
        if (!readBrief(text, int(n), clientId, half, &record) || listed(*array, record.uid) ||
            array->count >= SYNC_SEARCH_MAX)
            continue;
        array->records[array->count++] = record;
    }
    Vns_CloseReceiver(fd, !half.broadcast);
    if (half.broadcast)
        LS_PRINT("socket end");
}

// A fresh Client-ID for each run of a half, so that the halves (and two
// runs in the same second) never share one.
std::string newClientId()
{
    char id[VNS_CLIENT_ID_LEN + 1];
    Vns_RandomClientId(id);
    return id;
}

int runHalf(SyncSearchArray *array, int seconds, const Half &half)
{
    if (!array)
        return -1;
    const std::string clientId = newClientId();
    array->count = 0;
    // Listening before the first search goes out: a device's quick reply
    // must find the socket there on a busy machine too.
    const int fd = Vns_ReceiverSocket(half.port, half.broadcast, !half.broadcast);
    if (fd < 0) {
        if (half.broadcast)
            LS_PRINT("Can't bind socket to local port!Program stop.");
        return 0;
    }
    // Without a sender the listener still waits its time.
    detail::spawn([half, clientId] { sendSearches(half, clientId); });
    listen(fd, array, seconds, clientId, half);
    return 0;
}

}  // namespace

int sync_search_broadcast(SyncSearchArray *array, int seconds) { return runHalf(array, seconds, kBroadcastHalf); }

int sync_search_mulip(SyncSearchArray *array, int seconds) { return runHalf(array, seconds, kMulticastHalf); }

}  // namespace lanscout
