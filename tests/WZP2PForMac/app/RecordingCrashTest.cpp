// A recording process killed with SIGKILL a few seconds in, then the client
// started: the recording is finished into an MP4 that ffprobe reads and
// ffmpeg decodes to within a second of what was written, listed in
// tab_LocalVideos (read with the sqlite3 tool), and the run log says so.
#include "tests/WZP2PForMac/app/XWindows.h"
#include "tests/support/TestSupport.h"

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <filesystem>

namespace {

// The number of the last "written <ms>" line the recorder printed.
int lastWritten(const QByteArray &out) {
    // Stays 0 until a "written" line arrives, so the wait loop keeps reading; each later line
    // overwrites the value, e.g. "written 1000" then "written 3040" gives 3040.
    int ms = 0;
    for (const QByteArray &line : out.split('\n'))
        if (line.startsWith("written ")) ms = line.mid(8).toInt();
    return ms;
}

// Runs a shell command and reads its output as a number: -1 when the command exits nonzero, and 0
// when the output does not start with a number.
double toolNumber(const std::string &command) {
    std::string out;
    if (wztest::run(command, &out) != 0) return -1;
    return std::atof(out.c_str());
}

}  // namespace

TEST(RecordingCrash, AKilledRecordingIsFinishedAndListedAtTheNextStart) {
    // The client runs in this test's home: the launcher gave it its own.
    const QString home = QDir::homePath();
    // The folder is built from the camera UID and the day, and the file is named by the start
    // second; the run log and the tab_LocalVideos row are later checked against this same path and
    // time.
    const QString movies = QStandardPaths::writableLocation(QStandardPaths::MoviesLocation) + "/WZP2PForMac";
    const QDateTime started = QDateTime::currentDateTime();
    const QString day = started.toString("yyyyMMdd"), name = started.toString("yyyyMMdd_HHmmss");
    const QString folder = movies + "/Folder_RecordVideo_LiveShow/WZPA-000001-ABCDE/" + day;
    ASSERT_TRUE(QDir().mkpath(folder));
    // The recorder writes only the ".part" file; the client must turn it into finalPath and remove
    // both the ".part" and its ".journal".
    const QString finalPath = folder + "/" + name + ".mp4", part = finalPath + ".part";

    QProcess recorder;
    recorder.start(QStringLiteral(WZ_CRASH_RECORDER),
                   {part, QString::fromStdString(wztest::fixture("recording/h264_320x240.h264"))});
    ASSERT_TRUE(recorder.waitForStarted(10000));
    QByteArray out;
    QElapsedTimer waited;
    waited.start();
    // Reads until the recorder reports at least 3000 ms written or 60 s pass; each wait is capped
    // at one second so the time limit is checked often.
    while (lastWritten(out) < 3000 && waited.elapsed() < 60000) {
        recorder.waitForReadyRead(1000);
        out += recorder.readAllStandardOutput();
    }
    // A SIGKILL gives the recorder no chance to close the file, which is why a crash exit is
    // expected and ffprobe must fail on the part file.
    recorder.kill();  // SIGKILL
    ASSERT_TRUE(recorder.waitForFinished(10000));
    EXPECT_EQ(recorder.exitStatus(), QProcess::CrashExit);
    // Picks up output that came in after the last read, so `written` is the last amount the
    // recorder reported.
    out += recorder.readAllStandardOutput();
    const int written = lastWritten(out);
    ASSERT_GE(written, 3000) << recorder.readAllStandardError().toStdString();
    EXPECT_NE(0, wztest::run("ffprobe -v error '" + part.toStdString() + "' >/dev/null 2>&1"))
        << "a killed recording has no moov until the client finishes it";

    QProcessEnvironment env = wztest::clientEnvironment(home);
    env.insert(QStringLiteral("WZP2PFORMAC_QUIT_AFTER"), QStringLiteral("2"));
    QProcess client;
    client.setProcessEnvironment(env);
    client.start(QStringLiteral(WZ_CLIENT_PROGRAM), {});
    ASSERT_TRUE(client.waitForStarted(10000));
    ASSERT_TRUE(client.waitForFinished(120000));
    // Standard error comes first, then standard output; the recovery line may be in either one.
    const QString runLog = QString::fromLocal8Bit(client.readAllStandardError() + client.readAllStandardOutput());
    EXPECT_EQ(client.exitCode(), 0) << runLog.toStdString();
    EXPECT_TRUE(runLog.contains("recording recovery: finished " + finalPath)) << runLog.toStdString();

    const std::string file = finalPath.toStdString();
    ASSERT_TRUE(std::filesystem::exists(file));
    EXPECT_FALSE(std::filesystem::exists(part.toStdString()));
    EXPECT_FALSE(std::filesystem::exists(part.toStdString() + ".journal"));
    const double duration =
        toolNumber("ffprobe -v error -show_entries format=duration -of default=nw=1:nk=1 '" + file + "'");
    // ffprobe gives the duration in seconds; scaled to ms it must be within one second of
    // `written`.
    EXPECT_NEAR(duration * 1000, written, 1000);
    std::string errors;
    EXPECT_EQ(0, wztest::run("ffmpeg -v error -i '" + file + "' -f null - 2>&1", &errors));
    EXPECT_EQ("", errors);
    const double frames = toolNumber("ffprobe -v error -count_frames -select_streams v:0 -show_entries "
                                     "stream=nb_read_frames -of default=nw=1:nk=1 '" + file + "'");
    // Counts the decoded frames at 40 ms each, so 75 frames stand for 3000 ms, within one second
    // of `written`.
    EXPECT_NEAR(frames * 40, written, 1000);

    std::string row;
    const std::string db = (home + "/data/WZP2PForMac/quendal.sqlite").toStdString();
    // sqlite3 separates columns with "|" by default, and `want` relies on that; endTime comes
    // last, so its six HHmmss digits follow right after the prefix.
    ASSERT_EQ(0, wztest::run("sqlite3 '" + db +
                                 "' 'select dev_uid, dateTime, startTime, videoRecordType, videoType, isDownLoad, "
                                 "endTime from tab_LocalVideos'",
                             &row));
    const QString start = started.toString("HHmmss");
    const QString want = "WZPA-000001-ABCDE|" + day + "|" + start + "|0|mp4|0|";
    ASSERT_TRUE(QString::fromStdString(row).startsWith(want)) << row;
    const QTime end = QTime::fromString(QString::fromStdString(row).mid(want.size(), 6), "HHmmss");
    ASSERT_TRUE(end.isValid()) << row;
    // The end time is only compared when more than 60 s remain before midnight, since secsTo
    // within one day cannot measure a span that crosses midnight.
    if (started.time().secsTo(QTime(23, 59, 59)) > 60) {  // a recording is cut at midnight
        EXPECT_NEAR(started.time().secsTo(end), written / 1000.0, 1.0) << row;
    }
}
