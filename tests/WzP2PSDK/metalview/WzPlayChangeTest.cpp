#include "WzP2PSDK/metalview/WzPlayChange.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <algorithm>
#include <atomic>
#include <cstring>
#include <functional>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;

// The bridge hands its source back to the receivers but never looks inside
// it, so a tag address stands in for a camera or a player.
template <typename T>
std::shared_ptr<T> fakeSource()
{
    auto tag = std::make_shared<int>(0);
    return std::shared_ptr<T>(tag, reinterpret_cast<T *>(tag.get()));
}

const WzPlayChange::Timing kFast{2ms, 2ms};

// A w x h YuvFrameBuffer with Y = luma everywhere, V = cr, U = cb.
std::vector<uint8_t> picture(int w, int h, uint8_t luma, uint8_t cb = 128, uint8_t cr = 128)
{
    std::vector<uint8_t> p(size_t(w * h * 3 / 2), luma);
    std::memset(p.data() + w * h, cr, size_t(w * h / 4));
    std::memset(p.data() + w * h * 5 / 4, cb, size_t(w * h / 4));
    return p;
}

struct Delivery {
    const void *source = nullptr;
    int width = 0, height = 0;
    int bufferWidth = 0, bufferHeight = 0;
    uint8_t y0 = 0;
    std::vector<uint8_t> chroma;  // plane 1, first row
    const CVPixelBuffer *buffer = nullptr;
};

class Recorder : public WzPlayChangeReceiver {
public:
    // Runs on the render thread at each call; may be replaced while the bridge runs.
    void setOnCall(std::function<void(const CVPixelBufferRef &)> f)
    {
        std::lock_guard<std::mutex> lock(m_);
        onCall_ = std::move(f);
    }

    void CallBackVideo(const std::shared_ptr<WzCamera> &camera, const CVPixelBufferRef &pb, int w, int h) override
    {
        record(camera.get(), pb, w, h);
    }
    void CallBackLocalVideo(const std::shared_ptr<WzPlayer> &player, const CVPixelBufferRef &pb, int w,
                            int h) override
    {
        record(player.get(), pb, w, h);
    }
    // Waits until `pred` holds for the deliveries so far (5 s at most: a
    // missed delivery fails the test instead of hanging it).
    bool waitFor(const std::function<bool(const std::vector<Delivery> &)> &pred)
    {
        std::unique_lock<std::mutex> lock(m_);
        return cv_.wait_for(lock, 5s, [&] { return pred(calls_); });
    }
    bool waitForCount(size_t n)
    {
        return waitFor([n](const std::vector<Delivery> &c) { return c.size() >= n; });
    }
    // For a check that nothing more comes: whether the deliveries stay
    // `n` through `window` (woken by every delivery, so a late one shows).
    bool staysAt(size_t n, std::chrono::milliseconds window)
    {
        std::unique_lock<std::mutex> lock(m_);
        return !cv_.wait_for(lock, window, [&] { return calls_.size() != n; });
    }
    std::vector<Delivery> calls()
    {
        std::lock_guard<std::mutex> lock(m_);
        return calls_;
    }

private:
    void record(const void *source, const CVPixelBufferRef &pb, int w, int h)
    {
        Delivery d{source, w, h, pb->width(), pb->height(), pb->baseAddress(0)[0],
                   std::vector<uint8_t>(pb->baseAddress(1), pb->baseAddress(1) + pb->planeWidth(1) * 2), pb.get()};
        std::function<void(const CVPixelBufferRef &)> onCall;
        {
            std::lock_guard<std::mutex> lock(m_);
            onCall = onCall_;
        }
        if (onCall)
            onCall(pb);
        std::lock_guard<std::mutex> lock(m_);
        calls_.push_back(std::move(d));
        cv_.notify_all();
    }
    std::mutex m_;
    std::condition_variable cv_;
    std::vector<Delivery> calls_;
    std::function<void(const CVPixelBufferRef &)> onCall_;
};

