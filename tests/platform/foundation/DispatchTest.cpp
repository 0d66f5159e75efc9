/*
 * Exercises the dispatch helpers and RunLoopTimer from outside. Each test posts work from worker
 * threads or the main thread, then pumps the main event loop through waitFor until a counter or
 * vector reaches its expected size. The checks cover the thread a call runs on, the order calls
 * run in, one task at a time on a serial queue, the lower bound of delayed calls, growth of the
 * global pool while tasks block, and timer invalidation. Many vectors and flags written inside
 * tasks are plain, so the tests count on the queue hand-off to order those writes before the reads
 * in the test body.
 */
#include "platform/foundation/Dispatch.h"
#include "platform/foundation/QueuedCall.h"
#include "platform/foundation/RunLoopTimer.h"
#include "tests/support/QtWait.h"

#include <QCoreApplication>
#include <QObject>
#include <QTest>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

using namespace std::chrono_literals;

namespace {

// Pumps the main loop until `done` holds; generous bound, only to end a hung test.
template <class Pred>
bool waitFor(Pred done) {
    // qWaitFor processes events between polls of `done`, which is what lets queued main-thread
    // calls and timers run while a test waits; it returns false when the time runs out.
    return QTest::qWaitFor(done, 10000);
}

// A single worker posts all 50 calls, so their enqueue order is fixed and order[i] == i checks
// that the main queue keeps it.
TEST(Dispatch, MainQueueRunsOnMainThreadInOrder) {
    std::vector<int> order;
    std::atomic<bool> offMain{false};
    std::thread worker([&] {
        for (int i = 0; i < 50; ++i) {
            wz::dispatchMain([&order, &offMain, i] {
                if (!wz::isMainThread()) offMain = true;
                order.push_back(i);
            });
        }
    });
    // The test thread is blocked in join while the worker posts, so none of these calls can run on
    // it before waitFor pumps the loop.
    worker.join();
    ASSERT_TRUE(waitFor([&] { return order.size() == 50; }));
    EXPECT_FALSE(offMain);
    for (int i = 0; i < 50; ++i) EXPECT_EQ(order[i], i);
}

// Plain (non-atomic) state written on a worker and read where the call runs:
// under ThreadSanitizer this fails unless the hand-off through Qt's queue is
// visible to it, in the call that runs and in the one dropped with its context.
TEST(Dispatch, QueuedCallsRunOnTheContextThreadAndDieWithIt) {
    // One Payload per round is shared by both calls through a shared_ptr, so the lambda queued on
    // doomed holds a reference until that call is freed.
    struct Payload {
        std::vector<int> values;
        bool onMain = false;
    };
    auto context = std::make_unique<QObject>();
    auto doomed = std::make_unique<QObject>();
    std::vector<int> seen;
    bool offMain = false;
    std::thread worker([&] {
        for (int i = 0; i < 20; ++i) {
            auto payload = std::make_shared<Payload>();
            payload->values = {i, i * 2};
            // An ASSERT failing here returns only from the worker lambda, ending its loop; the
            // main thread then fails in waitFor rather than crashing.
            ASSERT_TRUE(wz::invokeQueued(context.get(), [&seen, &offMain, payload] {
                offMain |= !wz::isMainThread();
                seen.insert(seen.end(), payload->values.begin(), payload->values.end());
            }));
            ASSERT_TRUE(wz::invokeQueued(doomed.get(), [payload] { payload->values.clear(); }));
        }
    });
    worker.join();
    doomed.reset();  // its pending calls go unrun, their captures freed here
    ASSERT_TRUE(waitFor([&] { return seen.size() == 40; }));
    EXPECT_FALSE(offMain);
    for (int i = 0; i < 20; ++i) {
        EXPECT_EQ(seen[2 * i], i);
        EXPECT_EQ(seen[2 * i + 1], 2 * i);
    }
    // A null context is refused with false instead of queueing the call.
    EXPECT_FALSE(wz::invokeQueued(nullptr, [] {}));
}

TEST(Dispatch, SerialQueueRunsOneTaskAtATimeInOrder) {
    auto queue = wz::SerialQueue::create("net.qmr.Queue");
    std::atomic<int> running{0};
    // fetch_add returning nonzero means another task had entered and not yet reached its
    // fetch_sub, so any overlap sets the flag.
    std::atomic<bool> overlapped{false}, notCurrent{false};
    std::mutex m;
    // One vector per producer: the four producers interleave freely, so only each producer's own
    // order is fixed and checked.
    std::vector<std::vector<int>> seen(4);
    std::atomic<int> done{0};
    std::vector<std::thread> producers;
    for (int p = 0; p < 4; ++p) {
        producers.emplace_back([&, p] {
            for (int i = 0; i < 100; ++i) {
                queue->async([&, p, i] {
                    if (running.fetch_add(1) != 0) overlapped = true;
                    if (!queue->isCurrent()) notCurrent = true;
                    {
                        // The mutex keeps the writes to seen free of a data race even if two tasks
                        // did overlap.
                        std::lock_guard<std::mutex> lock(m);
                        seen[p].push_back(i);
                    }
                    running.fetch_sub(1);
                    done.fetch_add(1);
                });
            }
        });
    }
    for (auto &t : producers) t.join();
    ASSERT_TRUE(waitFor([&] { return done.load() == 400; }));
    EXPECT_FALSE(overlapped);
    EXPECT_FALSE(notCurrent);
    // The test thread is not the queue's thread, so isCurrent must be false here while it is true
    // inside each task.
    EXPECT_FALSE(queue->isCurrent());
    EXPECT_EQ(queue->label(), "net.qmr.Queue");
    for (const auto &s : seen) {
        ASSERT_EQ(s.size(), 100u);
        for (int i = 0; i < 100; ++i) EXPECT_EQ(s[i], i);
    }
}

// The queue handle goes out of scope with three tasks pending, the first sleeping 20 ms and the
// last due after 30 ms; all three must still run.
TEST(Dispatch, SerialQueueOutlivesItsLastReference) {
    std::atomic<int> ran{0};
    {
        auto queue = wz::SerialQueue::create("dropped");
        queue->async([&] { QThread::msleep(20); ++ran; });
        queue->async([&] { ++ran; });
        queue->after(30ms, [&] { ++ran; });
    }
    EXPECT_TRUE(waitFor([&] { return ran.load() == 3; }));
}

TEST(Dispatch, DelayedTasksNeverRunEarlyAndKeepDeadlineOrder) {
    using Clock = std::chrono::steady_clock;
    const auto start = Clock::now();
    std::vector<std::string> order;
    Clock::duration mainElapsed{}, globalElapsed{};
    // globalElapsed is written on a pool thread before the atomic store to globalDone, so reading
    // it after seeing true is ordered by that flag.
    std::atomic<bool> globalDone{false};
    // "late" is queued first with the longer delay, so the expected order early, late shows calls
    // run by deadline, not by submission.
    wz::dispatchMainAfter(120ms, [&] { order.push_back("late"); mainElapsed = Clock::now() - start; });
    wz::dispatchMainAfter(10ms, [&] { order.push_back("early"); });
    wz::dispatchGlobalAfter(wz::QueuePriority::High, 60ms, [&] {
        globalElapsed = Clock::now() - start;
        globalDone = true;
    });
    ASSERT_TRUE(waitFor([&] { return order.size() == 2 && globalDone; }));
    EXPECT_EQ(order, (std::vector<std::string>{"early", "late"}));
    // Only lower bounds are checked: a call may run late but not before its delay.
    EXPECT_GE(mainElapsed, 120ms);
    EXPECT_GE(globalElapsed, 60ms);
}

TEST(Dispatch, GlobalQueuesRunEveryPriority) {
    std::atomic<int> ran{0};
    for (auto p : {wz::QueuePriority::High, wz::QueuePriority::Default, wz::QueuePriority::Low,
                   wz::QueuePriority::Background})
        wz::dispatchGlobal(p, [&] {
            // Only runs off the main thread are counted, so a priority served on the main thread
            // would leave ran below 4 and time out.
            if (!wz::isMainThread()) ++ran;
        });
    EXPECT_TRUE(waitFor([&] { return ran.load() == 4; }));
}

TEST(Dispatch, GlobalQueueGrowsWhileTasksBlock) {
    // Eight tasks that each wait for all eight to have started: they finish
    // only if the pool adds threads while the earlier ones block. The state is
    // shared: the last task may still be unlocking when the test goes on.
    struct Meeting {
        std::mutex m;
        std::condition_variable cv;
        int started = 0;
        std::atomic<int> met{0};
    };
    auto meeting = std::make_shared<Meeting>();
    for (int i = 0; i < 8; ++i)
        wz::dispatchGlobal(wz::QueuePriority::Default, [meeting] {
            std::unique_lock<std::mutex> lock(meeting->m);
            ++meeting->started;
            // Waking every waiter lets the earlier tasks recheck started after each new arrival.
            meeting->cv.notify_all();
            // With a 10 s limit, a pool that never grows leaves met below 8 and the test fails
            // instead of hanging.
            if (meeting->cv.wait_for(lock, std::chrono::seconds(10), [&] { return meeting->started == 8; }))
                ++meeting->met;
        });
    EXPECT_TRUE(waitFor([&] { return meeting->met.load() == 8; }));
}

TEST(RunLoopTimer, RepeatingTimerStopsWhenItsHandlerInvalidatesIt) {
    int fired = 0;
    bool offMain = false;
    std::weak_ptr<wz::RunLoopTimer> weak;
    {
        auto timer = wz::RunLoopTimer::scheduled(5ms, true, [&](wz::RunLoopTimer &t) {
            offMain |= !wz::isMainThread();
            // Invalidating from inside the handler on the third firing must keep fired at 3.
            if (++fired == 3) t.invalidate();
        });
        // The weak pointer watches the timer without owning it; it expires only once the loop
        // drops its reference after invalidation.
        weak = timer;
    }
    // The loop keeps the timer alive without the caller's reference.
    ASSERT_TRUE(waitFor([&] { return fired >= 3; }));
    // A live 5 ms timer would fire again within 50 ms, ten of its periods.
    EXPECT_TRUE(wztest::spinQuietFor(50ms, [&] { return fired > 3; })) << "fired after it was invalidated";
    EXPECT_FALSE(offMain);
    EXPECT_TRUE(waitFor([&] { return weak.expired(); }));
}

TEST(RunLoopTimer, OneShotFiresOnceAndInvalidatesItself) {
    int fired = 0;
    auto timer = wz::RunLoopTimer::scheduled(5ms, false, [&](wz::RunLoopTimer &) { ++fired; });
    ASSERT_TRUE(waitFor([&] { return fired == 1; }));
    // A second firing would come within 40 ms, eight periods.
    EXPECT_TRUE(wztest::spinQuietFor(40ms, [&] { return fired > 1; })) << "a one-shot timer fired again";
    // spinQuietFor returns true when the predicate stayed false for the whole span, so the
    // expectations above pass only when no extra firing came.
    EXPECT_FALSE(timer->isValid());
}

TEST(RunLoopTimer, InvalidateFromAnotherThreadBeforeFirstFiring) {
    std::atomic<int> fired{0};
    std::shared_ptr<wz::RunLoopTimer> timer;
    std::thread worker([&] {
        // The timer is created and invalidated on the worker before the main loop ever runs, so
        // its first firing is already pending when invalidate is called.
        timer = wz::RunLoopTimer::scheduled(30ms, true, [&](wz::RunLoopTimer &) { ++fired; });
        timer->invalidate();
    });
    worker.join();
    // Scheduled, it would have fired within 100 ms, three periods.
    EXPECT_TRUE(wztest::spinQuietFor(100ms, [&] { return fired.load() > 0; })) << "an invalidated timer fired";
    EXPECT_FALSE(timer->isValid());
}

TEST(RunLoopTimer, TimerMadeOffMainFiresOnMainAndFireDateMovesFirstFiring) {
    using Clock = std::chrono::steady_clock;
    std::vector<Clock::time_point> firings;
    bool offMain = false;
    std::shared_ptr<wz::RunLoopTimer> timer;
    const auto start = Clock::now();
    std::thread worker([&] {
        timer = wz::RunLoopTimer::scheduled(20ms, true, [&](wz::RunLoopTimer &) {
            offMain |= !wz::isMainThread();
            firings.push_back(Clock::now());
        });
        // Moving the fire date to 150 ms from now overrides the 20 ms first firing; start is taken
        // before the worker, so the front firing must be at least 150 ms after it.
        timer->setFireDate(150ms);
    });
    worker.join();
    ASSERT_TRUE(waitFor([&] { return firings.size() >= 3; }));
    // The handler captures firings and offMain by reference, so the timer is stopped before those
    // locals go out of scope.
    timer->invalidate();
    EXPECT_FALSE(offMain);
    EXPECT_GE(firings.front() - start, 150ms);
}

}  // namespace
