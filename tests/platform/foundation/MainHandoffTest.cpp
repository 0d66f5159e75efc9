#include "platform/foundation/MainHandoff.h"

#include <QCoreApplication>
#include <QTest>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace {

bool waitFor(const std::function<bool()> &done) { return QTest::qWaitFor(done, 10000); }

TEST(MainHandoff, WorkerWaitsUntilTheStepHasRunOnTheMainThread) {
    wz::MainHandoff handoff;
    std::atomic<bool> returned{false}, ranOnMain{false}, ranBeforeReturn{false};
    std::thread worker([&] {
        bool ran = false;
        const bool result = handoff.run([] { return true; }, [&] {
            ran = true;  // a local of the waiting worker
            ranOnMain = wz::isMainThread();
        });
        ranBeforeReturn = ran && result;
        returned = true;
    });
    ASSERT_TRUE(waitFor([&] { return returned.load(); }));
    worker.join();
    EXPECT_TRUE(ranOnMain);
    EXPECT_TRUE(ranBeforeReturn);
}

TEST(MainHandoff, OnTheMainThreadTheStepRunsAtOnceAndAnUnwantedStepNever) {
    wz::MainHandoff handoff;
    int runs = 0;
    EXPECT_TRUE(handoff.run([] { return true; }, [&] { ++runs; }));
    EXPECT_EQ(runs, 1);
    EXPECT_FALSE(handoff.run([] { return false; }, [&] { ++runs; }));
    EXPECT_EQ(runs, 1);
}

// The main thread stops the worker and joins it without running its event
// loop: the release lets the waiting worker go, and the step queued for it
// never runs afterwards.
TEST(MainHandoff, AStopFromTheMainThreadReleasesThePendingStepBeforeTheJoin) {
    for (int round = 0; round < 20; ++round) {
        wz::MainHandoff handoff;
        std::atomic<bool> running{true}, waiting{false};
        std::atomic<int> stepsRun{0}, handoffs{0};
        std::thread worker([&] {
            while (running) {
                waiting = true;
                handoff.run([&] { return running.load(); }, [&] { ++stepsRun; });
                ++handoffs;
            }
        });
        while (!waiting) std::this_thread::yield();
        // Vary whether the stop meets the worker inside a wait or before one.
        std::this_thread::sleep_for(std::chrono::microseconds(round * 50));
        running = false;
        handoff.release();
        worker.join();
        const int before = stepsRun.load();
        QCoreApplication::processEvents();
        EXPECT_EQ(stepsRun.load(), before) << "a released step ran later, round " << round;
        EXPECT_GE(handoffs.load(), 1);
    }
}

TEST(MainHandoff, ARunningStepIsWaitedForEvenWhenReleased) {
    wz::MainHandoff handoff;
    std::atomic<bool> running{true}, inStep{false}, finished{false}, stepDone{false};
    std::thread worker([&] {
        handoff.run([&] { return running.load(); }, [&] {
            inStep = true;
            // A stop from another thread arrives while the step runs.
            std::thread stopper([&] {
                running = false;
                handoff.release();
            });
            stopper.join();
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            stepDone = true;
        });
        finished = true;
    });
    ASSERT_TRUE(waitFor([&] { return finished.load(); }));
    worker.join();
    EXPECT_TRUE(inStep);
    EXPECT_TRUE(stepDone);
}

}  // namespace