// Stops the bridge and waits for its thread, as an owner does.
void finish(const std::shared_ptr<WzPlayChange> &bridge)
{
    bridge->clearFrame();
    ASSERT_TRUE(bridge->waitUntilEnded());
}

TEST(WzPlayChange, HandsOverEveryPictureOnceAndSleepsBetween)
{
    const auto camera = fakeSource<WzCamera>();
    const auto bridge = WzPlayChange::initWithFramePlAndCamera(camera, kFast);
    auto rec = std::make_shared<Recorder>();
    bridge->setAddDelegate({rec});

    // Nothing before the first picture (the bridge looks every 2 ms).
    EXPECT_TRUE(rec->staysAt(0, 30ms));

    // 4 x 2: Y0..Y7, V0 V1, U0 U1 -> plane 1 holds U0 V0 U1 V1.
    const std::vector<uint8_t> yuv = {10, 11, 12, 13, 14, 15, 16, 17, 0xA0, 0xA1, 0xB0, 0xB1};
    bridge->setYuvFrame(yuv.data(), 4, 2);
    ASSERT_TRUE(rec->waitForCount(1));
    const Delivery d = rec->calls()[0];
    EXPECT_EQ(d.source, camera.get());
    EXPECT_EQ(d.width, 4);
    EXPECT_EQ(d.height, 2);
    EXPECT_EQ(d.y0, 10);
    EXPECT_EQ(d.chroma, (std::vector<uint8_t>{0xB0, 0xA0, 0xB1, 0xA1}));

    // Each picture goes over once, as soon as it comes, however close
    // together they come; a stalled stream is not handed over again.
    for (uint8_t luma = 20; luma < 60; ++luma) {
        const auto p = picture(4, 2, luma);
        bridge->setYuvFrame(p.data(), 4, 2);
        ASSERT_TRUE(rec->waitFor([luma](const std::vector<Delivery> &c) { return c.back().y0 == luma; }));
    }
    ASSERT_TRUE(rec->staysAt(41, 100ms)) << "a stalled stream was handed over again";
    const auto calls = rec->calls();
    for (size_t i = 1; i < calls.size(); ++i)
        EXPECT_EQ(calls[i].y0, 19 + i);
    finish(bridge);
}

TEST(WzPlayChange, APictureThatComesDuringAHandOverGoesNext)
{
    const auto camera = fakeSource<WzCamera>();
    const auto bridge = WzPlayChange::initWithFramePlAndCamera(camera, kFast);
    auto rec = std::make_shared<Recorder>();
    std::atomic<bool> firstCall{true}, given{false};
    std::thread decoder;
    // The second picture is given while the first is being handed over: the
    // render thread must not go back to sleep on it.
    rec->setOnCall([&](const CVPixelBufferRef &) {
        if (!firstCall.exchange(false))
            return;
        decoder = std::thread([&] {
            const auto p = picture(8, 8, 2);
            bridge->setYuvFrame(p.data(), 8, 8);
            given = true;
        });
        EXPECT_TRUE(wztest::waitUntil([&] { return given.load(); })) << "the decoder waited for the hand-over";
    });
    bridge->setAddDelegate({rec});
    const auto p = picture(8, 8, 1);
    bridge->setYuvFrame(p.data(), 8, 8);
    ASSERT_TRUE(rec->waitForCount(2));
    decoder.join();
    ASSERT_TRUE(rec->staysAt(2, 50ms));
    const auto calls = rec->calls();
    EXPECT_EQ(calls[0].y0, 1);
    EXPECT_EQ(calls[1].y0, 2);
    finish(bridge);
}

