#pragma once
// The P2P server side of the own protocol, for tests: a server that greets
// nodes with their observed address, registers devices, answers a client's
// P2P request with PunchTo to both ends, lists relays and answers a relay
// request with HelloTo to both ends; and a relay that greets, hands out its
// port and mark, joins the two ends and forwards between them. Both bind
// loopback (or a given namespace address) only.
#include <netinet/in.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace camsim {

// Which road a server arranges. Lan: none (requests are acknowledged, nothing
// else); P2P: hole punching only; Relay: the relay list only; Any: both.
enum class P2PRoad { Any, Lan, P2P, Relay };

// One datagram the server or relay took, with the address it chose to
// report back (HelloAck's observed address, PunchTo's peer), if any.
struct P2PServerEvent {
    uint8_t type = 0;
    sockaddr_in from{};
    sockaddr_in reported{};
    std::string uid;  // for packets that carry one
};

// A UDP endpoint with its own receive thread; the base of server and relay.
class UdpService {
public:
    virtual ~UdpService();
    // Binds host:port (port 0: any). 0, or -1.
    int bindTo(const std::string &host, uint16_t port);
    void stop();
    sockaddr_in addr() const { return addr_; }
    std::string host() const;
    uint16_t port() const;
    // Every packet taken, in order (type, source, reported address).
    std::function<void(const P2PServerEvent &)> onEvent;
    // How many datagrams of a type arrived.
    int count(uint8_t type) const;

protected:
    virtual void handle(const uint8_t *data, int len, const sockaddr_in &from) = 0;
    void sendTo(const uint8_t *data, int len, const sockaddr_in &to);
    // Sends from the receive thread once delayMs have passed.
    void sendLater(const uint8_t *data, int len, const sockaddr_in &to, int delayMs);
    void report(uint8_t type, const sockaddr_in &from, const sockaddr_in &reported = {}, const std::string &uid = {});
    mutable std::mutex mutex_;

private:
    struct Delayed {
        std::chrono::steady_clock::time_point due;
        std::vector<uint8_t> data;
        sockaddr_in to{};
    };
    void loop();
    void sendDue();
    std::vector<Delayed> delayed_;  // receive thread only
    int fd_ = -1;
    sockaddr_in addr_{};
    std::atomic<bool> run_{false};
    std::thread thread_;
    std::map<uint8_t, int> counts_;
};

class P2PServer : public UdpService {
public:
    ~P2PServer() override;
    // Binds UDP 32100 on the first free address 127.a.b.c (a random, a > 0)
    // or on the given host. 0, or -1.
    int start(const std::string &host = {});
    // A ServerString naming this server (and no UID-check table).
    std::string serverString() const;

    void forceRoad(P2PRoad road);
    // The device's PunchTo leaves this much after the client's, as when the
    // device is farther from the server than the client is.
    void setDevicePunchDelay(int ms);
    // Answers nothing at all (a server that is down or unreachable).
    void setSilent(bool silent);
    // A UID the server knows although the device has not logged in: its
    // client gets "device off-line" (-6) rather than "invalid ID" (-4).
    void addKnownUid(const std::string &uid);
    void addRelay(const sockaddr_in &relay);
    // Lists every relay to clients at this loopback host on the relay's own
    // port, where a proxy in front of the relay forwards to it (benches put
    // loss there); the device is still sent to the relay itself, so only the
    // client's leg crosses the proxy. 0 on success, -1 for a bad address.
    int setRelayFront(const std::string &host);
    // Maps the observed address of a node to the one the server reports
    // (HelloAck, PunchTo, RlyTo); identity when unset. For NAT tests.
    std::function<sockaddr_in(const sockaddr_in &observed)> reportAddr;

    bool deviceOnline(const std::string &uid) const;
    // Waits up to ms for the device's login; true when it is online.
    bool waitDeviceLogin(const std::string &uid, int ms);

protected:
    void handle(const uint8_t *data, int len, const sockaddr_in &from) override;

private:
    struct Device {
        sockaddr_in observed{};
        sockaddr_in lan{};
    };
    sockaddr_in reported(const sockaddr_in &observed) const;
    P2PRoad road_ = P2PRoad::Any;
    int devicePunchDelayMs_ = 0;
    bool silent_ = false;
    std::map<std::string, Device> devices_;
    std::set<std::string> known_;
    std::vector<sockaddr_in> relays_;
    in_addr relayFront_{};  // 0: clients are given the relays themselves
    std::condition_variable loginCv_;
};

class P2PRelay : public UdpService {
public:
    ~P2PRelay() override;
    // Binds an ephemeral UDP port on a free address 127.a.b.c other than
    // 127.0.0.1 (the ends check that a relay is not their own public
    // address), or on the given host. 0, or -1.
    int start(const std::string &host = {});
    // Datagrams forwarded between joined ends.
    uint64_t forwarded() const { return forwarded_; }

protected:
    void handle(const uint8_t *data, int len, const sockaddr_in &from) override;

private:
    struct Pair {
        sockaddr_in client{};
        sockaddr_in device{};
    };
    std::map<std::string, Pair> pairs_;  // by relay mark
    std::atomic<uint64_t> forwarded_{0};
};

// A free loopback address 127.a.b.c (a > 0) on which `port` can be bound
// for UDP right now; "" when none was found.
std::string FreeLoopbackHost(uint16_t port);

}  // namespace camsim
