#include <QCoreApplication>
#include <gtest/gtest.h>

// Tests of QtCore code need an application object for queued calls, timers
// and settings; the tests run on its thread and pump events as they wait.
int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName("WZP2PForMacTests");
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
