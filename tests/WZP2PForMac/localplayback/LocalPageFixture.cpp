/*
 * Sets up a local playback page for tests, in a window of its own and over a home folder, database
 * and user defaults that belong to the test. SetUp points HOME and the XDG folders into the test
 * directory, turns Metal support on, sets the system volume to 0.8 and installs the caught notice
 * and menu objects as the shared ones. TearDown undoes these steps in reverse. addRecording writes
 * a file into the day folder a search reads and inserts its row. openPage warms a private player
 * once per process before building the page, and searchDay, selectTile and playRow then drive the
 * page through waitFor.
 */
#include "tests/WZP2PForMac/localplayback/LocalPageFixture.h"

#include "WZP2PForMac/localplayback/LocalPlayBackControlBarView.h"
#include "WZP2PForMac/localplayback/LocalPlayBackShowImageView.h"
#include "WZP2PForMac/localplayback/LocalSearchBottomView.h"
#include "WZP2PForMac/localplayback/LocalVideoPlayBackView.h"
#include "WZP2PForMac/shell/ChoseDateButton.h"
#include "WZP2PForMac/shell/MessageWindows.h"
#include "WZP2PForMac/shell/UserDefaultsKeys.h"
#include "WzP2PSDK/metalview/WzMTKView.h"
#include "WzP2PSDK/metalview/WzSubMTKView.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/UserDefaults.h"
#include "tests/support/TestSupport.h"
#include "tests/WzP2PSDK/tools/player/PlayerTestUtil.h"
#include "WzP2PSDK/tools/player/WzPlayer.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimeEdit>

#include <fstream>

namespace localtest {

using wz::localplay::RecordingKind;

// A dialog that is not a MessageWindowController records an empty string. The window closes at
// once, so the caller never sits in a modal loop.
void CaughtModalSession::runModalForWindow(QDialog *window) {
    auto *w = qobject_cast<MessageWindowController *>(window);
    texts.push_back(w ? w->tipContentLabel()->text() : QString());
    window->close();
}

// Records the title, enabled flag and checked flag of each item, in item order, so tests can read
// them by position. The lists are cleared first, so they describe only this menu.
void CaughtMenus::popUp(QMenu &menu, const QPoint &) {
    ++shown;
    lastMenuTitle = menu.title();
    lastTitles.clear();
    lastEnabled.clear();
    lastChecked.clear();
    QAction *chosen = nullptr;
    for (QAction *a : menu.actions()) {
        lastTitles << a->text();
        lastEnabled << a->isEnabled();
        lastChecked << a->isChecked();
        // If several items share the title in `choose`, the last one wins. An empty `choose`
        // triggers nothing.
        if (!choose.isEmpty() && a->text() == choose) chosen = a;
    }
    // The trigger runs after the loop, so the recorded checked flags show the state from before
    // the action.
    if (chosen) chosen->trigger();
}

// Checks `done` before each 10 ms wait, so a condition that is already true returns at once. The
// budget is scaled by wztest::kSlowBuild: 20000 ms with a factor of 2 gives up after 40 s.
bool waitFor(const std::function<bool()> &done, int ms) {
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > qint64(ms) * wztest::kSlowBuild) return false;
        QTest::qWait(10);
    }
    return true;
}

