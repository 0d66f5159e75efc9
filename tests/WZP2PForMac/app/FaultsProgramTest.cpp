// The real client program on the test's X display against the camsim
// program, in the faults a user meets: a disk that fills up while a camera
// records and a snapshot is taken; a client killed while it downloads a
// recording of the camera's card; a database file that is damaged, or a
// data folder that cannot be written; a thousand stored devices connected at
// start. What the user is told is read from
// the client's run log and seen on the screen; what is kept is read with
// ffmpeg and the sqlite3 tool.
#include "WZP2PForMac/liveview/LiveControlBarView.h"
#include "WZP2PForMac/onlineplayback/DownloadWindowController.h"
#include "WZP2PForMac/shell/MessageWindows.h"
#include "tests/WZP2PForMac/app/ClientHome.h"
#include "tests/WZP2PForMac/app/ManyDevicesHome.h"
#include "tests/WZP2PForMac/onlineplayback/OnlineClientSteps.h"
#include "tests/support/QtWait.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QProcess>
#include <QScreen>

#include <gtest/gtest.h>

#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

using wztest::screenShot;
using wztest::waitUntil;

constexpr const char *kUid = "WZPA-000001-ABCDE";
constexpr const char *kPassword = "Secret123";

// The main window's places (1824 x 1026): the page under the title and top
// bars, the grid right of the 206-point left panel above the 25-point bar.
constexpr int kLeftPanel = 206, kBarHeight = 25;

// A file system of its own at `folder`, seen by this process and the
// programs it starts from now on, in a private mount namespace: a small
// tmpfs of `size`, or (size null) the folder itself, read-only.
class PrivateMount {
public:
    PrivateMount(const QString &folder, const char *size) : folder_(QFile::encodeName(folder)) {
        QDir().mkpath(folder);
        const std::string options = size ? std::string("size=") + size + ",mode=0755" : std::string();
        const char *f = folder_.constData();
        ok_ = ::unshare(CLONE_NEWNS) == 0 && ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
              (size ? ::mount("tmpfs", f, "tmpfs", 0, options.c_str()) == 0
                    : ::mount(f, f, nullptr, MS_BIND, nullptr) == 0 &&
                          ::mount(nullptr, f, nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) == 0);
        if (!ok_) why_ = std::strerror(errno);
    }
    ~PrivateMount() {
        if (ok_) ::umount2(folder_.constData(), MNT_DETACH);
    }
    bool ok() const { return ok_; }
    const std::string &why() const { return why_; }
    // Fills what is left with one file.
    void fill() const {
        FILE *f = std::fopen((folder_ + "/filler").constData(), "wb");
        if (!f) return;
        const std::vector<char> block(4096, 'x');
        while (std::fwrite(block.data(), 1, block.size(), f) == block.size() && std::fflush(f) == 0) {
        }
        std::fclose(f);
    }

private:
    QByteArray folder_;
    bool ok_ = false;
    std::string why_;
};

// The client program with its run log (stdout and stderr) kept.
class LoggedClient {
public:
    LoggedClient(const QString &home, int quitAfterSeconds) {
        QProcessEnvironment env = wztest::clientEnvironment(home);
        env.insert(QStringLiteral("ALSOFT_DRIVERS"), QStringLiteral("null"));
        env.insert(QStringLiteral("WZP2PFORMAC_QUIT_AFTER"), QString::number(quitAfterSeconds));
        process_.setProcessEnvironment(env);
        process_.setProcessChannelMode(QProcess::MergedChannels);
        wztest::endWithThisProcess(process_);
        process_.start(QStringLiteral(WZ_CLIENT_PROGRAM), {});
    }
    ~LoggedClient() {
        if (process_.state() == QProcess::NotRunning) return;
        process_.kill();
        process_.waitForFinished(5000);
    }
    QProcess &process() { return process_; }
    const QString &log() {
        log_ += QString::fromUtf8(process_.readAll());
        return log_;
    }
    bool said(const QString &text) { return log().contains(text); }
    // A SIGTERM, as a logout sends; true when the run ended in order.
    bool end(int ms = 60000) {
        process_.terminate();
        return process_.waitForFinished(ms * wztest::kSlowBuild) && process_.exitStatus() == QProcess::NormalExit &&
               process_.exitCode() == 0;
    }

private:
    QProcess process_;
    QString log_;
};

