// The client's main window on the test's X display, with the settings page
// the program registers, its shared store in a home of the test's own and a
// simulated camera logged in over real sockets: the user reaches the
// settings page, its menu and the device tree, picks the camera and reads
// its values on the system page (widget texts and pixel probes); changes an
// account's password on the user page (the sqlite3 tool reads the new
// hash); edits the camera's weekly recording schedule on the SD-card page
// (colour probes of its cells); and unlocks the run log with a five-second press on the version
// page, which writes the log under the Downloads folder.
#include "WZP2PForMac/database/DataBase.h"
#include "WZP2PForMac/database/UserPassword.h"
#include "WZP2PForMac/settings/SDCardSettingsViewController.h"
#include "WZP2PForMac/settings/SettingViewController.h"
#include "WZP2PForMac/settings/SettingsPageMaker.h"
#include "WZP2PForMac/settings/SettingsWidgets.h"
#include "WZP2PForMac/settings/SystemSettingsViewController.h"
#include "WZP2PForMac/shell/CustomTableView.h"
#include "WZP2PForMac/shell/MainWindow.h"
#include "WZP2PForMac/shell/MessageWindowHost.h"
#include "WZP2PForMac/shell/RunLog.h"
#include "WZP2PForMac/shell/ShellPageFactory.h"
#include "WZP2PForMac/shell/UserDefaultsKeys.h"
#include "WZP2PForMac/shell/ViewController.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/UserDefaults.h"
#include "tests/WZP2PForMac/database/SqliteOracle.h"
#include "tests/WZP2PForMac/settings/SettingsCamsim.h"
#include "tests/WZP2PForMac/settings/SettingsScreen.h"
#include "tests/support/QtWait.h"

#include <QDir>
#include <QFileInfo>
#include <QScreen>
#include <QLabel>
#include <QTest>
#include <QTimer>

namespace {

using namespace settingstest;

class SettingsWindow : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        wz::setDisplayName(QStringLiteral("WZP2PForMac"));
        shellPageFactory().setting = makeSettingPage;
    }
    void SetUp() override {
        if (!wztest::haveTool("sqlite3")) GTEST_SKIP() << "sqlite3 tool missing";
        ASSERT_NO_FATAL_FAILURE(rig.start());
        store = DataBase::shareDataBase();
        ASSERT_TRUE(store);
        auto device = DevItem::initWithdev_uid(kSimUid, "", "Porch", kSimPassword, "admin", "", "0", 1, "", false,
                                               QStringLiteral("区域"), 0);
        if (!store->isExistObjectInDevices_TableForTheCondition({{"dev_uid", QString(kSimUid)}})) {
            ASSERT_TRUE(store->insertIntoDevicesListWithAnDevice(*device));
            ASSERT_TRUE(store->insertIntoNeedConnectedDevicesListWithAnDevice(*device));
            ASSERT_TRUE(store->insertIntoUsersListWithAnUser(UserInfoModel::initWithUserName("admin", "0ldPass", "admin", "0")));
        }
        camera = CamsimRig::connectStoredCamera(store);
        ASSERT_TRUE(camera);

        defaults().setObject(QStringLiteral("admin"), wz::keys::kDefaultUserInformation);
        ASSERT_NO_FATAL_FAILURE(openSettingsInMainWindow(window, settings));
    }
    void TearDown() override {
        // the test's own output goes back to where it went
        if (processRunLog().isOpenLogToDoc()) processRunLog().closeLogFromRunLogPage();
        window.reset();
        for (const auto &cam : store ? store->cameras_QmrSet().snapshot() : QList<std::shared_ptr<MyDefCamera>>())
            cam->disconnect();
        camera.reset();
        if (store) store->setCameras_QmrSet({});
        if (store) store->setAllCameras_QmrSet({});
        rig.stop();
    }
    static wz::UserDefaults &defaults() { return wz::UserDefaults::standardUserDefaults(); }
    void clickMenu(const char *title) {
        QMRButton *b = buttonTitled(settings->menuButtons(), QString::fromUtf8(title));
        ASSERT_TRUE(b) << title;
        QTest::mouseClick(b, Qt::LeftButton);
        ASSERT_TRUE(wztest::runPostedSteps());
    }

    CamsimRig rig;
    DataBase *store = nullptr;
    std::shared_ptr<MyDefCamera> camera;
    std::unique_ptr<MainWindow> window;
    SettingViewController *settings = nullptr;
};

