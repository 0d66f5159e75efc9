#pragma once
// Simulated LAN device: listens on the search ports (broadcast 12222 and the
// multicast group 239.255.255.250:12109) and answers every "SEARCH * VNS/1.0"
// with a "VNS/1.0 200 OK" reply carrying the searcher's Client-ID and its own
// fields, on the path the search came by. It also takes the LAN set-up
// commands ("CMD * VNS/1.0", LanSetup.cpp) addressed to its device ID, and
// can record the wake-on-LAN packets that reach it.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace camsim {

class LanDevice {
public:
    struct Info {
        std::string uid = "WZPA-000001-ABCDE";
        std::string deviceId = "WZPA000001ABCDE";
        std::string mac = "00:11:22:33:44:55";
        std::string ip = "10.77.0.2";
        int httpPort = 80;
        std::string name = "camsim";
        std::string version = "1.0.0";
        int platformType = 7;
        bool quoted = false;          // values written between double quotes
        bool answerBroadcast = true;  // answer searches that came by broadcast
        bool answerMulticast = true;  // answer searches that came by multicast
        int answerDelayMs = 0;        // wait this long before each answer
        // Set-up: the state the commands change and the login they need.
        std::string bindIp;  // source address of its answers; "": the route's
        std::string user = "admin";
        std::string password = "mirel";
        std::string mask = "255.255.255.0";
        std::string gateway = "10.77.0.1";
        int dhcp = 1;
        std::string fdns = "10.77.0.1";
        std::string sdns = "0.0.0.0";
        bool hasDns = true;  // false: the search reply has no Fdns and Sdns
        int ddns = 0;
        bool answerSetup = true;        // answer set-up commands at all
        bool listenWakeOnLan = false;   // record packets to UDP port 50000
        bool logSetup = false;          // print each applied set-up command on stdout
    };

    // One datagram that reached UDP port 50000.
    struct WakePacket {
        std::vector<uint8_t> bytes;
        std::string to;  // the destination address it carried
        int ifindex = 0;  // the interface it arrived on
        std::chrono::steady_clock::time_point at;
    };

    explicit LanDevice(Info info) : info_(std::move(info)) {}
    ~LanDevice() { stop(); }
    LanDevice(const LanDevice &) = delete;
    LanDevice &operator=(const LanDevice &) = delete;

    // Opens both listeners. false when a socket cannot be set up.
    bool start();
    void stop();

    // Searches received per port (12222, 12109).
    int searchesOn(int port) const;
    // The reply this device sends for a Client-ID.
    std::string reply(const std::string &clientId) const;

    // The device's state as the set-up commands have left it.
    Info state() const;
    // Set-up commands received per port, for any device; and those this
    // device applied.
    int setupCommandsOn(int port) const;
    int setupCommandsApplied() const;
    // The addresses this device's answers to one set-up command (by its
    // Client-ID) left from; none recorded when its answers are not bound.
    std::set<std::string> setupAnswerSources(const std::string &clientId) const;
    std::vector<WakePacket> wakePackets() const;

private:
    void run();
    // LanSetup.cpp
    bool openSetup();
    void closeSetup();
    void handleSetup(const std::string &text, bool broadcast);
    void answer(const std::string &text, bool broadcast);
    void receiveWake();
    Info info_;  // the fields commands change are guarded by mutex_
    std::atomic<bool> running_{false};
    std::thread thread_;
    int broadcastFd_ = -1, multicastFd_ = -1, sendFd_ = -1, wakeFd_ = -1;
    std::string sendFrom_;  // the address sendFd_ is bound to ("": none)
    mutable std::mutex mutex_;
    std::map<int, int> searches_;
    std::map<int, int> setupCommands_;
    int setupApplied_ = 0;
    std::map<std::string, std::set<std::string>> setupAnswerSources_;
    std::vector<WakePacket> wakePackets_;
};

}  // namespace camsim
