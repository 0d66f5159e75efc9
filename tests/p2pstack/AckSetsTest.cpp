// The acknowledgement set and the per-channel acknowledgement lists; the
// full list's DrwAck is checked as it arrives on a loopback socket.
#include "p2pstack/AckSets.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

#include "tests/p2pstack/LoopbackUdp.h"
#include "tests/support/TestSupport.h"

namespace {

using Bytes = std::vector<uint8_t>;

// A DrwAck body from byte 4, as the receive thread hands it over.
Bytes ackBody(uint8_t channel, std::initializer_list<uint16_t> seqs) {
    PktNode n;
    std::vector<uint16_t> v(seqs);
    EXPECT_GT(Pkt_Build_DrwAck(&n, channel, v.data(), v.size()), 0);
    return Bytes(n.data + 4, n.data + n.length);
}

TEST(PktAck, StoresRecordsUntilFullAndHandsThemOver) {
    std::unique_ptr<PktAck, void (*)(PktAck *)> set(PktAck_New(4), PktAck_Free);
    ASSERT_TRUE(set);
    EXPECT_EQ(PktAck_New(0), nullptr);
    Bytes a = ackBody(1, {7, 0xFFFF, 3});
    EXPECT_EQ(PktAck_ackSet(set.get(), a.data(), a.size(), 12, 345), 3);
    // Full: the fifth number and the rest are not stored.
    Bytes b = ackBody(0, {1, 2, 3});
    EXPECT_EQ(PktAck_ackSet(set.get(), b.data(), b.size(), 13, 0), 4);
    EXPECT_EQ(PktAck_ackSet(set.get(), b.data(), b.size(), 13, 0), 4);

    PktAckRecord out[8];
    ASSERT_EQ(PktAck_takeAll(set.get(), out, 8), 4);
    struct R { uint8_t ch; uint16_t seq; long sec; };
    const R want[] = {{1, 7, 12}, {1, 0xFFFF, 12}, {1, 3, 12}, {0, 1, 13}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(out[i].marker, DRW_MARKER);
        EXPECT_EQ(out[i].channel, want[i].ch);
        EXPECT_EQ(out[i].seq, want[i].seq);
        EXPECT_EQ(out[i].received.tv_sec, want[i].sec);
        EXPECT_EQ(out[i].used, 0);
    }
    EXPECT_EQ(out[0].received.tv_usec, 345);
    EXPECT_EQ(set->pos, 0);
    EXPECT_EQ(PktAck_takeAll(set.get(), out, 8), 0);

    // A buffer smaller than what is held takes the oldest; the rest waits.
    Bytes c = ackBody(2, {10, 11, 12});
    PktAck_ackSet(set.get(), c.data(), c.size(), 1, 0);
    ASSERT_EQ(PktAck_takeAll(set.get(), out, 2), 2);
    EXPECT_EQ(out[1].seq, 11);
    ASSERT_EQ(PktAck_takeAll(set.get(), out, 2), 1);
    EXPECT_EQ(out[0].seq, 12);
}

TEST(PktAck, CountIsNeverTrustedBeyondTheData) {
    std::unique_ptr<PktAck, void (*)(PktAck *)> set(PktAck_New(64), PktAck_Free);
    // Count 0xFFFF with two numbers: exactly sized heap copy for the sanitizer.
    Bytes body = wztest::unhex("d101ffff" "00050006");
    std::unique_ptr<uint8_t[]> exact(new uint8_t[body.size()]);
    std::copy(body.begin(), body.end(), exact.get());
    EXPECT_EQ(PktAck_ackSet(set.get(), exact.get(), body.size(), 0, 0), 2);
    EXPECT_EQ(PktAck_ackSet(set.get(), exact.get(), 3, 0, 0), 0);  // too short for a count: no data
    EXPECT_EQ(set->pos, 2);
    EXPECT_EQ(PktAck_ackSet(nullptr, exact.get(), body.size(), 0, 0), 0);
}

TEST(DrwAckList, FullListLeavesAsOneDrwAckBeforeTheNextNumber) {
    LoopbackUdp rx, tx;
    ASSERT_GE(rx.fd, 0);
    ASSERT_GE(tx.fd, 0);
    const sockaddr_in peer = rx.addr;
    std::unique_ptr<DrwAckList, void (*)(DrwAckList *)> list(DrwAckList_New(), DrwAckList_Free);
    // Numbers across the wrap, as a channel near 0xFFFF receives them.
    for (int i = 0; i < DRWACK_MAX_SEQS; ++i)
        ASSERT_EQ(DrwAckList_add(list.get(), uint16_t(0xFFF0 + i), 5, tx.fd, peer), i + 1);
    EXPECT_FALSE(rx.pending());  // nothing sent yet
    EXPECT_EQ(DrwAckList_add(list.get(), 0x0100, 5, tx.fd, peer), 1);

    std::vector<uint8_t> dgram = rx.receive();
    ASSERT_EQ(dgram.size(), size_t(8 + 2 * DRWACK_MAX_SEQS));  // 56 bytes
    DrwAckBody ack;
    ASSERT_EQ(Pkt_Parse_DrwAck(dgram.data(), dgram.size(), &ack), 0);
    EXPECT_EQ(ack.channel, 5);
    ASSERT_EQ(ack.count, DRWACK_MAX_SEQS);
    for (int i = 0; i < DRWACK_MAX_SEQS; ++i) EXPECT_EQ(ack.seq(size_t(i)), uint16_t(0xFFF0 + i));

    uint16_t taken[DRWACK_MAX_SEQS];
    ASSERT_EQ(DrwAckList_take(list.get(), taken), 1);
    EXPECT_EQ(taken[0], 0x0100);
    EXPECT_EQ(DrwAckList_take(list.get(), taken), 0);
    EXPECT_EQ(DrwAckList_take(nullptr, taken), -1);
    EXPECT_EQ(DrwAckList_add(nullptr, 1, 0, tx.fd, peer), -1);
}

// Each batch carries the numbers of the batch before it once more, as far
// as 24 allow, so one lost DrwAck costs the sender nothing; a batch is
// only made when new numbers are held.
TEST(DrwAckList, NextBatchRepeatsThePreviousOneWithinTheLimit) {
    LoopbackUdp rx, tx;
    ASSERT_GE(tx.fd, 0);
    std::unique_ptr<DrwAckList, void (*)(DrwAckList *)> list(DrwAckList_New(), DrwAckList_Free);
    uint16_t batch[DRWACK_MAX_SEQS];
    auto add = [&](std::initializer_list<int> seqs) {
        for (int q : seqs) DrwAckList_add(list.get(), uint16_t(q), 2, tx.fd, rx.addr);
    };
    auto take = [&] {
        const int n = DrwAckList_takeBatch(list.get(), batch);
        return std::vector<uint16_t>(batch, batch + std::max(n, 0));
    };
    add({1, 2, 3});
    EXPECT_EQ(take(), (std::vector<uint16_t>{1, 2, 3}));
    EXPECT_EQ(take(), std::vector<uint16_t>{}) << "no batch of repeats alone";
    add({4});
    EXPECT_EQ(take(), (std::vector<uint16_t>{4, 1, 2, 3}));
    add({5, 6});
    EXPECT_EQ(take(), (std::vector<uint16_t>{5, 6, 4})) << "each number is repeated once";

    // 22 new numbers leave room for two of the three before them.
    add({7, 8, 9});
    take();
    std::vector<uint16_t> want;
    for (int q = 100; q < 122; ++q) {
        add({q});
        want.push_back(uint16_t(q));
    }
    want.insert(want.end(), {7, 8});
    EXPECT_EQ(take(), want);

    // A list that fills leaves as a DrwAck of 24 new numbers; the next batch
    // repeats as many of them as fit.
    for (int q = 200; q < 225; ++q) add({q});
    ASSERT_FALSE(rx.receive().empty());
    const std::vector<uint16_t> next = take();
    ASSERT_EQ(next.size(), size_t(DRWACK_MAX_SEQS));
    EXPECT_EQ(next[0], 224);
    for (int i = 1; i < DRWACK_MAX_SEQS; ++i) EXPECT_EQ(next[size_t(i)], 199 + i);
    EXPECT_EQ(DrwAckList_takeBatch(nullptr, batch), -1);
}

}  // namespace
