// The client's main window on the test's X display with a simulated camera
// logged in over real sockets: the user opens the settings page, its
// parameters page and the camera's row, and the alarm page comes first with
// the camera's values (widget texts and pixel probes); a set made there is
// read back from the camera.
#include "WZP2PForMac/database/DataBase.h"
#include "WZP2PForMac/settings/AlertSettingsViewController.h"
#include "WZP2PForMac/settings/ParametersViewController.h"
#include "WZP2PForMac/settings/SettingViewController.h"
#include "WZP2PForMac/settings/SettingsPageMaker.h"
#include "WZP2PForMac/shell/CircleBorderView.h"
#include "WZP2PForMac/shell/MainWindow.h"
#include "WZP2PForMac/shell/ShellPageFactory.h"
#include "WZP2PForMac/shell/UserDefaultsKeys.h"
#include "WZP2PForMac/shell/ViewController.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/UserDefaults.h"
#include "tests/WZP2PForMac/settings/SettingsCamsim.h"
#include "tests/WZP2PForMac/settings/SettingsScreen.h"

#include <QCheckBox>
#include <QComboBox>
#include <QRadioButton>
#include <QScreen>
#include <QTest>

namespace {

using namespace settingstest;

class AlarmPageWindow : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        wz::setDisplayName(QStringLiteral("WZP2PForMac"));
        shellPageFactory().setting = makeSettingPage;
    }
    void SetUp() override {
        std::vector<uint32_t> caps = camsim::OlderRecognitionCapabilities();
        caps.push_back(WZ_P2P_GET_ALARM_SOUND);
        ASSERT_NO_FATAL_FAILURE(rig.start(caps));
        store = DataBase::shareDataBase();
        ASSERT_TRUE(store);
        auto device = DevItem::initWithdev_uid(kSimUid, "", "Gate", kSimPassword, "admin", "", "0", 1, "",
                                               false, QStringLiteral("区域"), 0);
        ASSERT_TRUE(store->insertIntoDevicesListWithAnDevice(*device));
        ASSERT_TRUE(store->insertIntoNeedConnectedDevicesListWithAnDevice(*device));
        store->connectCameras();
        ASSERT_EQ(store->cameras_QmrSet().count(), 1);
        camera = store->cameras_QmrSet().snapshot().first();
        camera->setReconnectTimes(1);
        camera->connect();
        ASSERT_TRUE(CamsimRig::loggedIn(camera));

        ASSERT_NO_FATAL_FAILURE(openSettingsInMainWindow(window, settings));
    }
    void TearDown() override {
        window.reset();
        if (camera) camera->disconnect();
        camera.reset();
        if (store) store->setCameras_QmrSet({});
        if (store) store->setAllCameras_QmrSet({});
        rig.stop();
    }
    static wz::UserDefaults &defaults() { return wz::UserDefaults::standardUserDefaults(); }

    CamsimRig rig;
    DataBase *store = nullptr;
    std::shared_ptr<MyDefCamera> camera;
    std::unique_ptr<MainWindow> window;
    SettingViewController *settings = nullptr;
};

