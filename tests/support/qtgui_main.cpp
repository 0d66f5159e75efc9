#include "platform/foundation/KeepDriverLoaded.h"

#include <QApplication>
#include <QElapsedTimer>
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

// Interface tests need a QApplication and a display (xvfb in the test command).
int main(int argc, char **argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName("WZP2PForMacTests");
    ::testing::InitGoogleTest(&argc, argv);
    const int result = RUN_ALL_TESTS();
    // Hand-offs and short timers the last test left queued may hold cameras
    // whose threads are joined only when the camera goes: let them run, so
    // that nothing is left running or unjoined at the exit.
    QElapsedTimer spin;
    spin.start();
    while (spin.elapsed() < 1000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    wz::keepGraphicsDriverLoaded();
    return result;
}