QRect gridOf(const QRect &win) {
    return QRect(win.x() + kLeftPanel, win.y() + 129, win.width() - kLeftPanel, win.height() - 129 - kBarHeight);
}

// The centre of a control-bar button on the screen.
QPoint barButton(const QRect &win, int tag) {
    const QRect grid = gridOf(win);
    LiveControlBarView bar(QSizeF(grid.width(), kBarHeight));
    bar.resize(grid.width(), kBarHeight);
    const QRectF f = bar.frameOf(tag);
    return QPoint(grid.x() + int(f.center().x()), grid.bottom() + 1 + kBarHeight - int(f.center().y()));
}

// White pixels of the notice box in the middle of the main window.
int noticeWhite(const QImage &shot, const QRect &win) {
    const QRect middle(win.center().x() - 150, win.center().y() - 40, 300, 80);
    int n = 0;
    for (int y = middle.top(); y <= middle.bottom(); y += 2)
        for (int x = middle.left(); x <= middle.right(); x += 2) n += wztest::nearColour(shot.pixel(x, y), 255, 255, 255, 10);
    return n;
}

QString saveShot(const QImage &shot, const char *name) {
    const QString path = QDir::tempPath() + QLatin1Char('/') + QLatin1String(name) + QStringLiteral(".png");
    shot.save(path);
    std::printf("screenshot: %s\n", qPrintable(path));
    return path;
}

bool plays(const QString &file) {
    std::string errors;
    return wztest::run("ffmpeg -v error -i '" + file.toStdString() + "' -f null - 2>&1", &errors) == 0 &&
           errors.empty() &&
           wztest::run("ffprobe -v error -select_streams v:0 -show_entries stream=codec_name -of csv=p=0 '" +
                       file.toStdString() + "' | grep -q h264") == 0;
}

QStringList filesUnder(const QString &folder, const QStringList &patterns) {
    QStringList out;
    for (QDirIterator it(folder, patterns, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories); it.hasNext();)
        out << it.next();
    out.sort();
    return out;
}

std::string sqlite(const QString &home, const std::string &query) {
    std::string out;
    EXPECT_EQ(wztest::run("sqlite3 '" + (home + "/data/WZP2PForMac/quendal.sqlite").toStdString() + "' \"" + query + "\"",
                          &out),
              0);
    return out;
}