TEST_F(SettingsWindow, TheSystemPageShowsTheCamerasValues) {
    EXPECT_EQ(settings->menuButtons().size(), 5);
    EXPECT_TRUE(near(pixelAt(settings->leftV(), QPoint(100, settings->leftV()->height() - 20)), 33, 50, 62));
    clickMenu("参数设置");
    ParametersViewController *params = settings->paramsVC();
    ASSERT_EQ(settings->currentVC(), params);
    // the selected menu button is drawn blue, the others dark (once the
    // click's repaint has reached the screen)
    const auto menuPixel = [&](const char *title) {
        return pixelAt(buttonTitled(settings->menuButtons(), QString::fromUtf8(title)), QPoint(6, 12));
    };
    EXPECT_TRUE(spinUntil([&] {
        const QRgb on = menuPixel("参数设置"), off = menuPixel("用户管理");
        return qBlue(on) > qRed(on) + 80 && qBlue(off) < qRed(off) + 80;
    })) << std::hex << menuPixel("参数设置") << " " << menuPixel("用户管理");

    // the tree: the root and the camera's row, picked by a click
    DeviceListOutlineView *tree = params->outLineV();
    ASSERT_EQ(tree->numberOfRows(), 2);
    const QModelIndex row = tree->itemAtRow(1);
    EXPECT_EQ(row.data().toString(), "Porch");
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualRect(row).center());
    ASSERT_TRUE(spinUntil([&] { return params->nowHighLightItem() && params->nowHighLightItem()->dev_uid == kSimUid; }));
    const QRect r = tree->visualRect(row);
    EXPECT_TRUE(spinUntil([&] { return near(pixelAt(tree->viewport(), QPoint(r.right() - 4, r.center().y())), 68, 107, 177); }))
        << std::hex << pixelAt(tree->viewport(), QPoint(r.right() - 4, r.center().y()));

    // the "系统" item: the camera's values
    QMRButton *system = buttonTitled(params->settingItemButtons(), "系统");
    ASSERT_TRUE(system);
    QTest::mouseClick(system, Qt::LeftButton);
    auto *page = qobject_cast<SystemSettingsViewController *>(params->currentVC());
    ASSERT_TRUE(page);
    ASSERT_TRUE(spinUntil([&] { return page->infoValue(SystemSettingsViewController::IP) &&
                                       !page->infoValue(SystemSettingsViewController::IP)->text().isEmpty(); }));
    EXPECT_TRUE(spinUntil([&] { return page->infoValue(SystemSettingsViewController::Name)->text() == kSimUid; }))
        << page->infoValue(SystemSettingsViewController::Name)->text().toStdString();
    EXPECT_EQ(page->infoValue(SystemSettingsViewController::Type)->text(), "SIM264");
    EXPECT_EQ(page->infoValue(SystemSettingsViewController::IP)->text(), "127.0.0.1");
    EXPECT_EQ(page->infoValue(SystemSettingsViewController::MAC)->text(), "02:00:00:00:00:01");
    EXPECT_EQ(page->NTPServer_PopBtn()->currentText(), "pool.ntp.org");
    // the value fields are white with dark text; the boxes sit on the page's ground
    QMRTextField *ip = page->infoValue(SystemSettingsViewController::IP);
    EXPECT_TRUE(near(pixelAt(ip, QPoint(ip->width() - 6, ip->height() / 2)), 255, 255, 255));
    const auto darkInIp = [&] {
        int dark = 0;
        for (int x = 2; x < ip->width() / 2; ++x)
            if (qGray(pixelAt(ip, QPoint(x, ip->height() / 2))) < 100) ++dark;
        return dark;
    };
    EXPECT_TRUE(spinUntil([&] { return darkInIp() > 3; })) << darkInIp();  // its text, once repainted
    EXPECT_TRUE(near(pixelAt(page, QPoint(page->width() - 10, page->height() - 10)), 33, 50, 62));
}

