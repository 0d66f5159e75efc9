// The page around its players: searching (order, notices, the wait and the
// stale rows), the list's right-click "Show in Finder", the tile menu, the
// left pane, full screen with the main window's handshake, and snapshots.
#include "tests/WZP2PForMac/localplayback/LocalPageFixture.h"
#include "tests/support/QtWait.h"

#include "WZP2PForMac/localplayback/LocalFileReveal.h"
#include "WZP2PForMac/localplayback/LocalPlayBackControlBarView.h"
#include "WZP2PForMac/localplayback/LocalPlayBackShowImageView.h"
#include "WZP2PForMac/localplayback/LocalSearchBottomView.h"
#include "WZP2PForMac/localplayback/LocalVideoPlayBackView.h"
#include "WZP2PForMac/shell/AddProgressView.h"
#include "WZP2PForMac/shell/CustomTableView.h"
#include "WZP2PForMac/shell/GeneralSetsSingleClass.h"
#include "WZP2PForMac/shell/MainWindowState.h"
#include "WZP2PForMac/shell/UserDefaultsKeys.h"
#include "WzP2PSDK/control/LocalVideoItem.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/UserDefaults.h"

#include <QComboBox>
#include <QContextMenuEvent>
#include <QDirIterator>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <QTimeEdit>

