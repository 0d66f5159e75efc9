#pragma once
// Helpers of the set-up tool's network tests: waiting while the main queue
// runs, simulated devices on either veth address, and a responder that
// answers searches with crafted replies.
#include "tools/camsim/LanDevice.h"

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace lantest {

// Waits for `done`, running the main queue, at most `seconds`.
bool waitUntil(const std::function<bool()> &done, int seconds = 15);

// A device answering from `bindIp` (one of the namespace's veth addresses).
camsim::LanDevice::Info device(const std::string &uid, const std::string &bindIp, int platform = 7);

// Answers every search request that reaches the search ports with the
// replies `make` returns for its Client-ID and port, sent to the broadcast
// address or the group as a device would.
class Responder {
public:
    using Make = std::function<std::vector<std::string>(const std::string &clientId, int port)>;
    explicit Responder(Make make);
    ~Responder();
    bool started() const { return fds_[0] >= 0 && fds_[1] >= 0; }
    int searches() const { return searches_; }

private:
    void run();
    Make make_;
    int fds_[2] = {-1, -1};
    int sendFd_ = -1;
    std::atomic<bool> running_{true};
    std::atomic<int> searches_{0};
    std::thread thread_;
};

// A search reply with the usual fields; `extra` goes at its end.
std::string searchReply(const std::string &clientId, const std::string &uid, int platform,
                        const std::string &extra = "");

}  // namespace lantest
