// The search over the media folders and tab_LocalVideos: what is listed, in
// what order, within which times, and which rows a search drops. The sqlite3
// tool reads the database afterwards.
#include "WZP2PForMac/localplayback/LocalPlayTexts.h"
#include "WZP2PForMac/localplayback/LocalRecordingSearch.h"
#include "WzP2PSDK/control/LocalVideoItem.h"
#include "tests/WZP2PForMac/database/SqliteOracle.h"

#include <QDir>
#include <QFile>

using namespace wz::localplay;

namespace {

constexpr const char *kUid = "ABCD-123456-EFGHI";
constexpr const char *kOther = "WXYZ-654321-KLMNO";

// Fixture on dbtest::StoreTest, which supplies store_, the temporary directory dir_ and the
// database path path_ that the sqlite3 checks read.
class LocalRecordingSearchTest : public dbtest::StoreTest {
protected:
    void SetUp() override {
        dbtest::StoreTest::SetUp();
        // When the base fixture skips, this returns before media_ is set.
        if (IsSkipped()) return;
        // Media root under the test's directory; every search() is built on it, so created files
        // land where scans look.
        media_ = QString::fromStdString(dir_.str()) + "/Movies/App";
    }
    // A row, and the file when `withFile`.
    void addRecording(RecordingKind kind, const QString &uid, const QString &day, const QString &start,
                      const QString &end, int recType, const QString &ext, bool withFile = true) {
        LocalVideoFields f;
        f.uidStr = uid;
        f.dateStr = day;
        f.startTimeStr = start;
        f.endTimeStr = end;
        // The joined key, e.g. "20240101" + "130000" gives "20240101130000".
        f.dateAndStartTimeStr = day + start;
        f.vidRecType = recType;
        f.typeStr = ext;
        // The kind alone sets isDownLoad, which the sqlite3 check later reads back as 1 or 0.
        f.isDownLoad = kind == RecordingKind::Download;
        ASSERT_TRUE(store_->insertIntoLocalVideosListWithAnlocalVideo(f));
        // The file name is day_start.ext, e.g. "20240101_130000.mp4". withFile false leaves a row
        // with no file, a stale row for dropStaleRows.
        if (withFile) touch(kind, uid, day, day + "_" + start + "." + ext);
    }
    void touch(RecordingKind kind, const QString &uid, const QString &day, const QString &name) {
        // The folder comes from the search itself, so these files sit where scanFolder and
        // dropStaleRows look.
        const QString folder = search().dayFolder(kind, uid, day);
        ASSERT_TRUE(QDir().mkpath(folder));
        QFile f(folder + "/" + name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // A single byte; the tests check only the names and places of files.
        f.write("x");
    }
    // Built fresh from the current store and media root at every call.
    LocalRecordingSearch search() const { return LocalRecordingSearch(*store_, media_); }
    QStringList texts(const QList<FoundRecording> &found) {
        QStringList out;
        // Each item becomes its listed text, so comparing lists checks both content and order.
        for (const FoundRecording &r : found) out << rowText(*r.item);
        return out;
    }
    QString media_;
};

TEST_F(LocalRecordingSearchTest, ListsFilesWithRowsInStartOrderWithTheirOwnPaths) {
    // Rows are added out of start order, so the expected lists show the search sorts by start.
    addRecording(RecordingKind::Live, kUid, "20240101", "130000", "130500", 0, "mp4");
    addRecording(RecordingKind::Live, kUid, "20240101", "090000", "090500", 0, "mp4");
    addRecording(RecordingKind::Download, kUid, "20240101", "120000", "120500", 1, "mp4");
    // As the expected texts show, download recType 2 lists as "[D]P" and recType 1 as "[D]A",
    // while live recType 0 lists as "N".
    addRecording(RecordingKind::Download, kUid, "20240101", "080000", "080130", 2, "h264");
    touch(RecordingKind::Live, kUid, "20240101", "20240101_100000.mp4");  // no row: never listed

    // 000000 to 235959 spans the whole day.
    const QList<FoundRecording> live = search().scanFolder(RecordingKind::Live, kUid, "20240101", "000000", "235959");
    EXPECT_EQ(texts(live), QStringList({"N20240101_090000_090500.mp4", "N20240101_130000_130500.mp4"}));
    ASSERT_EQ(live.size(), 2);
    // Live files sit under Folder_RecordVideo_LiveShow/uid/day/.
    EXPECT_TRUE(live[0].path.endsWith("/Folder_RecordVideo_LiveShow/ABCD-123456-EFGHI/20240101/20240101_090000.mp4"))
        << live[0].path.toStdString();
    EXPECT_TRUE(live[1].path.endsWith("/20240101_130000.mp4"));

    const QList<FoundRecording> downloads =
        search().scanFolder(RecordingKind::Download, kUid, "20240101", "000000", "235959");
    EXPECT_EQ(texts(downloads),
              QStringList({"[D]P20240101_080000_080130.h264", "[D]A20240101_120000_120500.mp4"}));
    // Downloads sit under Folder_Download_OnlineVideo/uid/day/.
    EXPECT_TRUE(downloads[0].path.endsWith("/Folder_Download_OnlineVideo/ABCD-123456-EFGHI/20240101/20240101_080000.h264"));
    // The orphan file stays where it is.
    EXPECT_TRUE(QFile::exists(search().dayFolder(RecordingKind::Live, kUid, "20240101") + "/20240101_100000.mp4"));
}

TEST_F(LocalRecordingSearchTest, TheTimeRangeIncludesBothEnds) {
    // 085959 and 110001 lie one second outside the 090000–110000 range, so inclusive ends keep
    // exactly the three starts between.
    for (const char *start : {"085959", "090000", "100000", "110000", "110001"})
        addRecording(RecordingKind::Live, kUid, "20240101", start, "115959", 0, "mp4");
    struct Case {
        const char *from, *to;
        QStringList starts;
    } cases[] = {
        {"090000", "110000", {"090000", "100000", "110000"}},
        {"100000", "100000", {"100000"}},  // start equal to end: exactly that second
        {"120000", "235959", {}},
    };
    // Filtering goes by start time. All five end at 115959, yet the 120000–235959 case lists none
    // because every start is earlier.
    for (const Case &c : cases) {
        QStringList starts;
        for (const FoundRecording &r : search().scanFolder(RecordingKind::Live, kUid, "20240101", c.from, c.to))
            starts << r.item->startTimeStr();
        EXPECT_EQ(starts, c.starts) << c.from << "-" << c.to;
    }
}

TEST_F(LocalRecordingSearchTest, MissingFoldersAndUnsafeNamesListNothing) {
    // A day with no folder gives an empty list rather than an error.
    EXPECT_TRUE(search().scanFolder(RecordingKind::Live, kUid, "20240102", "000000", "235959").isEmpty());
    // ".." points above the uid folder, "a/b" spans two levels and the empty uid names no folder.
    // For each, dayFolder is empty and nothing is scanned or dropped.
    for (const QString &uid : {QString(".."), QString("a/b"), QString()}) {
        EXPECT_TRUE(search().dayFolder(RecordingKind::Live, uid, "20240101").isEmpty());
        EXPECT_TRUE(search().scanFolder(RecordingKind::Live, uid, "20240101", "000000", "235959").isEmpty());
        EXPECT_EQ(search().dropStaleRows(RecordingKind::Live, uid, "20240101"), 0);
    }
}

TEST_F(LocalRecordingSearchTest, AStaleRowGoesAloneAndEveryOtherRowStays) {
    // The recording whose file was deleted…
    addRecording(RecordingKind::Live, kUid, "20240101", "120000", "120500", 0, "mp4", false);
    // …and rows sharing its start time: another camera, the other kind, and
    // the same camera's other day, none with a file either.
    addRecording(RecordingKind::Live, kOther, "20240101", "120000", "120500", 0, "mp4", false);
    // The download row for the same camera, day and start; only the kind sets it apart.
    addRecording(RecordingKind::Download, kUid, "20240101", "120000", "120500", 1, "mp4", false);
    addRecording(RecordingKind::Live, kUid, "20240102", "120000", "120500", 0, "mp4", false);
    // A row of the same camera, day and kind whose file is there.
    addRecording(RecordingKind::Live, kUid, "20240101", "130000", "130500", 0, "mp4");

    // Five rows lack their file or share the start, but only one matches this camera, day and kind
    // with no file, so the count is 1.
    EXPECT_EQ(search().dropStaleRows(RecordingKind::Live, kUid, "20240101"), 1);
    const std::string rows = dbtest::sqlite(
        path_, "SELECT dev_uid, dateTime, startTime, isDownLoad FROM tab_LocalVideos ORDER BY dev_uid, dateTime, "
               "startTime, isDownLoad;");
    // The 130000 row stays because its file exists; the other three differ in kind, day or camera.
    EXPECT_EQ(rows, std::string("ABCD-123456-EFGHI|20240101|120000|1\n"
                                "ABCD-123456-EFGHI|20240101|130000|0\n"
                                "ABCD-123456-EFGHI|20240102|120000|0\n"
                                "WXYZ-654321-KLMNO|20240101|120000|0\n"));
    // The download's turn: only its own row goes.
    EXPECT_EQ(search().dropStaleRows(RecordingKind::Download, kUid, "20240101"), 1);
    // Of the five rows, two are gone after both drops, leaving 3.
    EXPECT_EQ(dbtest::sqlite(path_, "SELECT count(*) FROM tab_LocalVideos;"), "3\n");
}

}  // namespace
