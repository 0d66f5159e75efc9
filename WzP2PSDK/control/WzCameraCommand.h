#pragma once
// The command channel of one camera session: the queue, the send thread that
// writes queued commands on channel 0, the receive thread that reads replies
// on channels 0, 4 and 1 and hands them to the reply handlers and then to the
// delegates, the reassembly of transparent replies, and the session's
// capability records the login's replies fill in. It owns that state and its
// two workers; the session's handle, the login's cipher, the handler chain
// and the close of a failed session are reached through the calls it is
// given, everything else through the camera's public operations.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "WzP2PSDK/control/WzCommandQueue.h"
#include "WzP2PSDK/control/WzCommandTable.h"
#include "WzP2PSDK/control/WzDeviceInfo.h"
#include "WzP2PSDK/control/WzThread.h"
#include "WzP2PSDK/control/WzTransparentData.h"

class WzCamera;

// What the channel asks of the session around it.
struct WzCameraCommandSession {
    // The open session's handle, or -1; read under the handle lock, inside
    // which `underLock` runs with it.
    std::function<int(const std::function<void(int handle)> &underLock)> handle;
    // The login's cipher over a command about to be written: enciphers the
    // payload in place and gives the check value and key stamp a login
    // command carries.
    std::function<void(uint32_t type, uint8_t *data, int size, uint32_t &crc, uint32_t &keyStamp)> encipher;
    // The login's look at a channel-0 reply (ext: the reply's flag word):
    // deciphers it in place, or answers false when the login took the
    // reply as its own cue (it sent the older login) and it goes no further.
    std::function<bool(uint32_t type, int ext, uint8_t *data, int result, uint16_t crc)> readReply;
    // Deciphers a reply of channel 4 or 1 in place, when the login asks it.
    std::function<void(uint32_t type, uint8_t *data, int result, uint16_t crc)> decipher;
    // The reply handlers in their order; true when one consumed the reply.
    std::function<bool(int type, uint8_t *data, int result)> handlers;
    // Closes the session `handle` after a read on `channel` failed.
    std::function<void(int handle, int result, int channel)> breakSession;
};

class WzCameraCommand {
public:
    using Session = WzCameraCommandSession;

    WzCameraCommand(WzCamera &camera, std::shared_ptr<WzCommandQueue> queue, Session session);
    ~WzCameraCommand();
    WzCameraCommand(const WzCameraCommand &) = delete;
    WzCameraCommand &operator=(const WzCameraCommand &) = delete;

    // The operations of WzCamera's command block; any thread.
    void sendIOCtrl(int type, const uint8_t *data, int size);
    void startIOThread();
    void stopIOThread();
    bool getCommandFunction(uint32_t code) const;
    int getChipVersion() const;
    std::shared_ptr<const WzDeviceInfo> deviceInfo() const;
    std::shared_ptr<const WzCommandFunction> commandFunction() const;
    // Receive thread: the records the login's replies bring.
    void setCommandFunction(std::shared_ptr<const WzCommandFunction> function);
    void setDeviceInfo(std::shared_ptr<const WzDeviceInfo> info);

    // Receive thread: one reply (its bytes, or a negative result) to the
    // handler chain and then the delegates.
    void dispatchReply(uint32_t type, uint8_t *buffer, int result);
    // Before a close the client asked for: writes the commands queued so far
    // (a stop sent just before it), which the stack then delivers before its
    // Close.
    void flushCommands(int handle);

    // Whether either worker served a session lately; cleared by a disconnect.
    bool threadsBusy() const { return bReadIOThreadState || bSendIOThreadState; }
    void clearThreadStates();

    WzWorkerSlot &sendThread() { return threadSendIOCtrl; }
    WzWorkerSlot &receiveThread() { return threadReceiveIOCtrl; }

private:
    void doSendIOCtrl(WzThread &t);
    // Takes the next queued command, enciphers it when the login asks for
    // it and writes it on the session (caller holds commandSendStep_);
    // false when the queue held none.
    bool sendNextCommand(int handle, std::vector<uint8_t> &buffer);
    void doReceiveIOCtrl(WzThread &t);
    bool chechTransparent(int type, const uint8_t *data, int size);

    WzCamera &camera_;
    const Session session_;
    const std::shared_ptr<WzCommandQueue> queueSendIOCtrl;

    std::mutex commandSendStep_;  // held from taking a command until it is written
    std::atomic<bool> bSendIOThreadState{false};
    std::atomic<bool> bReadIOThreadState{false};
    std::atomic<bool> isGetAlarmLog{false};
    WzTransparentData transparent_;  // receive thread only

    mutable std::mutex recordsLock_;
    std::shared_ptr<const WzCommandFunction> commandFunction_;
    std::shared_ptr<const WzDeviceInfo> deviceInfo_;

    // Last: they stop first, while the state above is whole.
    WzWorkerSlot threadSendIOCtrl, threadReceiveIOCtrl;
};
