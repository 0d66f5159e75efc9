#pragma once
// What a transport back-end offers beneath the WZ_P2P_ functions: session
// operations and the three channel primitives (read with a time-out, write,
// buffer check), plus the few framing choices in which the back-ends differ.
// Back-end 1 runs over our own stack, back-end 0 over the PPCS interface;
// each is registered with WZ_P2P_SetBackend. Plain C++, no Qt.
#include <atomic>
#include <cstdint>
#include <functional>

#include "p2pstack/InfoRecords.h"

// How the payload of a media frame is read: pieces of at most maxPiece bytes
// (0: no limit), each with fixedTimeoutMs (negative: the caller's time-out),
// and a pause of pauseAfterTimeoutMs after every piece that timed out.
struct P2PPayloadPieceRule {
    int maxPiece = 0;
    int fixedTimeoutMs = -1;
    int pauseAfterTimeoutMs = 0;
};

// A block a reader waits for whole: its header's size (at most 64) and the
// whole block's size, header included, as its header gives it.
struct P2PBlockShape {
    int headerSize = 0;
    std::function<int64_t(const uint8_t *header)> size;
};

// How a channel is drained before a stream starts.
struct P2PDrainRule {
    bool checkBufferEachPass = false;  // a failing buffer check ends the drain with its code
    bool readFailureEndsDrain = true;  // else a failed read without bytes counts as an empty read
};

class P2PBackend {
public:
    virtual ~P2PBackend() = default;

    // Short name for log lines ("PPPP", "PPCS").
    virtual const char *name() const = 0;

    virtual int init(const char *serverString) = 0;
    virtual int deInit() = 0;
    // Four bytes a.b.c.d, a in the top byte.
    virtual uint32_t apiVersion() = 0;
    virtual int networkDetect(NetInfo *info) = 0;

    // Block until the session is up or the attempt failed: the handle (0 or
    // more) or a negative code.
    virtual int connect(const char *uid) = 0;
    virtual int connectByServer(const char *uid, const char *serverString) = 0;
    // Makes the connects still in progress to this UID give up, and no others.
    virtual void connectBreak(const char *uid) = 0;
    // Ends the session and frees its handle.
    virtual int forceClose(int handle) = 0;
    // 0 with the connect mode (0 P2P, 1 relay, 2 LAN), or a negative code.
    virtual int sessionMode(int handle, int *mode) = 0;

    // Asks for *count bytes: 0 when all arrived; -3 when the time-out passed,
    // with *count set to the bytes that did arrive; another negative code on
    // failure. Never stores more than the count asked for.
    virtual int read(int handle, int channel, uint8_t *buffer, int *count, int timeoutMs) = 0;
    // The count written, or a negative code.
    virtual int write(int handle, int channel, const uint8_t *data, int length) = 0;
    // Bytes still waiting to be sent and bytes ready to read (either may be
    // null), with 0 or a negative code.
    virtual int checkBuffer(int handle, int channel, uint32_t *waiting, uint32_t *readable) = 0;
    // Waits up to timeoutMs for bytes to read on the channel, ending early
    // when `stop` is set and wakeReaders is called: 1 when bytes came, 0
    // otherwise, or a negative code. With `block`, a back-end that can waits
    // until the whole next block is there, so that its reader wakes once a
    // block. This one only pauses a little, for a back-end that cannot wait
    // on its channels.
    virtual int waitReadable(int handle, int channel, int timeoutMs, const std::atomic<uint8_t> *stop,
                             const P2PBlockShape *block = nullptr);
    virtual void wakeReaders(int handle) { (void)handle; }
    // Has `notify` called whenever data arrives on a channel of channelMask
    // (bit n: channel n) of the session, replacing what was set before (a
    // mask of 0 ends it). True when the back-end will call it; this one
    // cannot, and its readers poll.
    virtual bool setReadNotify(int handle, uint32_t channelMask, std::function<void()> notify)
    {
        (void)handle;
        (void)channelMask;
        (void)notify;
        return false;
    }

    // Whether command headers carry the extension flag, check value and key stamp.
    virtual bool sendsExtensionFields() const = 0;
    virtual P2PPayloadPieceRule framePayloadRule() const = 0;
    virtual P2PDrainRule drainRule() const = 0;
    // Waits between payload pieces; tests replace it to record the pauses.
    virtual void pause(int milliseconds);
};
