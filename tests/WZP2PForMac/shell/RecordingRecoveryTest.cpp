// The start-up's recovery of recordings a crash left as ".part" files: each
// is finished and listed, or kept aside; the sqlite3 tool reads the rows.
#include <gtest/gtest.h>

#include <filesystem>

#include "WZP2PForMac/database/DataBase.h"
#include "WZP2PForMac/database/UserInfoModel.h"
#include "WZP2PForMac/shell/RecordingRecovery.h"
#include "tests/WzP2PSDK/video/RecTestUtil.h"
#include "tests/support/TestSupport.h"

namespace fs = std::filesystem;
using wz::shell::RecoveredRecording;

namespace {

// The UID used in the recording folders and in the pre-existing database row.
const QString kUid = QStringLiteral("WZPA-000001-ABCDE");

// Converts the test's std::string paths for the Qt-typed recovery interface.
QString q(const std::string &s) { return QString::fromStdString(s); }

}  // namespace

// recordingRowFor takes a path under the media root laid out as folder/UID/day/day_hhmmss.ext. The
// end time is the start plus the duration rounded to the nearest second: 2400 ms gives 101502, and
// 59600 ms gives 080100. A duration running past midnight stops at 235959. The download folder
// gives kind 2 and isDownLoad true; live recordings give 0 and false.
TEST(RecordingRow, ReadFromWhereTheRecordingLies) {
    const QString media = QStringLiteral("/m/WZP2PForMac");
    struct Case {
        const char *path;
        int64_t durationMs;
        const char *uid, *day, *start, *end, *type;
        int kind;
        bool download;
    } taken[] = {
        {"Folder_RecordVideo_LiveShow/WZPA-000001-ABCDE/20240102/20240102_101500.mp4", 2400, "WZPA-000001-ABCDE",
         "20240102", "101500", "101502", "mp4", 0, false},
        {"Folder_RecordVideo_LiveShow/WZPA-000001-ABCDE/20240102/20240102_235930.mp4", 300000, "WZPA-000001-ABCDE",
         "20240102", "235930", "235959", "mp4", 0, false},  // cut at midnight
        {"Folder_Download_OnlineVideo/WZPA-000001-ABCDE/20240102/20240102_080000.mp4", 59600, "WZPA-000001-ABCDE",
         "20240102", "080000", "080100", "mp4", 2, true},
    };
    // SCOPED_TRACE names the failing path, since all cases share one set of assertions.
    for (const Case &c : taken) {
        SCOPED_TRACE(c.path);
        const auto row = wz::shell::recordingRowFor(media, media + "/" + c.path, c.durationMs);
        ASSERT_TRUE(row);
        EXPECT_EQ(row->uidStr, c.uid);
        EXPECT_EQ(row->dateStr, c.day);
        EXPECT_EQ(row->startTimeStr, c.start);
        EXPECT_EQ(row->endTimeStr, c.end);
        EXPECT_EQ(row->dateAndStartTimeStr, QString(c.day) + c.start);
        EXPECT_EQ(row->typeStr, c.type);
        EXPECT_EQ(row->vidRecType, c.kind);
        EXPECT_EQ(row->isDownLoad, c.download);
    }
    // Each is rejected for one reason, in order: an unknown top folder, a ".." instead of a UID, a
    // file day that differs from its folder's day, a time that is not a clock time, a name without
    // day_time, and a missing day folder.
    for (const char *notLaidOut : {"Folder_Other/WZPA-000001-ABCDE/20240102/20240102_101500.mp4",
                                   "Folder_RecordVideo_LiveShow/../20240102/20240102_101500.mp4",
                                   "Folder_RecordVideo_LiveShow/WZPA-000001-ABCDE/20240102/20240103_101500.mp4",
                                   "Folder_RecordVideo_LiveShow/WZPA-000001-ABCDE/20240102/20240102_256000.mp4",
                                   "Folder_RecordVideo_LiveShow/WZPA-000001-ABCDE/20240102/clip.mp4",
                                   "Folder_RecordVideo_LiveShow/WZPA-000001-ABCDE/20240102_101500.mp4"})
        EXPECT_FALSE(wz::shell::recordingRowFor(media, media + "/" + notLaidOut, 1000)) << notLaidOut;
}

