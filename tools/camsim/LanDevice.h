#pragma once
// Simulated LAN device: listens on the search ports (broadcast 12222 and the
// multicast group 239.255.255.250:12109) and answers every "SEARCH * VNS/1.0"
// with a "VNS/1.0 200 OK" reply carrying the searcher's Client-ID and its own
// fields, on the path the search came by.
#include <atomic>
#include <map>
#include <mutex>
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

private:
    void run();
    Info info_;
    std::atomic<bool> running_{false};
    std::thread thread_;
    int broadcastFd_ = -1, multicastFd_ = -1, sendFd_ = -1;
    mutable std::mutex mutex_;
    std::map<int, int> searches_;
};

}  // namespace camsim
