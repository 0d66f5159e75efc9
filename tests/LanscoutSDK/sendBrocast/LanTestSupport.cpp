/*
 * Implements the helpers declared alongside: a polling wait that keeps the Qt event queue turning,
 * builders for simulated device records and canned search replies, and a Responder that answers
 * search datagrams from a background thread. The Responder's constructor opens and binds two
 * listening UDP sockets, on ports 12222 and 12109, plus one broadcast-enabled sending socket, and
 * only then starts the thread. The destructor clears the running flag, joins the thread, and only
 * then closes the sockets, so the thread never reads a closed descriptor.
 */
#include "tests/LanscoutSDK/sendBrocast/LanTestSupport.h"

#include <QCoreApplication>
#include <QEventLoop>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>

namespace lantest {

bool waitUntil(const std::function<bool()> &done, int seconds)
{
    // The condition is checked before the deadline, so one that is already true returns at once
    // even when seconds is 0.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (!done()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        // Each pass handles queued events for up to 10 ms and then sleeps 5 ms, so queued delegate
        // calls run while this waits.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

camsim::LanDevice::Info device(const std::string &uid, const std::string &bindIp, int platform)
{
    camsim::LanDevice::Info i;
    i.uid = uid;
    // The device ID is the UID with a leading "D", so UID "WZPA-000002-BBBBB" gives
    // "DWZPA-000002-BBBBB", which the search test checks.
    i.deviceId = "D" + uid;
    i.ip = bindIp;
    i.bindIp = bindIp;
    i.platformType = platform;
    i.password = "secret";
    return i;
}

std::string searchReply(const std::string &clientId, const std::string &uid, int platform, const std::string &extra)
{
    return "VNS/1.0 200 OK\r\nClient-ID:" + clientId + "\r\nPlatform-Type=" + std::to_string(platform) +
           "\r\nUID=" + uid + "\r\nDevice-ID=D" + uid + "\r\nMAC=00:11:22:33:44:55\r\nIP=10.77.0.9\r\nHttp-Port=80"
           "\r\nDevice-Name=n\r\nSoftware-Version=1\r\n" + extra + "\r\n";
}

Responder::Responder(Make make) : make_(std::move(make))
{
    // Index 0 listens for broadcast searches and index 1 for multicast searches; run() picks the
    // reply port and address by the same index.
    const int ports[2] = {12222, 12109};
    for (int i = 0; i < 2; ++i) {
        fds_[i] = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        const int one = 1;
        setsockopt(fds_[i], SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(uint16_t(ports[i]));
        // A port that cannot be bound is left at -1 and skipped, which makes started() false; poll
        // ignores a negative descriptor.
        if (bind(fds_[i], reinterpret_cast<sockaddr *>(&a), sizeof a) != 0) {
            close(fds_[i]);
            fds_[i] = -1;
            continue;
        }
        // Only the multicast socket joins the group, on the default interface.
        if (i == 1) {
            ip_mreq m{};
            inet_pton(AF_INET, "239.255.255.250", &m.imr_multiaddr);
            setsockopt(fds_[i], IPPROTO_IP, IP_ADD_MEMBERSHIP, &m, sizeof m);
        }
    }
    sendFd_ = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    const int one = 1;
    setsockopt(sendFd_, SOL_SOCKET, SO_BROADCAST, &one, sizeof one);
    thread_ = std::thread([this] { run(); });
}

Responder::~Responder()
{
    running_ = false;
    thread_.join();
    for (int fd : {fds_[0], fds_[1], sendFd_}) {
        if (fd >= 0)
            close(fd);
    }
}

void Responder::run()
{
    while (running_) {
        pollfd p[2] = {{fds_[0], POLLIN, 0}, {fds_[1], POLLIN, 0}};
        // The 50 ms timeout bounds how long the destructor's join can wait after running_ is
        // cleared.
        if (poll(p, 2, 50) <= 0)
            continue;
        for (int i = 0; i < 2; ++i) {
            if (!(p[i].revents & POLLIN))
                continue;
            // The buffer is one byte larger than the receive limit and starts zeroed, so the text
            // is always terminated.
            char buf[2049] = {};
            if (recv(p[i].fd, buf, 2048, 0) <= 0)
                continue;
            const std::string text(buf);
            if (text.rfind("SEARCH * VNS/1.0", 0) != 0)
                continue;
            ++searches_;
            const size_t at = text.find("Client-ID:") + 10;
            const std::string id = text.substr(at, text.find("\r\n", at) - at);
            // A reply goes back to the port the search arrived on, sent to the broadcast address
            // or to the group, as a device would answer.
            const int port = i == 0 ? 12222 : 12109;
            sockaddr_in to{};
            to.sin_family = AF_INET;
            to.sin_port = htons(uint16_t(port));
            inet_pton(AF_INET, i == 0 ? "255.255.255.255" : "239.255.255.250", &to.sin_addr);
            for (const std::string &r : make_(id, port))
                sendto(sendFd_, r.data(), r.size(), 0, reinterpret_cast<sockaddr *>(&to), sizeof to);
        }
    }
}

}  // namespace lantest
