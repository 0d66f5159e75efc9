// Wake-on-LAN: one thread sends the magic packet for a MAC to UDP port 50000
// four times a second until it is stopped.
#include "LanscoutSDK/sendBrocast/Diagnostics.h"
#include "LanscoutSDK/sendBrocast/Threads.h"
#include "LanscoutSDK/sendBrocast/callbackSearch.h"
#include "WzP2PSDK/lansearch/VnsSockets.h"

#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>

namespace lanscout {
namespace {

// Leaked on purpose: the detached thread may outlive static destruction.
struct WolState {
    std::mutex mutex;
    std::condition_variable wake;  // a stop ends every pause at once
    // Set while a wakeUpThread exists; only that thread on a stop, or a failed spawn, clears it.
    bool running = false;
    // A start while running sets this so the thread runs sendPackets again; the MAC copied at the
    // first start stays.
    bool restartRequested = false;
    bool stopRequested = false;
    // True while sendPackets loops; Wol_WakeUpEnd also clears it, which ends the loop at its next
    // test.
    bool sending = false;
    uint8_t mac[7] = {};
};
WolState &wol()
{
    static WolState *s = new WolState;
    return *s;
}

// Sends until the stop; returns at once when its socket cannot be made.
void sendPackets()
{
    WolState &s = wol();
    const int fd = Vns_SenderSocket();
    if (fd < 0)
        return;
    uint8_t packet[WOL_DATAGRAM];
    {
        std::lock_guard<std::mutex> lock(s.mutex);
        // Built under the lock because Wol_wakeUpStart writes mac under the same lock.
        Wol_BuildPacket(packet, s.mac);
    }
    const sockaddr_in limited = Vns_Address(VNS_BROADCAST_ADDR, VNS_WOL_PORT);
    sockaddr_in directed = limited;
    LocalInterface local;
    // The default interface's directed broadcast is tried first; the limited broadcast address is
    // the fallback when there is no such interface or a send comes up short.
    const bool haveDirected = LocalInterface_Default(&local) == 0;
    if (haveDirected)
        directed.sin_addr = local.broadcast;
    std::unique_lock<std::mutex> lock(s.mutex);
    s.sending = true;
    while (s.sending && !s.stopRequested) {
        // The sends happen without the lock, so a stop never waits on the network.
        lock.unlock();
        const auto send = [&](const sockaddr_in &to) {
            return sendto(fd, packet, sizeof packet, 0, reinterpret_cast<const sockaddr *>(&to), sizeof to) ==
                   ssize_t(sizeof packet);
        };
        if (!haveDirected || !send(directed))
            send(limited);
        lock.lock();
        // Pauses WOL_GAP_MS between rounds and returns early on a stop; a cleared sending flag is
        // only seen at the next loop test.
        s.wake.wait_for(lock, std::chrono::milliseconds(WOL_GAP_MS), [&s] { return s.stopRequested; });
    }
    s.sending = false;
    lock.unlock();
    close(fd);
}

void wakeUpThread()
{
    WolState &s = wol();
    bool senderRan = false;
    std::unique_lock<std::mutex> lock(s.mutex);
    for (;;) {
        if (s.stopRequested) {
            // Clearing running under the lock is what lets the next Wol_wakeUpStart spawn a fresh
            // thread.
            s.running = false;
            return;
        }
        if (!senderRan) {
            lock.unlock();
            // sendPackets keeps this thread until a stop, a cleared sending flag or a failed
            // socket, so a restart request is only acted on after it returns.
            sendPackets();
            lock.lock();
            senderRan = true;
        }
        // Polls every 100 ms for a stop or a restart request.
        s.wake.wait_for(lock, std::chrono::milliseconds(100), [&s] { return s.stopRequested; });
        if (s.restartRequested) {
            s.restartRequested = false;
            senderRan = false;
        }
    }
}

}  // namespace

void Wol_BuildPacket(uint8_t out[WOL_DATAGRAM], const uint8_t mac[6])
{
    // Zeroed first so every byte Vns_MagicPacket leaves unwritten is zero.
    std::memset(out, 0, WOL_DATAGRAM);
    Vns_MagicPacket(out, mac);
}

void Wol_wakeUpStart(const uint8_t mac[7])
{
    if (!mac)
        return;
    WolState &s = wol();
    {
        std::lock_guard<std::mutex> lock(s.mutex);
        if (s.running) {
            LS_PRINT("Wol_wakeUpStart is runing =========================================");
            s.restartRequested = true;
            return;
        }
        s.running = true;
        // Copied before the thread starts, so the caller's array need not outlive the call.
        std::memcpy(s.mac, mac, sizeof s.mac);
        // Marks left over from an earlier run are cleared so the new thread does not end at once.
        s.stopRequested = false;
        s.restartRequested = false;
    }
    if (!detail::spawn(wakeUpThread)) {
        // Nothing runs, so nothing would ever clear the mark.
        std::lock_guard<std::mutex> lock(s.mutex);
        s.running = false;
    }
}

void Wol_WakeUpEnd()
{
    WolState &s = wol();
    {
        std::lock_guard<std::mutex> lock(s.mutex);
        // sending is cleared even when no thread runs; stopRequested is only set when one does.
        s.sending = false;
        if (!s.running)
            return;
        LS_PRINT("Wol_WakeUpEnd =========================================");
        s.stopRequested = true;
    }
    // notify_all cuts short the waits in sendPackets and wakeUpThread instead of leaving them to
    // their timeouts.
    s.wake.notify_all();
}

bool Wol_IsRunning()
{
    WolState &s = wol();
    std::lock_guard<std::mutex> lock(s.mutex);
    return s.running;
}

}  // namespace lanscout