TEST(RecordingRecovery, EveryPartALastRunLeftIsFinishedOrKeptAside) {
    wztest::TempDir dir;
    // `day` is a live-show day folder and `downloads` the matching download folder. "loose" lies
    // outside both layouts.
    const std::string media = dir.str() + "/media", day = media + "/Folder_RecordVideo_LiveShow/WZPA-000001-ABCDE/20240102";
    const std::string downloads = media + "/Folder_Download_OnlineVideo/WZPA-000001-ABCDE/20240102";
    fs::create_directories(day);
    fs::create_directories(downloads);
    fs::create_directories(media + "/loose");
    // Four frames of a small H.264 clip feed every recording the helpers write.
    const auto frames = rectest::loadFrames("recording/h264_320x240.h264", 4);

    // Killed while writing (2.4 s): finished from its journal.
    rectest::killedWhileWriting(day + "/20240102_101500.mp4.part", frames, 60, true);
    // Ended by its writer, the rename not done (3 s): taken as it is; its
    // row is there already and is not doubled.
    rectest::writeMp4(day + "/20240102_102000.mp4.part", frames, false);
    // Without a journal and never ended: kept aside.
    wztest::writeFile(day + "/20240102_103000.mp4.part", std::vector<uint8_t>(5000, 7));
    // Its final name is taken: kept aside, the file there stays.
    rectest::killedWhileWriting(day + "/20240102_104000.mp4.part", frames, 30, false);
    // This three-byte file already holds the final name of the 104000 recording.
    wztest::writeFile(day + "/20240102_104000.mp4", {1, 2, 3});
    // A raw download cut short: kept aside.
    wztest::writeFile(downloads + "/20240102_110000.h264.part", std::vector<uint8_t>(3000, 9));
    // Outside the folders' layout: finished, but no row can name it.
    rectest::killedWhileWriting(media + "/loose/clip.mp4.part", frames, 25, false);

    // The recovery reads and writes the local-video table of this database, which the sqlite3 tool
    // reads back at the end.
    const std::string dbPath = dir.str() + "/quendal.sqlite";
    auto db = DataBase::openAtPath(q(dbPath));
    ASSERT_TRUE(db);
    // A row for the 102000 recording exists before recovery, so that file's finished copy must not
    // add a second row.
    LocalVideoFields existing;
    existing.uidStr = kUid;
    existing.dateStr = "20240102";
    existing.startTimeStr = "102000";
    existing.endTimeStr = "102003";
    existing.dateAndStartTimeStr = "20240102102000";
    existing.typeStr = "mp4";
    ASSERT_TRUE(db->insertIntoLocalVideosListWithAnlocalVideo(existing));

    // The results come back in path order. Download's "D" sorts before "RecordVideo", and both
    // sort before the lower-case "loose".
    const QList<RecoveredRecording> out = wz::shell::recoverInterruptedRecordings(db.get(), q(media));
    struct Want {
        std::string path;
        bool finished, rowAdded;
        int64_t durationMs;
    } want[] = {
        {media + "/Folder_Download_OnlineVideo/WZPA-000001-ABCDE/20240102/20240102_110000.h264.damaged", false, false, 0},
        {day + "/20240102_101500.mp4", true, true, 2400},
        {day + "/20240102_102000.mp4", true, false, 3000},
        {day + "/20240102_103000.mp4.damaged", false, false, 0},
        {day + "/20240102_104000.mp4.damaged", false, false, 0},
        {media + "/loose/clip.mp4", true, false, 1000},
    };
    // The size is checked with ASSERT before the loop indexes `out`.
    ASSERT_EQ(out.size(), qsizetype(std::size(want)));
    for (size_t i = 0; i < std::size(want); ++i) {
        SCOPED_TRACE(want[i].path);
        EXPECT_EQ(out[i].path.toStdString(), want[i].path);
        EXPECT_EQ(out[i].finished, want[i].finished) << out[i].note.toStdString();
        EXPECT_EQ(out[i].rowAdded, want[i].rowAdded);
        if (want[i].finished) {
            EXPECT_EQ(out[i].durationMs, want[i].durationMs);
            // An empty error report means the finished file decodes cleanly.
            EXPECT_EQ("", rectest::decodeErrors(want[i].path));
        }
        // Every reported path exists. Unusable parts are renamed with ".damaged" rather than
        // deleted.
        EXPECT_TRUE(fs::exists(want[i].path));
    }
    // The file that already held the final name keeps its three bytes.
    EXPECT_EQ(std::vector<uint8_t>({1, 2, 3}), wztest::readFile(day + "/20240102_104000.mp4"));
    EXPECT_TRUE(fs::exists(day + "/20240102_104000.mp4.damaged"));
    // No ".part" file is left anywhere under the media root.
    for (const auto &entry : fs::recursive_directory_iterator(media))
        EXPECT_NE(".part", entry.path().extension()) << entry.path();

    std::string rows;
    // Only two rows exist: 101500 was added, and 102000 stayed single. The loose clip had no
    // nameable row, and the damaged files got none.
    ASSERT_EQ(0, wztest::run("sqlite3 '" + dbPath +
                                 "' 'select dev_uid, dateTime, startTime, endTime, videoRecordType, videoType, "
                                 "isDownLoad from tab_LocalVideos order by startTime'",
                             &rows));
    // A second run finds no ".part" files, so it returns an empty list and changes nothing.
    EXPECT_EQ("WZPA-000001-ABCDE|20240102|101500|101502|0|mp4|0\n"
              "WZPA-000001-ABCDE|20240102|102000|102003|0|mp4|0\n",
              rows);

    // The next start finds nothing left to do.
    EXPECT_TRUE(wz::shell::recoverInterruptedRecordings(db.get(), q(media)).isEmpty());
}
