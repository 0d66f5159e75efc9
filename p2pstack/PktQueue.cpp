/*
 * A mutex-guarded, doubly linked queue of PktNode buffers, used both as an outgoing queue and as
 * an incoming one. Outgoing, dataWrite cuts a byte stream into Drw packets numbered from nextSeq
 * and appends them; pktRear, pktFront and pktPop move single nodes; copyNth hands out a detached
 * copy for retransmission. Incoming, pktPush keeps Drw nodes ordered by sequence number, replaces
 * duplicates and drops packets already read. dataRead copies payload from the in-order run
 * starting at nextSeq, and waitReadable blocks a reader on the condition variable until enough of
 * it is held. Every link change goes through linkAfter and unlink, which keep the node count
 * m_pNmb and the payload byte count bytes in step with the list.
 */
#include "p2pstack/PktQueue.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

#include "p2pstack/StackLog.h"

WZ_STACK_LOG_FILE_SWITCH();

namespace {

using Lock = std::lock_guard<std::mutex>;

// Detaches n and clears its links. The counters drop by one node and by its whole payload, so when
// dataRead has partly consumed the head, its read part must be added back to bytes first.
void unlink(PktQueue *q, PktNode *n)
{
    if (n->prev)
        n->prev->next = n->next;
    else
        q->head = n->next;
    if (n->next)
        n->next->prev = n->prev;
    else
        q->tail = n->prev;
    n->prev = n->next = nullptr;
    q->m_pNmb--;
    q->bytes -= PktNode_PayloadLen(n);
}

// Links n right behind `after` (at the head when after is null).
void linkAfter(PktQueue *q, PktNode *after, PktNode *n)
{
    if (!after) {
        n->prev = nullptr;
        n->next = q->head;
        if (q->head)
            q->head->prev = n;
        else
            q->tail = n;
        q->head = n;
    } else {
        n->prev = after;
        n->next = after->next;
        if (after->next)
            after->next->prev = n;
        else
            q->tail = n;
        after->next = n;
    }
    // Neither link function checks capacity; that is left to the callers.
    q->m_pNmb++;
    q->bytes += PktNode_PayloadLen(n);
}

void linkTail(PktQueue *q, PktNode *n) { linkAfter(q, q->tail, n); }

// The head is the packet the reader awaits (or an old duplicate it drops on
// its way to it).
bool readableLocked(const PktQueue *q)
{
    // Compares in 16 bits so the test survives wrap-around: with nextSeq 5 a head of 3 gives -2
    // (readable, an old duplicate), while with nextSeq 65535 a head of 0 gives 1 (not readable,
    // the awaited packet is missing).
    return q->head && int16_t(uint16_t(PktNode_Seq(q->head) - q->nextSeq)) <= 0;
}

// Copies the next n unread in-order bytes without taking them; false when
// fewer are held in order.
bool peekLocked(const PktQueue *q, uint8_t *out, int n)
{
    uint16_t want = q->nextSeq;
    int offset = q->readOffset;  // of the awaited packet, once it is reached
    int got = 0;
    for (const PktNode *p = q->head; p && got < n; p = p->next) {
        const uint16_t seq = PktNode_Seq(p);
        // Duplicates are skipped only before the awaited packet is reached; after that, any
        // sequence other than want is a gap. Example: nextSeq 7, readOffset 100, heads 6, 7, 8 of
        // 1024 bytes each and n 1000: skip 6, take 924 from 7, then 76 from 8.
        if (int16_t(uint16_t(seq - want)) < 0 && want == q->nextSeq)
            continue;  // an old duplicate the reader drops on its way
        if (seq != want)
            return false;  // a gap
        const int take = std::min(PktNode_PayloadLen(p) - offset, n - got);
        if (take > 0) {
            std::memcpy(out + got, p->data + 8 + offset, size_t(take));
            got += take;
        }
        offset = 0;
        want = uint16_t(want + 1);
    }
    return got >= n;
}

// What the waiting reader asked for is held.
bool wantedLocked(const PktQueue *q)
{
    if (!readableLocked(q) || q->bytes < q->wantBytes)
        return false;
    if (q->blockHeader <= 0 || !q->blockSize)
        return true;
    // 64 bytes suffice because waitReadable only stores a blockHeader of 1 to 64.
    uint8_t header[64];
    if (q->bytes < q->blockHeader || !peekLocked(q, header, q->blockHeader))
        return false;
    // The wait for a whole block is capped at half the capacity's worth of payload, so a block
    // larger than the queue can hold still wakes the reader. Example: capacity 64 and payloadLimit
    // 1024 give 32768, so a 100000-byte block wakes at 32768 bytes.
    const int64_t room = int64_t(q->m_qMaxSize / 2) * q->payloadLimit;
    return q->bytes >= std::min((*q->blockSize)(header), std::max<int64_t>(room, q->blockHeader));
}

// A reader waits and what it waits for is held: it is to be woken (after the
// mutex is released, so that it does not wake only to wait for the mutex).
bool readerToWakeLocked(const PktQueue *q)
{
    // wantBytes is nonzero only while waitReadable is waiting.
    return q->wantBytes > 0 && wantedLocked(q);
}

}  // namespace