TEST_F(AlarmPageWindow, TheAlarmPageShowsTheCamerasValues) {
    QMRButton *menu = buttonTitled(settings->menuButtons(), "参数设置");
    ASSERT_TRUE(menu);
    QTest::mouseClick(menu, Qt::LeftButton);
    spinFor(100);
    ParametersViewController *params = settings->paramsVC();
    ASSERT_EQ(settings->currentVC(), params);
    DeviceListOutlineView *tree = params->outLineV();
    ASSERT_EQ(tree->numberOfRows(), 2);
    const QModelIndex row = tree->itemAtRow(1);
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualRect(row).center());
    spinFor(200);

    // The alarm item is the first, and its page is shown first.
    QMRButton *item = buttonTitled(params->settingItemButtons(), "报警设置");
    ASSERT_TRUE(item);
    QTest::mouseClick(item, Qt::LeftButton);
    auto *page = qobject_cast<AlertSettingsViewController *>(params->currentVC());
    ASSERT_TRUE(page);
    ASSERT_TRUE(spinUntil([&] { return page->timeLength_PopBtn() && page->timeLength_PopBtn()->isEnabled() &&
                                       page->voiceRange_TF() && !page->voiceRange_TF()->text().isEmpty(); }));
    spinFor(400);

    EXPECT_EQ(page->moveDetection_V()->title(), "移动侦测");
    EXPECT_EQ(page->humanCarRecAlert_V()->title(), "智能人形识别");
    EXPECT_EQ(page->alarmLinkage_V()->title(), "报警联动");
    EXPECT_EQ(page->sensitivity_PopBtn()->currentText(), "灵敏度:中");
    EXPECT_TRUE(page->moveDetection_Btn()->isChecked());
    EXPECT_EQ(page->voiceRange_TF()->text(), "50");
    EXPECT_TRUE(page->off_voiceAlert_Btn()->isChecked());
    EXPECT_TRUE(page->on_Always_externalAlertMode_Btn()->isChecked());
    EXPECT_TRUE(page->saveVideoToSDCard_Btn()->isChecked());
    EXPECT_EQ(page->voiceType_PopBtn()->currentText(), "犬吠");
    EXPECT_EQ(page->timeLength_PopBtn()->currentText(), "10秒");
    EXPECT_EQ(page->alarmPresetPosition_PopBtn()->currentText(), "关闭");
    EXPECT_TRUE(page->setHumanCarRec_Btn()->isEnabled());
    EXPECT_TRUE(page->getAllInfos_btn()->isVisible());

    // Every box lies inside the page: the page is tall enough for all five.
    EXPECT_LE(page->getAllInfos_btn()->geometry().bottom(), page->height());
    // The page's ground inside a box, and the box's blue border.
    CircleBorderView *box = page->voiceAlert_V();
    EXPECT_TRUE(near(pixelAt(box, QPoint(box->width() / 2, box->height() - 8)), 33, 50, 62, 10))
        << std::hex << pixelAt(box, QPoint(box->width() / 2, box->height() - 8));
    EXPECT_TRUE(near(pixelAt(box, QPoint(1, box->height() / 2)), 58, 130, 205, 10))
        << std::hex << pixelAt(box, QPoint(1, box->height() / 2));
    // The sound alarm is off: its field shows light grey digits on the dark ground.
    QLineEdit *range = page->voiceRange_TF();
    int grey = 0, white = 0;
    const auto countShown = [&] {
        grey = white = 0;
        const QImage shown = screenOf(range);
        for (int y = 3; y < shown.height() - 3; ++y)
            for (int x = 3; x < shown.width() - 3; ++x) {
                const QRgb c = shown.pixel(x, y);
                if (near(c, 170, 170, 170, 40)) ++grey;
                if (near(c, 255, 255, 255, 10)) ++white;
            }
        return grey > 4 && white == 0;
    };
    EXPECT_TRUE(spinUntil(countShown)) << "grey " << grey << ", white " << white;  // once repainted

    // Switched on it turns white; the set reaches the camera and comes back.
    QTest::mouseClick(page->on_voiceAlert_Btn(), Qt::LeftButton, {}, QPoint(8, page->on_voiceAlert_Btn()->height() / 2));
    ASSERT_TRUE(page->on_voiceAlert_Btn()->isChecked());
    page->voiceRange_TF()->selectAll();
    QTest::keyClicks(page->voiceRange_TF(), "8x05");
    EXPECT_EQ(page->voiceRange_TF()->text(), "805");
    page->voiceRange_TF()->setText("85");
    EXPECT_TRUE(spinUntil([&] { return near(pixelAt(range, QPoint(range->width() - 6, range->height() / 2)), 255, 255, 255, 10); }))
        << std::hex << pixelAt(range, QPoint(range->width() - 6, range->height() / 2));
    const auto sent = camera->audioAla_Param();
    QTest::mouseClick(page->setVoiceAlert_Btn(), Qt::LeftButton);
    spinFor(1300);  // the set's reply and its notice
    QTest::mouseClick(page->getAllInfos_btn(), Qt::LeftButton);
    ASSERT_TRUE(spinUntil([&] { return camera->audioAla_Param() && camera->audioAla_Param() != sent; }));
    spinFor(200);
    EXPECT_EQ(camera->audioAla_Param()->u32Sensi, 85u);
    EXPECT_EQ(camera->audioAla_Param()->u32Enable, 1u);
    EXPECT_EQ(page->voiceRange_TF()->text(), "85");
}

}  // namespace
