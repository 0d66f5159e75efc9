// The settings page and its own child pages: the menu of five or six items
// and its rebuild when the run log is switched, the change report to the
// main window, the options page's save table and folder menu (and the
// OpenGL build's page of paths only), and the version and run-log pages.
#include "WZP2PForMac/settings/SettingViewController.h"

#include "WZP2PForMac/database/DataBase.h"
#include "WZP2PForMac/settings/SettingsWidgets.h"
#include "WZP2PForMac/settings/ShowInFileManager.h"
#include "WZP2PForMac/shell/CircleBorderView.h"
#include "WZP2PForMac/shell/GeneralSetsSingleClass.h"
#include "WZP2PForMac/shell/RunLog.h"
#include "WZP2PForMac/shell/UserDefaultsKeys.h"
#include "glviews/WzClientVariant.h"
#include "platform/foundation/UserDefaults.h"
#include "tests/WZP2PForMac/settings/SettingsTestSupport.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFileInfo>
#include <QScopeGuard>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using namespace settingstest;

// Each test gets its own temporary folder holding a fresh store and defaults file, plus a run log
// and recorders for notices and modal windows. The recorders are installed as the shared
// instances, so anything the page raises is captured instead of shown.
class SettingsArea : public ::testing::Test {
protected:
    void SetUp() override {
        // The recorders are installed before any page exists, so even the first toast or modal
        // reaches them. TearDown sets both back to null.
        PageNotices::setShared(&notices);
        ModalSession::setShared(&modal);
        store = DataBase::openAtPath(QString::fromStdString(dir.str() + "/quendal.sqlite"));
        defaults = std::make_unique<wz::UserDefaults>(QString::fromStdString(dir.str() + "/defaults.ini"));
    }
    void TearDown() override {
        // The page is destroyed first, while the shared notices and modal still point at this
        // fixture's members. Only after that are the process-wide hooks put back.
        page.reset();
        if (runLog.isOpenLogToDoc()) runLog.closeLogFromRunLogPage();
        PageNotices::setShared(nullptr);
        ModalSession::setShared(nullptr);
        wz::settings::setFolderOpener(nullptr);
        // The press duration and the folder opener are process-wide, so they are restored here.
        // Otherwise a 100 ms press or a recording opener would carry into later tests.
        VersionViewController::setPressDuration(std::chrono::milliseconds(5000));
    }
    void makePage() {
        // The page reads the fixture's store, defaults and run log. It must be shown for its child
        // pages to be built, since hiding it takes them down (see the first test).
        page = std::make_unique<SettingViewController>(store.get(), *defaults, runLog);
        page->resize(1600, 900);
        page->show();
    }
    // The version page shown and its name pressed (a long press after 100 ms).
    QPointer<LongPressLabel> pressTheVersionName() {
        // The duration is shortened so that the unlock fires inside the test's wait. The label is
        // held through a QPointer because the version page can go away while the mouse is still
        // down.
        VersionViewController::setPressDuration(std::chrono::milliseconds(100));
        page->clickToPresentSetItemVCwithButton(104);
        QPointer<LongPressLabel> name = page->vesrionVC()->nameLabel();
        if (name) QTest::mousePress(name, Qt::LeftButton);
        return name;
    }
    QStringList menu() {
        // Each entry has the form "tag:title", with a trailing "*" on the checked button. For
        // example, "100:设备管理*" means device management is showing.
        QStringList out;
        for (QMRButton *b : page->menuButtons())
            out << QString::number(wz::settings::tagOf(b)) + ":" + b->text() + (b->isChecked() ? "*" : "");
        return out;
    }

    wztest::TempDir dir;
    std::unique_ptr<DataBase> store;
    std::unique_ptr<wz::UserDefaults> defaults;
    RunLog runLog;
    NoticeLog notices;
    InstantModalSession modal;
    std::unique_ptr<SettingViewController> page;
};

// This is the menu as it first appears: five items, with tag 100 checked.
const QStringList kFive{"100:设备管理*", "101:参数设置", "102:用户管理", "103:其他管理", "104:版本信息"};