// Gives b - a when they differ by less than 0x8000 (a 10, b 15 gives 5; a 15, b 10 gives -5),
// otherwise a - b.
int PktSeq_Diff(uint16_t a, uint16_t b)
{
    int d = int(b) - int(a);
    return std::abs(d) < 0x8000 ? d : int(a) - int(b);
}

PktQueue *PktQueue_New(int capacity, int payloadLimit)
{
    PktQueue *q = new (std::nothrow) PktQueue();
    if (!q)
        return nullptr;
    q->m_qMaxSize = capacity;
    // Example: 0 becomes 1 and 2000 becomes 1024. The capacity is stored unchecked.
    q->payloadLimit = std::clamp(payloadLimit, 1, PKT_PAYLOAD_SIZE);
    return q;
}

void PktQueue_Free(PktQueue *queue)
{
    if (!queue)
        return;
    {
        // Frees every held node. No thread may still wait on or use the queue, since its mutex and
        // condition variable are destroyed with it.
        Lock lock(queue->mutex);
        PktNode *n = queue->head;
        while (n) {
            PktNode *next = n->next;
            PktNode_Free(n);
            n = next;
        }
        queue->head = queue->tail = nullptr;
        queue->m_pNmb = queue->bytes = 0;
    }
    delete queue;
}

// The single-node insert at either end: refused when full or without queue or node.
static int insertOne(PktQueue *queue, PktNode *node, bool atTail)
{
    if (!queue) {
        WZ_LOGV("pktQueue==NULL\n");
        return -1;
    }
    if (!node) {
        WZ_LOGV("msg==NULL\n");
        return -1;
    }
    Lock lock(queue->mutex);
    // On refusal the node is not freed; the caller still owns it.
    if (queue->m_pNmb >= queue->m_qMaxSize) {
        WZ_LOGV("pktQueue->m_pNmb[%d]>pktQueue->m_qMaxSize[%d]\n", queue->m_pNmb, queue->m_qMaxSize);
        return -1;
    }
    // A tail insert starts the node as sent once and not resent. A head insert keeps its counters
    // as they are.
    if (atTail) {
        node->transmissions = 1;
        node->resentFlag = 0;
        linkTail(queue, node);
    } else {
        linkAfter(queue, nullptr, node);
    }
    return queue->m_pNmb;
}

int PktQueue_pktRear(PktQueue *queue, PktNode *node) { return insertOne(queue, node, true); }

int PktQueue_pktFront(PktQueue *queue, PktNode *node) { return insertOne(queue, node, false); }

PktNode *PktQueue_pktPop(PktQueue *queue)
{
    if (!queue)
        return nullptr;
    Lock lock(queue->mutex);
    PktNode *n = queue->head;
    // Resets the counters and tail so an empty queue is always fully consistent.
    if (!n) {
        queue->m_pNmb = 0;
        queue->bytes = 0;
        queue->tail = nullptr;
        return nullptr;
    }
    unlink(queue, n);
    return n;
}

int PktQueue_appendChain(PktQueue *queue, PktNode *chain)
{
    if (!queue)
        return -1;
    Lock lock(queue->mutex);
    while (chain) {
        // next is saved first because linkTail overwrites the node's links. The whole chain is
        // taken without any capacity check.
        PktNode *next = chain->next;
        linkTail(queue, chain);
        chain = next;
    }
    return queue->m_pNmb;
}

int PktQueue_copyNth(PktQueue *queue, int n, PktNode *dst)
{
    if (!queue || !dst || n < 0)
        return 0;
    Lock lock(queue->mutex);
    PktNode *p = queue->head;
    for (int i = 0; p && i < n; ++i)
        p = p->next;
    if (!p)
        return 0;
    // The counters change on the queued original, so later copies carry the growing transmission
    // count.
    p->transmissions++;
    p->resentFlag = 1;
    *dst = *p;
    // The copy is sent on its own; it must not lead into the queue.
    dst->prev = dst->next = nullptr;
    return 1;
}

