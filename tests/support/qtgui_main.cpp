#include "platform/foundation/KeepDriverLoaded.h"

#include <QApplication>
#include <gtest/gtest.h>

// Interface tests need a QApplication and a display (xvfb in the test command).
int main(int argc, char **argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName("WZP2PForMacTests");
    ::testing::InitGoogleTest(&argc, argv);
    const int result = RUN_ALL_TESTS();
    wz::keepGraphicsDriverLoaded();
    return result;
}