TEST_F(SettingsWindow, TheUserPageChangesAPassword) {
    const std::string db = QDir(wz::libraryFolder()).filePath("quendal.sqlite").toStdString();
    const std::string before = dbtest::sqlite(db, "select password from tab_Users where userName='admin';");
    clickMenu("用户管理");
    UserManageViewController *users = settings->userManageVC();
    ASSERT_EQ(settings->currentVC(), users);
    CustomTableView *list = users->LeftSearchDevTabV();
    ASSERT_TRUE(list);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(list->model()->index(0, 0)).center());
    ASSERT_TRUE(users->leftMouseUserInfo());
    QTest::mouseClick(users->modifyDeviceBtn(), Qt::LeftButton);
    ASSERT_EQ(users->dealUserType(), 1);
    QTest::keyClicks(users->passwordTF(), "N3wPass!");
    QTest::keyClicks(users->surePwdTF(), "N3wPass!");
    EXPECT_EQ(users->passwordTF()->text(), "N3wPass!");
    EXPECT_EQ(users->surePwdTF()->text(), "N3wPass!");
    QTest::mouseClick(users->saveBtn(), Qt::LeftButton);
    spinFor(200);
    const QString after = QString::fromStdString(dbtest::sqlite(db, "select password from tab_Users where userName='admin';")).trimmed();
    EXPECT_NE(after.toStdString() + "\n", before);
    EXPECT_TRUE(UserPassword::isStoredHash(after)) << after.toStdString();
    EXPECT_EQ(UserPassword::verify(after, "N3wPass!"), UserPassword::Match::Yes);
}

TEST_F(SettingsWindow, AFiveSecondPressUnlocksTheRunLog) {
    clickMenu("版本信息");
    QPointer<LongPressLabel> name = settings->vesrionVC()->nameLabel();
    ASSERT_TRUE(name);
    EXPECT_EQ(name->text(), "WZP2PForMac");
    QTest::mousePress(name, Qt::LeftButton);
    // Not before the five seconds: the menu stays as it is through 4.5 s.
    EXPECT_TRUE(wztest::spinQuietFor(std::chrono::milliseconds(4500), [&] { return settings->menuButtons().size() != 5; }))
        << "unlocked early";
    ASSERT_TRUE(spinUntil([&] { return settings->menuButtons().size() == 6; }, 5000));
    if (name) QTest::mouseRelease(name, Qt::LeftButton);
    EXPECT_EQ(settings->menuButtons().last()->text(), "运行日志");
    EXPECT_TRUE(settings->menuButtons().last()->isChecked());
    EXPECT_EQ(settings->currentVC(), settings->runLogVC());
    const QString file = processRunLog().currentFilePath();
    const QString folder = QDir(wz::userFolder(wz::UserFolder::Downloads)).filePath("WZP2PForMacCacheLogToDoc");
    EXPECT_EQ(QFileInfo(file).absolutePath(), folder);
    std::printf("run log line\n");
    std::fflush(stdout);
    EXPECT_GT(QFileInfo(file).size(), 0);
    // switched off again: the menu loses the item
    QTest::mouseClick(settings->runLogVC()->runLogIsOn_Btn(), Qt::LeftButton, {}, QPoint(8, 11));
    EXPECT_TRUE(spinUntil([&] { return !processRunLog().isWritingToFile() && settings->menuButtons().size() == 5; }));
    EXPECT_EQ(settings->currentVC(), settings->devManageVC());
}

