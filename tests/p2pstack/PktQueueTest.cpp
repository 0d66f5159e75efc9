// Packet queues as the data channels use them: cutting a stream into Drw
// packets, putting received packets back in order across the 16-bit wrap,
// and reading them out without ever skipping a gap.
#include "p2pstack/PktQueue.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <numeric>
#include <random>
#include <thread>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

struct QueueDeleter {
    void operator()(PktQueue *q) const { PktQueue_Free(q); }
};
using QueuePtr = std::unique_ptr<PktQueue, QueueDeleter>;

QueuePtr makeQueue(int capacity, uint16_t nextSeq = 0) {
    QueuePtr q(PktQueue_New(capacity, PKT_PAYLOAD_SIZE));
    q->nextSeq = nextSeq;
    return q;
}

// A received Drw of `len` bytes, each byte derived from the sequence number.
PktNode *drw(uint16_t seq, size_t len = 4, uint8_t channel = 2) {
    PktNode *n = PktNode_New();
    Bytes payload(len);
    for (size_t i = 0; i < len; ++i) payload[i] = uint8_t(seq + i);
    EXPECT_GT(Pkt_Build_Drw(n, channel, seq, payload.data(), len), 0);
    return n;
}

Bytes readAll(PktQueue *q, int chunk = 4096) {
    Bytes out;
    Bytes buf(static_cast<size_t>(chunk));
    for (int r; (r = PktQueue_dataRead(q, buf.data(), chunk)) > 0;) out.insert(out.end(), buf.begin(), buf.begin() + r);
    return out;
}

Bytes expectFor(std::initializer_list<uint16_t> seqs, size_t len = 4) {
    Bytes out;
    for (uint16_t s : seqs)
        for (size_t i = 0; i < len; ++i) out.push_back(uint8_t(s + i));
    return out;
}

TEST(PktQueue, SerialComparison) {
    struct T { uint16_t a, b; bool after; };
    for (T t : {T{1, 2, true}, T{2, 1, false}, T{65535, 0, true}, T{0, 65535, false}, T{65534, 1, true},
                T{5, 5, false}, T{0, 0x7FFF, true}, T{0x7FFF, 0, false}}) {
        EXPECT_EQ(PktSeq_After(t.a, t.b), t.after) << t.a << " " << t.b;
    }
}

TEST(PktQueue, ReceiveOrderAcrossTheWrapInEveryArrivalOrder) {
    std::vector<uint16_t> seqs = {65534, 65535, 0, 1};
    std::vector<int> order = {0, 1, 2, 3};
    do {
        QueuePtr q = makeQueue(16, 65534);
        for (int i : order) EXPECT_EQ(PktQueue_pktPush(q.get(), drw(seqs[size_t(i)])), PKTQ_PUSHED);
        EXPECT_EQ(q->m_pNmb, 4);
        EXPECT_EQ(readAll(q.get()), expectFor({65534, 65535, 0, 1}));
        EXPECT_EQ(q->nextSeq, 2);
        EXPECT_EQ(q->m_pNmb, 0);
        EXPECT_EQ(q->bytes, 0);
    } while (std::next_permutation(order.begin(), order.end()));
}

TEST(PktQueue, GapsRepeatsAndOldDuplicates) {
    QueuePtr q = makeQueue(16, 5);
    ASSERT_EQ(PktQueue_pktPush(q.get(), drw(5)), PKTQ_PUSHED);
    ASSERT_EQ(PktQueue_pktPush(q.get(), drw(7)), PKTQ_PUSHED);
    // 6 is missing: only 5 can be read, 7 waits.
    EXPECT_EQ(readAll(q.get()), expectFor({5}));
    EXPECT_EQ(q->m_pNmb, 1);
    // A repeat of 7 with another size replaces the queued copy and fixes the byte count.
    ASSERT_EQ(PktQueue_pktPush(q.get(), drw(7, 10)), PKTQ_REPLACED);
    EXPECT_EQ(q->m_pNmb, 1);
    EXPECT_EQ(q->bytes, 10);
    // 4 was read long ago: queued now, dropped by the reader, never delivered.
    ASSERT_EQ(PktQueue_pktPush(q.get(), drw(4)), PKTQ_PUSHED);
    ASSERT_EQ(PktQueue_pktPush(q.get(), drw(6)), PKTQ_PUSHED);
    EXPECT_EQ(readAll(q.get()), [] { Bytes b = expectFor({6}); Bytes c = expectFor({7}, 10); b.insert(b.end(), c.begin(), c.end()); return b; }());
    EXPECT_EQ(q->m_pNmb, 0);
    EXPECT_EQ(q->bytes, 0);
    // Into the empty queue an old duplicate is released at once and still counts as taken.
    EXPECT_EQ(PktQueue_pktPush(q.get(), drw(6)), PKTQ_PUSHED);
    EXPECT_EQ(q->m_pNmb, 0);
    EXPECT_EQ(q->head, nullptr);
    EXPECT_EQ(q->lastPushedSeq, 6);
}