TEST(WzPlayChange, ADecodeThreadNeverWaitsForAReceiver)
{
    const auto camera = fakeSource<WzCamera>();
    const auto bridge = WzPlayChange::initWithFramePlAndCamera(camera, kFast);
    auto rec = std::make_shared<Recorder>();
    std::promise<void> inCall, release;
    std::shared_future<void> released = release.get_future().share();
    std::atomic<bool> firstCall{true};
    // The first hand-over blocks in its receiver until the test lets it go;
    // meanwhile the receiver pauses the bridge and the decoder gives a new
    // picture, and neither waits for the receiver to return.
    rec->setOnCall([&](const CVPixelBufferRef &) {
        if (!firstCall.exchange(false))
            return;
        bridge->SetmtkviewRender(false);
        inCall.set_value();
        released.wait();
    });
    bridge->setAddDelegate({rec});
    const auto first = picture(8, 8, 1);
    bridge->setYuvFrame(first.data(), 8, 8);
    ASSERT_EQ(inCall.get_future().wait_for(5s), std::future_status::ready);
    auto given = std::async(std::launch::async, [&] {
        const auto p = picture(8, 8, 2);
        bridge->setYuvFrame(p.data(), 8, 8);
        bridge->SetmtkviewRender(false);
    });
    const bool returned = given.wait_for(5s) == std::future_status::ready;
    release.set_value();
    EXPECT_TRUE(returned) << "a decode thread waited while a receiver ran";
    ASSERT_TRUE(rec->waitForCount(2));
    EXPECT_EQ(rec->calls()[1].y0, 2);
    finish(bridge);
}

TEST(WzPlayChange, RenderPauseHandsTheLatestPictureOverAgain)
{
    const auto camera = fakeSource<WzCamera>();
    const auto bridge = WzPlayChange::initWithFramePlAndCamera(camera, kFast);
    auto rec = std::make_shared<Recorder>();
    bridge->setAddDelegate({rec});
    bridge->SetmtkviewRender(true);
    const auto p = picture(8, 8, 7);
    bridge->setYuvFrame(p.data(), 8, 8);
    ASSERT_TRUE(rec->waitForCount(3));
    for (const Delivery &d : rec->calls())
        EXPECT_EQ(d.y0, 7);
    finish(bridge);
}

TEST(WzPlayChange, SizeChangeRecreatesThePixelBuffer)
{
    // The bridge holds its camera weakly: the test keeps it.
    const auto camera = fakeSource<WzCamera>();
    const auto bridge = WzPlayChange::initWithFramePlAndCamera(camera, kFast);
    auto rec = std::make_shared<Recorder>();
    bridge->setAddDelegate({rec});
    const auto big = picture(1280, 720, 100);
    bridge->setYuvFrame(big.data(), 1280, 720);
    ASSERT_TRUE(rec->waitFor([](auto &c) { return !c.empty() && c.back().width == 1280; }));
    EXPECT_TRUE(rec->calls().back().bufferWidth == 1280 && rec->calls().back().bufferHeight == 720);

    const auto small = picture(640, 360, 50);
    bridge->setYuvFrame(small.data(), 640, 360);
    ASSERT_TRUE(rec->waitFor([](auto &c) { return !c.empty() && c.back().width == 640; }));
    const Delivery d = rec->calls().back();
    EXPECT_EQ(d.height, 360);
    EXPECT_EQ(d.bufferWidth, 640);
    EXPECT_EQ(d.bufferHeight, 360);
    EXPECT_EQ(d.y0, 50);
    finish(bridge);
}

// A decode thread's pooled picture: lent, not copied.
wz::YuvFrameRef lentPicture(int w, int h, uint8_t luma)
{
    auto f = std::make_shared<wz::YuvFrame>();
    f->width = w;
    f->height = h;
    f->bytes = picture(w, h, luma);
    return f;
}