TEST_F(SettingsWindow, TheSdCardPageShowsAndEditsTheSchedule) {
    clickMenu("参数设置");
    ParametersViewController *params = settings->paramsVC();
    DeviceListOutlineView *tree = params->outLineV();
    ASSERT_EQ(tree->numberOfRows(), 2);
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualRect(tree->itemAtRow(1)).center());
    ASSERT_TRUE(spinUntil([&] { return params->nowHighLightItem() && params->nowHighLightItem()->dev_uid == kSimUid; }));
    QMRButton *item = buttonTitled(params->settingItemButtons(), "SD卡");
    ASSERT_TRUE(item);
    QTest::mouseClick(item, Qt::LeftButton);
    auto *page = qobject_cast<SDCardSettingsViewController *>(params->currentVC());
    ASSERT_TRUE(page);
    ASSERT_TRUE(spinUntil([&] { return page->quantumTime() && page->recAutoParam(); }));
    EXPECT_TRUE(spinUntil([&] {
        return page->sdCard_TotalCapacity_Range_Label()->text() == "8192MB" && page->recordTimeLength_TF()->text() == "300";
    })) << page->sdCard_TotalCapacity_Range_Label()->text().toStdString() << " "
        << page->recordTimeLength_TF()->text().toStdString();
    OneWeekRecSelectHalfAnHourView *editor = page->oneWeekSelctView();
    ASSERT_TRUE(editor->isVisible());
    // The camera records all week: every cell green, once the schedule that
    // came with the values above has reached the screen.
    auto cellColour = [&](int day, int slot) { return pixelAt(editor, editor->cellCentre(day, slot)); };
    const auto allGreen = [&] {
        for (auto [day, slot] : {std::pair{0, 0}, {3, 20}, {6, 47}})
            if (!near(cellColour(day, slot), 75, 200, 50)) return false;
        return true;
    };
    EXPECT_TRUE(spinUntil(allGreen)) << std::hex << cellColour(0, 0) << " " << cellColour(3, 20) << " "
                                     << cellColour(6, 47);

    QTest::mouseClick(page->clearAllList_Btn(), Qt::LeftButton);
    EXPECT_TRUE(spinUntil([&] { return near(cellColour(3, 20), 255, 255, 255); })) << std::hex << cellColour(3, 20);
    // A click toggles one cell; a drag a rectangle of them.
    QTest::mouseClick(editor, Qt::LeftButton, {}, editor->cellCentre(2, 10));
    ASSERT_TRUE(spinUntil([&] { return near(cellColour(2, 10), 75, 200, 50); }));
    EXPECT_TRUE(near(cellColour(2, 11), 255, 255, 255));
    QTest::mousePress(editor, Qt::LeftButton, {}, editor->cellCentre(4, 30));
    QTest::mouseMove(editor, editor->cellCentre(5, 33));
    QTest::mouseRelease(editor, Qt::LeftButton, {}, editor->cellCentre(5, 33));
    EXPECT_TRUE(spinUntil([&] {
        return near(cellColour(4, 30), 75, 200, 50) && near(cellColour(5, 33), 75, 200, 50) &&
               near(cellColour(5, 34), 255, 255, 255);
    })) << std::hex << cellColour(4, 30) << " " << cellColour(5, 33) << " " << cellColour(5, 34);
    // Set: the notice, closed from within its modal run; the camera holds
    // the edited week.
    QString notice;
    QTimer closer;
    closer.setInterval(50);
    QObject::connect(&closer, &QTimer::timeout, [&] {
        if (MessageWindowController *w = page->messageHost().window(MessageWindowKind::TipOfDevManage)) {
            notice = w->tipContentLabel()->text();
            w->sureBtn()->click();
        }
    });
    closer.start();
    QTest::mouseClick(page->setSDCardInfos_Btn(), Qt::LeftButton);
    ASSERT_TRUE(spinUntil([&] { return !notice.isEmpty(); }));
    EXPECT_EQ(notice, "设置成功!");
    const std::vector<uint8_t> week = rig.sim->state().schedule();
    EXPECT_EQ(week[4 + 49 * 4 + 31], 'P');
    EXPECT_EQ(week[4 + 49 * 3 + 20], 'N');
}

}  // namespace