TEST_F(SettingsArea, TheMenuHasFiveItemsAndOpensOnDeviceManagement) {
    makePage();
    EXPECT_EQ(menu(), kFive);
    EXPECT_EQ(page->currentVC(), page->devManageVC());
    EXPECT_EQ(page->devManage_Tag(), 100u);
    EXPECT_EQ(page->version_Tag(), 0u);
    EXPECT_EQ(page->runLog_Tag(), 0u);
    // The frame of the third button (index 2) is fixed at y = 13.89 + 75, which is two steps of
    // 37.5 below the first button.
    EXPECT_EQ(SettingViewController::menuButtonFrame(2), QRectF(12.5, 13.89 + 75, 175, 23.61));

    page->clickToPresentSetItemVCwithButton(103);
    EXPECT_EQ(page->currentVC(), page->OtherManageVC());
    EXPECT_TRUE(page->OtherManageVC()->picNum_PopBtn());  // it appeared
    EXPECT_EQ(menu()[3], "103:其他管理*");
    // the item already shown: buttons only, no new appearance
    QComboBox *before = page->OtherManageVC()->picNum_PopBtn();
    // A second click on the tag already shown leaves the same pop-up object in place, which shows
    // the child page was not rebuilt.
    page->clickToPresentSetItemVCwithButton(103);
    EXPECT_EQ(page->OtherManageVC()->picNum_PopBtn(), before);
    // leaving the settings page takes the child page down; coming back builds it again
    page->hide();
    EXPECT_TRUE(page->OtherManageVC()->findChildren<QWidget *>(Qt::FindDirectChildrenOnly).isEmpty());
    page->show();
    EXPECT_TRUE(page->OtherManageVC()->picNum_PopBtn());
}

TEST_F(SettingsArea, TheRunLogItemComesAndGoesWithTheLog) {
    // The log is switched on before construction because the menu is built from the log's state at
    // that moment. The run log item takes tag 105 and the version item keeps 104.
    runLog.setIsOpenLogToDoc(true);  // on before the page loads: six items
    makePage();
    EXPECT_EQ(menu().size(), 6);
    EXPECT_EQ(page->runLog_Tag(), 105u);
    EXPECT_EQ(page->version_Tag(), 104u);
    EXPECT_EQ(page->currentVC(), page->devManageVC());
    runLog.setIsOpenLogToDoc(false);
    // The log is switched off and the page destroyed, so the next page starts again with five
    // items.
    page.reset();

    makePage();
    QPointer<LongPressLabel> name = pressTheVersionName();
    ASSERT_TRUE(name);
    // The unlock arrives through the event loop after the 100 ms press, so the test spins until
    // the sixth item appears. It then shows the run log page, posts "日志已打开", and writes type 1 to
    // a file under logFolderPath.
    ASSERT_TRUE(spinUntil([&] { return menu().size() == 6; }));
    if (name) QTest::mouseRelease(name, Qt::LeftButton);  // the version page has gone by now
    EXPECT_EQ(menu().last(), "105:运行日志*");
    EXPECT_EQ(page->currentVC(), page->runLogVC());
    EXPECT_EQ(notices.toasts(), std::vector<QString>{"日志已打开"});
    EXPECT_TRUE(runLog.isOpenLogToDoc());
    EXPECT_EQ(runLog.inLogDocType(), 1);
    EXPECT_TRUE(QFileInfo(runLog.currentFilePath()).exists());
    EXPECT_TRUE(runLog.currentFilePath().startsWith(RunLog::logFolderPath()));

    // the page's choices reach the log; its switch turns it off
    page->runLogVC()->errorLogOn_Btn()->click();
    // Choosing errors only sets the log's type to 2 and unchecks the all-log button.
    EXPECT_EQ(runLog.inLogDocType(), 2);
    EXPECT_FALSE(page->runLogVC()->allLogOn_Btn()->isChecked());
    EXPECT_EQ(page->runLogVC()->runLog_Path_Label()->text(), RunLog::logFolderPath());
    // The on/off switch closes the log and its file, posts "日志已关闭", takes the menu back to kFive
    // and returns to device management.
    page->runLogVC()->runLogIsOn_Btn()->click();
    EXPECT_FALSE(runLog.isOpenLogToDoc());
    EXPECT_FALSE(runLog.isWritingToFile());
    EXPECT_EQ(notices.toasts().back(), "日志已关闭");
    EXPECT_EQ(menu(), kFive);
    EXPECT_EQ(page->currentVC(), page->devManageVC());
}

TEST_F(SettingsArea, TheOpenGLBuildHasNoRunLogToUnlock) {
    setClientVariant(kOpenGLBuild);
    // The scope guard puts the newer build back even when an ASSERT returns early.
    const auto restore = qScopeGuard([] { setClientVariant(kNewerBuild); });
    makePage();
    QPointer<LongPressLabel> name = pressTheVersionName();
    ASSERT_TRUE(name);
    // Held six times the 100 ms press, nothing unlocks.
    EXPECT_TRUE(wztest::spinQuietFor(std::chrono::milliseconds(600), [&] { return menu().size() != 5; }));
    if (name) QTest::mouseRelease(name, Qt::LeftButton);
    EXPECT_EQ(page->currentVC(), page->vesrionVC());
    EXPECT_FALSE(runLog.isOpenLogToDoc());
    EXPECT_FALSE(runLog.isWritingToFile());
    EXPECT_TRUE(notices.toasts().empty());
    // Unlocked some other way, the log still has no page here.
    runLog.setIsOpenLogToDoc(true);
    // logOpened is called directly, as the unlock would call it. In this build the menu still
    // keeps five items.
    page->logOpened();
    EXPECT_EQ(menu().size(), 5);
}