TEST(WzPlayChange, LentPictureIsHeldUntilTheNextOneAndMixesWithCopies)
{
    // The bridge holds its camera weakly: the test keeps it.
    const auto camera = fakeSource<WzCamera>();
    const auto bridge = WzPlayChange::initWithFramePlAndCamera(camera, kFast);
    auto rec = std::make_shared<Recorder>();
    bridge->setAddDelegate({rec});

    std::weak_ptr<const wz::YuvFrame> first;
    {
        wz::YuvFrameRef p = lentPicture(32, 16, 70);
        first = p;
        bridge->setYuvFrame(std::move(p));
    }
    ASSERT_TRUE(rec->waitForCount(1));
    EXPECT_EQ(rec->calls()[0].y0, 70);
    EXPECT_EQ(rec->calls()[0].width, 32);
    // Held while it is the latest picture: its pool must not refill it.
    EXPECT_FALSE(first.expired());

    // A copied picture after a lent one lets the lent one go, and the other
    // way round; a size change in between makes the buffers again.
    const auto copied = picture(32, 16, 80);
    bridge->setYuvFrame(copied.data(), 32, 16);
    ASSERT_TRUE(rec->waitForCount(2));
    EXPECT_EQ(rec->calls()[1].y0, 80);
    EXPECT_TRUE(first.expired());
    bridge->setYuvFrame(lentPicture(64, 32, 90));
    ASSERT_TRUE(rec->waitForCount(3));
    EXPECT_EQ(rec->calls()[2].y0, 90);
    EXPECT_EQ(rec->calls()[2].bufferWidth, 64);

    // A frame shorter than its size says, or none, is dropped.
    auto shorter = std::make_shared<wz::YuvFrame>();
    shorter->width = 64;
    shorter->height = 32;
    shorter->bytes.assign(100, 1);
    bridge->setYuvFrame(wz::YuvFrameRef(shorter));
    bridge->setYuvFrame(wz::YuvFrameRef());
    EXPECT_TRUE(rec->staysAt(3, 30ms));
    finish(bridge);
}

TEST(WzPlayChange, ReceiversAreCalledInOrderAndNotOwned)
{
    // The bridge holds its camera weakly: the test keeps it.
    const auto camera = fakeSource<WzCamera>();
    const auto bridge = WzPlayChange::initWithFramePlAndCamera(camera, kFast);
    std::vector<int> order;
    std::mutex orderLock;
    auto a = std::make_shared<Recorder>(), b = std::make_shared<Recorder>(), gone = std::make_shared<Recorder>();
    a->setOnCall([&](const CVPixelBufferRef &) { std::lock_guard<std::mutex> l(orderLock); order.push_back(1); });
    b->setOnCall([&](const CVPixelBufferRef &) { std::lock_guard<std::mutex> l(orderLock); order.push_back(2); });
    bridge->setAddDelegate({a, gone, b});
    gone.reset();  // a receiver that went away is skipped, not called

    const auto yuv = picture(16, 16, 80);
    bridge->setYuvFrame(yuv.data(), 16, 16);
    ASSERT_TRUE(b->waitForCount(1));
    {
        std::lock_guard<std::mutex> l(orderLock);
        ASSERT_EQ(order.size(), 2u);
        EXPECT_EQ(order[0], 1);
        EXPECT_EQ(order[1], 2);
    }

    // A receiver may leave from inside its own callback without a deadlock,
    // and is not called after that.
    std::atomic<bool> left{false};
    a->setOnCall([&](const CVPixelBufferRef &) {
        if (!left.exchange(true))
            bridge->setRemDelegate(a.get());
    });
    bridge->setYuvFrame(yuv.data(), 16, 16);
    ASSERT_TRUE(a->waitFor([&](auto &) { return left.load(); }));
    const size_t aCalls = a->calls().size();
    for (size_t bCalls = b->calls().size(); bCalls < 6; ++bCalls) {
        ASSERT_TRUE(b->waitForCount(bCalls));
        bridge->setYuvFrame(yuv.data(), 16, 16);
    }
    ASSERT_TRUE(b->waitForCount(6));
    EXPECT_EQ(a->calls().size(), aCalls);
    finish(bridge);
}