void LocalPageTest::SetUp() {
    dbtest::StoreTest::SetUp();
    // When the base skips the test, none of the state below is set, and TearDown's restore loop
    // finds savedEnv_ empty.
    if (IsSkipped()) return;
    home_ = QString::fromStdString(dir_.str());
    // These are saved in the same order as the names array TearDown restores by index. A variable
    // that was unset comes back as an empty value.
    for (const char *v : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME"}) savedEnv_.append(qgetenv(v));
    qputenv("HOME", home_.toUtf8());
    qputenv("XDG_CONFIG_HOME", (home_ + "/config").toUtf8());
    qputenv("XDG_DATA_HOME", (home_ + "/data").toUtf8());
    wz::setDisplayName("LocalPlayTest");
    // The defaults file lives in the test's home, so each test starts from this file alone.
    defaults_ = std::make_unique<wz::UserDefaults>(home_ + "/defaults.ini");
    defaults_->setBool(true, wz::keys::kIsSupportMetal);
    defaults_->setFloat(0.8f, wz::keys::kSystemVoiceNumber);
    // Notices and menus now go to modal_ and menus_. Both objects end with the fixture, which is
    // why TearDown clears these pointers.
    ModalSession::setShared(&modal_);
    LocalMenuPresenter::setShared(&menus_);
}

void LocalPageTest::TearDown() {
    // The page is dropped before the window it was built on.
    page_.reset();
    window_.reset();
    ModalSession::setShared(nullptr);
    LocalMenuPresenter::setShared(nullptr);
    const char *names[] = {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME"};
    for (int i = 0; i < savedEnv_.size(); ++i) qputenv(names[i], savedEnv_[i]);
    wz::setDisplayName(QString());
}

QString LocalPageTest::addRecording(RecordingKind kind, const QString &start, const QString &end, FileKind file,
                                    int seconds, int recType, const QString &uid) {
    // Raw and RawWide both get "h264". Every other kind except Avi gets "mp4", Corrupt included.
    const QString ext = file == FileKind::Raw || file == FileKind::RawWide ? "h264" : file == FileKind::Avi ? "avi" : "mp4";
    const wz::localplay::LocalRecordingSearch search(*store_, wz::moviesFolder());
    // The folder comes from the same search type the page uses, so the file lands where a search
    // for this kind, device and kDay looks.
    const QString folder = search.dayFolder(kind, uid, kDay);
    EXPECT_TRUE(QDir().mkpath(folder));
    // For example, start "090000" gives ".../20240101_090000.mp4".
    const QString path = folder + "/" + kDay + "_" + start + "." + ext;
    const std::vector<playertest::AccessUnit> once = playertest::loadUnits(playertest::h264Fixture(), 4);
    std::vector<playertest::AccessUnit> units;
    // The 4-second block is repeated seconds / 4 times, at least once. For example, 12 gives three
    // copies, 10 gives two (8 s), and 4 or less gives one.
    for (int i = 0; i < std::max(1, seconds / 4); ++i) units.insert(units.end(), once.begin(), once.end());
    switch (file) {
    case FileKind::Mp4: playertest::writeMp4(path.toStdString(), units); break;
    case FileKind::Raw: playertest::writeRaw(path.toStdString(), units, 4); break;
    // The extra arguments write the header that claims 640 wide while the pictures stay 160.
    case FileKind::RawWide: playertest::writeRaw(path.toStdString(), units, 4, 1000, 640); break;
    case FileKind::Avi: playertest::writeAvi(path.toStdString(), units, 4); break;
    // The row is kept, but the file holds only text.
    case FileKind::Corrupt: std::ofstream(path.toStdString()) << "this is no recording at all"; break;
    }
    LocalVideoFields f;
    f.uidStr = uid;
    f.dateStr = kDay;
    f.startTimeStr = start;
    f.endTimeStr = end;
    // For example, "20240101" + "090000" gives "20240101090000".
    f.dateAndStartTimeStr = QString(kDay) + start;
    f.vidRecType = recType;
    f.typeStr = ext;
    // Only the Download kind sets this flag. recType is stored as given, independent of kind.
    f.isDownLoad = kind == RecordingKind::Download;
    EXPECT_TRUE(store_->insertIntoLocalVideosListWithAnlocalVideo(f));
    // The path is returned so a test can delete the file or compare it with the page's paths.
    return path;
}

void LocalPageTest::addDevice(const QString &uid, const QString &name) {
    EXPECT_TRUE(store_->insertIntoDevicesListWithAnDevice(
        *DevItem::initWithdev_uid(uid, "", name, "pw", "admin", "", "0", 0, "", 0, "", 1)));
}

namespace {

// The first picture of a process pays costs that later ones do not: the GL
// library and its shaders, the sound library's device search, the demuxer's
// first open. They fall on the main thread, and in a sanitizer build on a busy
// machine they can outlast a short recording. A player of the fixture's own
// pays them once, before the first page, playing a short file into a view.
void payFirstPictureCostsOnce(const QString &folder) {
    // The flag is static, so this runs once per process, and it is set before the work so a failed
    // warm-up is never repeated.
    static bool paid = false;
    if (paid) return;
    paid = true;
    const std::string path = (folder + "/first-picture.mp4").toStdString();
    playertest::writeMp4(path, playertest::loadUnits(playertest::h264Fixture(), 4));
    QWidget window;
    window.resize(320, 240);
    window.show();
    // If the window never appears, the warm-up is skipped for the rest of the process.
    if (!QTest::qWaitForWindowExposed(&window)) return;
    auto *view = new WzSubMTKView(QRectF(0, 0, 320, 240), "first-picture", &window);
    view->show();
    const std::shared_ptr<WzPlayer> player = WzPlayer::init();
    const auto states = std::make_shared<playertest::StateRecorder>();
    player->setMwzsubmtkview(view);
    player->setIsCloseLocalPlay(false);
    player->SetEnable2CVPBR();
    player->setDelegate(states);
    player->startPlayLocalFile(path);
    // The wait ends at the first drawn frame, or once the player has reported some state and gone
    // idle. A timeout is ignored.
    waitFor([&] { return view->mtkView()->drawnFrames() > 0 || (!states->calls().empty() && player->isIdle()); },
            60000);
    player->stopPlayLocalFile();
    waitFor([&] { return player->isIdle(); }, 20000);
    // These undo the setup in reverse before the player leaves scope.
    player->SetDisable2CVPBR();  // the bridge holds the player
    player->setMwzsubmtkview(nullptr);
}

}  // namespace

void LocalPageTest::openPage() {
    payFirstPictureCostsOnce(home_);
    window_ = std::make_unique<QWidget>();
    window_->resize(1400, 900);
    page_ = std::make_unique<LocalPlayBackViewController>(window_.get(), *defaults_, store_.get());
    // The page view stays hidden until the window is exposed and the view has its size, so the
    // page appears at its final geometry.
    page_->pageView()->hide();
    window_->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window_.get()));
    page_->pageView()->setGeometry(window_->rect());
    page_->pageView()->show();
    QCoreApplication::processEvents();
}

