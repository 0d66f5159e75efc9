// The live page against simulated cameras over loopback, on the display:
// a double-click on a tree row starts the camera (the camera sees the video
// parameters, then the live start) in the selected window with pictures; a
// camera that drops the session comes back in the same window by itself; a
// camera refusing the stored password shows that in the tree and never
// reaches a window.
#include "tests/WZP2PForMac/liveview/LiveCamsim.h"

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

class LiveSessionsE2e : public ::testing::Test {
protected:
    // Cameras 0 .. count-1 stored; `assigned` of them with windows 0, 1, ...
    void open(int count, int assigned, const std::string &storedPassword = "s3cret") {
        ASSERT_EQ(sims.start(count, wztest::fixture("video/live_quads_640x360.h264"), 25), 0);
        const QString db = QString::fromStdString(dir.str()) + QStringLiteral("/quendal.sqlite");
        DataBase::openAtPath(db);
        std::string sql = sqlForDevices(count, 1, storedPassword);
        // Only the first `assigned` cameras keep their window rows.
        for (int i = assigned; i < count; ++i) {
            const std::string row = "INSERT INTO tab_DevicesInLiveShowView (dev_uid,num_inLiveShowV) VALUES ('" +
                                    simUid(i).toStdString() + "'," + std::to_string(i) + ");";
            sql.erase(sql.find(row), row.size());
        }
        ASSERT_EQ(wztest::run("sqlite3 '" + dir.str() + "/quendal.sqlite' \"" + sql + "\""), 0);
        store = DataBase::openAtPath(db);
        defaults = std::make_unique<wz::UserDefaults>(QString::fromStdString(dir.str()) + QStringLiteral("/ud.ini"));
        defaults->setInteger(4, wz::keys::kSaved_Local_Picture_Number_Mode);
        defaults->setBool(true, wz::keys::kUserHasLogined);
        LiveShowServices s;
        s.store = store.get();
        s.defaults = defaults.get();
        window.move(0, 0);
        window.resize(1280, 800);
        page = std::make_unique<LiveShowViewController>(std::move(s), &window);
        page->pageView()->setGeometry(window.rect());
        window.show();
        page->viewWillAppear();
        page->viewDidAppear();
    }
    std::shared_ptr<MyDefCamera> camera(int i) {
        for (const auto &c : store->cameras_QmrSet().snapshot())
            if (c->uid() == simUid(i)) return c;
        return nullptr;
    }
    quint64 drawn(int i) {
        const auto c = camera(i);
        return c && c->mwzsubmtkview ? c->mwzsubmtkview->mtkView()->drawnFrames() : 0;
    }
    int rowState(int i) {
        const auto item = page->tree().deviceItemOfUid(simUid(i));
        return item ? item->devConctState : -100;
    }
    void TearDown() override { page.reset(); }

    wztest::TempDir dir;
    SimCameras sims;
    std::unique_ptr<DataBase> store;
    std::unique_ptr<wz::UserDefaults> defaults;
    QWidget window;
    std::unique_ptr<LiveShowViewController> page;
};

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