TEST(WzPlayChange, PlayerBridgeCallsItsOneDelegate)
{
    const auto player = fakeSource<WzPlayer>();
    const auto bridge = WzPlayChange::initWithFramePlAndPlayer(player, kFast);
    auto listed = std::make_shared<Recorder>(), delegate = std::make_shared<Recorder>();
    bridge->setAddDelegate({listed});  // camera receivers: not called for a player
    bridge->setDelegate(delegate);
    const auto yuv = picture(8, 8, 30);
    bridge->setYuvFrame(yuv.data(), 8, 8);
    ASSERT_TRUE(delegate->waitForCount(1));
    EXPECT_EQ(delegate->calls()[0].source, player.get());
    EXPECT_TRUE(listed->calls().empty());

    // Removing a receiver that is not listed still clears the player's.
    Recorder stranger;
    bridge->setRemDelegate(&stranger);
    const auto next = picture(8, 8, 99);
    bridge->setYuvFrame(next.data(), 8, 8);
    EXPECT_TRUE(delegate->staysAt(delegate->calls().size(), 30ms)) << "the removed player receiver was still called";
    for (const Delivery &d : delegate->calls())
        EXPECT_EQ(d.y0, 30) << "the removed player receiver was still called";
    finish(bridge);
}

TEST(WzPlayChange, SourceMissingHandsNothingOver)
{
    const auto bridge = WzPlayChange::initWithFramePlAndCamera(nullptr, kFast);
    auto rec = std::make_shared<Recorder>();
    bridge->setAddDelegate({rec});
    const auto yuv = picture(8, 8, 30);
    bridge->setYuvFrame(yuv.data(), 8, 8);
    EXPECT_TRUE(rec->staysAt(0, 30ms));
    finish(bridge);
}

TEST(WzPlayChange, HeldBufferIsNeverRefilledAndReturnsWhenReleased)
{
    // The bridge holds its camera weakly: the test keeps it.
    const auto camera = fakeSource<WzCamera>();
    const auto bridge = WzPlayChange::initWithFramePlAndCamera(camera, kFast);
    auto rec = std::make_shared<Recorder>();
    std::mutex heldLock;
    std::vector<CVPixelBufferRef> held;  // what a slow main thread still has to draw
    bool holding = true;
    rec->setOnCall([&](const CVPixelBufferRef &pb) {
        std::lock_guard<std::mutex> l(heldLock);
        if (holding)
            held.push_back(pb);
    });
    bridge->setAddDelegate({rec});
    // Every buffer is held, so each picture fills a different one until the
    // bridge's bound is reached; then nothing is handed over.
    for (size_t i = 0; i < WzPlayChange::kMaxPixelBuffers; ++i) {
        const auto p = picture(32, 16, uint8_t(111 + i));
        bridge->setYuvFrame(p.data(), 32, 16);
        ASSERT_TRUE(rec->waitForCount(i + 1));
    }
    const auto more = picture(32, 16, 222);
    bridge->setYuvFrame(more.data(), 32, 16);
    EXPECT_TRUE(rec->staysAt(WzPlayChange::kMaxPixelBuffers, 30ms)) << "a held buffer was handed over again";
    std::vector<CVPixelBufferRef> snapshot;
    {
        std::lock_guard<std::mutex> l(heldLock);
        snapshot = held;
        holding = false;
    }
    EXPECT_EQ(snapshot.size(), WzPlayChange::kMaxPixelBuffers);
    EXPECT_EQ(rec->calls().size(), WzPlayChange::kMaxPixelBuffers);
    EXPECT_EQ(snapshot[0]->baseAddress(0)[0], 111) << "the first buffer was refilled while held";
    for (size_t i = 0; i < snapshot.size(); ++i)
        for (size_t j = i + 1; j < snapshot.size(); ++j)
            EXPECT_NE(snapshot[i].get(), snapshot[j].get());

    // Released, the buffers are reused: no new ones appear.
    {
        std::lock_guard<std::mutex> l(heldLock);
        held.clear();
    }
    snapshot.clear();
    const size_t before = rec->calls().size();
    for (size_t i = 0; i < 10; ++i) {
        bridge->setYuvFrame(more.data(), 32, 16);
        ASSERT_TRUE(rec->waitForCount(before + i + 1));
    }
    std::vector<const CVPixelBuffer *> used;
    for (const auto &d : rec->calls())
        used.push_back(d.buffer);
    bool reused = false;
    for (size_t i = before; i < used.size(); ++i)
        reused |= std::find(used.begin(), used.begin() + long(before), used[i]) != used.begin() + long(before);
    EXPECT_TRUE(reused);
    finish(bridge);
}