// `kind` is an index into the type box, and device 0 is the first device. The date is fixed to
// 2024-01-01 to match kDay, and times parse as HHmmss, so "075959" is 07:59:59.
void LocalPageTest::searchDay(int kind, const QString &from, const QString &to) {
    LocalSearchBottomView *panel = page_->bottomV();
    panel->videoType_PopUpBtn()->setCurrentIndex(kind);
    panel->deviceUID_PopUpBtn()->setCurrentIndex(0);
    panel->choseDate_Btn()->setCurrentDate(QDateTime(QDate(2024, 1, 1), QTime(12, 0)));
    panel->startTime_DatePicker()->setTime(QTime::fromString(from, "HHmmss"));
    panel->endTime_DatePicker()->setTime(QTime::fromString(to, "HHmmss"));
    panel->search_Btn()->click();
    // An ASSERT inside a void helper only returns from the helper, so the calling test goes on.
    ASSERT_TRUE(waitFor([this] { return !page_->isInSearchState(); }));
}

LocalPlayBackShowImageView *LocalPageTest::selectTile(int idexNum) {
    LocalPlayBackShowImageView *tile = grid()->tileOfIndex(idexNum);
    // The click uses the grid's coordinates because tile geometry is relative to the grid.
    QTest::mouseClick(grid(), Qt::LeftButton, {}, tile->geometry().center());
    QCoreApplication::processEvents();
    return tile;
}

void LocalPageTest::playRow(int row) {
    // The tile used is whichever one is selected now, not one chosen by row.
    LocalPlayBackShowImageView *tile = grid()->selectLiveShowV();
    const std::shared_ptr<WzPlayer> player = grid()->playerOfIndex(tile->idexNum());
    // In a sanitizer build on a busy machine the main thread can be held (a
    // tile's first GL view, the sound device) until a short recording has
    // played to its end: the page then takes its first picture and its end in
    // one pass and is never seen playing. Such a build starts the row once
    // more, with those costs paid.
    for (int attempt = 0;; ++attempt) {
        page_->tableViewDoubleClick(row);
        ASSERT_TRUE(page_->nowIsDealingDoubleClick());
        bool over = false;
        const bool shown = waitFor([&] {
            if (page_->nowIsDealingDoubleClick()) return false;
            // `over` means the player is idle but the tile was never marked playing: the recording
            // ended unseen.
            over = !tile->isPlaying && player->isIdle();
            return tile->isPlaying || over;
        });
        if (shown && !over) return;
        // There is one retry, only on slow builds and only when the recording ended unseen. A
        // plain timeout fails at once.
        if (over && wztest::kSlowBuild > 1 && attempt == 0) continue;
        // FAIL returns from playRow, which also ends the loop.
        FAIL() << "no first picture in tile " << tile->idexNum() << (over ? ": the run was over unseen" : "");
    }
}

LocalVideoPlayBackView *LocalPageTest::grid() { return page_->localVideoPlayBackV(); }

LocalPlayBackControlBarView *LocalPageTest::bar() { return page_->localPlayBackContBarV(); }

}  // namespace localtest