TEST(PktQueue, PartialReadsContinueInsideThePacket) {
    QueuePtr q = makeQueue(16);
    ASSERT_EQ(PktQueue_pktPush(q.get(), drw(0, 300)), PKTQ_PUSHED);
    ASSERT_EQ(PktQueue_pktPush(q.get(), drw(1, 50)), PKTQ_PUSHED);
    Bytes buf(100);
    ASSERT_EQ(PktQueue_dataRead(q.get(), buf.data(), 100), 100);
    EXPECT_EQ(q->readOffset, 100);
    EXPECT_EQ(q->bytes, 250);
    Bytes rest = readAll(q.get(), 1000);
    ASSERT_EQ(rest.size(), 250u);
    EXPECT_EQ(rest[0], uint8_t(100));         // byte 100 of packet 0
    EXPECT_EQ(rest[200], uint8_t(1 + 0));     // first byte of packet 1
    EXPECT_EQ(q->bytes, 0);
    EXPECT_EQ(q->readOffset, 0);
}

TEST(PktQueue, FullReceiveQueueTakesOnlyWhatTheReaderNeeds) {
    QueuePtr q = makeQueue(2, 100);
    ASSERT_EQ(PktQueue_pktPush(q.get(), drw(101)), PKTQ_PUSHED);
    ASSERT_EQ(PktQueue_pktPush(q.get(), drw(102)), PKTQ_PUSHED);
    PktNode *later = drw(103);
    EXPECT_EQ(PktQueue_pktPush(q.get(), later), PKTQ_FULL);  // caller keeps it, no acknowledgement
    PktNode_Free(later);
    EXPECT_EQ(PktQueue_pktPush(q.get(), drw(102)), PKTQ_REPLACED);
    EXPECT_EQ(PktQueue_pktPush(q.get(), drw(99)), PKTQ_PUSHED);  // old: released, acknowledged again
    EXPECT_EQ(q->m_pNmb, 2);
    // The awaited packet always gets in, so a full queue can never stall.
    EXPECT_EQ(PktQueue_pktPush(q.get(), drw(100)), PKTQ_PUSHED);
    EXPECT_EQ(readAll(q.get()), expectFor({100, 101, 102}));
}

TEST(PktQueue, DataWriteCutsPacketsAndWrapsTheSequence) {
    QueuePtr q = makeQueue(8, 0xFFFF);
    Bytes data(3000);
    std::iota(data.begin(), data.end(), 0);
    ASSERT_EQ(PktQueue_dataWrite(q.get(), data.data(), 3000, 3), 3000);
    EXPECT_EQ(q->m_pNmb, 3);
    EXPECT_EQ(q->bytes, 3000);
    EXPECT_EQ(q->nextSeq, 2);
    struct P { uint16_t seq; int len; };
    int off = 0;
    for (P p : {P{0xFFFF, 1024}, P{0, 1024}, P{1, 952}}) {
        PktNode *n = PktQueue_pktPop(q.get());
        ASSERT_NE(n, nullptr);
        DrwBody b;
        ASSERT_EQ(Pkt_Parse_Drw(n->data, n->length, &b), 0);
        EXPECT_EQ(b.channel, 3);
        EXPECT_EQ(b.seq, p.seq);
        EXPECT_EQ(int(b.payloadLen), p.len);
        EXPECT_TRUE(std::equal(b.payload, b.payload + b.payloadLen, data.begin() + off));
        off += p.len;
        PktNode_Free(n);
    }
    EXPECT_EQ(PktQueue_pktPop(q.get()), nullptr);
    // A write of nothing still makes one empty packet.
    EXPECT_EQ(PktQueue_dataWrite(q.get(), nullptr, 0, 0), 0);
    EXPECT_EQ(q->m_pNmb, 1);
    EXPECT_EQ(q->tail->length, 8);
    // A queue with room for two packets takes 2048 of 3000 bytes.
    QueuePtr small = makeQueue(2);
    EXPECT_EQ(PktQueue_dataWrite(small.get(), data.data(), 3000, 0), 2048);
    EXPECT_EQ(PktQueue_dataWrite(small.get(), data.data(), 3000, 0), 0);
}

