#include "tools/camsim/P2PServer.h"

#include <arpa/inet.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <random>

#include "p2pstack/Packets.h"
#include "p2pstack/ServerString.h"
#include "p2pstack/Utils.h"

namespace camsim {

namespace {

// Compares address and port only; the family field is ignored.
bool sameAddr(const sockaddr_in &a, const sockaddr_in &b) {
    return a.sin_addr.s_addr == b.sin_addr.s_addr && a.sin_port == b.sin_port;
}

// A relay mark's map key: its first four bytes as a string.
std::string markKey(const uint8_t *mark) { return std::string(reinterpret_cast<const char *>(mark), 4); }

// Binds host:port, where port 0 lets the system choose, and writes the bound address to *bound.
// Returns -1 when host is not dotted IPv4 or the bind fails.
int openBound(const std::string &host, uint16_t port, sockaddr_in *bound) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    if (inet_pton(AF_INET, host.c_str(), &a.sin_addr) != 1) return -1;
    int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    if (bind(fd, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0) {
        close(fd);
        return -1;
    }
    socklen_t len = sizeof *bound;
    getsockname(fd, reinterpret_cast<sockaddr *>(bound), &len);
    return fd;
}

std::string randomLoopback(std::mt19937 &rng) {
    std::uniform_int_distribution<int> a(1, 254), b(0, 255), c(1, 254);
    return "127." + std::to_string(a(rng)) + "." + std::to_string(b(rng)) + "." + std::to_string(c(rng));
}

std::mt19937 &rng() {
    static std::mt19937 r(std::random_device{}());
    return r;
}

}  // namespace

// Tries up to 64 random hosts, binding each to port and closing it at once. Returns the first that
// bound, or "". The address is only probed, so a caller's own bind can still fail, and the start()
// methods retry. The mutex guards the shared generator.
std::string FreeLoopbackHost(uint16_t port) {
    static std::mutex m;
    std::lock_guard<std::mutex> g(m);
    for (int i = 0; i < 64; ++i) {
        std::string host = randomLoopback(rng());
        sockaddr_in a{};
        int fd = openBound(host, port, &a);
        if (fd >= 0) {
            close(fd);
            return host;
        }
    }
    return {};
}

// ---- UdpService -----------------------------------------------------------------

UdpService::~UdpService() { stop(); }

// One bind per object: -1 while a socket is already open. On success the loop thread starts.
int UdpService::bindTo(const std::string &host, uint16_t port) {
    if (fd_ >= 0) return -1;
    fd_ = openBound(host, port, &addr_);
    if (fd_ < 0) return -1;
    run_ = true;
    thread_ = std::thread([this] { loop(); });
    return 0;
}

void UdpService::stop() {
    run_ = false;
    if (thread_.joinable()) thread_.join();
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
}

std::string UdpService::host() const {
    char text[INET_ADDRSTRLEN] = {};
    inet_ntop(AF_INET, &addr_.sin_addr, text, sizeof text);
    return text;
}

uint16_t UdpService::port() const { return ntohs(addr_.sin_port); }

int UdpService::count(uint8_t type) const {
    std::lock_guard<std::mutex> g(mutex_);
    auto it = counts_.find(type);
    return it == counts_.end() ? 0 : it->second;
}

void UdpService::sendTo(const uint8_t *data, int len, const sockaddr_in &to) {
    sendto(fd_, data, size_t(len), 0, reinterpret_cast<const sockaddr *>(&to), sizeof to);
}

void UdpService::sendLater(const uint8_t *data, int len, const sockaddr_in &to, int delayMs) {
    // A copy of the bytes is queued with its due time; sendDue, run at the top of each loop pass,
    // sends it once due.
    if (delayMs <= 0) return sendTo(data, len, to);
    delayed_.push_back(
        Delayed{std::chrono::steady_clock::now() + std::chrono::milliseconds(delayMs), {data, data + len}, to});
}

void UdpService::sendDue() {
    auto now = std::chrono::steady_clock::now();
    for (size_t i = 0; i < delayed_.size();) {
        if (delayed_[i].due > now) {
            ++i;
            continue;
        }
        sendTo(delayed_[i].data.data(), int(delayed_[i].data.size()), delayed_[i].to);
        // i is not advanced after erase, because the next entry has moved into its slot.
        delayed_.erase(delayed_.begin() + long(i));
    }
}

void UdpService::report(uint8_t type, const sockaddr_in &from, const sockaddr_in &reported, const std::string &uid) {
    if (!onEvent) return;
    P2PServerEvent e;
    e.type = type;
    e.from = from;
    e.reported = reported;
    e.uid = uid;
    onEvent(e);
}

void UdpService::loop() {
    uint8_t buf[2048];
    while (run_) {
        sendDue();
        pollfd p{fd_, POLLIN, 0};
        // While packets are queued, polling every 1 ms keeps delays close to their due time;
        // otherwise it polls every 20 ms.
        if (poll(&p, 1, delayed_.empty() ? 20 : 1) <= 0) continue;
        sockaddr_in from{};
        socklen_t len = sizeof from;
        ssize_t n = recvfrom(fd_, buf, sizeof buf, 0, reinterpret_cast<sockaddr *>(&from), &len);
        // Datagrams under 4 bytes are dropped uncounted. Others are counted by byte 1 before
        // handle() checks them.
        if (n < 4 || n > PKT_MAX_DATAGRAM) continue;
        {
            std::lock_guard<std::mutex> g(mutex_);
            counts_[buf[1]]++;
        }
        handle(buf, int(n), from);
    }
}

// ---- P2PServer ------------------------------------------------------------------

P2PServer::~P2PServer() { stop(); }

int P2PServer::start(const std::string &host) {
    // The port is always P2P_SERVER_PORT. With no host, up to 8 probed loopback hosts are tried.
    // Returns 0 or -1.
    if (!host.empty()) return bindTo(host, P2P_SERVER_PORT);
    for (int i = 0; i < 8; ++i) {
        std::string h = FreeLoopbackHost(P2P_SERVER_PORT);
        if (!h.empty() && bindTo(h, P2P_SERVER_PORT) == 0) return 0;
    }
    return -1;
}

std::string P2PServer::serverString() const {
    // The code table is initialised before the string is built. The string lists only this
    // server's host, or is "" when it cannot be made.
    WZ_CodeTableInit();
    return WZ_MakeServerString({host()}).value_or("");
}

void P2PServer::forceRoad(P2PRoad road) {
    std::lock_guard<std::mutex> g(mutex_);
    road_ = road;
}

void P2PServer::setDevicePunchDelay(int ms) {
    std::lock_guard<std::mutex> g(mutex_);
    devicePunchDelayMs_ = ms;
}

void P2PServer::setSilent(bool silent) {
    std::lock_guard<std::mutex> g(mutex_);
    silent_ = silent;
}

void P2PServer::addKnownUid(const std::string &uid) {
    std::lock_guard<std::mutex> g(mutex_);
    known_.insert(WZ_UidNormalize(uid));
}

void P2PServer::addRelay(const sockaddr_in &relay) {
    std::lock_guard<std::mutex> g(mutex_);
    relays_.push_back(relay);
}

int P2PServer::setRelayFront(const std::string &host) {
    in_addr a{};
    if (inet_pton(AF_INET, host.c_str(), &a) != 1) return -1;
    std::lock_guard<std::mutex> g(mutex_);
    relayFront_ = a;
    return 0;
}

bool P2PServer::deviceOnline(const std::string &uid) const {
    std::lock_guard<std::mutex> g(mutex_);
    return devices_.count(WZ_UidNormalize(uid)) > 0;
}

bool P2PServer::waitDeviceLogin(const std::string &uid, int ms) {
    std::unique_lock<std::mutex> g(mutex_);
    std::string key = WZ_UidNormalize(uid);
    // Woken by the DevLgn handler's notify. Returns true once the UID has logged in, or false when
    // ms passes first.
    return loginCv_.wait_for(g, std::chrono::milliseconds(ms), [&] { return devices_.count(key) > 0; });
}

sockaddr_in P2PServer::reported(const sockaddr_in &observed) const {
    // Without a reportAddr hook, a peer's public address is the one this socket observed.
    return reportAddr ? reportAddr(observed) : observed;
}

void P2PServer::handle(const uint8_t *data, int len, const sockaddr_in &from) {
    int type = Pkt_Check(data, size_t(len));
    if (type < 0) return;
    P2PRoad road;
    bool silent;
    int punchDelay;
    {
        // Road, silence and delay are read once, so one packet is handled with consistent
        // settings.
        std::lock_guard<std::mutex> g(mutex_);
        road = road_;
        silent = silent_;
        punchDelay = devicePunchDelayMs_;
    }
    PktNode out;
    switch (PktType(type)) {
    case PktType::Hello: {
        sockaddr_in me = reported(from);
        report(uint8_t(type), from, me);
        if (!silent && Pkt_Build_HelloAck(&out, me) > 0) sendTo(out.data, out.length, from);
        break;
    }
    case PktType::DevLgn: {
        DevLgnBody body;
        if (Pkt_Parse_DevLgn(data, size_t(len), &body) < 0) return;
        std::string uid = UidRecord_ToString(body.uid);
        report(uint8_t(type), from, {}, uid);
        if (silent) return;
        {
            std::lock_guard<std::mutex> g(mutex_);
            // A later login from the same UID replaces the stored addresses. A silent server
            // records no login.
            devices_[uid] = Device{from, body.lanAddr};
            known_.insert(uid);
        }
        loginCv_.notify_all();
        if (Pkt_Build_DevLgnAck(&out, 0) > 0) sendTo(out.data, out.length, from);
        break;
    }
    case PktType::P2PReq: {
        UidAddrBody body;
        if (Pkt_Parse_P2PReq(data, size_t(len), &body) < 0) return;
        std::string uid = UidRecord_ToString(body.uid);
        Device dev;
        // 0 means the device is online, -6 known but not logged in (via addKnownUid or an earlier
        // login), and -4 never seen.
        int code = 0;
        {
            std::lock_guard<std::mutex> g(mutex_);
            auto it = devices_.find(uid);
            if (it != devices_.end()) dev = it->second;
            else code = known_.count(uid) ? -6 : -4;
        }
        sockaddr_in client = reported(from);
        report(uint8_t(type), from, code == 0 ? reported(dev.observed) : sockaddr_in{}, uid);
        if (silent) return;
        if (Pkt_Build_P2pReqAck(&out, code) > 0) sendTo(out.data, out.length, from);
        // Punching happens only for an online device on a road other than Lan or Relay. The client
        // gets the device's reported address at once. The device gets the client's after
        // punchDelay, at its observed address.
        if (code != 0 || road == P2PRoad::Lan || road == P2PRoad::Relay) return;
        if (Pkt_Build_PunchTo(&out, reported(dev.observed)) > 0) sendTo(out.data, out.length, from);
        if (Pkt_Build_PunchTo(&out, client) > 0) sendLater(out.data, out.length, dev.observed, punchDelay);
        break;
    }
    case PktType::ListReq: {
        UidRecord uid;
        if (Pkt_Parse_Uid(data, size_t(len), PktType::ListReq, &uid) < 0) return;
        report(uint8_t(type), from, {}, UidRecord_ToString(uid));
        std::vector<sockaddr_in> relays;
        {
            std::lock_guard<std::mutex> g(mutex_);
            relays = relays_;
            // A front address replaces every listed relay's address, keeping its port.
            if (relayFront_.s_addr != 0)
                for (sockaddr_in &r : relays) r.sin_addr = relayFront_;
        }
        // The list is withheld on the Lan and P2P roads and when no relay was added.
        if (silent || relays.empty() || road == P2PRoad::Lan || road == P2PRoad::P2P) return;
        if (Pkt_Build_ListReqAck(&out, relays.data(), relays.size()) > 0) sendTo(out.data, out.length, from);
        break;
    }
    case PktType::RlyReq: {
        RlyReqBody body;
        if (Pkt_Parse_RlyReq(data, size_t(len), &body) < 0) return;
        std::string uid = UidRecord_ToString(body.uid);
        Device dev;
        bool found;
        // The relay itself, also when the client names it by its front.
        sockaddr_in relay = body.relayAddr;
        {
            std::lock_guard<std::mutex> g(mutex_);
            auto it = devices_.find(uid);
            found = it != devices_.end();
            if (found) dev = it->second;
            // A client that names a relay by its front gets mapped to the real relay with the same
            // port, and RlyTo goes there.
            if (relayFront_.s_addr != 0 && relay.sin_addr.s_addr == relayFront_.s_addr)
                for (const sockaddr_in &r : relays_)
                    if (r.sin_port == relay.sin_port) relay = r;
        }
        report(uint8_t(type), from, body.relayAddr, uid);
        if (silent) return;
        if (Pkt_Build_RlyReqAck(&out, found ? 0 : -6) > 0) sendTo(out.data, out.length, from);
        if (!found) return;
        if (Pkt_Build_RlyTo(&out, reported(from), reported(dev.observed)) > 0) sendTo(out.data, out.length, relay);
        // The client hears of the relay as it named it, the device hears of the real one, and both
        // get the client's mark.
        if (Pkt_Build_HelloTo(&out, body.relayAddr, body.mark) > 0) sendTo(out.data, out.length, from);
        if (Pkt_Build_HelloTo(&out, relay, body.mark) > 0) sendTo(out.data, out.length, dev.observed);
        break;
    }
    default: report(uint8_t(type), from); break;
    }
}

// ---- P2PRelay -------------------------------------------------------------------

P2PRelay::~P2PRelay() { stop(); }

int P2PRelay::start(const std::string &host) {
    if (!host.empty()) return bindTo(host, 0);
    for (int i = 0; i < 8; ++i) {
        std::string h = FreeLoopbackHost(0);
        if (!h.empty() && bindTo(h, 0) == 0) return 0;
    }
    return -1;
}

void P2PRelay::handle(const uint8_t *data, int len, const sockaddr_in &from) {
    int type = Pkt_Check(data, size_t(len));
    PktNode out;
    // Packets that fail the check become 0xFF, so they reach the forwarding below.
    switch (type < 0 ? PktType(0xFF) : PktType(type)) {
    case PktType::RlyHello:
        report(uint8_t(type), from);
        if (Pkt_Build_RlyHelloAck(&out) > 0) sendTo(out.data, out.length, from);
        return;
    case PktType::RlyPort: {
        report(uint8_t(type), from);
        uint8_t mark[RELAY_MARK_SIZE];
        // Each RlyPort gets a fresh random mark with an empty pair. The ack carries the mark and
        // this relay's own port.
        std::string m = WZ_RandString(RELAY_MARK_SIZE);
        std::memcpy(mark, m.data(), RELAY_MARK_SIZE);
        {
            std::lock_guard<std::mutex> g(mutex_);
            pairs_[m] = Pair{};
        }
        if (Pkt_Build_RlyPortAck(&out, mark, port()) > 0) sendTo(out.data, out.length, from);
        return;
    }
    case PktType::RlyTo: {
        RlyToBody body;
        if (Pkt_Parse_RlyTo(data, size_t(len), &body) < 0) return;
        report(uint8_t(type), from);
        if (Pkt_Build_RlyToAck(&out) > 0) {
            // The ack goes to both addresses named in the body, not to the sender.
            sendTo(out.data, out.length, body.clientAddr);
            sendTo(out.data, out.length, body.devAddr);
        }
        return;
    }
    case PktType::HelloToAck: {
        HelloToAckBody body;
        if (Pkt_Parse_HelloToAck(data, size_t(len), &body) < 0) return;
        report(uint8_t(type), from, {}, UidRecord_ToString(body.uid));
        Pair pair;
        {
            std::lock_guard<std::mutex> g(mutex_);
            auto it = pairs_.find(markKey(body.mark));
            if (it == pairs_.end()) return;  // a mark this relay never handed out
            // senderKind 1 or 2 fills the device side, and any other value the client side. A
            // repeat ack overwrites that side. RlyRdy goes to both ends each time an ack leaves
            // both sides set.
            bool device = body.senderKind == 1 || body.senderKind == 2;
            (device ? it->second.device : it->second.client) = from;
            pair = it->second;
        }
        if (pair.client.sin_port == 0 || pair.device.sin_port == 0) return;
        if (Pkt_Build_RlyRdy(&out, body.uid) > 0) {
            sendTo(out.data, out.length, pair.client);
            sendTo(out.data, out.length, pair.device);
        }
        return;
    }
    default: break;
    }
    // Everything else of a joined end goes to the other end unchanged.
    sockaddr_in to{};
    {
        std::lock_guard<std::mutex> g(mutex_);
        // The sender is matched against every joined pair, and the first pair it belongs to gives
        // the other end. Unmatched senders are dropped; forwarded_ counts each packet passed on.
        for (const auto &kv : pairs_) {
            const Pair &p = kv.second;
            if (p.client.sin_port == 0 || p.device.sin_port == 0) continue;
            if (sameAddr(from, p.client)) to = p.device;
            else if (sameAddr(from, p.device)) to = p.client;
            if (to.sin_port) break;
        }
    }
    if (!to.sin_port) return;
    sendTo(data, len, to);
    ++forwarded_;
}

}  // namespace camsim
