#include "platform/foundation/QuitOnSignals.h"

#include <QCoreApplication>
#include <QTimer>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <unistd.h>

namespace {

// A SIGTERM ends the event loop as Quit does; a second one, while the first
// is being handled, ends the process.
TEST(QuitOnSignals, ATerminationSignalQuitsTheLoopAndASecondEndsTheProcess) {
    ASSERT_TRUE(wz::quitOnTerminationSignals());
    bool timedOut = false;
    QTimer::singleShot(0, [] { ::kill(::getpid(), SIGTERM); });
    QTimer::singleShot(10000, [&] {
        timedOut = true;
        QCoreApplication::exit(7);
    });
    EXPECT_EQ(QCoreApplication::exec(), 0);
    EXPECT_FALSE(timedOut) << "the signal did not end the loop";

    EXPECT_EXIT(
        {
            if (!wz::quitOnTerminationSignals()) ::_exit(3);
            ::kill(::getpid(), SIGTERM);  // caught: a quit waits in the pipe
            std::fprintf(stderr, "alive after the first\n");
            ::kill(::getpid(), SIGTERM);
            ::sleep(10);
            ::_exit(4);  // the second was caught too
        },
        testing::KilledBySignal(SIGTERM), "alive after the first");
}

}  // namespace
