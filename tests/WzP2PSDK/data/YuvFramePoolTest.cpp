// Decoded pictures from a pool: a held frame is never handed out again, a
// returned one is reused with no allocation, a size change lets the old
// frames go as they come back, the count of frames is bounded; and the
// current picture keeps its own size and tells when that changes.
#include "WzP2PSDK/data/YuvFramePool.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

TEST(YuvFramePool, HeldFramesAreNeverReusedAndReturnedOnesAre)
{
    wz::YuvFramePool pool(3);
    auto a = pool.acquire(64, 32);
    ASSERT_TRUE(a);
    EXPECT_EQ(a->width, 64);
    EXPECT_EQ(a->height, 32);
    EXPECT_EQ(a->size(), 64 * 32 * 3 / 2);
    a->bytes[0] = 7;
    const wz::YuvFrame *first = a.get();
    auto b = pool.acquire(64, 32);
    auto c = pool.acquire(64, 32);
    ASSERT_TRUE(b && c);
    EXPECT_NE(b.get(), first);
    EXPECT_NE(c.get(), first);
    EXPECT_FALSE(pool.acquire(64, 32)) << "three held: the bound";
    EXPECT_EQ(pool.frameCount(), 3u);

    a.reset();
    auto again = pool.acquire(64, 32);
    EXPECT_EQ(again.get(), first) << "the returned frame comes back, its picture in place";
    EXPECT_EQ(again->bytes[0], 7);
    EXPECT_EQ(pool.frameCount(), 3u);
}

TEST(YuvFramePool, ANewSizeLetsTheOldFramesGo)
{
    wz::YuvFramePool pool(2);
    auto held = pool.acquire(320, 240);
    pool.acquire(320, 240).reset();  // one idle
    EXPECT_EQ(pool.frameCount(), 2u);

    auto big = pool.acquire(1280, 720);
    ASSERT_TRUE(big);
    EXPECT_EQ(big->size(), 1280 * 720 * 3 / 2);
    EXPECT_EQ(pool.width(), 1280);
    EXPECT_EQ(pool.frameCount(), 1u) << "the idle 320x240 frame is gone";
    EXPECT_TRUE(pool.acquire(1280, 720));
    // The held old frame is freed when it comes back, not pooled.
    held.reset();
    EXPECT_EQ(pool.frameCount(), 2u);
    big.reset();
    EXPECT_TRUE(pool.acquire(1280, 720));

    EXPECT_FALSE(pool.acquire(0, 240));
    EXPECT_FALSE(pool.acquire(320, -1));
    EXPECT_FALSE(pool.acquire(100000, 10));
    pool.flush();
    EXPECT_EQ(pool.frameCount(), 0u);
}

TEST(YuvFramePool, FramesOutliveThePoolAndComeBackFromOtherThreads)
{
    std::shared_ptr<wz::YuvFrame> kept;
    {
        wz::YuvFramePool pool;
        kept = pool.acquire(16, 16);
        auto other = pool.acquire(16, 16);
        std::thread([f = std::move(other)]() mutable { f.reset(); }).join();
        EXPECT_EQ(pool.frameCount(), 2u);
        EXPECT_TRUE(pool.acquire(16, 16));
    }
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->width, 16);
    kept.reset();  // the pool is gone: freed, nothing touched
}

wz::PlaneView solid(std::vector<uint8_t> &bytes, int w, int h, uint8_t value)
{
    bytes.assign(size_t(w) * size_t(h), value);
    return {bytes.data(), w, w, h};
}

TEST(YuvCurrentPicture, KeepsEachPictureAtItsOwnSizeAndTellsChanges)
{
    wz::YuvCurrentPicture current;
    EXPECT_FALSE(current.current());
    std::vector<uint8_t> y, u, v;
    bool resized = false;
    auto first = current.keep(solid(y, 8, 4, 50), solid(u, 4, 2, 60), solid(v, 4, 2, 70), &resized);
    ASSERT_TRUE(first);
    EXPECT_TRUE(resized) << "the first picture";
    EXPECT_EQ(current.current(), first);
    // Y, then V (Cr), then U (Cb).
    EXPECT_EQ(first->bytes[0], 50);
    EXPECT_EQ(first->bytes[32], 70);
    EXPECT_EQ(first->bytes[40], 60);

    current.keep(solid(y, 8, 4, 51), solid(u, 4, 2, 61), solid(v, 4, 2, 71), &resized);
    EXPECT_FALSE(resized);
    EXPECT_EQ(first->bytes[0], 50) << "a held picture is never refilled";

    auto big = current.keep(solid(y, 16, 8, 52), solid(u, 8, 4, 62), solid(v, 8, 4, 72), &resized);
    EXPECT_TRUE(resized);
    EXPECT_EQ(big->width, 16);
    EXPECT_EQ(current.current()->height, 8);

    current.clear();
    EXPECT_FALSE(current.current());
    current.keep(solid(y, 16, 8, 53), solid(u, 8, 4, 63), solid(v, 8, 4, 73), &resized);
    EXPECT_TRUE(resized) << "the first picture after a clear";
}

}  // namespace
