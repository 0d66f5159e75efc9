#include "tests/WZP2PForMac/localplayback/LocalPageFixture.h"

#include "WZP2PForMac/localplayback/LocalPlayBackControlBarView.h"
#include "WZP2PForMac/localplayback/LocalPlayBackShowImageView.h"
#include "WZP2PForMac/localplayback/LocalSearchBottomView.h"
#include "WZP2PForMac/localplayback/LocalVideoPlayBackView.h"
#include "WZP2PForMac/shell/ChoseDateButton.h"
#include "WZP2PForMac/shell/MessageWindows.h"
#include "WZP2PForMac/shell/UserDefaultsKeys.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/UserDefaults.h"
#include "tests/support/TestSupport.h"
#include "tests/WzP2PSDK/tools/player/PlayerTestUtil.h"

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

void CaughtModalSession::runModalForWindow(QDialog *window) {
    auto *w = qobject_cast<MessageWindowController *>(window);
    texts.push_back(w ? w->tipContentLabel()->text() : QString());
    window->close();
}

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
        if (!choose.isEmpty() && a->text() == choose) chosen = a;
    }
    if (chosen) chosen->trigger();
}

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
    if (IsSkipped()) return;
    home_ = QString::fromStdString(dir_.str());
    for (const char *v : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME"}) savedEnv_.append(qgetenv(v));
    qputenv("HOME", home_.toUtf8());
    qputenv("XDG_CONFIG_HOME", (home_ + "/config").toUtf8());
    qputenv("XDG_DATA_HOME", (home_ + "/data").toUtf8());
    wz::setDisplayName("LocalPlayTest");
    defaults_ = std::make_unique<wz::UserDefaults>(home_ + "/defaults.ini");
    defaults_->setBool(true, wz::keys::kIsSupportMetal);
    defaults_->setFloat(0.8f, wz::keys::kSystemVoiceNumber);
    ModalSession::setShared(&modal_);
    LocalMenuPresenter::setShared(&menus_);
}

void LocalPageTest::TearDown() {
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
    const QString ext = file == FileKind::Raw ? "h264" : file == FileKind::Avi ? "avi" : "mp4";
    const wz::localplay::LocalRecordingSearch search(*store_, wz::moviesFolder());
    const QString folder = search.dayFolder(kind, uid, kDay);
    EXPECT_TRUE(QDir().mkpath(folder));
    const QString path = folder + "/" + kDay + "_" + start + "." + ext;
    const std::vector<playertest::AccessUnit> once = playertest::loadUnits(playertest::h264Fixture(), 4);
    std::vector<playertest::AccessUnit> units;
    for (int i = 0; i < std::max(1, seconds / 4); ++i) units.insert(units.end(), once.begin(), once.end());
    switch (file) {
    case FileKind::Mp4: playertest::writeMp4(path.toStdString(), units); break;
    case FileKind::Raw: playertest::writeRaw(path.toStdString(), units, 4); break;
    case FileKind::Avi: playertest::writeAvi(path.toStdString(), units, 4); break;
    case FileKind::Corrupt: std::ofstream(path.toStdString()) << "this is no recording at all"; break;
    }
    LocalVideoFields f;
    f.uidStr = uid;
    f.dateStr = kDay;
    f.startTimeStr = start;
    f.endTimeStr = end;
    f.dateAndStartTimeStr = QString(kDay) + start;
    f.vidRecType = recType;
    f.typeStr = ext;
    f.isDownLoad = kind == RecordingKind::Download;
    EXPECT_TRUE(store_->insertIntoLocalVideosListWithAnlocalVideo(f));
    return path;
}

void LocalPageTest::addDevice(const QString &uid, const QString &name) {
    EXPECT_TRUE(store_->insertIntoDevicesListWithAnDevice(
        *DevItem::initWithdev_uid(uid, "", name, "pw", "admin", "", "0", 0, "", 0, "", 1)));
}

void LocalPageTest::openPage() {
    window_ = std::make_unique<QWidget>();
    window_->resize(1400, 900);
    page_ = std::make_unique<LocalPlayBackViewController>(window_.get(), *defaults_, store_.get());
    page_->pageView()->hide();
    window_->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window_.get()));
    page_->pageView()->setGeometry(window_->rect());
    page_->pageView()->show();
    QCoreApplication::processEvents();
}

void LocalPageTest::searchDay(int kind, const QString &from, const QString &to) {
    LocalSearchBottomView *panel = page_->bottomV();
    panel->videoType_PopUpBtn()->setCurrentIndex(kind);
    panel->deviceUID_PopUpBtn()->setCurrentIndex(0);
    panel->choseDate_Btn()->setCurrentDate(QDateTime(QDate(2024, 1, 1), QTime(12, 0)));
    panel->startTime_DatePicker()->setTime(QTime::fromString(from, "HHmmss"));
    panel->endTime_DatePicker()->setTime(QTime::fromString(to, "HHmmss"));
    panel->search_Btn()->click();
    ASSERT_TRUE(waitFor([this] { return !page_->isInSearchState(); }));
}

LocalPlayBackShowImageView *LocalPageTest::selectTile(int idexNum) {
    LocalPlayBackShowImageView *tile = grid()->tileOfIndex(idexNum);
    QTest::mouseClick(grid(), Qt::LeftButton, {}, tile->geometry().center());
    QCoreApplication::processEvents();
    return tile;
}

void LocalPageTest::playRow(int row) {
    LocalPlayBackShowImageView *tile = grid()->selectLiveShowV();
    page_->tableViewDoubleClick(row);
    ASSERT_TRUE(page_->nowIsDealingDoubleClick());
    ASSERT_TRUE(waitFor([&] { return tile->isPlaying && !page_->nowIsDealingDoubleClick(); }))
        << "no first picture in tile " << tile->idexNum();
}

LocalVideoPlayBackView *LocalPageTest::grid() { return page_->localVideoPlayBackV(); }

LocalPlayBackControlBarView *LocalPageTest::bar() { return page_->localPlayBackContBarV(); }

}  // namespace localtest
