/*
 * Tests WzPixelBufferHandoff, which passes pixel buffers posted from another thread to a callback
 * run by the event loop. While one delivery is queued, a new post replaces the waiting buffer
 * instead of queueing another, and the replaced buffer goes back to its pool. The second test
 * checks that close() and destroying the context both stop deliveries, and that a queued delivery
 * does not keep the handoff alive.
 */
#include "WzP2PSDK/metalview/WzPixelBufferHandoff.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QObject>

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace {

CVPixelBufferPoolRef smallPool()
{
    CVPixelBufferPoolRef pool;
    EXPECT_EQ(CVPixelBufferPoolCreate({kCVPixelFormatType_420YpCbCr8BiPlanarVideoRange, 16, 16, 0}, 0, &pool),
              kCVReturnSuccess);
    return pool;
}

CVPixelBufferRef bufferWith(const CVPixelBufferPoolRef &pool, uint8_t mark)
{
    CVPixelBufferRef b;
    EXPECT_EQ(CVPixelBufferPoolCreatePixelBuffer(pool, &b), kCVReturnSuccess);
    // Marks the first luma byte so the callback can tell which posted buffer reached it.
    b->baseAddress(0)[0] = mark;
    return b;
}

TEST(WzPixelBufferHandoff, KeepsOnlyTheLatestWithOneDeliveryInFlight)
{
    QObject context;
    std::vector<uint8_t> delivered;
    auto handoff = WzPixelBufferHandoff::create(&context, [&](const WzPixelBufferHandoff::Frame &f) {
        EXPECT_EQ(f.width, 16);
        delivered.push_back(f.buffer->baseAddress(0)[0]);
    });
    const auto pool = smallPool();
    std::weak_ptr<CVPixelBuffer> firstWeak;

    // A render thread posts three pictures while the main thread is busy.
    std::thread render([&] {
        CVPixelBufferRef first = bufferWith(pool, 1);
        firstWeak = first;
        handoff->post(first, 16, 16);
        handoff->post(bufferWith(pool, 2), 16, 16);
        handoff->post(bufferWith(pool, 3), 16, 16);
    });
    render.join();
    EXPECT_TRUE(firstWeak.expired()) << "a replaced buffer must go back to its pool";
    EXPECT_EQ(handoff->posted(), 3u);
    // One delivery is still queued when the second and third posts come, so pictures 1 and 2 are
    // replaced and count as dropped.
    EXPECT_EQ(handoff->dropped(), 2u);

    QCoreApplication::processEvents();
    EXPECT_EQ(delivered, std::vector<uint8_t>{3});
    QCoreApplication::processEvents();
    EXPECT_EQ(delivered.size(), 1u) << "one post, one delivery";

    handoff->post(bufferWith(pool, 4), 16, 16);
    QCoreApplication::processEvents();
    EXPECT_EQ(delivered, (std::vector<uint8_t>{3, 4}));
    // Four buffers were taken from the pool but only three exist, so a released buffer was reused
    // rather than a new one made.
    EXPECT_EQ(pool->bufferCount(), 3u);
}

TEST(WzPixelBufferHandoff, NothingArrivesAfterCloseOrOnceTheContextIsGone)
{
    int deliveries = 0;
    const auto pool = smallPool();
    {
        QObject context;
        auto handoff = WzPixelBufferHandoff::create(&context, [&](const auto &) { ++deliveries; });
        handoff->post(bufferWith(pool, 1), 16, 16);
        // The post above is already queued, so this checks that close() cancels a pending delivery
        // as well as later posts.
        handoff->close();
        handoff->post(bufferWith(pool, 2), 16, 16);
        QCoreApplication::processEvents();
    }
    std::weak_ptr<WzPixelBufferHandoff> weakHandoff;
    {
        auto context = std::make_unique<QObject>();
        auto handoff = WzPixelBufferHandoff::create(context.get(), [&](const auto &) { ++deliveries; });
        weakHandoff = handoff;
        handoff->post(bufferWith(pool, 3), 16, 16);
        context.reset();  // the view goes while a delivery is queued
    }
    QCoreApplication::processEvents();
    EXPECT_EQ(deliveries, 0);
    // The queued delivery must not hold the last reference to the handoff.
    EXPECT_TRUE(weakHandoff.expired());
}

}  // namespace
