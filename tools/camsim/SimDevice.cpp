/*
 * Runs a P2P stack in the device role: start initialises the stack and spawns a listener thread,
 * which repeatedly listens for clients and hands each accepted session to its own thread running
 * serve, then closes the session. Those threads share run_, which stop clears; stop then cancels
 * the listen and joins the listener before the session threads. Echo is the default serve and
 * copies each channel's readable bytes back onto that channel.
 */
#include "tools/camsim/SimDevice.h"

#include <chrono>
#include <vector>

namespace camsim {

SimDevice::SimDevice(Options o) : opt_(std::move(o)) {}

SimDevice::~SimDevice() { stop(); }

int SimDevice::start() {
    // A negative result is returned as is; a failed bind address undoes the init before returning.
    int r = P2P_Init(stack_, opt_.serverString.c_str(), opt_.maxSessions, opt_.channels, opt_.queueSize, 1024,
                     "camsim");
    if (r < 0) return r;
    if (!opt_.bindHost.empty() && (r = P2P_SetBindAddress(stack_, opt_.bindHost.c_str())) < 0) {
        P2P_DeInit(stack_);
        return r;
    }
    // Echo is used when no serve was set before start.
    if (!serve) serve = Echo;
    ctl_.cancel = false;
    run_ = true;
    listener_ = std::thread([this] { listenLoop(); });
    // A client's LAN search goes out once, at the start of its connect: be
    // listening on the search port before a test starts one.
    for (int i = 0; i < 200 && stack_.bcastSocket.load() < 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return 0;
}

void SimDevice::stop() {
    // exchange makes repeated calls, including the destructor's, do nothing after the first.
    if (!run_.exchange(false)) return;
    // Cancels the pending listen so the listener can see run_ false; it is joined before serving_
    // is swapped, so no session thread is added after the swap.
    P2P_ConnectCancel(&ctl_);
    if (listener_.joinable()) listener_.join();
    std::vector<std::thread> serving;
    {
        std::lock_guard<std::mutex> g(servingLock_);
        serving.swap(serving_);
    }
    for (auto &t : serving) t.join();
    P2P_DeInit(stack_);
}

void SimDevice::listenLoop() {
    while (run_.load()) {
        // Each listen is limited to listenSeconds; the loop listens again after it ends.
        int h = P2P_ListenByServer(stack_, opt_.uid.c_str(), opt_.listenSeconds, 0, opt_.login ? 1 : 0,
                                   opt_.serverString.c_str(), &ctl_);
        if (h >= 0) {
            ++accepted_;
            std::lock_guard<std::mutex> g(servingLock_);
            serving_.emplace_back([this, h] {
                serve(stack_, h, run_);
                P2P_Close(stack_, h);
            });
        } else if (h != -3 && run_.load()) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
    }
}

// Polls every channel, reads up to 64 KiB and writes it back with a 5000 ms limit; returns when
// the session status turns negative or a write fails, and sleeps 1 ms when no channel had data.
void SimDevice::Echo(Stack &st, int handle, const std::atomic<bool> &running) {
    std::vector<uint8_t> buf(64 * 1024);
    while (running.load()) {
        if (_SessionStatusGet(st, handle) < 0) return;
        bool any = false;
        for (uint32_t ch = 0; ch < uint32_t(st.channels); ++ch) {
            uint32_t pending = 0, readable = 0;
            if (P2P_ChannelBufferCheck(st, handle, ch, &pending, &readable) < 0 || readable == 0) continue;
            int len = int(buf.size());
            P2P_Read(st, handle, ch, buf.data(), &len, 0);
            if (len > 0) {
                any = true;
                if (P2P_Write(st, handle, ch, buf.data(), len, 5000) < 0) return;
            }
        }
        if (!any) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

}  // namespace camsim
