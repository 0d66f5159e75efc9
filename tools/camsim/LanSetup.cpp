// The simulated LAN device's set-up side: the four "CMD * VNS/1.0" commands
// (network settings, device name, HTTP port, login reset), checked against
// the device's ID and login and applied to its state, and the record of
// wake-on-LAN packets.
#include "tools/camsim/LanDevice.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace camsim {
namespace {

// handleSetup counts each set-up command under the first or second port, by whether it came by
// broadcast, and answer() sends back to the same one. The wake socket that openSetup() opens
// listens on kWakePort.
constexpr int kBroadcastPort = 12222;
constexpr int kMulticastPort = 12109;
constexpr int kWakePort = 50000;
// The login that "usrpwd set -resetpwd on" restores; these are the same values as Info's default
// user and password.
constexpr const char *kFactoryUser = "admin";
constexpr const char *kFactoryPassword = "mirel";

// A header's value: after "Name:" at the start of a line, up to CR LF.
bool header(const std::string &text, const std::string &name, std::string *value)
{
    // The key starts with CR LF, so a name matches only at the start of a line and never inside
    // another line. The first such line wins. The value is kept as written, with any blank after
    // the colon, and must be ended by CR LF. Example: "...\r\nCSeq:7\r\n" gives "7".
    const std::string key = "\r\n" + name + ":";
    const size_t at = text.find(key);
    if (at == std::string::npos)
        return false;
    const size_t begin = at + key.size();
    const size_t end = text.find("\r\n", begin);
    if (end == std::string::npos)
        return false;
    *value = text.substr(begin, end - begin);
    return true;
}

bool isAddress(const std::string &s)
{
    in_addr a{};
    return inet_pton(AF_INET, s.c_str(), &a) == 1;
}

// "-option value" pairs of a "netconf set ... ." body (the full stop cut),
// words one blank apart: a value may be empty ("-fdnsip  -sdnsip ...").
std::map<std::string, std::string> options(const std::string &body)
{
    std::map<std::string, std::string> out;
    std::string option;
    size_t at = 0;
    while (at <= body.size()) {
        size_t end = body.find(' ', at);
        if (end == std::string::npos)
            end = body.size();
        const std::string word = body.substr(at, end - at);
        if (!option.empty()) {
            out[option] = word;
            option.clear();
        } else if (word.size() > 1 && word[0] == '-') {
            option = word.substr(1);
        }
        at = end + 1;
    }
    return out;
}

// A DNS server of the network settings: empty (none) or an address.
bool isDnsServer(const std::string &s) { return s.empty() || isAddress(s); }

// Returns a UDP socket that may send to broadcast addresses. With an empty ip the socket stays
// unbound, so the route picks the source. Otherwise it is bound to ip on any port. Returns -1 when
// ip is not an address or cannot be bound on this machine.
int socketBoundTo(const std::string &ip)
{
    const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    const int one = 1;
    setsockopt(fd, SOL_SOCKET, SO_BROADCAST, &one, sizeof one);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    if (!ip.empty() && (inet_pton(AF_INET, ip.c_str(), &a.sin_addr) != 1 ||
                        bind(fd, reinterpret_cast<const sockaddr *>(&a), sizeof a) != 0)) {
        close(fd);
        return -1;
    }
    return fd;
}

}  // namespace

// When bindIp is set, sendFd_ is replaced by a socket bound to it, and sendFrom_ is set, so
// answers leave from that address and handleSetup records it. It fails if that bind fails. The
// wake listener opens only with listenWakeOnLan. IP_PKTINFO makes recvmsg report each packet's
// destination and interface for receiveWake.
bool LanDevice::openSetup()
{
    if (!info_.bindIp.empty()) {
        const int bound = socketBoundTo(info_.bindIp);
        if (bound < 0)
            return false;
        close(sendFd_);
        sendFd_ = bound;
        sendFrom_ = info_.bindIp;
    }
    if (!info_.listenWakeOnLan)
        return true;
    wakeFd_ = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    const int one = 1;
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(kWakePort);
    return wakeFd_ >= 0 && setsockopt(wakeFd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one) == 0 &&
           setsockopt(wakeFd_, IPPROTO_IP, IP_PKTINFO, &one, sizeof one) == 0 &&
           bind(wakeFd_, reinterpret_cast<const sockaddr *>(&a), sizeof a) == 0;
}

// Only the wake socket is closed here; sendFd_ and sendFrom_ are left as they are.
void LanDevice::closeSetup()
{
    if (wakeFd_ >= 0)
        close(wakeFd_);
    wakeFd_ = -1;
}

// The copy is taken under the lock, so the fields that commands change come back consistent with
// one another.
LanDevice::Info LanDevice::state() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return info_;
}