// Send side to receive side with loss-free reordering and duplicates, over
// far more packets than the sequence space: the reader gets the exact stream.
TEST(PktQueue, StreamSurvivesReorderingDuplicatesAndWrap) {
    std::mt19937 rng(7);
    Bytes stream(70000 * 16);
    for (auto &b : stream) b = uint8_t(rng());
    QueuePtr send(PktQueue_New(64, 16));
    QueuePtr recv = makeQueue(64);
    Bytes got;
    size_t written = 0;
    Bytes buf(1000);
    while (got.size() < stream.size()) {
        if (written < stream.size()) {
            int w = PktQueue_dataWrite(send.get(), stream.data() + written, int(std::min<size_t>(stream.size() - written, 700)), 1);
            ASSERT_GE(w, 0);
            written += size_t(w);
        }
        std::vector<PktNode *> burst;
        while (PktNode *n = PktQueue_pktPop(send.get())) burst.push_back(n);
        std::vector<PktNode *> dups;
        for (PktNode *n : burst)
            if (rng() % 5 == 0) {
                PktNode *d = PktNode_New();
                *d = *n;
                dups.push_back(d);
            }
        burst.insert(burst.end(), dups.begin(), dups.end());
        std::shuffle(burst.begin(), burst.end(), rng);
        for (PktNode *n : burst) {
            int r = PktQueue_pktPush(recv.get(), n);
            ASSERT_TRUE(r == PKTQ_PUSHED || r == PKTQ_REPLACED) << r;
        }
        for (int r; (r = PktQueue_dataRead(recv.get(), buf.data(), int(rng() % 999) + 1)) > 0;)
            got.insert(got.end(), buf.begin(), buf.begin() + r);
    }
    EXPECT_TRUE(got == stream);
    EXPECT_EQ(recv->bytes, 0);
}

TEST(PktQueue, RearFrontCopyChainAndStatistics) {
    QueuePtr q = makeQueue(2, 9);
    ChannelStat st;
    ASSERT_EQ(PktQueue_stat(q.get(), &st), 0);
    EXPECT_EQ(st.headSeq, 0);
    EXPECT_EQ(st.tailSeq, 0);
    EXPECT_EQ(st.nextSeq, 9);
    EXPECT_EQ(st.m_qMaxSize, 2);

    PktNode *a = drw(10), *b = drw(11), *c = drw(12);
    a->transmissions = 7;
    EXPECT_EQ(PktQueue_pktRear(q.get(), a), 1);
    EXPECT_EQ(a->transmissions, 1);
    EXPECT_EQ(PktQueue_pktFront(q.get(), b), 2);
    EXPECT_EQ(PktQueue_pktRear(q.get(), c), -1);  // full: unchanged
    EXPECT_EQ(PktQueue_pktFront(q.get(), c), -1);
    EXPECT_EQ(q->m_pNmb, 2);
    EXPECT_EQ(q->head, b);
    EXPECT_EQ(q->tail, a);
    ASSERT_EQ(PktQueue_stat(q.get(), &st), 0);
    EXPECT_EQ(st.headSeq, 11);
    EXPECT_EQ(st.tailSeq, 10);
    EXPECT_EQ(st.bytes, 8);
    EXPECT_EQ(st.m_pNmb, 2);

    PktNode copy;
    EXPECT_EQ(PktQueue_copyNth(q.get(), 1, &copy), 1);
    EXPECT_EQ(a->transmissions, 2);
    EXPECT_EQ(a->resentFlag, 1);
    EXPECT_EQ(PktNode_Seq(&copy), 10);
    EXPECT_EQ(copy.prev, nullptr);
    EXPECT_EQ(PktQueue_copyNth(q.get(), 2, &copy), 0);

    // A chain goes in without a capacity check; unlinking from the middle keeps counts.
    PktNode *d = drw(13);
    c->next = d;
    EXPECT_EQ(PktQueue_appendChain(q.get(), c), 4);
    {
        std::lock_guard<std::mutex> lock(q->mutex);
        PktQueue_unlinkLocked(q.get(), a);
    }
    PktNode_Free(a);
    int count = 0, bytes = 0, limit = 0;
    EXPECT_EQ(PktQueue_info(q.get(), &count, &bytes, &limit), 3);
    EXPECT_EQ(bytes, 12);
    EXPECT_EQ(limit, PKT_PAYLOAD_SIZE);
    std::vector<uint16_t> order;
    for (PktNode *n = q->head; n; n = n->next) order.push_back(PktNode_Seq(n));
    EXPECT_EQ(order, (std::vector<uint16_t>{11, 12, 13}));
    EXPECT_EQ(q->tail, d);
    // Popping past the end leaves a clean empty queue.
    while (PktNode *n = PktQueue_pktPop(q.get())) PktNode_Free(n);
    EXPECT_EQ(q->m_pNmb, 0);
    EXPECT_EQ(q->bytes, 0);
    EXPECT_EQ(q->tail, nullptr);
}