static int pushLocked(PktQueue *queue, PktNode *node, bool *wake)
{
    // Returns PKTQ_BROKEN for a head without a tail, before touching anything.
    if (queue->head && !queue->tail)
        return PKTQ_BROKEN;
    uint16_t s = PktNode_Seq(node);
    // Clears any stale links the incoming node may carry.
    node->prev = node->next = nullptr;
    // lastPushedSeq records every pushed sequence, including ones dropped below.
    queue->lastPushedSeq = s;

    if (!queue->head) {
        WZ_LOGV("curSeq=%u---pktSeq=%u------[%u]----\n", queue->nextSeq, s, queue->m_pNmb);
        if (PktSeq_After(s, queue->nextSeq)) {  // s comes before the awaited one: already read
            PktNode_Free(node);
            return PKTQ_PUSHED;
        }
        linkTail(queue, node);
        *wake = readerToWakeLocked(queue);
        return PKTQ_PUSHED;
    }

    // Walk from the tail: in-order arrival costs one comparison.
    PktNode *p = queue->tail;
    while (p) {
        uint16_t ps = PktNode_Seq(p);
        // A repeat takes the old node's place, so the newest copy wins. The count stays the same
        // and bytes moves by the difference in payload length.
        if (ps == s) {
            WZ_LOGV("repeated packet[%d] -[%u]\n", queue->m_pNmb, s);
            node->prev = p->prev;
            node->next = p->next;
            if (p->prev)
                p->prev->next = node;
            else
                queue->head = node;
            if (p->next)
                p->next->prev = node;
            else
                queue->tail = node;
            queue->bytes += PktNode_PayloadLen(node) - PktNode_PayloadLen(p);
            PktNode_Free(p);
            return PKTQ_REPLACED;
        }
        // When PktSeq_After(ps, s) holds, the new node is linked right behind p. If the walk
        // passes the head, p ends null and the node becomes the new head.
        if (PktSeq_After(ps, s))
            break;
        p = p->prev;
    }
    // Capacity is checked only after the duplicate search, so a repeat can still replace a node in
    // a full queue. The awaited sequence is always admitted, so a full queue of later packets
    // cannot stall the reader.
    if (queue->m_pNmb >= queue->m_qMaxSize && s != queue->nextSeq) {
        if (PktSeq_After(s, queue->nextSeq)) {  // old duplicate: drop now, it is acknowledged again
            PktNode_Free(node);
            return PKTQ_PUSHED;
        }
        // On PKTQ_FULL the node stays with the caller; on every other path it is linked or freed.
        return PKTQ_FULL;
    }
    linkAfter(queue, p, node);
    *wake = readerToWakeLocked(queue);
    return PKTQ_PUSHED;
}

int PktQueue_pktPush(PktQueue *queue, PktNode *node)
{
    if (!queue || !node)
        return PKTQ_NO_QUEUE;
    bool wake = false;
    int r;
    {
        Lock lock(queue->mutex);
        r = pushLocked(queue, node, &wake);
    }
    // The reader is notified only after the mutex is released.
    if (wake)
        queue->readable.notify_all();
    return r;
}

bool PktQueue_waitReadable(PktQueue *queue, std::chrono::steady_clock::time_point until,
                           const std::function<bool()> &stop, int minBytes, int blockHeader,
                           const std::function<int64_t(const uint8_t *header)> *blockSize)
{
    if (!queue)
        return false;
    std::unique_lock<std::mutex> lock(queue->mutex);
    // wantBytes is raised to at least 1 so that pushes treat the queue as having a waiting reader.
    queue->wantBytes = std::max(minBytes, 1);
    // A block wait is set only with a size function and a header of 1 to 64 bytes; otherwise only
    // minBytes counts.
    if (blockSize && blockHeader > 0 && blockHeader <= 64) {
        queue->blockHeader = blockHeader;
        queue->blockSize = blockSize;
    }
    // stop is only checked when the predicate runs: at the start, on a notify or at the deadline.
    // A stop therefore needs PktQueue_wakeReaders to act before the deadline.
    queue->readable.wait_until(lock, until,
                               [&] { return wantedLocked(queue) || queue->closed || (stop && stop()); });
    // Without a block wait, the result only says the awaited packet is at the head, even if fewer
    // than minBytes are held. Closing alone gives false.
    const bool held = queue->blockSize ? wantedLocked(queue) : readableLocked(queue);
    // Resetting these stops later pushes from waking a reader that has already returned.
    queue->wantBytes = 0;
    queue->blockHeader = 0;
    queue->blockSize = nullptr;
    return held;
}

void PktQueue_wakeReaders(PktQueue *queue, bool close)
{
    if (!queue)
        return;
    std::lock_guard<std::mutex> lock(queue->mutex);
    // closed is never cleared here, so every later wait returns at once.
    if (close)
        queue->closed = true;
    queue->readable.notify_all();
}

