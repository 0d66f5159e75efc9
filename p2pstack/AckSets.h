#pragma once
// Acknowledgement bookkeeping of a session's data channels:
//  - the PktAck set, where the receive thread drops one record per sequence
//    number of every DrwAck for the send thread to collect;
//  - one DrwAckList per channel, where the receive thread notes each
//    received sequence number until a DrwAck carries it back.
// Each container serialises its operations on its own mutex.
#include <netinet/in.h>
#include <sys/time.h>

#include <cstdint>
#include <memory>
#include <mutex>

#include "p2pstack/Packets.h"

// One acknowledged sequence number as the send thread matches it against
// bytes 4..7 of a sent Drw (marker, channel, big-endian seq).
struct PktAckRecord {
    uint8_t marker = 0;    // 0xD1
    uint8_t channel = 0;
    uint16_t seq = 0;      // host order
    timeval received = {}; // when its DrwAck arrived
    int32_t used = 0;
};

struct PktAck {
    uint16_t maxNmb = 0;  // capacity in records
    uint16_t pos = 0;     // records held
    std::unique_ptr<PktAckRecord[]> records;
    std::mutex mutex;
};

// An empty set of `capacity` records; nullptr for 0 (or above 65535) or when
// memory is short.
PktAck *PktAck_New(int capacity);
void PktAck_Free(PktAck *set);
// Adds one record per sequence number of a DrwAck. drwAckData is the DrwAck
// body from byte 4 (marker, channel, BE count N, N BE numbers) and len its
// length; numbers beyond len are not read. Stops when the set is full.
// Returns pos afterwards (0 for no set or data).
int PktAck_ackSet(PktAck *set, const uint8_t *drwAckData, size_t len, long sec, long usec);
// Moves up to bufCap records into buf (oldest first; any rest stays queued)
// and returns how many (0 for no set or buffer).
int PktAck_takeAll(PktAck *set, PktAckRecord *buf, int bufCap);

struct DrwAckList {
    std::mutex mutex;
    int32_t count = 0;
    uint16_t seqs[DRWACK_MAX_SEQS] = {};  // host order
    // The numbers of the last batch sent, carried once more in the next
    // batch where it has room: a lost DrwAck then costs the sender no
    // resend. Acknowledgements do not accumulate, so each number counts.
    int32_t repeatCount = 0;
    uint16_t repeats[DRWACK_MAX_SEQS] = {};
};

// A zeroed list; nullptr when out of memory.
DrwAckList *DrwAckList_New();
void DrwAckList_Free(DrwAckList *list);
// Notes one received sequence number and returns the new count. When 24 are
// already held they first leave as one DrwAck on `socket` to `destination`
// (sent under the list's mutex) and the list starts again. -1 for no list.
int DrwAckList_add(DrwAckList *list, uint16_t seq, uint8_t channel, int socket, const sockaddr_in &destination);
int DrwAckList_add(DrwAckList *list, uint16_t seq, uint8_t channel, int socket, const sockaddr_in6 &destination);
// Moves the held numbers into buf (room for 24) and empties the list; the
// count, or -1 for no list or buffer.
int DrwAckList_take(DrwAckList *list, uint16_t buf[DRWACK_MAX_SEQS]);
// The next batch to send: the held numbers, then as many numbers of the
// previous batch as still fit in 24. The held ones become the numbers to
// repeat next; nothing is taken when none are held. The count, or -1.
int DrwAckList_takeBatch(DrwAckList *list, uint16_t buf[DRWACK_MAX_SEQS]);
