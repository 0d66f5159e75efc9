// Test programs start other programs (the client, camsim, xwininfo, xdotool)
// with QProcess while threads of their own run. Under ThreadSanitizer such a
// start must leave the checker's view of this process as it was: a hand-off
// through a lock after it is no race, and threads still start after it. A Qt
// whose QProcess starts children with a clone sharing the parent's memory
// lets the checker's child-side bookkeeping run on the parent's state (see
// scripts/tsan-qt): the checker then reports the hand-off below as a race,
// or ends the program at the second thread.
#include <QProcess>

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <thread>

namespace {

TEST(ChildProcess, AStartLeavesLaterHandOffsAndThreadsAsTheyWere) {
    std::mutex m;
    std::condition_variable cv;
    bool ready = false;
    int value = 0;
    int seen = -1;
    std::thread reader([&] {
        std::unique_lock<std::mutex> lock(m);
        cv.wait(lock, [&] { return ready; });
        seen = value;
    });
    // Written before the start, handed over through the lock after it.
    value = 1;
    QProcess child;
    child.start(QStringLiteral("true"), {});
    ASSERT_TRUE(child.waitForFinished(30000)) << child.errorString().toStdString();
    EXPECT_EQ(child.exitCode(), 0);
    {
        std::lock_guard<std::mutex> lock(m);
        ready = true;
    }
    cv.notify_one();
    reader.join();
    EXPECT_EQ(seen, 1);

    bool ran = false;
    std::thread([&] { ran = true; }).join();
    EXPECT_TRUE(ran);
}

}  // namespace
