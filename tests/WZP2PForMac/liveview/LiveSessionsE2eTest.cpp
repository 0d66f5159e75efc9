// The live page against simulated cameras over loopback, on the display:
// a double-click on a tree row starts the camera (the camera sees the video
// parameters, then the live start) in the selected window with pictures; a
// camera that drops the session comes back in the same window by itself; a
// camera refusing the stored password shows that in the tree and never
// reaches a window.
#include "tests/WZP2PForMac/liveview/LivePageE2e.h"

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
    QTest::qWait(2000);
    EXPECT_FALSE(page->liveTotal_V()->windowWithNumber(0)->camera());
    EXPECT_EQ(drawn(0), 0u);
    EXPECT_GE(sims.camera(0).loginsRefused(), 1);
}

}  // namespace