namespace {

using namespace localtest;
using wz::localplay::RecordingKind;

// Returns the texts of the page's current rows in display order, so whole lists can be compared.
QStringList rowTexts(const LocalPlayBackViewController &page) {
    QStringList out;
    for (const auto &item : page.localVideoArr()) out << item->showStr();
    return out;
}

// All five files are corrupt because only listing is checked here. The 100000 file is deleted
// before the page opens.
TEST_F(LocalPageTest, ASearchListsLiveRecordingsThenDownloadsAndDropsRowsWithoutFiles) {
    addDevice(kUid, "front door");
    addRecording(RecordingKind::Live, "130000", "130010", FileKind::Corrupt);
    addRecording(RecordingKind::Live, "090000", "090010", FileKind::Corrupt);
    addRecording(RecordingKind::Download, "080000", "080010", FileKind::Corrupt, 4, 1);
    addRecording(RecordingKind::Download, "070000", "070010", FileKind::Corrupt, 4, 2);
    const QString gone = addRecording(RecordingKind::Live, "100000", "100010", FileKind::Corrupt);
    ASSERT_TRUE(QFile::remove(gone));
    openPage();
    EXPECT_EQ(page_->bottomV()->devNameArr(), QStringList({"front door"}));

    // The date picker still holds today while the rows are dated kDay, so this search finds
    // nothing. It shows the search state and the disabled button during a run.
    page_->bottomV()->search_Btn()->click();  // today: nothing there
    EXPECT_TRUE(page_->isInSearchState());
    EXPECT_FALSE(page_->bottomV()->search_Btn()->isEnabled());
    ASSERT_TRUE(waitFor([&] { return !page_->isInSearchState(); }));
    EXPECT_TRUE(page_->localVideoArr().empty());
    EXPECT_TRUE(page_->bottomV()->search_Btn()->isEnabled());
    EXPECT_EQ(AddProgressView::noticeBox(), nullptr);

    // Kind 0 lists live rows by start time, then downloads by start time. Live rows get N, a
    // download with recType 2 gets P, and one with recType 1 gets A.
    searchDay(0);
    EXPECT_EQ(rowTexts(*page_), QStringList({"N20240101_090000_090010.mp4", "N20240101_130000_130010.mp4",
                                            "[D]P20240101_070000_070010.mp4", "[D]A20240101_080000_080010.mp4"}));
    ASSERT_EQ(page_->realVideoArr().size(), 4);
    // realVideoArr holds full paths in the same order as the rows, under a folder per kind, device
    // and day.
    EXPECT_TRUE(page_->realVideoArr()[0].endsWith("Folder_RecordVideo_LiveShow/ABCD-123456-EFGHI/20240101/20240101_090000.mp4"));
    EXPECT_TRUE(page_->realVideoArr()[2].endsWith("Folder_Download_OnlineVideo/ABCD-123456-EFGHI/20240101/20240101_070000.mp4"));
    // The row whose file was deleted is gone from the table, the others stay.
    EXPECT_EQ(dbtest::sqlite(path_, "SELECT startTime FROM tab_LocalVideos ORDER BY startTime;"),
              "070000\n080000\n090000\n130000\n");
    // The list shows the rows with their texts as tooltips.
    ASSERT_NE(page_->tableV(), nullptr);
    // The search also deleted the row for the missing file, and the list's model carries each
    // row's text as its tooltip.
    QAbstractItemModel *model = page_->tableV()->model();
    ASSERT_EQ(model->rowCount(), 4);
    EXPECT_EQ(model->data(model->index(3, 0), Qt::ToolTipRole).toString(), "[D]A20240101_080000_080010.mp4");
    EXPECT_EQ(model->headerData(0, Qt::Horizontal, Qt::DisplayRole).toString(), "列表");

    // Only the 080000 start falls within 07:59:59 to 08:00:00.
    searchDay(2, "075959", "080000");
    EXPECT_EQ(rowTexts(*page_), QStringList({"[D]A20240101_080000_080010.mp4"}));
}

// With no device, the search stops at a notice and never enters the search state.
TEST_F(LocalPageTest, SearchesThatCannotRunSayWhyAndKeepTheList) {
    openPage();
    page_->bottomV()->search_Btn()->click();
    EXPECT_EQ(modal_.texts, std::vector<QString>({"当前无设备"}));
    EXPECT_FALSE(page_->isInSearchState());

    addDevice(kUid);
    addRecording(RecordingKind::Live, "090000", "090010", FileKind::Corrupt);
    // The device was added after openPage, so hiding and showing the view makes the page read the
    // device list again.
    page_->pageView()->hide();  // the device list is read as the page appears
    page_->pageView()->show();
    searchDay(1);
    ASSERT_EQ(page_->localVideoArr().size(), 1u);
    // An end before the start is rejected with a notice, and the earlier result stays listed.
    page_->bottomV()->startTime_DatePicker()->setTime(QTime(10, 0));
    page_->bottomV()->endTime_DatePicker()->setTime(QTime(9, 0));
    page_->bottomV()->search_Btn()->click();
    EXPECT_EQ(modal_.texts.back(), "结束时间不能小于开始时间");
    EXPECT_EQ(page_->localVideoArr().size(), 1u);
    EXPECT_FALSE(page_->isInSearchState());

    // Without Metal support nothing starts.
    defaults_->setBool(false, wz::keys::kIsSupportMetal);
    // With Metal turned off in the defaults, a double-click only shows a notice and no handling
    // starts.
    page_->tableViewDoubleClick(0);
    EXPECT_EQ(modal_.texts.back(), "当前配置不支持，请联系技术人员");
    EXPECT_FALSE(page_->nowIsDealingDoubleClick());
}

TEST_F(LocalPageTest, TheListsRightClickShowsTheFileInTheFileManager) {
    addDevice(kUid);
    addRecording(RecordingKind::Live, "090000", "090010", FileKind::Corrupt);
    const QString second = addRecording(RecordingKind::Live, "100000", "100010", FileKind::Corrupt);
    openPage();
    searchDay(1);
    QStringList opened;
    // The hook stands in for the file manager, and `choose` makes the caught menu trigger that
    // item.
    wz::localplay::setOpenFolderHook([&](const QString &folder) { opened << folder; });
    menus_.choose = "Show in Finder";

    VideoListTableView *table = page_->tableV();
    const QRect secondRow = table->visualRect(table->model()->index(1, 0));
    // The right press sets the row's file path before any menu is asked for.
    QTest::mousePress(table->viewport(), Qt::RightButton, {}, secondRow.center());
    EXPECT_EQ(table->selectFilePath(), second);
    // The context menu event is sent by hand, since mousePress does not produce one.
    QContextMenuEvent menuEvent(QContextMenuEvent::Mouse, secondRow.center(), table->viewport()->mapToGlobal(secondRow.center()));
    QCoreApplication::sendEvent(table->viewport(), &menuEvent);
    EXPECT_EQ(menus_.shown, 1);
    EXPECT_EQ(menus_.lastMenuTitle, "处理本地文件");
    EXPECT_EQ(menus_.lastTitles, QStringList({"Show in Finder"}));
    // No file manager answers here: the file's folder is opened instead.
    ASSERT_TRUE(waitFor([&] { return !opened.isEmpty(); }, 10000));
    EXPECT_EQ(opened.first(), wz::localplay::folderOfFile(second));

    // Below the last row: no path, no menu.
    QTest::mousePress(table->viewport(), Qt::RightButton, {}, QPoint(10, table->viewport()->height() - 5));
    // A press below the last row clears the path. With no path, a right-click shows no menu, so
    // `shown` stays 1.
    EXPECT_TRUE(table->selectFilePath().isEmpty());
    page_->rightMouseDown(QPoint());
    EXPECT_EQ(menus_.shown, 1);
    // The hook is reset so it does not outlive this test.
    wz::localplay::setOpenFolderHook({});
}

TEST_F(LocalPageTest, TheTileMenuFollowsTheSelectedTileAndWaitsForTheSearch) {
    openPage();
    // Tile 2 is the third tile, which the name label shows as channel 03.
    LocalPlayBackShowImageView *tile = grid()->tileOfIndex(2);
    QTest::mousePress(grid(), Qt::RightButton, {}, tile->geometry().center());
    EXPECT_EQ(grid()->selectLiveShowV(), tile);
    EXPECT_EQ(menus_.lastMenuTitle, "处理播放视图");
    EXPECT_EQ(menus_.lastTitles, QStringList({"全屏", "自动调整", "抓拍", "停止播放", "所有停止播放"}));
    // Item 1 is "自动调整".
    EXPECT_EQ(menus_.lastEnabled[1], false);  // no recording: nothing to adjust
    EXPECT_EQ(menus_.lastChecked[1], false);
    QCoreApplication::processEvents();
    EXPECT_EQ(grid()->nameLabel()->text(), "[本地回放] [通道 03]");

    // "自动调整" on a tile with a recording toggles its fit.
    tile->localVidItem = LocalVideoItem::initWithUidStr(kUid, kDay, "090000", "090010", 0, "mp4", false);
    menus_.choose = "自动调整";
    QTest::mousePress(grid(), Qt::RightButton, {}, tile->geometry().center());
    EXPECT_EQ(menus_.lastChecked[1], true);
    EXPECT_FALSE(tile->isAutoAdjust);

    // While a search runs the menu is held back.
    addDevice(kUid);
    page_->pageView()->hide();
    page_->pageView()->show();
    // A device now exists, so this search runs. While it runs, a right press shows no menu.
    page_->bottomV()->search_Btn()->click();
    ASSERT_TRUE(page_->isInSearchState());
    const int shown = menus_.shown;
    QTest::mousePress(grid(), Qt::RightButton, {}, tile->geometry().center());
    EXPECT_EQ(menus_.shown, shown);
    // The wait lets the search finish before teardown.
    ASSERT_TRUE(waitFor([&] { return !page_->isInSearchState(); }));
}

TEST_F(LocalPageTest, ThePaneButtonHidesThePaneAndTheGridTakesItsRoom) {
    openPage();
    // The volume starts at the output volume saved at launch.
    EXPECT_FLOAT_EQ(defaults_->floatForKey(wz::keys::kLocalPlayVoiceNumber), 0.8f);
    EXPECT_NEAR(bar()->voiceSlider()->doubleValue(), 0.8, 1e-3);
    const int pageWidth = page_->pageView()->width();
    QPushButton *button = page_->views().closeShowLeftV_Btn;
    // The pane takes 200 (the button's x when the pane shows). The grid's width is the page width
    // less 206.25 with the pane and less 6.25 without it.
    EXPECT_EQ(grid()->width(), int(wz::localplay::evenWhole(pageWidth - 206.25)));
    button->click();
    EXPECT_TRUE(page_->views().leftV->isHidden());
    EXPECT_EQ(button->x(), 0);
    EXPECT_EQ(grid()->width(), int(wz::localplay::evenWhole(pageWidth - 6.25)));
    EXPECT_EQ(grid()->width() % 2, 0);
    button->click();
    EXPECT_FALSE(page_->views().leftV->isHidden());
    EXPECT_EQ(button->x(), 200);
}

// The shell tells the page it appears and then shows its view, which tells
// it again: one list is made, not a second laid over the first.
TEST_F(LocalPageTest, AShowingToldTwiceMakesOneList) {
    openPage();
    page_->pageView()->hide();
    // The page is told it appears twice: once by viewWillAppear and once by the show. Only one
    // visible table may result.
    page_->viewWillAppear();
    page_->pageView()->show();
    QCoreApplication::processEvents();
    int shown = 0;
    for (const VideoListTableView *t : page_->views().leftV->findChildren<VideoListTableView *>())
        shown += t->isVisible();
    EXPECT_EQ(shown, 1);
    page_->viewWillDisappear();
    page_->pageView()->hide();
    // After the page disappears, its table is released.
    EXPECT_EQ(page_->tableV(), nullptr);
}

TEST_F(LocalPageTest, FullScreenGoesWithTheMainWindowAndBack) {
    openPage();
    // The main window's side, as the shell runs it.
    bool windowFullScreen = false;
    bool chromeShown = true;
    ShellPages pages;
    pages.localPlayVC = page_.get();
    std::unique_ptr<MainWindowState> state;
    MainWindowState::Hooks hooks;
    hooks.showChrome = [&](bool show) { chromeShown = show; };
    // This stands in for the window: it calls the state's will-enter or will-exit according to the
    // flag, then flips the flag.
    hooks.toggleFullScreen = [&] {
        if (windowFullScreen) state->windowWillExitFullScreen();
        else state->windowWillEnterFullScreen();
        windowFullScreen = !windowFullScreen;
    };
    // The page provider always answers with this page.
    state = std::make_unique<MainWindowState>(pages, [&]() -> ShellPage * { return page_.get(); }, hooks);
    // The page's request for full screen is routed into the main window state.
    page_->setClickTheItemFullScreen([&] { state->localPlayRequestedFullScreen(); });
    const int pageHeight = page_->pageView()->height();

    bar()->fullScreenBtn()->click();
    ASSERT_TRUE(waitFor([&] { return windowFullScreen; }, 5000));
    EXPECT_TRUE(page_->isFullScreenItemState());
    EXPECT_FALSE(page_->isDealingFullScreenBlock());
    EXPECT_FALSE(chromeShown);
    // Only the grid: pane, panel and button gone, the grid over the bar's strip.
    EXPECT_EQ(page_->views().leftV->width(), 0);
    EXPECT_FALSE(page_->bottomV()->isVisible());
    EXPECT_EQ(page_->views().closeShowLeftV_Btn->width(), 0);
    EXPECT_EQ(grid()->x(), 0);
    // With the pane and bar strip gone, the grid takes the page's whole height. In the normal
    // layout it loses 25.
    EXPECT_EQ(grid()->height(), int(wz::localplay::evenWhole(pageHeight)));
    EXPECT_FALSE(grid()->isTitleBarShown());
    EXPECT_TRUE(grid()->isFullScreen());

    // The bar's button again only asks for full screen once more.
    bar()->fullScreenBtn()->click();
    EXPECT_TRUE(wztest::spinQuietFor(std::chrono::milliseconds(100), [&] { return !windowFullScreen; }));

    // The tile menu's "全屏", checked now, leaves.
    menus_.choose = "全屏";
    QTest::mousePress(grid(), Qt::RightButton, {}, grid()->tileOfIndex(0)->geometry().center());
    // "全屏" was checked before being triggered, which leaves full screen.
    EXPECT_EQ(menus_.lastChecked[0], true);
    ASSERT_TRUE(waitFor([&] { return !windowFullScreen; }, 5000));
    EXPECT_FALSE(page_->isFullScreenItemState());
    EXPECT_TRUE(chromeShown);
    EXPECT_EQ(page_->views().leftV->width(), 200);
    EXPECT_TRUE(page_->bottomV()->isVisible());
    EXPECT_TRUE(grid()->isTitleBarShown());
    EXPECT_FALSE(grid()->isFullScreen());
    EXPECT_EQ(grid()->height(), int(wz::localplay::evenWhole(pageHeight - 25)));

    // The window's own way into full screen keeps the normal layout.
    state->windowWillEnterFullScreen();
    EXPECT_FALSE(page_->isFullScreenItemState());
    EXPECT_EQ(page_->views().leftV->width(), 200);
}

TEST_F(LocalPageTest, SnapshotsAreJpegUnderPngNamesAndTheFirstSaysWhere) {
    addDevice(kUid);
    // The 12 seconds leave enough playing time for a snapshot after one second.
    addRecording(RecordingKind::Live, "090000", "090100", FileKind::Mp4, 12);
    openPage();
    page_->takePhoto();  // an idle tile: nothing, not even the notice
    EXPECT_FALSE(defaults_->boolForKey(wz::keys::kNotFirstTime_SnapShot_LocalPlay));

    searchDay(1);
    playRow(0);
    // The wait lasts until the selected tile has played at least one second.
    ASSERT_TRUE(waitFor([&] { return grid()->selectLiveShowV()->playTime >= 1; }));
    bar()->photoBtn()->click();
    auto *notice = qobject_cast<QLabel *>(AddProgressView::noticeText());
    ASSERT_NE(notice, nullptr);
    const QString root = wz::picturesFolder() + "/Folder_TakePhoto_LocalVideo";
    EXPECT_EQ(notice->text(), "本地回放抓拍路径:" + root);
    EXPECT_TRUE(defaults_->boolForKey(wz::keys::kNotFirstTime_SnapShot_LocalPlay));

    // Snapshots are filed under today's date, not kDay.
    const QString folder = root + "/" + kUid + "/" + QDate::currentDate().toString("yyyyMMdd");
    QStringList files = QDir(folder).entryList(QDir::Files);
    ASSERT_EQ(files.size(), 1) << folder.toStdString();
    EXPECT_TRUE(QRegularExpression("^PIC_\\d{8}_\\d{6}\\.png$").match(files[0]).hasMatch()) << files[0].toStdString();
    // The check runs only where ffprobe is installed: the .png file holds 160 x 120 mjpeg.
    if (wztest::haveTool("ffprobe")) {
        std::string out;
        ASSERT_EQ(0, wztest::run("ffprobe -v error -show_entries stream=codec_name,width,height -of csv=p=0 '" +
                                     (folder + "/" + files[0]).toStdString() + "'",
                                 &out));
        EXPECT_EQ(out, "mjpeg,160,120\n");
    }
    // Later snapshots say nothing; within one second they share a name.
    AddProgressView::deleteProgressViewIsCanTouch(window_.get(), true);
    page_->takePhoto();
    EXPECT_EQ(AddProgressView::noticeText(), nullptr);
    // There are at most two files, because a snapshot within the same second reuses the name.
    EXPECT_LE(QDir(folder).entryList(QDir::Files).size(), 2);
    // No temporary .part file may be left behind.
    EXPECT_TRUE(QDir(folder).entryList({"*.part"}, QDir::Files).isEmpty());
    // Players are stopped before teardown drops the page.
    page_->stopAllLocalVideoPlay();
}

}  // namespace
