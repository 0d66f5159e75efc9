// The live page against simulated cameras over loopback, on the display:
// a double-click on a tree row starts the camera (the camera sees the video
// parameters, then the live start) in the selected window with pictures; a
// camera that drops the session comes back in the same window by itself; a
// camera refusing the stored password shows that in the tree and never
// reaches a window; the device's stored user name is the one the camera logs
// in with, also after the row is edited.
#include "tests/WZP2PForMac/liveview/LivePageE2e.h"
#include "tests/support/QtWait.h"

#include "WZP2PForMac/database/DataBase.h"
#include "WZP2PForMac/liveview/LiveDeviceTreeModel.h"
#include "WZP2PForMac/liveview/LiveShowSingleView.h"
#include "WZP2PForMac/liveview/LiveShowViewController.h"
#include "WZP2PForMac/liveview/LiveTotalView.h"
#include "WZP2PForMac/shell/DeviceListOutlineView.h"
#include "WZP2PForMac/shell/UserDefaultsKeys.h"
#include "WzP2PSDK/control/MyDefCamera.h"
#include "WzP2PSDK/metalview/WzMTKView.h"
#include "WzP2PSDK/metalview/WzSubMTKView.h"
#include "tests/support/TestSupport.h"

#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

using namespace livetest;

namespace {

class LiveSessionsE2e : public LivePageE2e {};

TEST_F(LiveSessionsE2e, ADoubleClickOnATreeRowStartsTheCameraInTheSelectedWindow) {
    open(1, 0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return rowState(0) == 1; }, 30000)) << "the camera did not log in";
    EXPECT_FALSE(page->liveTotal_V()->windowWithNumber(0)->camera());
    sims.camera(0).commandLog().clear();

    // The row as the user double-clicks it in the outline view.
    DeviceListOutlineView *tree = page->tree().outLineV();
    const QModelIndex row = page->tree().model()->indexOf(page->tree().deviceItemOfUid(simUid(0)).get());
    ASSERT_TRUE(row.isValid());
    const QPoint at = tree->visualRect(row).center();
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(tree->viewport(), Qt::LeftButton, {}, at);

    ASSERT_TRUE(QTest::qWaitFor([&] { return drawn(0) >= 10; }, 30000)) << "no pictures";
    EXPECT_EQ(page->liveTotal_V()->windowWithNumber(0)->camera(), camera(0));
    const std::vector<uint32_t> sent = sims.camera(0).commandLog().commands();
    const auto param = std::find_if(sent.begin(), sent.end(),
                                    [](uint32_t c) { return c == WZ_P2P_SET_VIDEO_PARAM || c == WZ_P2P_SET_VIDEO_PARAM_EXT; });
    ASSERT_NE(param, sent.end()) << "no video parameters on the wire";
    EXPECT_NE(std::find(param, sent.end(), uint32_t(WZ_P2P_START_LIVE)), sent.end()) << "no live start after them";
    EXPECT_EQ(std::find(sent.begin(), param, uint32_t(WZ_P2P_START_LIVE)), param) << "a live start before them";
    EXPECT_TRUE(store->isExistObjectInLiveShowViewForDevicesList_TableForTheCondition(
        {{DbSchema::dev_uid, simUid(0)}, {DbSchema::num_inLiveShowV, 0}}));
}

TEST_F(LiveSessionsE2e, ACameraThatDropsTheSessionComesBackInItsWindow) {
    open(1, 1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return drawn(0) >= 10; }, 30000)) << "no pictures";
    const auto cam = camera(0);
    sims.camera(0).dropSessions();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !cam->isNowLiveShow; }, 30000)) << "the loss was not noticed";
    const quint64 before = drawn(0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return cam->isNowLiveShow && drawn(0) >= before + 10; }, 60000))
        << "the window did not come back";
    EXPECT_EQ(page->liveTotal_V()->windowWithNumber(0)->camera(), cam);
    EXPECT_EQ(rowState(0), 1);
}

TEST_F(LiveSessionsE2e, AWrongStoredPasswordShowsInTheTreeAndNeverReachesTheWindow) {
    open(1, 1, "wrong");
    ASSERT_TRUE(QTest::qWaitFor([&] { return rowState(0) == 3; }, 60000)) << "the refusal is not shown";
    const auto item = page->tree().deviceItemOfUid(simUid(0));
    EXPECT_EQ(LiveDeviceTree::stateRowText(item->getBelowSonArray().first()->devConctState), QStringLiteral("[ 密码错误! ]"));
    // Through 2 s more (later login attempts included) nothing reaches the window.
    EXPECT_TRUE(wztest::spinQuietFor(std::chrono::milliseconds(2000), [&] {
        return page->liveTotal_V()->windowWithNumber(0)->camera() || drawn(0) > 0;
    }));
    EXPECT_GE(sims.camera(0).loginsRefused(), 1);
}

// A camera that accepts only the user "viewer": while the device's row names
// "admin" the camera refuses the login; once the row is edited to "viewer"
// (as the device manager does) and the page is shown again, the camera the
// page already holds logs in with the edited user and plays.
TEST_F(LiveSessionsE2e, TheDevicesStoredUserNameIsTheOneTheCameraLogsInWith) {
    open(1, 1, "s3cret", "admin", "viewer");
    ASSERT_TRUE(QTest::qWaitFor([&] { return rowState(0) == 3; }, 60000)) << "the user \"admin\" was not refused";
    const auto cam = camera(0);
    ASSERT_TRUE(cam);

    page->viewWillDisappear();
    const std::string uid = simUid(0).toStdString();
    sql("UPDATE tab_Devices SET view_acc='viewer' WHERE dev_uid='" + uid +
        "'; UPDATE tab_DevicesNeedConnect SET view_acc='viewer' WHERE dev_uid='" + uid + "';");
    page->viewWillAppear();
    ASSERT_TRUE(QTest::qWaitFor([&] { return drawn(0) >= 10; }, 60000)) << "the stored user did not log in";
    EXPECT_EQ(camera(0), cam);
    EXPECT_EQ(cam->username(), QStringLiteral("viewer"));
    EXPECT_EQ(rowState(0), 1);
}

}  // namespace
