#pragma once
// The packet queue of a session's data channels: a doubly linked, lock-guarded
// queue of PktNodes used as a channel's send queue, as its receive queue
// (kept in sequence order) and as the queue of packets sent but not yet
// acknowledged. Every operation takes the queue's mutex for its whole run.
//
// Sequence numbers are 16-bit and wrap (0xFFFF is followed by 0); ordering
// compares them as serial numbers, so a stream keeps its order across the
// wrap. They are held in host order here and written big-endian on the wire.
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>

#include "p2pstack/Packets.h"

// Serial comparison of 16-bit sequence numbers: d = b - a when |b - a| <
// 0x8000, else a - b. b comes after a when the result is above 0.
int PktSeq_Diff(uint16_t a, uint16_t b);
inline bool PktSeq_After(uint16_t a, uint16_t b) { return PktSeq_Diff(a, b) > 0; }

struct PktQueue {
    int32_t payloadLimit = PKT_PAYLOAD_SIZE;  // largest payload dataWrite puts in one packet
    int32_t bytes = 0;       // payload bytes held (receive queue: minus what was read of the head)
    int32_t m_qMaxSize = 0;  // capacity in packets
    int32_t m_pNmb = 0;      // packets held
    PktNode *head = nullptr;
    PktNode *tail = nullptr;
    uint16_t nextSeq = 0;    // send queue: seq of the next packet; receive queue: seq the reader expects
    int32_t readOffset = 0;  // receive queue: bytes of the head already read
    uint16_t lastPushedSeq = 0;
    bool closed = false;     // receive queue: its session has ended
    int32_t wantBytes = 0;   // receive queue: bytes the waiting reader needs before it is woken
    // Receive queue: a reader waiting for a whole block (PktQueue_waitReadable)
    // gives the block's header size and how to size the block from it.
    int32_t blockHeader = 0;
    const std::function<int64_t(const uint8_t *header)> *blockSize = nullptr;
    std::mutex mutex;        // guards everything above
    // Receive queue: signalled when the packet the reader awaits arrives,
    // when the queue is closed, and when a reader is to stop waiting.
    std::condition_variable readable;
};

// Channel statistics record handed to callers of the channel status check
// (24 bytes in this field order).
struct ChannelStat {
    uint16_t nextSeq = 0;
    uint16_t headSeq = 0;  // 0 when empty
    uint16_t tailSeq = 0;  // 0 when empty
    uint16_t lastPushedSeq = 0;
    int32_t payloadLimit = 0;
    int32_t bytes = 0;
    int32_t m_qMaxSize = 0;
    int32_t m_pNmb = 0;
};
static_assert(sizeof(ChannelStat) == 24, "channel statistics record is 24 bytes");

// Results of PktQueue_pktPush.
enum : int {
    PKTQ_PUSHED = 1,     // inserted in order, or an old duplicate released at once
    PKTQ_REPLACED = 3,   // a repeat replaced the queued copy
    PKTQ_NO_QUEUE = -1,  // no queue or no node
    PKTQ_BROKEN = -2,    // a head without a tail: refused
    PKTQ_FULL = -3,      // full: the node is not taken and must not be acknowledged
};

// An empty queue of `capacity` packets whose dataWrite cuts payloads of at
// most payloadLimit (clamped to 1..1024); nullptr when out of memory.
PktQueue *PktQueue_New(int capacity, int payloadLimit);
// Frees every node and the queue.
void PktQueue_Free(PktQueue *queue);

// Appends one node at the tail (transmissions 1, resentFlag 0); the new
// packet count, or -1 when full or without queue or node.
int PktQueue_pktRear(PktQueue *queue, PktNode *node);
// Puts one node at the head, counters untouched; the new count, or -1.
int PktQueue_pktFront(PktQueue *queue, PktNode *node);
// Removes and returns the head, or nullptr when empty.
PktNode *PktQueue_pktPop(PktQueue *queue);
// Appends a chain linked through `next` (no capacity check); the new count.
int PktQueue_appendChain(PktQueue *queue, PktNode *chain);
// Copies the n-th node from the head (0 = head) into dst, links cleared, after
// counting a transmission and setting resentFlag on the queued node; 1, or 0
// when there is no such node.
int PktQueue_copyNth(PktQueue *queue, int n, PktNode *dst);

// Ordered insert of a received Drw into a receive queue. Takes the node on
// PKTQ_PUSHED and PKTQ_REPLACED (it may already be freed: an old duplicate
// or the replaced copy); on a negative result the caller still owns it.
// A full queue takes only the packet the reader waits for, a repeat of a
// queued one, or an old duplicate; anything else is refused so that the
// sender sends it again later instead of the queue growing without bound.
int PktQueue_pktPush(PktQueue *queue, PktNode *node);

// Cuts len bytes into Drw packets of channel `channel` at the tail while the
// queue has room (a write of 0 bytes makes one empty packet). Returns the
// bytes queued (less than len when it filled up), or -1.
int PktQueue_dataWrite(PktQueue *queue, const uint8_t *data, int len, uint8_t channel);
// Copies up to len in-order payload bytes from a receive queue, never
// skipping a gap; old duplicates at the head are dropped. Returns the count.
int PktQueue_dataRead(PktQueue *queue, uint8_t *buf, int len);

// Waits until a receive queue holds bytes the reader can take in order (at
// least minBytes of payload, so that a reader of a large frame is not woken
// packet by packet), the queue is closed, `stop` (tested under the queue's
// mutex) holds, or the time comes. True when in-order bytes are held.
//
// With blockHeader (1..64) and blockSize, the reader waits for a whole block
// instead: the block's header must be held in order, and then as many bytes
// as blockSize gives for that header (header included), or half the queue's
// room, whichever is less, so that a block larger than the queue still
// flows; true then only when that much is held. blockSize runs on the
// thread that queues the packets, under the queue's mutex; it must be quick
// and touch nothing else.
bool PktQueue_waitReadable(PktQueue *queue, std::chrono::steady_clock::time_point until,
                           const std::function<bool()> &stop, int minBytes = 1, int blockHeader = 0,
                           const std::function<int64_t(const uint8_t *header)> *blockSize = nullptr);
// Wakes the readers waiting on a receive queue to test their stop again;
// with close, the queue is marked closed first.
void PktQueue_wakeReaders(PktQueue *queue, bool close = false);

// Copies the fields asked for; returns the packet count (0 for no queue).
int PktQueue_info(PktQueue *queue, int *count, int *bytes, int *payloadLimit);
// Fills a statistics record; 0, or -1 for no queue or record.
int PktQueue_stat(PktQueue *queue, ChannelStat *record);

// For walks under queue->mutex (the acknowledgement pass): unlinks `node`,
// which must be in the queue, and takes it out of the counts. The caller
// holds the mutex and owns the node afterwards.
void PktQueue_unlinkLocked(PktQueue *queue, PktNode *node);