// Gives 0 for a port that never saw a command. The count includes commands for other devices and
// malformed ones, because handleSetup counts before any check.
int LanDevice::setupCommandsOn(int port) const
{
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = setupCommands_.find(port);
    return it == setupCommands_.end() ? 0 : it->second;
}

int LanDevice::setupCommandsApplied() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return setupApplied_;
}

// The set is empty for a Client-ID that was never answered from a bound socket.
std::set<std::string> LanDevice::setupAnswerSources(const std::string &clientId) const
{
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = setupAnswerSources_.find(clientId);
    return it == setupAnswerSources_.end() ? std::set<std::string>() : it->second;
}

std::vector<LanDevice::WakePacket> LanDevice::wakePackets() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return wakePackets_;
}

// Answers travel like search replies: to the broadcast address or the group,
// on the port the request came by.
void LanDevice::answer(const std::string &text, bool broadcast)
{
    // The source address is whatever sendFd_ is bound to at this moment, or the route's choice
    // when it is unbound.
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(uint16_t(broadcast ? kBroadcastPort : kMulticastPort));
    inet_pton(AF_INET, broadcast ? "255.255.255.255" : "239.255.255.250", &to.sin_addr);
    sendto(sendFd_, text.data(), text.size(), 0, reinterpret_cast<const sockaddr *>(&to), sizeof to);
}

// Commands with no CSeq, Client-ID or Device-ID are ignored without an answer. So are commands for
// another device ID, and all commands when answerSetup is off. A wrong login gets 401. A bad body
// gets "400 Malformed", an unknown command "400 Unknown", and an applied one "200 OK".
void LanDevice::handleSetup(const std::string &text, bool broadcast)
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        ++setupCommands_[broadcast ? kBroadcastPort : kMulticastPort];
    }
    std::string cseq, clientId, authorization, deviceId, length;
    if (!header(text, "CSeq", &cseq) || !header(text, "Client-ID", &clientId) ||
        !header(text, "Device-ID", &deviceId))
        return;
    // One snapshot drives the checks, the delay and the logging, so a concurrent state() call
    // cannot mix old and new fields into this command.
    Info now = state();
    if (deviceId != now.deviceId || !now.answerSetup)
        return;  // for another device
    // Each answer echoes the request's CSeq and Client-ID. Content-Length counts the result text
    // without its trailing CR LF; "Success" gives 7. The source is recorded only when the socket
    // is bound.
    const auto reply = [&](const std::string &status, const std::string &result) {
        if (now.answerDelayMs > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(now.answerDelayMs));
        if (!sendFrom_.empty()) {
            std::lock_guard<std::mutex> lock(mutex_);
            setupAnswerSources_[clientId].insert(sendFrom_);
        }
        answer("VNS/1.0 " + status + "\r\nCSeq:" + cseq + "\r\nClient-ID:" + clientId +
                   "\r\nContent-Length:" + std::to_string(result.size()) + "\r\n\r\n" + result + "\r\n",
               broadcast);
    };
    const std::string basic = "Basic ";
    // rfind(basic, 0) tests for the prefix. The rest is compared as plain "user:password" text,
    // with no decoding.
    if (!header(text, "Authorization", &authorization) || authorization.rfind(basic, 0) != 0 ||
        authorization.substr(basic.size()) != now.user + ":" + now.password)
        return reply("401 Unauthorized", "Denied");
    // The body is the first line after the blank line that ends the headers. Example:
    // "...\r\n\r\nhttpport set -httpport 8080.\r\n" gives a 28-byte body. Content-Length must be
    // exactly "28", since it is compared as text, so "028" fails.
    const size_t headEnd = text.find("\r\n\r\n");
    const size_t bodyEnd = headEnd == std::string::npos ? std::string::npos : text.find("\r\n", headEnd + 4);
    if (!header(text, "Content-Length", &length) || bodyEnd == std::string::npos)
        return reply("400 Bad Request", "Malformed");
    const std::string body = text.substr(headEnd + 4, bodyEnd - headEnd - 4);
    if (length != std::to_string(body.size()) || body.empty() || body.back() != '.')
        return reply("400 Bad Request", "Malformed");
    const std::string command = body.substr(0, body.size() - 1);

    // Starting from a copy lets each command change only its own fields while the block below
    // writes back all of them.
    Info next = now;
    if (command.rfind("netconf set ", 0) == 0) {
        auto o = options(command);
        // operator[] inserts "" for missing keys. A missing ipaddr, netmask, gateway or dhcp
        // therefore fails its check. fdnsip and sdnsip may be empty but must be present, hence
        // count(). dnsstat only has to be non-empty: atoi turns non-numeric text into 0.
        const bool dhcpOk = o["dhcp"] == "on" || o["dhcp"] == "off";
        if (!isAddress(o["ipaddr"]) || !isAddress(o["netmask"]) || !isAddress(o["gateway"]) ||
            !o.count("fdnsip") || !o.count("sdnsip") || !isDnsServer(o["fdnsip"]) || !isDnsServer(o["sdnsip"]) ||
            !dhcpOk || o["dnsstat"].empty())
            return reply("400 Bad Request", "Malformed");
        next.ip = o["ipaddr"];
        next.mask = o["netmask"];
        next.gateway = o["gateway"];
        next.dhcp = o["dhcp"] == "on" ? 1 : 0;
        next.fdns = o["fdnsip"];
        next.sdns = o["sdnsip"];
        next.ddns = std::atoi(o["dnsstat"].c_str());
    } else if (command.rfind("devidset set -devid ", 0) == 0) {
        // Everything after the prefix becomes the name, blanks included, and it may be empty.
        next.name = command.substr(std::strlen("devidset set -devid "));
    } else if (command.rfind("httpport set -httpport ", 0) == 0) {
        const std::string port = command.substr(std::strlen("httpport set -httpport "));
        const int v = std::atoi(port.c_str());
        // Only digits in the range 1..65535 pass: "8080" gives 8080, while "0", "65536" and "80a"
        // are rejected.
        if (port.empty() || port.find_first_not_of("0123456789") != std::string::npos || v < 1 || v > 65535)
            return reply("400 Bad Request", "Malformed");
        next.httpPort = v;
    } else if (command == "usrpwd set -resetpwd on") {
        next.user = kFactoryUser;
        next.password = kFactoryPassword;
    } else {
        return reply("400 Bad Request", "Unknown");
    }
    {
        // Only the commanded fields go back into info_. Flags, deviceId and bindIp keep their
        // values, and setupApplied_ counts each command that got this far.
        std::lock_guard<std::mutex> lock(mutex_);
        info_.ip = next.ip;
        info_.mask = next.mask;
        info_.gateway = next.gateway;
        info_.dhcp = next.dhcp;
        info_.fdns = next.fdns;
        info_.sdns = next.sdns;
        info_.ddns = next.ddns;
        info_.name = next.name;
        info_.httpPort = next.httpPort;
        info_.user = next.user;
        info_.password = next.password;
        ++setupApplied_;
    }
    if (now.logSetup) {
        // What the command set; the login it carried is not printed.
        std::printf("LAN set-up   %s: ip %s mask %s gateway %s dhcp %s dns \"%s\" \"%s\" name \"%s\" http %d\n",
                    now.uid.c_str(), next.ip.c_str(), next.mask.c_str(), next.gateway.c_str(),
                    next.dhcp ? "on" : "off", next.fdns.c_str(), next.sdns.c_str(), next.name.c_str(),
                    next.httpPort);
        std::fflush(stdout);
    }
    // A device given one of this machine's addresses answers from it, as a
    // camera would after taking its new address.
    if (next.ip != now.ip) {
        // If the new ip is not one of this machine's addresses, the bind fails and the old socket
        // stays. The 200 OK below is sent after this move, so it leaves from the new address and
        // is recorded under it.
        const int moved = socketBoundTo(next.ip);
        if (moved >= 0) {
            close(sendFd_);
            sendFd_ = moved;
            sendFrom_ = next.ip;
        }
    }
    reply("200 OK", "Success");
}

