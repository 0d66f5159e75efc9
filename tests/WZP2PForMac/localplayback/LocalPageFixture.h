#pragma once
// A local playback page in a window of its own, over a fresh home folder, a
// database and user defaults of the test's own: recordings written with the
// project's own writers into the media folders with their rows, notices and
// menus caught instead of run modally, and waits that run the main loop.
#include "WZP2PForMac/localplayback/LocalMenuPresenter.h"
#include "WZP2PForMac/localplayback/LocalPlayBackViewController.h"
#include "WZP2PForMac/localplayback/LocalRecordingSearch.h"
#include "WZP2PForMac/shell/MessageWindowHost.h"
#include "tests/WZP2PForMac/database/SqliteOracle.h"

#include "platform/foundation/UserDefaults.h"

#include <QMenu>
#include <QWidget>

#include <functional>
#include <memory>
#include <string>
#include <vector>

class LocalPlayBackShowImageView;
class LocalVideoPlayBackView;
class LocalPlayBackControlBarView;

namespace localtest {

constexpr const char *kUid = "ABCD-123456-EFGHI";
constexpr const char *kDay = "20240101";

// Notices: the text shown, the window closed at once.
class CaughtModalSession : public ModalSession {
public:
    void runModalForWindow(QDialog *window) override;
    void stopModal() override {}
    std::vector<QString> texts;
};

// Menus: kept for the test to read, and an item chosen by title when asked.
class CaughtMenus : public LocalMenuPresenter {
public:
    void popUp(QMenu &menu, const QPoint &) override;
    QStringList lastTitles;       // item titles of the last menu
    QString lastMenuTitle;
    QList<bool> lastEnabled, lastChecked;
    QString choose;  // the item to trigger, if any
    int shown = 0;
};

// Runs the main loop until `done` or `ms` have passed; answers `done()`.
bool waitFor(const std::function<bool()> &done, int ms = 20000);

// RawWide: a raw stream whose header says 640 x 120 while its pictures are
// 160 x 120.
enum class FileKind { Mp4, Raw, Avi, Corrupt, RawWide };

class LocalPageTest : public dbtest::StoreTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // A recording of `seconds` (4 s of the fixture stream, repeated) stored
    // as the row's file; the row's start and end as given.
    QString addRecording(wz::localplay::RecordingKind kind, const QString &start, const QString &end, FileKind file,
                         int seconds = 4, int recType = 0, const QString &uid = kUid);
    void addDevice(const QString &uid, const QString &name = {});
    // Makes the page and shows it (it then appears).
    void openPage();
    // A search of the first device and kind `kind` over the whole day.
    void searchDay(int kind, const QString &from = "000000", const QString &to = "235959");
    // The grid's tile with that number, made the selected one by a click.
    LocalPlayBackShowImageView *selectTile(int idexNum);
    // Double-clicks a row and waits for its first picture in the selected tile.
    void playRow(int row);

    LocalVideoPlayBackView *grid();
    LocalPlayBackControlBarView *bar();

    std::unique_ptr<wz::UserDefaults> defaults_;
    std::unique_ptr<QWidget> window_;
    std::unique_ptr<LocalPlayBackViewController> page_;
    CaughtModalSession modal_;
    CaughtMenus menus_;
    QString home_;
    QList<QByteArray> savedEnv_;
};

}  // namespace localtest