// A camera records until its disk is full, and a snapshot finds no room:
// each time the user is told, the recording ends by itself (nothing more is
// written), and every recording that is listed plays; the next start
// leaves nothing unfinished.
TEST(ClientFaults, ARecordingOnAFullDiskEndsWithPlayableFilesAndANotice) {
    if (!wztest::haveTool("xdotool") || !wztest::haveTool("ffmpeg") || !wztest::haveTool("sqlite3"))
        GTEST_SKIP() << "xdotool, ffmpeg or sqlite3 missing";
    ASSERT_EQ(QGuiApplication::primaryScreen()->geometry().size(), QSize(1920, 1080)) << "run on a 1920x1080 display";
    wztest::TempDir home;
    const QString h = QString::fromStdString(home.str());
    ASSERT_NO_FATAL_FAILURE(wztest::writeHomeWithOneCamera(
        h, kUid, [](DataBase &store) { ASSERT_TRUE(store.insertIntoInLiveShowViewDevicesListWithAnDeviceUID(kUid, 0)); }));
    const QString movies = h + "/Videos/WZP2PForMac", pictures = h + "/Pictures/WZP2PForMac";
    PrivateMount movieDisk(movies, "320k");
    if (!movieDisk.ok()) GTEST_SKIP() << "no private tmpfs: " << movieDisk.why();
    PrivateMount pictureDisk(pictures, "64k");
    ASSERT_TRUE(pictureDisk.ok()) << pictureDisk.why();
    pictureDisk.fill();

    wztest::CamsimProgram camsim;
    ASSERT_NO_FATAL_FAILURE(camsim.start(
        WZ_CAMSIM_PROGRAM, h,
        {"--host", "127.0.0.1", "--camera",
         QString(kUid) + "," + kPassword + ",h264," + QString::fromStdString(wztest::fixture("video/h264_main.h264"))},
        kUid));
    LoggedClient client(h, 600);
    QRect win;
    ASSERT_TRUE(wztest::waitForMainWindow(&win)) << "no main window";
    const QRect grid = gridOf(win);
    const bool live = waitUntil([&] { return wztest::patternColours(screenShot(), grid) >= wztest::kPatternShown; }, 60000);
    if (!live) saveShot(screenShot(), "full-disk-no-picture");
    ASSERT_TRUE(live) << "no live picture";
    // The bar asks for the user's login first.
    ASSERT_TRUE(wztest::clickAt(barButton(win, LiveControlBarView::kPhoto)));
    wztest::openPageThroughLogin(win, 0, kPassword);
    ASSERT_TRUE(waitUntil([&] { return wztest::shownWindows(client.process().processId()).size() == 1; }, 15000))
        << "the login window stays";

    // The snapshot: no room for it.
    ASSERT_TRUE(wztest::clickAt(barButton(win, LiveControlBarView::kPhoto)));
    const QString noSnapshot = QStringLiteral("磁盘空间不足，抓拍的图片未能保存。");
    ASSERT_TRUE(waitUntil([&] { return client.said(noSnapshot); }, 20000)) << client.log().toStdString();
    QImage shot;
    EXPECT_TRUE(waitUntil([&] { return noticeWhite(shot = screenShot(), win) >= 1000; }, 3000)) << "no notice on the screen";
    saveShot(shot, "full-disk-snapshot");
    EXPECT_TRUE(filesUnder(pictures, {"*.png", "*.part"}).isEmpty());

    // The recording, until the disk is full.
    ASSERT_TRUE(wztest::clickAt(barButton(win, LiveControlBarView::kRecord)));
    const QString stopped = QStringLiteral("磁盘空间不足，录像已停止。已录制的部分已保存。");
    ASSERT_TRUE(waitUntil([&] { return client.said(stopped); }, 120000)) << client.log().toStdString();
    EXPECT_TRUE(waitUntil([&] { return noticeWhite(shot = screenShot(), win) >= 1000; }, 3000)) << "no notice on the screen";
    saveShot(shot, "full-disk-recording");

    // Nothing more is written: the recording ended.
    const QStringList kept = filesUnder(movies, {"*.mp4"});
    ASSERT_FALSE(kept.isEmpty());
    const auto written = [&] {
        qint64 bytes = 0;
        for (const QString &f : filesUnder(movies, {"*"})) bytes += QFileInfo(f).size();
        return bytes;
    };
    const qint64 bytes = written();
    // The recorder writes several times a second while it runs.
    EXPECT_TRUE(wztest::spinQuietFor(std::chrono::seconds(3), [&] { return written() != bytes; }))
        << "still written after the notice";
    ASSERT_TRUE(client.end()) << client.log().toStdString();

    // Every recording left plays and has its row; none is unfinished.
    const auto checkKept = [&] {
        const QStringList files = filesUnder(movies, {"*.mp4"});
        EXPECT_TRUE(filesUnder(movies, {"*.part", "*.journal", "*.damaged*"}).isEmpty());
        for (const QString &f : files) EXPECT_TRUE(plays(f)) << f.toStdString();
        EXPECT_EQ(sqlite(h, "select count(*) from tab_LocalVideos where dev_uid = '" + std::string(kUid) + "'"),
                  std::to_string(files.size()) + "\n");
    };
    checkKept();
    LoggedClient again(h, 3);
    ASSERT_TRUE(again.process().waitForFinished(120000));
    checkKept();
}

