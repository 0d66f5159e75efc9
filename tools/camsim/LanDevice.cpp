/*
 * Answers LAN search requests for the simulated camera. start opens a UDP listener on the
 * broadcast port, a second one joined to the multicast group and a socket for sending, then runs
 * run on a thread that polls them. run counts each search per port, answers it as state() and the
 * answer flags allow, and passes messages that start with "CMD * VNS/1.0" to handleSetup. stop
 * ends and joins the thread before it closes the sockets.
 */
#include "tools/camsim/LanDevice.h"

#include <chrono>
#include <thread>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>

namespace camsim {
namespace {

constexpr int kBroadcastPort = 12222;
constexpr int kMulticastPort = 12109;
constexpr const char *kGroup = "239.255.255.250";

// Binds the port on every local address; SO_REUSEADDR lets other listeners share the port. A
// failed bind or group join closes the socket and returns -1.
int listener(int port, bool group)
{
    int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    int one = 1;
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    setsockopt(fd, SOL_SOCKET, SO_BROADCAST, &one, sizeof one);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(uint16_t(port));
    bool ok = bind(fd, reinterpret_cast<sockaddr *>(&a), sizeof a) == 0;
    if (ok && group) {
        ip_mreq m{};
        inet_pton(AF_INET, kGroup, &m.imr_multiaddr);
        m.imr_interface.s_addr = htonl(INADDR_ANY);
        ok = setsockopt(fd, IPPROTO_IP, IP_ADD_MEMBERSHIP, &m, sizeof m) == 0;
    }
    if (!ok) {
        close(fd);
        return -1;
    }
    return fd;
}

// The value after "Client-ID:" up to CR LF.
std::string clientIdOf(const std::string &text)
{
    // For example "Client-ID:abc\r\n" gives "abc". A missing key or missing CR LF gives an empty
    // ID.
    size_t at = text.find("Client-ID:");
    if (at == std::string::npos)
        return {};
    // 10 is the length of "Client-ID:".
    at += 10;
    size_t end = text.find("\r\n", at);
    return end == std::string::npos ? std::string() : text.substr(at, end - at);
}

}  // namespace

bool LanDevice::start()
{
    // Stopping first lets start be called again without leaking the earlier sockets or thread.
    stop();
    broadcastFd_ = listener(kBroadcastPort, false);
    multicastFd_ = listener(kMulticastPort, true);
    sendFd_ = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    int one = 1;
    if (sendFd_ >= 0)
        setsockopt(sendFd_, SOL_SOCKET, SO_BROADCAST, &one, sizeof one);
    // Any one failure undoes all of the setup, so the device runs either fully or not at all.
    if (broadcastFd_ < 0 || multicastFd_ < 0 || sendFd_ < 0 || !openSetup()) {
        stop();
        return false;
    }
    running_ = true;
    thread_ = std::thread([this] { run(); });
    return true;
}

void LanDevice::stop()
{
    running_ = false;
    if (thread_.joinable())
        thread_.join();
    for (int *fd : {&broadcastFd_, &multicastFd_, &sendFd_}) {
        if (*fd >= 0)
            close(*fd);
        *fd = -1;
    }
    closeSetup();
}

int LanDevice::searchesOn(int port) const
{
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = searches_.find(port);
    return it == searches_.end() ? 0 : it->second;
}

std::string LanDevice::reply(const std::string &clientId) const
{
    const Info i = state();
    // When quoted is set, every text value is wrapped in double quotes; the numbers never are.
    auto v = [&i](const std::string &s) { return i.quoted ? "\"" + s + "\"" : s; };
    return "VNS/1.0 200 OK\r\nCSeq:1\r\nClient-ID:" + clientId + "\r\nPlatform-Type=" +
           std::to_string(i.platformType) + "\r\nUID=" + v(i.uid) + "\r\nDevice-ID=" + v(i.deviceId) +
           "\r\nMAC=" + v(i.mac) + "\r\nIP=" + v(i.ip) + "\r\nHttp-Port=" + std::to_string(i.httpPort) +
           "\r\nDevice-Name=" + v(i.name) + "\r\nSoftware-Version=" + v(i.version) + "\r\nMASK=" + v(i.mask) +
           "\r\nGateway=" + v(i.gateway) + "\r\nDhcp=" + std::to_string(i.dhcp) + "\r\nDdns=" +
           std::to_string(i.ddns) + (i.hasDns ? "\r\nFdns=" + v(i.fdns) + "\r\nSdns=" + v(i.sdns) : std::string()) +
           "\r\n\r\n";
}

void LanDevice::run()
{
    while (running_) {
        pollfd p[3] = {{broadcastFd_, POLLIN, 0}, {multicastFd_, POLLIN, 0}, {wakeFd_, POLLIN, 0}};
        // The wake descriptor is polled only when it is open. The 50 ms timeout lets the loop see
        // running_ turn false.
        if (poll(p, wakeFd_ >= 0 ? 3 : 2, 50) <= 0)
            continue;
        if (wakeFd_ >= 0 && (p[2].revents & POLLIN))
            receiveWake();
        for (int i = 0; i < 2; ++i) {
            if (!(p[i].revents & POLLIN))
                continue;
            // At most 2048 bytes are received into a zeroed buffer of 2049, so the text always
            // ends in a zero byte; it stops at the first zero in the message.
            char buf[2049] = {};
            ssize_t n = recv(p[i].fd, buf, 2048, 0);
            if (n <= 0)
                continue;
            const std::string text(buf);
            // rfind at position 0 tests whether the text starts with the prefix.
            if (text.rfind("CMD * VNS/1.0", 0) == 0) {
                handleSetup(text, i == 0);
                continue;
            }
            // Only requests; replies of other devices travel the same ports.
            if (text.find("SEARCH * VNS/1.0") == std::string::npos || text.find("200 OK") != std::string::npos)
                continue;
            const bool broadcast = i == 0;
            {
                std::lock_guard<std::mutex> lock(mutex_);
                // A search is counted even when the flags below leave it unanswered.
                ++searches_[broadcast ? kBroadcastPort : kMulticastPort];
            }
            if (broadcast ? !info_.answerBroadcast : !info_.answerMulticast)
                continue;
            // The delay sleeps this thread, so any other messages that are waiting are also
            // delayed.
            if (info_.answerDelayMs > 0)
                std::this_thread::sleep_for(std::chrono::milliseconds(info_.answerDelayMs));
            answer(reply(clientIdOf(text)), broadcast);
        }
    }
}

}  // namespace camsim
