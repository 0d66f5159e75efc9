// The byte ring and the command and frame queues over it.
#include "WzP2PSDK/control/RingBuffer.h"
#include "WzP2PSDK/control/WzCommandQueue.h"
#include "WzP2PSDK/control/WzFrameQueue.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <numeric>
#include <random>
#include <thread>
#include <vector>

#include "WzP2PSDK/p2p/P2PFraming.h"

namespace {

std::vector<uint8_t> seq(size_t n, uint8_t from)
{
    std::vector<uint8_t> v(n);
    std::iota(v.begin(), v.end(), from);
    return v;
}

struct Ring {
    explicit Ring(uint32_t size) { EXPECT_EQ(ring_buffer_create(&h, size), 0); }
    ~Ring() { ring_buffer_destroy(h); }
    RingBuffer *h = nullptr;
};

TEST(RingBuffer, ArgumentsAndEmptyRing)
{
    RingBuffer *h = nullptr;
    EXPECT_EQ(ring_buffer_create(&h, 0), -1);
    uint8_t b[4] = {};
    EXPECT_EQ(ring_buffer_read(nullptr, b, 1), -1);
    EXPECT_EQ(ring_buffer_write(nullptr, b, 1), -1);
    EXPECT_EQ(ring_buffer_used(nullptr), -1);
    EXPECT_EQ(ring_buffer_destroy(nullptr), -1);
    Ring r(8);
    EXPECT_EQ(ring_buffer_read(r.h, b, 0), -1);
    EXPECT_EQ(ring_buffer_write(r.h, b, 0), -1);
    EXPECT_EQ(ring_buffer_read(r.h, b, 1), RING_BUFFER_NOT_ENOUGH_DATA);
    EXPECT_EQ(ring_buffer_free_space(r.h), 8);
    EXPECT_EQ(ring_buffer_reset(r.h), 0);  // on an empty ring: nothing changes
    EXPECT_EQ(ring_buffer_used(r.h), 0);
}

// A script of writes and reads on a 10-byte ring against a plain model of the
// bytes held: full without a wrap, refusals that change nothing, positions at
// the end, wraps in both directions.
TEST(RingBuffer, CapacityAndWrapAround)
{
    struct Step {
        char op;  // 'w' write, 'r' read
        uint32_t n;
        int result;
        int usedAfter;
    };
    const Step steps[] = {
        {'w', 10, 0, 10},                   // filled from start to end: size bytes
        {'w', 1, RING_BUFFER_NO_ROOM, 10},
        {'r', 11, RING_BUFFER_NOT_ENOUGH_DATA, 10},
        {'r', 4, 0, 6},                     // the write position stands at the end
        {'w', 4, RING_BUFFER_NO_ROOM, 6},   // the wrapped bytes would reach the read position
        {'w', 3, 0, 9},                     // wraps to the start
        {'r', 6, 0, 3},                     // the read position comes to stand at the end
        {'r', 3, 0, 0},                     // and continues at the start: exactly what is held
        {'w', 6, 0, 6},
        {'w', 4, RING_BUFFER_NO_ROOM, 6},   // 1 before the end, 3 wrapped: reaches the reader
        {'w', 3, 0, 9},                     // size - 1 held after a wrap
        {'w', 1, RING_BUFFER_NO_ROOM, 9},
        {'r', 9, 0, 0},                     // across the end
        {'w', 9, 0, 9},
        {'r', 5, 0, 4},
    };
    Ring r(10);
    std::vector<uint8_t> model;
    uint8_t next = 1;
    for (size_t i = 0; i < std::size(steps); ++i) {
        const Step &s = steps[i];
        SCOPED_TRACE(i);
        if (s.op == 'w') {
            EXPECT_EQ(ring_buffer_fits(r.h, s.n), s.result == 0 ? 1 : 0);
            auto data = seq(s.n, next);
            ASSERT_EQ(ring_buffer_write(r.h, data.data(), s.n), s.result);
            if (s.result == 0) {
                model.insert(model.end(), data.begin(), data.end());
                next = uint8_t(next + s.n);
            }
        } else {
            std::vector<uint8_t> out(s.n, 0xEE);
            ASSERT_EQ(ring_buffer_read(r.h, out.data(), s.n), s.result);
            if (s.result == 0) {
                EXPECT_EQ(out, std::vector<uint8_t>(model.begin(), model.begin() + s.n));
                model.erase(model.begin(), model.begin() + s.n);
            } else {
                EXPECT_EQ(out, std::vector<uint8_t>(s.n, 0xEE));
            }
        }
        EXPECT_EQ(ring_buffer_used(r.h), s.usedAfter);
        EXPECT_EQ(ring_buffer_free_space(r.h), 10 - s.usedAfter);
    }
    // reset empties a non-empty ring; it keeps working from where the writer stood
    EXPECT_EQ(ring_buffer_reset(r.h), 0);
    EXPECT_EQ(ring_buffer_used(r.h), 0);
    auto data = seq(9, 50);
    ASSERT_EQ(ring_buffer_write(r.h, data.data(), 9), 0);
    std::vector<uint8_t> out(9);
    ASSERT_EQ(ring_buffer_read(r.h, out.data(), 9), 0);
    EXPECT_EQ(out, data);
}

// A ring large enough to hand the chunks its reader left back to the system:
// whatever the reader and writer positions, wraps and near-full states, every
// byte reads back as written, and a reset ring reads as written afterwards.
TEST(RingBuffer, ReleasedChunksNeverLoseUnreadBytes)
{
    constexpr uint32_t kSize = 3 * 128 * 1024 + 4000;
    Ring r(kSize);
    std::mt19937 random(11);
    // The bytes written count up from 0; `held` of them wait, from `oldest` on.
    uint8_t written = 0, oldest = 0;
    uint32_t held = 0;
    std::vector<uint8_t> buffer(kSize);
    for (int step = 0; step < 1000; ++step) {
        SCOPED_TRACE(step);
        if (step == 500) {
            ASSERT_EQ(ring_buffer_reset(r.h), 0);
            oldest = written;
            held = 0;
        }
        // Writes of up to about a third of the ring, reads lagging behind or catching up.
        const uint32_t n = 1 + random() % (kSize / 3);
        if (random() % 2) {
            const bool fits = ring_buffer_fits(r.h, n) == 1;
            for (uint32_t i = 0; i < n; ++i)
                buffer[i] = uint8_t(written + i);
            ASSERT_EQ(ring_buffer_write(r.h, buffer.data(), n), fits ? 0 : RING_BUFFER_NO_ROOM);
            if (fits) {
                written = uint8_t(written + n);
                held += n;
            }
        } else if (held > 0) {
            const uint32_t take = std::min(n, held);
            ASSERT_EQ(ring_buffer_read(r.h, buffer.data(), take), 0);
            for (uint32_t i = 0; i < take; ++i)
                ASSERT_EQ(buffer[i], uint8_t(oldest + i)) << "byte " << i;
            oldest = uint8_t(oldest + take);
            held -= take;
        }
        ASSERT_EQ(ring_buffer_used(r.h), int(held));
    }
}

TEST(WzCommandQueue, RecordsRoundTripUntilFull)
{
    WzCommandQueue q;
    EXPECT_TRUE(q.isEmpty());
    // a zero-length command is its 8-byte header alone
    ASSERT_EQ(q.addCtrl(0x1002, nullptr, 0), 0);
    auto payload = seq(1000, 7);
    int added = 1;
    while (q.addCtrl(0x1001 + added, payload.data(), 1000) == 0)
        ++added;
    // 8 + 1000k + 8 bytes fit below 32768 for k = 32; the 33rd record is refused
    EXPECT_EQ(added, 1 + 32);
    EXPECT_EQ(q.addCtrl(0x9999, payload.data(), 1000), -1);
    EXPECT_EQ(q.addCtrl(0x9999, payload.data(), -1), -1);
    EXPECT_EQ(q.addCtrl(0x9999, nullptr, 4), -1);

    std::vector<uint8_t> buf(5000);
    int cmd = 0, len = -1;
    ASSERT_EQ(q.getLast(&cmd, buf.data(), 5000, &len), 0);
    EXPECT_EQ(cmd, 0x1002);
    EXPECT_EQ(len, 0);
    for (int i = 1; i < added; ++i) {
        ASSERT_EQ(q.getLast(&cmd, buf.data(), 5000, &len), 0);
        ASSERT_EQ(cmd, 0x1001 + i);
        ASSERT_EQ(std::vector<uint8_t>(buf.begin(), buf.begin() + len), payload);
    }
    EXPECT_TRUE(q.isEmpty());
    EXPECT_EQ(q.getLast(&cmd, buf.data(), 5000, &len), -1);
    EXPECT_EQ(q.getLast(&cmd, nullptr, 5000, &len), -1);
}

TEST(WzCommandQueue, PayloadLargerThanTheTakersBufferIsDroppedWhole)
{
    WzCommandQueue q;
    auto big = seq(6000, 0);
    ASSERT_EQ(q.addCtrl(0x4166, big.data(), 6000), 0);
    ASSERT_EQ(q.addCtrl(0x1001, big.data(), 20), 0);
    std::vector<uint8_t> buf(5000 + 16, 0xEE);
    int cmd = 0, len = 0;
    EXPECT_EQ(q.getLast(&cmd, buf.data(), 5000, &len), -2);
    EXPECT_EQ(cmd, 0x4166);
    EXPECT_EQ(len, 6000);
    EXPECT_EQ(buf[0], 0xEE);
    EXPECT_EQ(buf[5000], 0xEE);
    ASSERT_EQ(q.getLast(&cmd, buf.data(), 5000, &len), 0);
    EXPECT_EQ(cmd, 0x1001);
    EXPECT_EQ(len, 20);

    // Enpty drops everything; removeAll leaves a queue that stores nothing
    ASSERT_EQ(q.addCtrl(1, big.data(), 10), 0);
    q.Enpty();
    EXPECT_TRUE(q.isEmpty());
    q.removeAll();
    EXPECT_EQ(q.addCtrl(1, big.data(), 10), -1);
    EXPECT_EQ(q.getLast(&cmd, buf.data(), 5000, &len), -1);
}

std::vector<uint8_t> frameRecord(uint32_t flag, uint32_t len, uint32_t stamp, int headerSize = 16)
{
    std::vector<uint8_t> r(size_t(headerSize) + len);
    FrameHeaderNew h;
    h.base = {flag, len, stamp, 1};
    h.u32Ext[0] = 0xABCD;
    if (headerSize == 36)
        FrameHeaderNew_Write(h, r.data(), r.size());
    else
        FrameHeader_Write(h.base, r.data(), r.size());
    for (uint32_t i = 0; i < len; ++i)
        r[size_t(headerSize) + i] = uint8_t(stamp + i);
    return r;
}

TEST(WzFrameQueue, RecordsMarkersAndCounts)
{
    WzFrameQueue q(4096);
    auto video = frameRecord(WZ_P2P_VIDEO_FRAME_FLAG, 100, 7);
    std::vector<uint8_t> marker(16);
    FrameHeader_Write({WZ_P2P_DEV_UPLOAD_END_FLAG, 1234, 0, 0}, marker.data(), marker.size());
    auto empty = frameRecord(WZ_P2P_AUDIO_FRAME_FLAG, 0, 9);

    EXPECT_EQ(q.addCtrl(video.data(), 15), -1);  // shorter than a header
    EXPECT_EQ(q.addCtrl(video.data(), 110), -1); // length disagrees with u32FrameLen
    ASSERT_EQ(q.addCtrl(video.data(), int(video.size())), 0);
    ASSERT_EQ(q.addCtrl(marker.data(), 16), 0);
    ASSERT_EQ(q.addCtrl(empty.data(), 16), 0);
    EXPECT_EQ(q.getNum(), 3);

    uint8_t header[16];
    std::vector<uint8_t> payload(1000);
    int len = -5;
    ASSERT_EQ(q.getLast(header, payload.data(), 1000, &len), 0);
    EXPECT_EQ(len, 100);
    EXPECT_EQ(std::vector<uint8_t>(payload.begin(), payload.begin() + 100),
              std::vector<uint8_t>(video.begin() + 16, video.end()));
    // a marker: no payload read, the out length is its second word
    ASSERT_EQ(q.getLast(header, payload.data(), 1000, &len), 0);
    EXPECT_EQ(len, 1234);
    // a zero-length frame leaves the out length as the caller set it
    len = -5;
    ASSERT_EQ(q.getLast(header, payload.data(), 1000, &len), 0);
    EXPECT_EQ(len, -5);
    EXPECT_EQ(q.getNum(), 0);
    EXPECT_EQ(q.getLast(header, payload.data(), 1000, &len), -1);

    // a payload larger than the taker's buffer is dropped whole, the next record intact
    ASSERT_EQ(q.addCtrl(video.data(), int(video.size())), 0);
    ASSERT_EQ(q.addCtrl(empty.data(), 16), 0);
    EXPECT_EQ(q.getLast(header, payload.data(), 99, &len), -2);
    EXPECT_EQ(len, 100);
    len = 0;
    ASSERT_EQ(q.getLast(header, payload.data(), 99, &len), 0);
    FrameHeader h;
    FrameHeader_Read(&h, header, 16);
    EXPECT_EQ(h.u32FrameFlag, WZ_P2P_AUDIO_FRAME_FLAG);
}

TEST(WzFrameQueue, FullQueueNewHeaderAndReset)
{
    WzFrameQueue q(1000);
    auto rec = frameRecord(WZ_P2P_VIDEO_FRAME_FLAG, 300, 1, 36);
    int stored = 0;
    while (q.addCtrl_New(rec.data(), int(rec.size())) == 0)
        ++stored;
    EXPECT_EQ(stored, 2);  // a third 336-byte record does not fit whole
    EXPECT_EQ(q.getNum(), 2);
    EXPECT_EQ(q.getSize(), 1000 - 672);
    EXPECT_EQ(q.addCtrl_New(rec.data(), 35), -1);

    uint8_t header[36];
    std::vector<uint8_t> payload(300);
    int len = 0;
    ASSERT_EQ(q.getLast_New(header, payload.data(), 300, &len), 0);
    FrameHeaderNew h;
    FrameHeaderNew_Read(&h, header, 36);
    EXPECT_EQ(h.u32Ext[0], 0xABCDu);
    EXPECT_EQ(len, 300);
    EXPECT_EQ(payload[299], uint8_t(1 + 299));

    q.Enpty();
    EXPECT_EQ(q.getNum(), 0);
    EXPECT_TRUE(q.isEmpty());
    ASSERT_EQ(q.addCtrl_New(rec.data(), int(rec.size())), 0);
    q.removeAll();
    EXPECT_EQ(q.getNum(), 0);
    EXPECT_EQ(q.addCtrl_New(rec.data(), int(rec.size())), -1);
    EXPECT_EQ(q.getLast_New(header, payload.data(), 300, &len), -1);
}

TEST(WzFrameQueue, BufferSizeByWidth)
{
    const std::pair<int, int> cases[] = {{640, 409600},    {704, 409600},   {800, 614400},   {1920, 0x100000},
                                         {2304, 0x180000}, {2560, 0x200000}, {1280, 1843200}, {0, 1843200}};
    for (auto [width, bytes] : cases)
        EXPECT_EQ(Max_getbufsize(width), bytes) << width;
}

// One reader and one writer at full speed, with records that wrap the ring in
// every position, plus several command producers: every record arrives whole,
// in order per producer, and the count matches. Run under ThreadSanitizer too.
TEST(QueuesConcurrency, ProducersAndConsumerKeepRecordsWhole)
{
    auto frames = std::make_shared<WzFrameQueue>(4099);
    constexpr int kFrames = 20000;
    std::thread writer([frames] {
        for (int i = 0; i < kFrames;) {
            auto rec = frameRecord(WZ_P2P_VIDEO_FRAME_FLAG, uint32_t(i % 977), uint32_t(i));
            if (frames->addCtrl(rec.data(), int(rec.size())) == 0)
                ++i;
            else
                std::this_thread::yield();
        }
    });
    uint8_t header[16];
    std::vector<uint8_t> payload(1000);
    for (int i = 0; i < kFrames;) {
        int len = 0;
        if (frames->getLast(header, payload.data(), 1000, &len) != 0) {
            std::this_thread::yield();
            continue;
        }
        FrameHeader h;
        FrameHeader_Read(&h, header, 16);
        ASSERT_EQ(h.u32TimeStamp, uint32_t(i));
        ASSERT_EQ(h.u32FrameLen, uint32_t(i % 977));
        for (int k = 0; k < int(h.u32FrameLen); ++k)
            ASSERT_EQ(payload[size_t(k)], uint8_t(i + k));
        ++i;
    }
    writer.join();
    EXPECT_EQ(frames->getNum(), 0);

    auto commands = std::make_shared<WzCommandQueue>();
    constexpr int kProducers = 3, kEach = 3000;
    std::vector<std::thread> producers;
    for (int p = 0; p < kProducers; ++p)
        producers.emplace_back([commands, p] {
            for (int i = 0; i < kEach;) {
                std::vector<uint8_t> payload(size_t(i % 300), uint8_t(p));
                if (commands->addCtrl(p << 16 | i, payload.data(), int(payload.size())) == 0)
                    ++i;
                else
                    std::this_thread::yield();
            }
        });
    int nextOf[kProducers] = {};
    std::vector<uint8_t> buf(5000);
    for (int taken = 0; taken < kProducers * kEach;) {
        int cmd = 0, len = 0;
        if (commands->getLast(&cmd, buf.data(), 5000, &len) != 0) {
            std::this_thread::yield();
            continue;
        }
        int p = cmd >> 16, i = cmd & 0xFFFF;
        ASSERT_EQ(i, nextOf[p]++);
        ASSERT_EQ(len, i % 300);
        for (int k = 0; k < len; ++k)
            ASSERT_EQ(buf[size_t(k)], uint8_t(p));
        ++taken;
    }
    for (auto &t : producers)
        t.join();
}

}  // namespace