// A download of a card recording that stalls, and the client killed while
// it waits: the hidden folder with the partial stream is gone after the
// next start, and nothing of it is listed.
TEST(ClientFaults, AKilledDownloadLeavesNothingHiddenAfterTheNextStart) {
    if (!wztest::haveTool("xdotool") || !wztest::haveTool("sqlite3")) GTEST_SKIP() << "xdotool or sqlite3 missing";
    ASSERT_EQ(QGuiApplication::primaryScreen()->geometry().size(), QSize(1920, 1080)) << "run on a 1920x1080 display";
    wztest::TempDir home;
    const QString h = QString::fromStdString(home.str());
    ASSERT_NO_FATAL_FAILURE(wztest::writeHomeWithOneCamera(h, kUid));
    wztest::CamsimProgram camsim;
    ASSERT_NO_FATAL_FAILURE(camsim.start(
        WZ_CAMSIM_PROGRAM, h,
        {"--host", "127.0.0.1", "--download-cut", "20000", "--camera",
         QString(kUid) + "," + kPassword + ",h264," + QString::fromStdString(wztest::fixture("video/h264_main.h264"))},
        kUid));
    const QString downloads = h + "/Videos/WZP2PForMac/Folder_Download_OnlineVideo";

    {
        LoggedClient client(h, 600);
        QRect win;
        ASSERT_TRUE(wztest::waitForMainWindow(&win)) << "no main window";
        const QRect page = wztest::openRemotePlayback(win, kPassword);
        const QList<int> lines = wztest::searchTheCardsDay(page);
        ASSERT_GE(lines.size(), 4) << "lines seen: " << lines.size();
        // The first recording's menu, its one item, the window's start.
        ASSERT_TRUE(wztest::openMenuAt(QPoint(page.x() + 60, lines[1]), client.process().processId()));
        ASSERT_TRUE(wztest::xdotool({"key", "Down", "Return"}));
        QRect dialog;
        // Any named window of the download window's size (xwininfo escapes the title).
        ASSERT_TRUE(wztest::waitForWindow(QStringLiteral("\""), DownloadWindowController::windowSize(), &dialog))
            << saveShot(screenShot(), "download-no-window").toStdString();
        // Listed is not yet mapped: a click before the window has the keyboard is lost.
        ASSERT_TRUE(wztest::waitForKeyboardFocus(dialog)) << saveShot(screenShot(), "download-no-focus").toStdString();
        const QRectF start = downloadWindowLayout(dialog.width()).startBtn;
        ASSERT_TRUE(wztest::clickAt(QPoint(dialog.x() + int(start.center().x()), dialog.bottom() + 1 - int(start.center().y()))));
        QStringList partial;
        ASSERT_TRUE(waitUntil([&] {
            partial = filesUnder(downloads, {"*"});
            return !partial.isEmpty() && QFileInfo(partial.first()).size() > 0;
        }, 30000)) << saveShot(screenShot(), "download-not-started").toStdString();
        ASSERT_TRUE(QFileInfo(partial.first()).absolutePath().contains("/.part-")) << partial.first().toStdString();
        client.process().kill();  // SIGKILL
        ASSERT_TRUE(client.process().waitForFinished(10000));
    }
    ASSERT_FALSE(filesUnder(downloads, {"*"}).isEmpty()) << "the killed run left nothing to clear";

    LoggedClient again(h, 3);
    ASSERT_TRUE(again.process().waitForFinished(120000));
    EXPECT_TRUE(again.said("a download cut short")) << again.log().toStdString();
    EXPECT_TRUE(filesUnder(downloads, {"*"}).isEmpty()) << filesUnder(downloads, {"*"}).join(' ').toStdString();
    QStringList hidden;
    for (QDirIterator it(downloads, QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
         it.hasNext();)
        if (it.next().contains("/.part-")) hidden << it.filePath();
    EXPECT_TRUE(hidden.isEmpty()) << hidden.join(' ').toStdString();
    EXPECT_EQ(sqlite(h, "select count(*) from tab_LocalVideos"), "0\n");
}

// A notice window painted: mostly its background, with its text and
// button on it (the main window under it is dimmed, darker than that).
bool noticeDrawn(const QImage &notice) {
    int background = 0, light = 0;
    for (int y = 0; y < notice.height(); ++y)
        for (int x = 0; x < notice.width(); ++x) {
            const QRgb p = notice.pixel(x, y);
            background += wztest::nearColour(p, 33, 50, 62, 4);
            light += qGray(p) > 120;
        }
    return background * 2 > notice.width() * notice.height() && light >= 20;
}

// The notice window a store that is not as it should be brings at start,
// over the main window (which it dims meanwhile), closed with its OK.
bool storeNoticeShown(LoggedClient &client, const char *shotName) {
    const QSize size = messageWindowSize(MessageWindowKind::LongTipOfDevManage);
    QRect notice;
    if (!wztest::waitForWindow(QStringLiteral("\""), size, &notice, 30000)) return false;
    if (!wztest::waitForSteadyPicture(screenShot, notice, noticeDrawn)) return false;
    saveShot(screenShot(), shotName);
    const QRectF ok = messageWindowLayout(MessageWindowKind::LongTipOfDevManage, size.width()).sureBtn;
    wztest::clickAt(QPoint(notice.x() + int(ok.center().x()), notice.bottom() + 1 - int(ok.center().y())));
    return client.process().state() == QProcess::Running;
}

// A damaged database (its second half gone, as the sqlite3 tool confirms) is
// kept byte for byte beside a fresh one, and the user is told where.
TEST(ClientFaults, ADamagedDatabaseIsKeptBesideAFreshOneAndReported) {
    if (!wztest::haveTool("xdotool") || !wztest::haveTool("sqlite3")) GTEST_SKIP() << "xdotool or sqlite3 missing";
    wztest::TempDir home;
    const QString h = QString::fromStdString(home.str());
    ASSERT_NO_FATAL_FAILURE(wztest::writeHomeWithOneCamera(h, kUid));
    const QString folder = h + "/data/WZP2PForMac", file = folder + "/quendal.sqlite";
    std::vector<uint8_t> bytes = wztest::readFile(file.toStdString());
    bytes.resize(bytes.size() / 2);
    wztest::writeFile(file.toStdString(), bytes);
    std::string check;
    wztest::run("sqlite3 '" + file.toStdString() + "' 'pragma integrity_check' 2>&1", &check);
    ASSERT_NE(check, "ok\n") << "not damaged";

    LoggedClient client(h, 600);
    EXPECT_TRUE(storeNoticeShown(client, "damaged-database")) << client.log().toStdString();
    EXPECT_TRUE(client.said("damaged, kept as " + file + ".damaged-")) << client.log().toStdString();
    ASSERT_TRUE(client.end()) << client.log().toStdString();

    const QStringList kept = QDir(folder).entryList({"quendal.sqlite.damaged-*"}, QDir::Files);
    ASSERT_EQ(kept.size(), 1) << QDir(folder).entryList().join(' ').toStdString();
    EXPECT_EQ(wztest::readFile((folder + "/" + kept.first()).toStdString()), bytes) << "the damaged file was changed";
    EXPECT_EQ(sqlite(h, "pragma integrity_check; select count(*) from tab_Devices"), "ok\n0\n");
}

// A data folder that cannot be written: the database is read (the stored
// camera plays in its saved window) but never written, and the user is told.
TEST(ClientFaults, AReadOnlyDataFolderIsReadAndReported) {
    if (!wztest::haveTool("xdotool")) GTEST_SKIP() << "xdotool missing";
    ASSERT_EQ(QGuiApplication::primaryScreen()->geometry().size(), QSize(1920, 1080)) << "run on a 1920x1080 display";
    wztest::TempDir home;
    const QString h = QString::fromStdString(home.str());
    ASSERT_NO_FATAL_FAILURE(wztest::writeHomeWithOneCamera(
        h, kUid, [](DataBase &store) { ASSERT_TRUE(store.insertIntoInLiveShowViewDevicesListWithAnDeviceUID(kUid, 0)); }));
    const QString folder = h + "/data/WZP2PForMac", file = folder + "/quendal.sqlite";
    const std::vector<uint8_t> bytes = wztest::readFile(file.toStdString());
    PrivateMount readOnly(folder, nullptr);
    if (!readOnly.ok()) GTEST_SKIP() << "no private read-only mount: " << readOnly.why();
    wztest::CamsimProgram camsim;
    ASSERT_NO_FATAL_FAILURE(camsim.start(
        WZ_CAMSIM_PROGRAM, h,
        {"--host", "127.0.0.1", "--camera",
         QString(kUid) + "," + kPassword + ",h264," + QString::fromStdString(wztest::fixture("video/h264_main.h264"))},
        kUid));

    LoggedClient client(h, 600);
    EXPECT_TRUE(storeNoticeShown(client, "read-only-database")) << client.log().toStdString();
    QRect win;
    ASSERT_TRUE(wztest::waitForMainWindow(&win)) << "no main window";
    EXPECT_TRUE(client.said(file + ": opened read-only")) << client.log().toStdString();
    const bool live =
        waitUntil([&] { return wztest::patternColours(screenShot(), gridOf(win)) >= wztest::kPatternShown; }, 60000);
    saveShot(screenShot(), "read-only-database-live");
    EXPECT_TRUE(live) << "the stored camera does not play";
    ASSERT_TRUE(client.end()) << client.log().toStdString();
    EXPECT_EQ(wztest::readFile(file.toStdString()), bytes);
    EXPECT_EQ(QDir(folder).entryList(QDir::Files), QStringList{"quendal.sqlite"});
}

// A thousand stored devices, every one connected at start: 20 that camsim
// serves (the first plays in its saved window), 480 it does not know, and
// 500 whose server never answers, so that their opens are still going on
// when the user quits. The window shows, takes its working size after the
// launch splash, only a bounded number of cameras set up at once (the rest
// wait without a thread), the saved window plays, and a quit ends the run in
// order. How long the window and the quit take is the start-up bench's
// figure (bench_client_start); here they only must not hang.
TEST(ClientFaults, AThousandDevicesConnectedAtStartShowTheWindowAndQuit) {
    if (!wztest::haveTool("xdotool")) GTEST_SKIP() << "xdotool missing";
    ASSERT_EQ(QGuiApplication::primaryScreen()->geometry().size(), QSize(1920, 1080)) << "run on a 1920x1080 display";
    const wztest::ManyDevices devices{20, 480, 500};
    wztest::TempDir home;
    const QString h = QString::fromStdString(home.str());
    ASSERT_NO_FATAL_FAILURE(wztest::writeHomeWithManyDevices(h, devices));
    wztest::CamsimProgram camsim;
    ASSERT_NO_FATAL_FAILURE(camsim.start(
        WZ_CAMSIM_PROGRAM, h,
        wztest::camsimArgsForManyDevices(devices, QString::fromStdString(wztest::fixture("video/h264_main.h264"))),
        wztest::lastServedUid(devices).toUtf8().constData()));

    QElapsedTimer started;
    started.start();
    LoggedClient client(h, 600);
    ASSERT_TRUE(waitUntil([&] { return wztest::clientWindow().has_value(); }, 60000)) << client.log().toStdString();
    const qint64 splashMs = started.elapsed();
    QRect win;
    ASSERT_TRUE(wztest::waitForMainWindow(&win)) << client.log().toStdString();
    const qint64 shownMs = started.elapsed();
    RecordProperty("splash_ms", static_cast<int>(splashMs));
    RecordProperty("working_window_ms", static_cast<int>(shownMs));
    const bool live = waitUntil([&] { return wztest::patternColours(screenShot(), gridOf(win)) >= wztest::kPatternShown; }, 60000);
    saveShot(screenShot(), "thousand-devices");
    EXPECT_TRUE(live) << "the saved window does not play";
    const int threads = wztest::threadsOf(client.process().processId());
    RecordProperty("threads", threads);
    // Before, every device had a connect thread at once.
    EXPECT_LT(threads, 500);

    QElapsedTimer quitting;
    quitting.start();
    EXPECT_TRUE(client.end(30000)) << client.log().right(4000).toStdString();
    RecordProperty("quit_ms", static_cast<int>(quitting.elapsed()));
}

}  // namespace