TEST(WzPlayChange, StopsFromAnotherThreadAndFreesItself)
{
    std::weak_ptr<WzPlayChange> weak;
    auto rec = std::make_shared<Recorder>();
    {
        // The bridge holds its camera weakly: the test keeps it.
        const auto camera = fakeSource<WzCamera>();
        auto bridge = WzPlayChange::initWithFramePlAndCamera(camera, kFast);
        weak = bridge;
        bridge->setAddDelegate({rec});
        const auto yuv = picture(8, 8, 1);
        bridge->setYuvFrame(yuv.data(), 8, 8);
        ASSERT_TRUE(rec->waitForCount(1));

        std::thread stopper([bridge] { bridge->clearFrame(); });
        std::thread joiner([bridge] { EXPECT_TRUE(bridge->waitUntilEnded()); });
        stopper.join();
        joiner.join();
        EXPECT_TRUE(bridge->isEnded());

        // After the end pictures are dropped, whatever their size.
        const size_t n = rec->calls().size();
        bridge->setYuvFrame(yuv.data(), 8, 8);
        const auto other = picture(16, 8, 2);
        bridge->setYuvFrame(other.data(), 16, 8);
        EXPECT_TRUE(rec->staysAt(n, 20ms)) << "handed over after the end";
    }
    EXPECT_TRUE(weak.expired());
}

TEST(WzPlayChange, ReceiverMayEndTheBridgeOnItsOwnThread)
{
    // The bridge holds its camera weakly: the test keeps it.
    const auto camera = fakeSource<WzCamera>();
    auto bridge = WzPlayChange::initWithFramePlAndCamera(camera, kFast);
    std::weak_ptr<WzPlayChange> weak = bridge;
    auto rec = std::make_shared<Recorder>();
    std::atomic<int> joinedFromRenderThread{-1};
    std::shared_ptr<WzPlayChange> owner = bridge;
    bridge.reset();
    rec->setOnCall([&](const CVPixelBufferRef &) {
        if (!owner)
            return;
        owner->clearFrame();
        joinedFromRenderThread = owner->waitUntilEnded() ? 1 : 0;  // must refuse, not deadlock
        owner.reset();  // the render thread now holds the last reference
    });
    weak.lock()->setAddDelegate({rec});
    const auto yuv = picture(8, 8, 1);
    weak.lock()->setYuvFrame(yuv.data(), 8, 8);
    ASSERT_TRUE(rec->waitForCount(1));
    for (int i = 0; i < 500 && !weak.expired(); ++i)
        std::this_thread::sleep_for(10ms);
    EXPECT_EQ(joinedFromRenderThread.load(), 0);
    EXPECT_TRUE(weak.expired());
}

TEST(WzPlayChange, RefusesPicturesNoBufferCanHave)
{
    // The bridge holds its camera weakly: the test keeps it.
    const auto camera = fakeSource<WzCamera>();
    const auto bridge = WzPlayChange::initWithFramePlAndCamera(camera, kFast);
    auto rec = std::make_shared<Recorder>();
    bridge->setAddDelegate({rec});
    const uint8_t byte = 0;
    bridge->setYuvFrame(&byte, 0, 2);
    bridge->setYuvFrame(&byte, -4, 2);
    bridge->setYuvFrame(&byte, 100000, 100000);  // would overflow a 32-bit size
    bridge->setYuvFrame(nullptr, 4, 2);
    EXPECT_TRUE(rec->staysAt(0, 20ms));
    finish(bridge);
}

}  // namespace