int PktQueue_dataWrite(PktQueue *queue, const uint8_t *data, int len, uint8_t channel)
{
    if (!queue || len < 0 || (len > 0 && !data))
        return -1;
    Lock lock(queue->mutex);
    int done = 0;
    // Example: payloadLimit 1024 and len 2500 queue chunks of 1024, 1024 and 452 with seqs n, n+1,
    // n+2 and return 2500. When the queue fills first, the bytes queued so far are returned, 0 if
    // none.
    while (queue->m_pNmb < queue->m_qMaxSize) {
        PktNode *n = PktNode_New();
        // Chunks queued before this failure stay queued even though -1 is returned.
        if (!n) {
            WZ_LOGA("AAAAAAAAAAAAAAAAAAAAAAAAAa----NULLLLLLL\n");
            return -1;
        }
        // For len 0 one empty Drw is queued (if there is room) and 0 is returned.
        int chunk = std::min(len - done, int(queue->payloadLimit));
        if (Pkt_Build_Drw(n, channel, queue->nextSeq, data + done, size_t(chunk)) <= 0) {
            PktNode_Free(n);
            return -1;
        }
        linkTail(queue, n);
        queue->nextSeq = uint16_t(queue->nextSeq + 1);
        queue->readOffset = 0;
        done += chunk;
        if (done >= len)
            break;
    }
    return done;
}

int PktQueue_dataRead(PktQueue *queue, uint8_t *buf, int len)
{
    if (!queue || !buf || len <= 0)
        return 0;
    Lock lock(queue->mutex);
    if (!queue->head) {
        queue->head = queue->tail = nullptr;
        return 0;
    }
    int want = len;
    int copied = 0;
    while (queue->head && want > 0) {
        PktNode *h = queue->head;
        uint16_t f = PktNode_Seq(h);
        // Stops at a gap; with nextSeq 10 and head 12 nothing more is copied.
        if (int16_t(uint16_t(f - queue->nextSeq)) > 0) {  // the awaited packet is missing
            WZ_LOGV("A1-drop packge--fSN=%d---cSN=%d--total frame=%d----rear SN=%d\n", f, queue->nextSeq,
                    queue->m_pNmb, PktNode_Seq(queue->tail));
            break;
        }
        if (f != queue->nextSeq) {  // an old duplicate: its unread payload leaves the count
            WZ_LOGV(" del the had received package A2---fSN=%d---cSN=%d---pos=%d,-- remainLen=%d --total "
                    "frame=%d----rear SN=%d\n\n",
                    f, queue->nextSeq, queue->readOffset, want, queue->m_pNmb, PktNode_Seq(queue->tail));
            unlink(queue, h);
            PktNode_Free(h);
            continue;
        }
        // Example of the byte accounting: payload 1024 and readOffset 300 means 300 already left
        // bytes. Adding them back and letting unlink subtract 1024 removes the remaining 724.
        int avail = PktNode_PayloadLen(h) - queue->readOffset;
        // Strictly less: when want equals avail, the packet is consumed whole, nextSeq advances
        // and the loop ends with want 0.
        if (want < avail) {
            std::memcpy(buf + copied, h->data + 8 + queue->readOffset, size_t(want));
            queue->readOffset += want;
            queue->bytes -= want;
            copied += want;
            break;
        }
        std::memcpy(buf + copied, h->data + 8 + queue->readOffset, size_t(avail));
        queue->nextSeq = uint16_t(f + 1);
        // The read part of the head already left `bytes`; unlink takes the rest.
        queue->bytes += queue->readOffset;
        queue->readOffset = 0;
        unlink(queue, h);
        PktNode_Free(h);
        copied += avail;
        want -= avail;
    }
    return copied;
}

int PktQueue_info(PktQueue *queue, int *count, int *bytes, int *payloadLimit)
{
    if (!queue)
        return 0;
    Lock lock(queue->mutex);
    if (count)
        *count = queue->m_pNmb;
    if (bytes)
        *bytes = queue->bytes;
    if (payloadLimit)
        *payloadLimit = queue->payloadLimit;
    // Each output pointer is optional; the count is also the return value.
    return queue->m_pNmb;
}

int PktQueue_stat(PktQueue *queue, ChannelStat *record)
{
    if (!queue || !record)
        return -1;
    Lock lock(queue->mutex);
    record->nextSeq = queue->nextSeq;
    // An empty queue reports 0 for head and tail, the same as a real sequence 0.
    record->headSeq = queue->head ? PktNode_Seq(queue->head) : 0;
    record->tailSeq = queue->tail ? PktNode_Seq(queue->tail) : 0;
    record->lastPushedSeq = queue->lastPushedSeq;
    record->payloadLimit = queue->payloadLimit;
    record->bytes = queue->bytes;
    record->m_qMaxSize = queue->m_qMaxSize;
    record->m_pNmb = queue->m_pNmb;
    return 0;
}

void PktQueue_unlinkLocked(PktQueue *queue, PktNode *node)
{
    // Takes no lock itself, so the caller must hold queue->mutex, and node must be linked in this
    // queue.
    if (queue && node)
        unlink(queue, node);
}
