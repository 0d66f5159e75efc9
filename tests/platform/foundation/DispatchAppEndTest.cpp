#include "platform/foundation/Dispatch.h"
#include "tests/support/QtWait.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

// The main queue across the end of one application object and the making
// of the next, as a test program or a restarted interface does: this program
// makes its own application objects.
namespace {

int gArgc = 1;
char gName[] = "dispatch-app-end";
char *gArgv[] = {gName, nullptr};

TEST(DispatchAcrossApplications, PostingWhileTheApplicationEndsIsRefusedAndTheNextOneRunsItsOwnTasksInOrder) {
    std::atomic<bool> stop{false};
    std::atomic<int> accepted{0}, refused{0}, ranLate{0};
    std::atomic<bool> appGone{false};
    std::thread poster;
    // A failed check below still stops and joins the poster.
    struct Stop {
        std::atomic<bool> &stop;
        std::thread &thread;
        ~Stop() {
            stop = true;
            if (thread.joinable()) thread.join();
        }
    } stopPoster{stop, poster};
    {
        QCoreApplication app(gArgc, gArgv);
        bool ran = false;
        ASSERT_TRUE(wz::dispatchMain([&] { ran = wz::isMainThread(); }));
        ASSERT_TRUE(wztest::spinUntil([&] { return ran; }));

        // A worker keeps posting while the application ends; none of those
        // tasks runs (nothing runs the loop again), and once the end has
        // started every post is refused.
        poster = std::thread([&] {
            while (!stop) {
                if (wz::dispatchMain([&] {
                        if (appGone) ++ranLate;
                    }))
                    ++accepted;
                else
                    ++refused;
            }
        });
        ASSERT_TRUE(wztest::waitUntil([&] { return accepted > 100; }));
    }
    appGone = true;
    ASSERT_TRUE(wztest::waitUntil([&] { return refused > 100; }));
    stop = true;
    poster.join();
    EXPECT_EQ(ranLate, 0);
    EXPECT_FALSE(wz::dispatchMain([] {}));
    EXPECT_FALSE(wz::isMainThread());

    QCoreApplication next(gArgc, gArgv);
    EXPECT_TRUE(wz::isMainThread());
    std::vector<int> order;
    std::thread worker([&] {
        for (int i = 0; i < 20; ++i) EXPECT_TRUE(wz::dispatchMain([&order, i] { order.push_back(i); }));
    });
    worker.join();
    ASSERT_TRUE(wztest::spinUntil([&] { return order.size() == 20; }));
    for (int i = 0; i < 20; ++i) EXPECT_EQ(order[i], i);
    EXPECT_EQ(ranLate, 0);
}

}  // namespace
