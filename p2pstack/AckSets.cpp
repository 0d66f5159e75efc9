/*
 * Keeps the acknowledgement bookkeeping of a session's data channels. Incoming DrwAcks are
 * unpacked by PktAck_ackSet into a fixed array of records, which PktAck_takeAll later drains
 * oldest first. Each received sequence number is noted in its channel's DrwAckList by
 * DrwAckList_add, which sends a full list as one DrwAck through a per-address-family callback.
 * DrwAckList_take and DrwAckList_takeBatch empty the list, and the batch form also carries the
 * previous batch once more. Every operation holds the container's own mutex for its whole run,
 * including any send made by an add.
 */
#include "p2pstack/AckSets.h"

#include <algorithm>
#include <new>

#include "base/ByteStream.h"
#include "p2pstack/Sockets.h"
#include "p2pstack/StackLog.h"

WZ_STACK_LOG_FILE_SWITCH();

using Lock = std::lock_guard<std::mutex>;

// ---- PktAck set ---------------------------------------------------------

PktAck *PktAck_New(int capacity)
{
    // maxNmb and pos are uint16_t, so 65535 is the largest capacity that fits.
    if (capacity <= 0 || capacity > 0xFFFF)
        return nullptr;
    PktAck *set = new (std::nothrow) PktAck();
    if (!set)
        return nullptr;
    // Each record starts from PktAckRecord's default values; when the array cannot be had the
    // half-built set is deleted so none is returned.
    set->records.reset(new (std::nothrow) PktAckRecord[size_t(capacity)]());
    if (!set->records) {
        delete set;
        return nullptr;
    }
    set->maxNmb = uint16_t(capacity);
    return set;
}

void PktAck_Free(PktAck *set)
{
    if (!set)
        return;
    {
        Lock lock(set->mutex);
        set->pos = 0;
        set->records.reset();
    }
    delete set;
}

int PktAck_ackSet(PktAck *set, const uint8_t *drwAckData, size_t len, long sec, long usec)
{
    if (!set || !drwAckData || len < 4)
        return 0;
    // Never read numbers the datagram does not hold, whatever its count says.
    size_t n = std::min<size_t>(wz::rb16(drwAckData + 2), (len - 4) / 2);
    // With len 10 and a count of 5, n is min(5, (10-4)/2) = 3, so only three numbers are read.
    Lock lock(set->mutex);
    for (size_t i = 0; i < n; ++i) {
        // A full set drops the rest of this DrwAck after logging; the return value is still the
        // current pos.
        if (set->pos >= set->maxNmb) {
            WZ_LOGA("pos=%d,i=%d,maxNmb=%d,nmb=%d\n\n", set->pos, int(i), set->maxNmb, int(n));
            break;
        }
        // Only a log line past 511 held records; the record is stored as usual.
        if (set->pos > 511)
            WZ_LOGA("RecvAck post=-------- %u\n", set->pos);
        // Every record copies the marker and channel from the header bytes; the numbers sit two
        // bytes each from offset 4 and are read big-endian by rb16.
        PktAckRecord &r = set->records[set->pos];
        r.marker = drwAckData[0];
        r.channel = drwAckData[1];
        r.seq = wz::rb16(drwAckData + 4 + 2 * i);
        r.received.tv_sec = sec;
        r.received.tv_usec = usec;
        // Cleared so that the acknowledgement pass can mark a record once it has matched a sent
        // packet.
        r.used = 0;
        set->pos++;
    }
    return set->pos;
}

int PktAck_takeAll(PktAck *set, PktAckRecord *buf, int bufCap)
{
    if (!set || !buf || bufCap <= 0)
        return 0;
    Lock lock(set->mutex);
    // With pos 10 and bufCap 4, four records are copied out, the other six move to the front, and
    // pos becomes 6.
    int n = std::min<int>(set->pos, bufCap);
    std::copy(set->records.get(), set->records.get() + n, buf);
    int rest = set->pos - n;
    // The ranges overlap, which std::copy permits here because the destination starts before the
    // source.
    std::copy(set->records.get() + n, set->records.get() + set->pos, set->records.get());
    // Slots from the new pos up to maxNmb are reset to default records.
    std::fill(set->records.get() + rest, set->records.get() + set->maxNmb, PktAckRecord{});
    set->pos = uint16_t(rest);
    return n;
}

// ---- DrwAckList ---------------------------------------------------------

DrwAckList *DrwAckList_New() { return new (std::nothrow) DrwAckList(); }

void DrwAckList_Free(DrwAckList *list) { delete list; }

namespace {

// Appends seq; a full list first leaves as one DrwAck through `send`.
template <class Send>
int addSeq(DrwAckList *list, uint16_t seq, uint8_t channel, Send send)
{
    if (!list)
        return -1;
    Lock lock(list->mutex);
    // When DRWACK_MAX_SEQS numbers are held, the whole list is built into one DrwAck and sent
    // while the mutex is held; if the build fails nothing is sent.
    if (list->count >= DRWACK_MAX_SEQS) {
        PktNode node;
        if (Pkt_Build_DrwAck(&node, channel, list->seqs, size_t(list->count)) > 0)
            send(node);
        // The flushed numbers become the repeat set, so the next takeBatch carries them once more
        // where room allows.
        std::copy(list->seqs, list->seqs + list->count, list->repeats);
        list->repeatCount = list->count;
        list->count = 0;
    }
    // After any flush count is below DRWACK_MAX_SEQS, so this write stays inside seqs.
    list->seqs[list->count++] = seq;
    return list->count;
}

}  // namespace

int DrwAckList_add(DrwAckList *list, uint16_t seq, uint8_t channel, int socket, const sockaddr_in &destination)
{
    // The lambda holds socket and destination by reference; addSeq calls it before returning.
    return addSeq(list, seq, channel,
                  [&](const PktNode &n) { Udp_PktSend(n.data, n.length, socket, destination); });
}

int DrwAckList_add(DrwAckList *list, uint16_t seq, uint8_t channel, int socket, const sockaddr_in6 &destination)
{
    return addSeq(list, seq, channel,
                  [&](const PktNode &n) { Udp_PktSendExt(n.data, n.length, socket, destination); });
}

// Leaves the repeat set untouched, unlike DrwAckList_takeBatch.
int DrwAckList_take(DrwAckList *list, uint16_t buf[DRWACK_MAX_SEQS])
{
    if (!list || !buf)
        return -1;
    Lock lock(list->mutex);
    int n = list->count;
    std::copy(list->seqs, list->seqs + n, buf);
    list->count = 0;
    return n;
}

int DrwAckList_takeBatch(DrwAckList *list, uint16_t buf[DRWACK_MAX_SEQS])
{
    if (!list || !buf)
        return -1;
    Lock lock(list->mutex);
    const int n = list->count;
    // An empty list keeps its repeat set for a later batch and sends nothing.
    if (n == 0)
        return 0;
    std::copy(list->seqs, list->seqs + n, buf);
    // With 20 held and 24 to repeat, again is min(24, 4) = 4: buf gets the 20 new numbers then the
    // first 4 old ones, and 24 is returned.
    const int again = std::min(list->repeatCount, DRWACK_MAX_SEQS - n);
    std::copy(list->repeats, list->repeats + again, buf + n);
    // Only this batch's new numbers are kept for repeating, so a number travels in at most two
    // batches; old repeats that did not fit are dropped.
    std::copy(list->seqs, list->seqs + n, list->repeats);
    list->repeatCount = n;
    list->count = 0;
    return n + again;
}