void LanDevice::receiveWake()
{
    // MSG_DONTWAIT makes the call return at once, recording nothing when no datagram waits. A
    // datagram longer than 2048 bytes is cut to 2048. Without pktinfo, to stays "" and ifindex 0.
    uint8_t buf[2048];
    char control[CMSG_SPACE(sizeof(in_pktinfo))];
    iovec iov{buf, sizeof buf};
    msghdr m{};
    m.msg_iov = &iov;
    m.msg_iovlen = 1;
    m.msg_control = control;
    m.msg_controllen = sizeof control;
    const ssize_t n = recvmsg(wakeFd_, &m, MSG_DONTWAIT);
    if (n < 0)
        return;
    WakePacket p;
    p.bytes.assign(buf, buf + n);
    p.at = std::chrono::steady_clock::now();
    for (cmsghdr *c = CMSG_FIRSTHDR(&m); c; c = CMSG_NXTHDR(&m, c)) {
        if (c->cmsg_level == IPPROTO_IP && c->cmsg_type == IP_PKTINFO) {
            in_pktinfo info;
            // The copy avoids reading the struct straight from control data that may not be
            // aligned for it. ipi_addr is the destination written in the IP header.
            std::memcpy(&info, CMSG_DATA(c), sizeof info);
            char to[INET_ADDRSTRLEN] = {};
            inet_ntop(AF_INET, &info.ipi_addr, to, sizeof to);
            p.to = to;
            p.ifindex = info.ipi_ifindex;
        }
    }
    std::lock_guard<std::mutex> lock(mutex_);
    wakePackets_.push_back(std::move(p));
}

}  // namespace camsim
