// Worker threads and slots: one worker per slot, stops that are never missed,
// joins from outside the worker, queues that outlive a stopped worker.
#include "WzP2PSDK/control/WzFrameQueue.h"
#include "WzP2PSDK/control/WzThread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <vector>

#include "WzP2PSDK/p2p/P2PFraming.h"

namespace {

// Counts loop passes and how many bodies run at once.
struct Probe {
    std::atomic<int> starts{0}, passes{0}, inside{0}, maxInside{0};

    WzThread::Body loop(double sleepSeconds)
    {
        return [this, sleepSeconds](WzThread &t) {
            int now = ++inside;
            for (int seen = maxInside.load(); now > seen && !maxInside.compare_exchange_weak(seen, now);) {
            }
            ++starts;
            t.lock();
            while (t.isRunning()) {
                ++passes;
                t.sleep(sleepSeconds);
            }
            t.unlock();
            --inside;
        };
    }
};

// Waits (without a deadline: ctest's time-out catches a hang) until pred holds.
template <class Pred>
void waitFor(Pred pred)
{
    while (!pred())
        std::this_thread::yield();
}

TEST(WzThread, StopWakesALongSleepAndIsNeverMissed)
{
    Probe probe;
    WzWorkerSlot slot;
    ASSERT_TRUE(slot.start(probe.loop(3600)));
    EXPECT_FALSE(slot.start(probe.loop(3600)));  // a second start creates no thread
    waitFor([&] { return probe.passes.load() >= 1; });
    EXPECT_TRUE(slot.isRunning());
    slot.stopAndJoin();  // returns only because the hour-long sleep was cut short
    EXPECT_FALSE(slot.isRunning());
    EXPECT_EQ(probe.starts.load(), 1);

    // a stop that lands before the worker's first sleep still ends it
    auto t = WzThread::create([](WzThread &self) {
        while (self.isRunning())
            self.sleep(3600);
    });
    t->start();
    t->stop();
    EXPECT_TRUE(t->join());
    EXPECT_TRUE(t->isFinished());
}

TEST(WzThread, WeakupEndsAWaitEarly)
{
    std::mutex m;
    std::condition_variable cv;
    int woken = 0;
    auto t = WzThread::create([&](WzThread &self) {
        while (self.isRunning()) {
            bool early = self.sleep(3600);
            std::lock_guard<std::mutex> lk(m);
            woken += early;
            cv.notify_all();
        }
    });
    t->start();
    for (int i = 1; i <= 3; ++i) {
        // wake until the worker reports the early end of one wait
        std::unique_lock<std::mutex> lk(m);
        while (woken < i) {
            lk.unlock();
            t->weakup();
            std::this_thread::yield();
            lk.lock();
        }
    }
    t->stop();
    t->join();
    EXPECT_GE(woken, 3);
}

TEST(WzWorkerSlot, RestartWaitsForTheStoppedWorker)
{
    Probe probe;
    WzWorkerSlot slot;
    for (int round = 0; round < 20; ++round) {
        slot.start(probe.loop(0.001));
        slot.stop();
    }
    slot.stopAndJoin();
    EXPECT_EQ(probe.maxInside.load(), 1);
    EXPECT_GE(probe.starts.load(), 1);
    EXPECT_EQ(probe.inside.load(), 0);
}

// A stopped worker is no longer "running" but may still be finishing (a
// recording writes its trailer): waitEnded waits for the body to return.
TEST(WzWorkerSlot, WaitEndedWaitsForAStoppedWorkerStillFinishing)
{
    WzWorkerSlot slot;
    EXPECT_TRUE(slot.waitEnded(std::chrono::steady_clock::now()));  // nothing in it
    std::mutex gate;
    std::unique_lock<std::mutex> held(gate);
    std::atomic<bool> finishing{false}, returned{false};
    slot.start([&](WzThread &t) {
        while (t.isRunning())
            t.sleep(1.0);
        finishing = true;
        std::lock_guard<std::mutex> wait(gate);  // the trailer, until released
        returned = true;
    });
    slot.stop();
    waitFor([&] { return finishing.load(); });
    EXPECT_FALSE(slot.isRunning());
    EXPECT_FALSE(slot.waitEnded(std::chrono::steady_clock::now() + std::chrono::milliseconds(20)));
    held.unlock();
    EXPECT_TRUE(slot.waitEnded(std::chrono::steady_clock::now() + std::chrono::seconds(10)));
    EXPECT_TRUE(returned.load());
    slot.stopAndJoin();
}

// A start that must not wait (its caller holds a lock the finishing worker
// takes on its way out) returns at once; the new body runs only after the
// old one has returned.
TEST(WzWorkerSlot, StartWithoutWaitingRunsBehindTheFinishingWorker)
{
    WzWorkerSlot slot;
    std::mutex trailer;
    std::unique_lock<std::mutex> held(trailer);
    std::atomic<bool> finishing{false}, oldReturned{false}, newSawOldReturned{false}, newRan{false};
    slot.start([&](WzThread &t) {
        while (t.isRunning())
            t.sleep(1.0);
        finishing = true;
        std::lock_guard<std::mutex> wait(trailer);
        oldReturned = true;
    });
    slot.stop();
    waitFor([&] { return finishing.load(); });
    EXPECT_TRUE(slot.startWithoutWaiting([&](WzThread &) {
        newSawOldReturned = oldReturned.load();
        newRan = true;
    }));
    EXPECT_FALSE(slot.startWithoutWaiting([](WzThread &) {}));  // the new one is running
    EXPECT_FALSE(newRan.load());
    held.unlock();
    waitFor([&] { return newRan.load(); });
    EXPECT_TRUE(newSawOldReturned.load());
    slot.stopAndJoin();
}

TEST(WzWorkerSlot, WorkerMayStopAndJoinItsOwnSlot)
{
    WzWorkerSlot slot;
    std::atomic<bool> done{false};
    slot.start([&](WzThread &t) {
        slot.stopAndJoin();  // only stops: joining itself would never return
        EXPECT_FALSE(slot.start([](WzThread &) {}));
        EXPECT_FALSE(t.isRunning());
        done = true;
    });
    waitFor([&] { return done.load(); });
    slot.stopAndJoin();
}

// The worker keeps its own reference to the queue: the owner stopping the
// stream and dropping the queue never frees it under the worker.
TEST(WzWorkerSlot, QueueOutlivesTheOwnersReference)
{
    auto queue = std::make_shared<WzFrameQueue>(WzFrameQueue::kAudioSize);
    std::weak_ptr<WzFrameQueue> watch = queue;
    std::atomic<int> added{0};
    WzWorkerSlot slot;
    slot.start([q = queue, &added](WzThread &t) {
        std::vector<uint8_t> rec(16 + 100);
        FrameHeader_Write({WZ_P2P_AUDIO_FRAME_FLAG, 100, 0, 0}, rec.data(), rec.size());
        while (t.isRunning()) {
            if (q->addCtrl(rec.data(), int(rec.size())) != 0)
                q->Enpty();
            ++added;
        }
    });
    waitFor([&] { return added.load() > 100; });
    queue->removeAll();
    queue.reset();
    EXPECT_FALSE(watch.expired());
    slot.stopAndJoin();
    // the worker's copy went with its thread
    auto t = slot.thread();
    EXPECT_TRUE(t->isFinished());
}

}  // namespace