TEST(PktQueue, MissingQueueOrNode) {
    PktNode n;
    Bytes buf(4);
    EXPECT_EQ(PktQueue_pktRear(nullptr, &n), -1);
    EXPECT_EQ(PktQueue_pktPush(nullptr, &n), PKTQ_NO_QUEUE);
    EXPECT_EQ(PktQueue_pktPop(nullptr), nullptr);
    EXPECT_EQ(PktQueue_dataRead(nullptr, buf.data(), 4), 0);
    EXPECT_EQ(PktQueue_dataWrite(nullptr, buf.data(), 4, 0), -1);
    EXPECT_EQ(PktQueue_info(nullptr, nullptr, nullptr, nullptr), 0);
    EXPECT_EQ(PktQueue_stat(nullptr, nullptr), -1);
    QueuePtr q = makeQueue(4);
    EXPECT_EQ(PktQueue_pktPush(q.get(), nullptr), PKTQ_NO_QUEUE);
    EXPECT_EQ(PktQueue_dataRead(q.get(), buf.data(), 4), 0);
}

// The receive thread pushes while a reader reads: the lock keeps them apart
// (run under the thread sanitizer build as well).
// A reader that waits for a whole block (a frame: a 16-byte header whose
// bytes 4-7 give the payload length; 'M' in byte 0 marks a header-only
// marker) is let go only when the block is held in order, or half the
// queue's room when the block is larger than that.
TEST(PktQueue, BlockWaitEndsOnlyWhenTheWholeBlockIsHeld) {
    constexpr int kHeader = 16;
    const std::function<int64_t(const uint8_t *)> blockSize = [](const uint8_t *h) {
        if (h[0] == 'M') return int64_t(kHeader);
        return int64_t(kHeader) + (h[4] | h[5] << 8 | h[6] << 16 | int64_t(h[7]) << 24);
    };
    const auto block = [](uint32_t payload, char kind = 'V') {
        Bytes b(kHeader + (kind == 'M' ? 0 : payload), 0x5A);
        b[0] = uint8_t(kind);
        for (int i = 0; i < 4; ++i) b[size_t(4 + i)] = uint8_t(payload >> (8 * i));
        return b;
    };
    struct Case {
        const char *name;
        Bytes stream;                 // what the sender wrote
        std::vector<size_t> cuts;     // its packets' payload sizes
        std::vector<size_t> pushed;   // the packets that arrived
        int readFirst;                // bytes the reader took before it waits
        bool held;
    };
    const Bytes frame = block(3000);  // 3016 bytes in packets of 1000, 1000, 1000, 16
    Bytes twoFrames = block(484);     // 500 bytes, then the frame
    twoFrames.insert(twoFrames.end(), frame.begin(), frame.end());
    const Case cases[] = {
        {"nothing yet", frame, {1000, 1000, 1000, 16}, {}, 0, false},
        {"first packet", frame, {1000, 1000, 1000, 16}, {0}, 0, false},
        {"all but the last", frame, {1000, 1000, 1000, 16}, {0, 1, 2}, 0, false},
        {"a gap before the end", frame, {1000, 1000, 1000, 16}, {0, 1, 3}, 0, false},
        {"whole", frame, {1000, 1000, 1000, 16}, {0, 1, 2, 3}, 0, true},
        {"header cut across packets, half", frame, {10, 1000, 1000, 1006}, {0}, 0, false},
        {"header cut across packets, whole", frame, {10, 1000, 1000, 1006}, {0, 1, 2, 3}, 0, true},
        {"second block inside a read packet", twoFrames, {1000, 1000, 1000, 516}, {0, 1, 2}, 500, false},
        {"second block inside a read packet, whole", twoFrames, {1000, 1000, 1000, 516}, {0, 1, 2, 3}, 500, true},
        {"marker: the header alone", block(0, 'M'), {16}, {0}, 0, true},
        // 16 packets of room: a 20000-byte block lets the reader go at 8192.
        {"larger than half the queue, 8000 held", block(20000), std::vector<size_t>(21, 1000), {0, 1, 2, 3, 4, 5, 6, 7}, 0, false},
        {"larger than half the queue, 9000 held", block(20000), std::vector<size_t>(21, 1000), {0, 1, 2, 3, 4, 5, 6, 7, 8}, 0, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QueuePtr q = makeQueue(16, 7);
        std::vector<PktNode *> packets;
        size_t at = 0;
        for (size_t n : c.cuts) {
            n = std::min(n, c.stream.size() - at);
            PktNode *p = PktNode_New();
            ASSERT_GT(Pkt_Build_Drw(p, 2, uint16_t(7 + packets.size()), c.stream.data() + at, n), 0);
            packets.push_back(p);
            at += n;
        }
        for (size_t i : c.pushed) {
            ASSERT_EQ(PktQueue_pktPush(q.get(), packets[i]), PKTQ_PUSHED);
            packets[i] = nullptr;
        }
        for (PktNode *p : packets) PktNode_Free(p);
        if (c.readFirst > 0) {
            Bytes first(size_t(c.readFirst));
            ASSERT_EQ(PktQueue_dataRead(q.get(), first.data(), c.readFirst), c.readFirst);
        }
        // A deadline already passed: the wait only looks.
        EXPECT_EQ(PktQueue_waitReadable(q.get(), std::chrono::steady_clock::now(), {}, 1, kHeader, &blockSize), c.held);
    }
}

// A waiting block reader sleeps through the packets before the last one and
// is woken by it.
TEST(PktQueue, BlockReaderIsWokenByTheLastPacket) {
    QueuePtr q = makeQueue(16);
    const std::function<int64_t(const uint8_t *)> blockSize = [](const uint8_t *h) { return int64_t(8) + h[0]; };
    std::atomic<bool> done{false};
    bool held = false;
    std::thread reader([&] {
        held = PktQueue_waitReadable(q.get(), std::chrono::steady_clock::now() + std::chrono::seconds(20), {}, 1, 8,
                                     &blockSize);
        done = true;
    });
    const uint8_t header[8] = {200, 0, 0, 0, 0, 0, 0, 0};  // 200 payload bytes follow
    Bytes rest(200, 1);
    PktNode *first = PktNode_New();
    PktNode *last = PktNode_New();
    ASSERT_GT(Pkt_Build_Drw(first, 2, 0, header, sizeof header), 0);
    ASSERT_GT(Pkt_Build_Drw(last, 2, 1, rest.data(), rest.size()), 0);
    ASSERT_EQ(PktQueue_pktPush(q.get(), first), PKTQ_PUSHED);
    // A wrongly woken reader returns at once: 100 ms show it still waits.
    EXPECT_TRUE(wztest::quietFor(std::chrono::milliseconds(100), [&] { return done.load(); }))
        << "woken before the block was whole";
    ASSERT_EQ(PktQueue_pktPush(q.get(), last), PKTQ_PUSHED);
    reader.join();
    EXPECT_TRUE(held);
}

TEST(PktQueue, ConcurrentPushAndRead) {
    QueuePtr q = makeQueue(4096);
    const int kPackets = 3000;
    std::thread pusher([&] {
        std::mt19937 rng(3);
        std::vector<uint16_t> seqs(kPackets);
        std::iota(seqs.begin(), seqs.end(), 0);
        for (size_t i = 0; i + 8 <= seqs.size(); i += 8) std::shuffle(seqs.begin() + long(i), seqs.begin() + long(i) + 8, rng);
        for (uint16_t s : seqs) {
            PktNode *n = drw(s);
            if (PktQueue_pktPush(q.get(), n) < 0) PktNode_Free(n);
        }
    });
    Bytes got, buf(64);
    while (got.size() < size_t(kPackets) * 4) {
        int r = PktQueue_dataRead(q.get(), buf.data(), 64);
        if (r == 0) std::this_thread::yield();
        got.insert(got.end(), buf.begin(), buf.begin() + r);
    }
    pusher.join();
    Bytes want;
    for (int s = 0; s < kPackets; ++s)
        for (int i = 0; i < 4; ++i) want.push_back(uint8_t(s + i));
    EXPECT_TRUE(got == want);
}

}  // namespace
