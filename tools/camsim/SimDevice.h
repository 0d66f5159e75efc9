#pragma once
// A simulated device that runs the project's own stack in the device role:
// it listens (logging in to the P2P servers when asked) and serves every
// client that connects, by default echoing each channel's data back on the
// same channel. It owns its stack, so several devices and a client stack can
// share one process.
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "p2pstack/P2PApi.h"
#include "p2pstack/Stack.h"

namespace camsim {

class SimDevice {
public:
    struct Options {
        std::string uid;
        std::string serverString;  // the servers it logs in to
        bool login = true;         // false: reachable on the LAN only
        int maxSessions = 4;
        int channels = 8;
        int queueSize = 256;
        int listenSeconds = 60;  // one listen's limit; it listens again after it
        // The one local IPv4 address the device binds; empty: every address.
        std::string bindHost;
    };

    explicit SimDevice(Options o);
    ~SimDevice();
    SimDevice(const SimDevice &) = delete;
    SimDevice &operator=(const SimDevice &) = delete;

    // Initialises the stack and starts listening. 0, or the stack's result.
    int start();
    // Stops listening, ends every served session and de-initialises.
    void stop();

    Stack &stack() { return stack_; }
    // Clients that connected so far.
    int sessionsAccepted() const { return accepted_; }

    // Serves one connected session until it ends or `running` turns false;
    // the device closes the session afterwards. Set before start().
    std::function<void(Stack &, int handle, const std::atomic<bool> &running)> serve;
    // Echoes every channel's bytes back on the same channel.
    static void Echo(Stack &st, int handle, const std::atomic<bool> &running);

private:
    void listenLoop();
    Options opt_;
    Stack stack_;
    std::atomic<bool> run_{false};
    std::atomic<int> accepted_{0};
    P2PConnectControl ctl_;
    std::thread listener_;
    std::mutex servingLock_;
    std::vector<std::thread> serving_;
};

}  // namespace camsim
