// The older store's camera class: which UIDs it agrees to connect.
#include <gtest/gtest.h>

#include "WzP2PSDK/control/Camera.h"

// Checks, UID by UID, whether a legacy camera agrees to connect. An empty UID, a four-character
// UID and any UID that starts with the four-character refused prefix are declined. The prefix
// found anywhere else is accepted. Every camera keeps exactly one delegate of its own and an empty
// name.
TEST(LegacyCamera, RefusesShortUidsAndTheRefusedPrefix)
{
    const QString refused = Camera::refusedPrefix();
    ASSERT_EQ(refused.size(), 4);
    struct Case {
        QString uid;
        bool connect;
    } cases[] = {
        {QString(), false},
        {"ABCD", false},
        {"ABCDE", true},
        {refused + "-000123-ABCDE", false},
        {refused + "X", false},
        {"X" + refused + "-000123", true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.uid.toStdString());
        auto cam = Camera::initWithUid(c.uid, "name", "admin", "pw");
        EXPECT_EQ(cam->shouldConnect(), c.connect);
        EXPECT_EQ(cam->delegateCount(), 1u);  // its own, silent delegate
        EXPECT_TRUE(cam->name.isEmpty());
    }
}