TEST_F(SettingsArea, ChangesAreReportedToTheMainWindow) {
    makePage();
    // With no callback set, reportChange only raises the flag.
    page->reportChange();  // without a callback the flag stays up
    EXPECT_TRUE(page->isNeedLiveShowRefrenshData());
    int reloads = 0;
    // The callback counts a reload only while the flag is up, then lowers it, so one report gives
    // exactly one reload.
    page->setFinalNeedLiveShowRefrenshDataBlock([&] {
        if (page->isNeedLiveShowRefrenshData()) ++reloads;
        page->setIsNeedLiveShowRefrenshData(false);
    });
    // The user page's block reaches the settings page's callback, which gives one reload and
    // clears the flag.
    page->userManageVC()->needLiveShowRefrenshDataBlock();
    EXPECT_EQ(reloads, 1);
    EXPECT_FALSE(page->isNeedLiveShowRefrenshData());
    page->resignAllSettingVCTextFieldToBecomeInValid();  // nothing to end: no harm
}

// Each row gives the stored total and saved-local modes and the chosen pop-up item. It then gives
// the expected stored values, the flag, and whether saveOptions returns true (the notice). The new
// total is the item plus 4. For example, row 3 (7, 7, item 0) stores 4, lowers saved-local from 7
// to 4 and sets the flag. Row 4 raises the total to 7 but leaves saved-local at 4.
TEST_F(SettingsArea, OptionsSaveTable) {
    struct Case {
        qint64 total, savedLocal;
        int item;
        qint64 newTotal, newSavedLocal;
        bool flag, notice;
    } cases[] = {
        {4, 4, 2, 6, 4, false, true},   // "二十五画面" over 4
        {6, 4, 2, 6, 4, false, false},  // again: nothing changed
        {7, 7, 0, 4, 4, true, true},    // lowered below the layout in use
        {4, 4, 3, 7, 4, false, true},
        {0, 0, 0, 4, 0, false, true},   // nothing stored: 4 and the notice
        {9, 2, 1, 5, 2, false, true},
    };
    for (const Case &c : cases) {
        auto &state = GeneralSetsSingleClass::shareGeneralSetsSingleClass();
        // The flag lives in a singleton, so it is cleared on each row. That way each row's
        // expectation reflects only its own call.
        state.setHasSettedTotalPicNumStyle(false);
        defaults->setInteger(c.total, wz::keys::kTotal_Picture_Number_Mode);
        defaults->setInteger(c.savedLocal, wz::keys::kSaved_Local_Picture_Number_Mode);
        EXPECT_EQ(OtherManageViewController::saveOptions(*defaults, c.item, c.item % 2 == 1), c.notice) << c.item;
        EXPECT_EQ(defaults->integerForKey(wz::keys::kTotal_Picture_Number_Mode), c.newTotal);
        EXPECT_EQ(defaults->integerForKey(wz::keys::kSaved_Local_Picture_Number_Mode), c.newSavedLocal);
        EXPECT_EQ(state.hasSettedTotalPicNumStyle(), c.flag);
        EXPECT_EQ(defaults->boolForKey(wz::keys::kIsNeed_AutoConnectAllDevices_WhenLuanch), c.item % 2 == 1);
    }
    // Stored layouts 4 to 7 map to pop-up items 0 to 3. Anything else, such as 0, 3 or 8, maps to
    // item 0.
    for (qint64 stored : {4, 5, 6, 7, 0, 3, 8})
        EXPECT_EQ(OtherManageViewController::popUpIndexOfLayout(stored), stored >= 4 && stored <= 7 ? stored - 4 : 0);
}

