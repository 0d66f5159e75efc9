/*
 * Exercises the pixel buffer and its pool: plane geometry for NV12 and three-plane 4:2:0 buffers,
 * refusal of impossible attributes, and the pool's rules for handing buffers out. A buffer taken
 * through CVPixelBufferPoolCreatePixelBuffer goes back to its pool when its last reference drops,
 * so tests reset references and then check pool->bufferCount(). Further cases cover a bound on
 * growth, an age limit that frees idle buffers except the one released last, and buffers that stay
 * usable after the pool is gone while several threads take and drop them.
 */
#include "platform/corevideo/CVPixelBuffer.h"

#include <gtest/gtest.h>

#include <chrono>

#include <cstring>
#include <thread>
#include <vector>

namespace {

// An align of 0 selects the default row alignment. The second case below shows that it pads a
// 4-byte luma row to 64 bytes.
CVPixelBufferAttributes nv12(int w, int h, int align = 0)
{
    return {kCVPixelFormatType_420YpCbCr8BiPlanarVideoRange, w, h, align};
}

TEST(CVPixelBuffer, PlaneGeometryRespectsFormatAndAlignment)
{
    struct Case {
        CVPixelBufferAttributes attrs;
        int planes;
        int cw, ch;          // chroma plane size in samples
        size_t yRow, cRow;   // bytes per row
    };
    // NV12 chroma is half size rounded up, with two bytes per sample. A 5x3 buffer gets 3x2 chroma
    // and a 6-byte row at align 1. A 3x2 buffer gets a 4-byte chroma row, which rounds up to 6 at
    // align 3.
    const Case cases[] = {
        {nv12(640, 360, 640), 2, 320, 180, 640, 640},      // alignment equal to the width
        {nv12(4, 2), 2, 2, 1, 64, 64},                      // default alignment pads rows
        {nv12(5, 3, 1), 2, 3, 2, 5, 6},                     // odd sizes round chroma up
        {nv12(3, 2, 3), 2, 2, 1, 3, 6},                     // a chroma row keeps whole pairs
        {{kCVPixelFormatType_420YpCbCr8Planar, 6, 4, 1}, 3, 3, 2, 6, 3},
    };
    for (const Case &c : cases) {
        CVPixelBufferRef buf;
        ASSERT_EQ(CVPixelBufferCreate(c.attrs, &buf), kCVReturnSuccess);
        SCOPED_TRACE(std::to_string(c.attrs.width) + "x" + std::to_string(c.attrs.height));
        EXPECT_EQ(buf->planeCount(), c.planes);
        EXPECT_EQ(buf->planeWidth(0), c.attrs.width);
        EXPECT_EQ(buf->planeWidth(1), c.cw);
        EXPECT_EQ(buf->planeHeight(1), c.ch);
        EXPECT_EQ(buf->bytesPerRow(0), c.yRow);
        EXPECT_EQ(buf->bytesPerRow(1), c.cRow);
        // NV12 chroma rows must hold whole byte pairs. The planar format keeps its chroma in
        // separate planes, so the check does not apply to it.
        EXPECT_TRUE(c.planes == 3 || buf->bytesPerRow(1) % 2 == 0);
        // Planes never overlap: each starts after the previous one's last row.
        for (int p = 1; p < buf->planeCount(); ++p)
            EXPECT_GE(buf->baseAddress(p),
                      buf->baseAddress(p - 1) + buf->bytesPerRow(p - 1) * size_t(buf->planeHeight(p - 1)));
        // Asking for a plane past the last one gives null.
        EXPECT_EQ(buf->baseAddress(buf->planeCount()), nullptr);
    }
}

TEST(CVPixelBuffer, RefusesAttributesNoBufferCanHave)
{
    // Zero or negative sizes, a side above kCVPixelBufferMaxSide, a negative alignment and an
    // unsupported format code are all refused.
    const CVPixelBufferAttributes bad[] = {
        nv12(0, 360), nv12(640, -1), nv12(kCVPixelBufferMaxSide + 1, 2), nv12(640, 360, -4),
        {0x32767579 /* 'yuv2' */, 640, 360, 0},
    };
    for (const auto &a : bad) {
        CVPixelBufferRef buf;
        CVPixelBufferPoolRef pool;
        EXPECT_LT(CVPixelBufferCreate(a, &buf), 0);
        EXPECT_LT(CVPixelBufferPoolCreate(a, 0, &pool), 0);
        // On failure the output references stay empty.
        EXPECT_FALSE(buf);
        EXPECT_FALSE(pool);
    }
    EXPECT_EQ(CVPixelBufferPoolCreatePixelBuffer(nullptr, nullptr), kCVReturnInvalidArgument);
}

TEST(CVPixelBufferPool, ReusesReleasedBuffersAndNeverRefillsHeldOnes)
{
    CVPixelBufferPoolRef pool;
    ASSERT_EQ(CVPixelBufferPoolCreate(nv12(64, 32), 0, &pool), kCVReturnSuccess);

    CVPixelBufferRef a;
    ASSERT_EQ(CVPixelBufferPoolCreatePixelBuffer(pool, &a), kCVReturnSuccess);
    CVPixelBuffer *const first = a.get();
    std::memset(a->baseAddress(0), 0xAA, a->bytesPerRow(0));

    // While `a` is held, every other request gets a different buffer.
    CVPixelBufferRef b, c;
    ASSERT_EQ(CVPixelBufferPoolCreatePixelBuffer(pool, &b), kCVReturnSuccess);
    ASSERT_EQ(CVPixelBufferPoolCreatePixelBuffer(pool, &c), kCVReturnSuccess);
    EXPECT_NE(b.get(), first);
    EXPECT_NE(c.get(), b.get());
    std::memset(b->baseAddress(0), 0x55, b->bytesPerRow(0));
    EXPECT_EQ(a->baseAddress(0)[0], 0xAA);
    EXPECT_EQ(pool->bufferCount(), 3u);

    // Released, it comes back with its content rather than a new allocation.
    CVPixelBufferRef keep = a;  // two references: releasing one must not return it
    a.reset();
    CVPixelBufferRef d;
    ASSERT_EQ(CVPixelBufferPoolCreatePixelBuffer(pool, &d), kCVReturnSuccess);
    // keep still holds the first buffer, so it has not gone back to the pool and d is a fourth
    // allocation.
    EXPECT_NE(d.get(), first);
    keep.reset();
    d.reset();
    b.reset();
    c.reset();
    // All four buffers are free now. Taking four again must reuse them without allocating, and the
    // first buffer must be among them.
    EXPECT_EQ(pool->bufferCount(), 4u);
    std::vector<CVPixelBufferRef> again(4);
    bool sawFirst = false;
    for (auto &r : again) {
        ASSERT_EQ(CVPixelBufferPoolCreatePixelBuffer(pool, &r), kCVReturnSuccess);
        sawFirst |= r.get() == first;
    }
    EXPECT_TRUE(sawFirst);
    EXPECT_EQ(pool->bufferCount(), 4u);
}

TEST(CVPixelBufferPool, BoundStopsGrowthUntilABufferReturns)
{
    CVPixelBufferPoolRef pool;
    ASSERT_EQ(CVPixelBufferPoolCreate(nv12(16, 16), 2, &pool), kCVReturnSuccess);
    CVPixelBufferRef a, b, c;
    ASSERT_EQ(CVPixelBufferPoolCreatePixelBuffer(pool, &a), kCVReturnSuccess);
    ASSERT_EQ(CVPixelBufferPoolCreatePixelBuffer(pool, &b), kCVReturnSuccess);
    // With a bound of 2 and both buffers held, a third request fails with the threshold code and
    // leaves c empty. Releasing b makes room again.
    EXPECT_EQ(CVPixelBufferPoolCreatePixelBuffer(pool, &c), kCVReturnWouldExceedAllocationThreshold);
    EXPECT_FALSE(c);
    b.reset();
    EXPECT_EQ(CVPixelBufferPoolCreatePixelBuffer(pool, &c), kCVReturnSuccess);
}

TEST(CVPixelBufferPool, IdleBuffersPastTheirAgeAreFreedAllButTheLastReleased)
{
    // 640 x 360: large enough for pages of its own, which come zero-filled.
    CVPixelBufferPoolRef pool;
    ASSERT_EQ(CVPixelBufferPoolCreate(nv12(640, 360), 0, &pool), kCVReturnSuccess);
    // A free buffer becomes old after 20 ms without use.
    pool->setMaximumBufferAge(std::chrono::milliseconds(20));
    std::vector<CVPixelBufferRef> burst(4);
    for (auto &b : burst) {
        ASSERT_EQ(CVPixelBufferPoolCreatePixelBuffer(pool, &b), kCVReturnSuccess);
        const uint8_t *last = b->baseAddress(1) + b->bytesPerRow(1) * size_t(b->planeHeight(1)) - 1;
        // The OR is zero only when both the first luma byte and the last chroma byte are zero.
        EXPECT_EQ(b->baseAddress(0)[0] | *last, 0);
    }
    burst.back()->baseAddress(0)[0] = 0x5A;
    const CVPixelBuffer *const lastReleased = burst.back().get();
    burst.clear();
    EXPECT_EQ(pool->bufferCount(), 4u);

    // Taken and released one at a time, the pool shrinks to that one.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    bool sameBuffer = true;
    // Each pass takes the buffer released last and drops it again, keeping it in use while the
    // other three sit idle past 20 ms and get freed. The 5 s deadline keeps the loop from running
    // forever if they never are.
    while (pool->bufferCount() > 1 && std::chrono::steady_clock::now() < deadline) {
        CVPixelBufferRef r;
        ASSERT_EQ(CVPixelBufferPoolCreatePixelBuffer(pool, &r), kCVReturnSuccess);
        sameBuffer &= r.get() == lastReleased && r->baseAddress(0)[0] == 0x5A;
        std::this_thread::yield();
    }
    EXPECT_EQ(pool->bufferCount(), 1u);
    EXPECT_TRUE(sameBuffer) << "the buffer released last was not the one reused";
}

TEST(CVPixelBufferPool, BuffersOutliveThePoolAndReturnFromOtherThreads)
{
    CVPixelBufferRef held;
    std::weak_ptr<CVPixelBufferPool> weakPool;
    {
        CVPixelBufferPoolRef pool;
        ASSERT_EQ(CVPixelBufferPoolCreate(nv12(32, 32), 0, &pool), kCVReturnSuccess);
        weakPool = pool;
        ASSERT_EQ(CVPixelBufferPoolCreatePixelBuffer(pool, &held), kCVReturnSuccess);

        // Many threads take and drop buffers at once; the count stays within
        // what was ever held at the same time.
        std::vector<std::thread> threads;
        // Four threads each holding one buffer, plus held, can hold at most five buffers at once,
        // hence the bound of 5 checked below.
        for (int t = 0; t < 4; ++t)
            threads.emplace_back([pool] {
                for (int i = 0; i < 500; ++i) {
                    CVPixelBufferRef r;
                    if (CVPixelBufferPoolCreatePixelBuffer(pool, &r) == kCVReturnSuccess)
                        r->baseAddress(0)[0] = uint8_t(i);
                }
            });
        for (auto &t : threads)
            t.join();
        EXPECT_LE(pool->bufferCount(), 5u);
    }
    // The threads' copies of the pool are gone after the joins, so dropping pool ends it even
    // though held came from it.
    EXPECT_TRUE(weakPool.expired());
    held->baseAddress(1)[0] = 1;  // still valid memory after the pool is gone
    held.reset();
}

}  // namespace