TEST_F(SettingsArea, TheOptionsPageShowsTheStoredOptionsAndItsFolders) {
    // A stored 6 is expected to show as pop-up item 2, following the mapping above.
    defaults->setInteger(6, wz::keys::kTotal_Picture_Number_Mode);
    defaults->setBool(true, wz::keys::kIsNeed_AutoConnectAllDevices_WhenLuanch);
    makePage();
    page->clickToPresentSetItemVCwithButton(103);
    OtherManageViewController *options = page->OtherManageVC();
    EXPECT_EQ(options->picNum_PopBtn()->currentIndex(), 2);
    EXPECT_TRUE(options->luanchAutoConnectAllDev_Btn()->isChecked());
    const QList<QMRTextField *> paths = options->pathLabels();
    ASSERT_EQ(paths.size(), 5);
    EXPECT_EQ(paths[0]->text(), OtherManageViewController::mediaFolders()[0]);
    EXPECT_TRUE(paths[3]->text().endsWith("/Folder_Download_OnlineVideo"));

    // turning the box off and saving writes NO without a notice
    options->luanchAutoConnectAllDev_Btn()->setChecked(false);
    // The layout is unchanged here, so saving writes the unchecked box without opening the restart
    // notice window.
    options->saveBtn()->click();
    EXPECT_FALSE(defaults->boolForKey(wz::keys::kIsNeed_AutoConnectAllDevices_WhenLuanch));
    EXPECT_FALSE(options->messageHost().window(MessageWindowKind::LongTipOfDevManage));
    // Changing to item 3 changes the layout, so the LongTipOfDevManage window appears with the
    // restart text.
    options->picNum_PopBtn()->setCurrentIndex(3);
    options->saveBtn()->click();
    ASSERT_TRUE(options->messageHost().window(MessageWindowKind::LongTipOfDevManage));
    EXPECT_EQ(options->messageHost().window(MessageWindowKind::LongTipOfDevManage)->tipContentLabel()->text(),
              OtherManageViewController::restartNoticeText());

    // the folder menu: only over a path, and only an existing folder opens
    QStringList opened;
    // The opener is replaced by a recorder that returns true, so no file manager is started.
    // TearDown clears it.
    wz::settings::setFolderOpener([&](const QString &f) {
        opened << f;
        return true;
    });
    const QPoint onPath = paths[1]->mapTo(options, QPoint(3, 3));
    // onPath is 3 px inside the second path field. onLabel is 20 px to its left, so a right click
    // there chooses no folder.
    const QPoint onLabel = paths[1]->mapTo(options, QPoint(-20, 3));
    options->rightMouseDown(onLabel, {});
    EXPECT_TRUE(options->localPathForMenu().isEmpty());
    EXPECT_EQ(wz::settings::folderAt(options, {{paths[1], "x"}}, onPath), "x");
    const QPoint corner = paths[1]->mapTo(options, QPoint(paths[1]->width(), paths[1]->height()));
    // The exact bottom-right corner (width, height) still counts as inside the field, but one
    // pixel further right does not.
    EXPECT_EQ(wz::settings::folderAt(options, {{paths[1], "x"}}, corner), "x");  // edges count
    EXPECT_EQ(wz::settings::folderAt(options, {{paths[1], "x"}}, corner + QPoint(1, 0)), QString());
    // With no folder chosen by the menu, nothing reaches the opener.
    options->openFolder();  // no folder chosen
    EXPECT_TRUE(opened.isEmpty());
    // A missing folder returns false without calling the opener; an existing one returns true and
    // is passed to it once.
    EXPECT_FALSE(wz::settings::showFolderInFileManager(dir.str().c_str() + QString("/missing")));
    EXPECT_TRUE(wz::settings::showFolderInFileManager(QString::fromStdString(dir.str())));
    EXPECT_EQ(opened, QStringList{QString::fromStdString(dir.str())});
}

TEST_F(SettingsArea, TheOpenGLBuildsOptionsPageShowsFourPathsOnly) {
    setClientVariant(kOpenGLBuild);
    const auto restore = qScopeGuard([] { setClientVariant(kNewerBuild); });
    makePage();
    page->clickToPresentSetItemVCwithButton(103);
    OtherManageViewController *options = page->OtherManageVC();
    EXPECT_FALSE(options->picNum_PopBtn());
    EXPECT_FALSE(options->luanchAutoConnectAllDev_Btn());
    EXPECT_FALSE(options->saveBtn());
    // This build's options page has a single titled group with four read-only fields, none of
    // which offers the folder menu.
    auto *group = options->findChild<CircleBorderView *>();
    ASSERT_TRUE(group);
    EXPECT_EQ(group->title(), "路径信息");
    const QStringList all = OtherManageViewController::mediaFolders();
    const QList<QMRTextField *> paths = options->pathLabels();
    ASSERT_EQ(paths.size(), 4);
    // Remote snapshots, local snapshots, live snapshots, live recordings.
    const int shown[] = {4, 2, 1, 0};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(paths[i]->text(), all[shown[i]]) << i;
        EXPECT_TRUE(paths[i]->isReadOnly());
        EXPECT_NE(paths[i]->contextMenuPolicy(), Qt::CustomContextMenu);  // no folder menu
    }
    QStringList captions;
    // Captions are the group's other text fields, meaning those not returned by pathLabels.
    for (QMRTextField *f : group->findChildren<QMRTextField *>())
        if (!paths.contains(f)) captions << f->text();
    EXPECT_EQ(captions, (QStringList{"远程回放抓拍路径:", "本地回放抓拍路径:", "直播界面抓拍路径:", "直播界面录制路径:"}));
}

}  // namespace
