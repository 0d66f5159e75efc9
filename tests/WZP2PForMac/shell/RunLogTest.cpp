// The run log: file names, the hourly roll-over under an injected clock,
// the type switch reaching the SDK loggers, and stopping giving the streams
// back to wherever they pointed before; the OpenGL build's redirection into
// the Documents folder.
#include "WZP2PForMac/shell/RunLog.h"

#include "WZP2PForMac/shell/AppDelegate.h"
#include "WzP2PSDK/tools/WzNSLog.h"
#include "WzP2PSDK/tools/Wz_Log.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/RunLoopTimer.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fcntl.h>
#include <unistd.h>

namespace {

// Builds a local date-time for both the fake clock and the expected file names.
QDateTime at(int y, int mo, int d, int h, int mi, int s) { return QDateTime(QDate(y, mo, d), QTime(h, mi, s)); }

// A file that cannot be opened reads as empty, so every find() on it reports npos.
std::string readAll(const QString &path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    return f.readAll().toStdString();
}

// Flushing at once puts the line in whichever file stdout points to now, not after a later
// redirection.
void say(const char *text) {
    std::fprintf(stdout, "%s\n", text);
    std::fflush(stdout);
}

void complain(const char *text) {
    std::fprintf(stderr, "%s\n", text);
    std::fflush(stderr);
}

// Points both streams at a file of the test's own for the life of the
// fixture, so that what the run log gives back can be read.
class RunLogFiles : public ::testing::Test {
protected:
    // HOME and XDG_CONFIG_HOME point into the temporary folder, so the log folder and settings
    // resolve inside it. The display name "A" is the file-name prefix that logPath expects.
    void SetUp() override {
        qputenv("HOME", QByteArray::fromStdString(home_.str()));
        qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString(home_.str() + "/config"));
        wz::setDisplayName(QStringLiteral("A"));
        original_ = QString::fromStdString(home_.str() + "/original.txt");
        // Both streams are flushed before dup, so earlier buffered output still goes to the real
        // terminal.
        std::fflush(stdout);
        std::fflush(stderr);
        realOut_ = ::dup(STDOUT_FILENO);
        realErr_ = ::dup(STDERR_FILENO);
        // The saved real descriptors are restored in TearDown. After dup2 both streams share this
        // one append-only file, and the extra descriptor can be closed.
        const int fd = ::open(QFile::encodeName(original_).constData(), O_WRONLY | O_CREAT | O_APPEND, 0600);
        ::dup2(fd, STDOUT_FILENO);
        ::dup2(fd, STDERR_FILENO);
        ::close(fd);
    }
    // Flushes first so nothing buffered lands on the real terminal. It also resets the SDK debug
    // flag and level so the next test starts from zero.
    void TearDown() override {
        std::fflush(stdout);
        std::fflush(stderr);
        ::dup2(realOut_, STDOUT_FILENO);
        ::dup2(realErr_, STDERR_FILENO);
        ::close(realOut_);
        ::close(realErr_);
        // gtest printed this test's failures while stdout still pointed into original.txt. They
        // are printed again here to the restored stdout.
        WzSetDebugFlagLAndCAndLevel(0, 0, 0);
        // Failures reported while the streams pointed elsewhere, again.
        const ::testing::TestResult *result = ::testing::UnitTest::GetInstance()->current_test_info()->result();
        for (int i = 0; i < result->total_part_count(); ++i) {
            const ::testing::TestPartResult &part = result->GetTestPartResult(i);
            if (part.failed())
                std::fprintf(stdout, "%s:%d: %s\n", part.file_name(), part.line_number(), part.message());
        }
    }
    // The expected path of the file the log opens at time t: the log folder plus the name for
    // prefix "A".
    QString logPath(const QDateTime &t) const {
        return QDir(RunLog::logFolderPath()).filePath(RunLog::logFileName(QStringLiteral("A"), t));
    }

    wztest::TempDir home_;
    QString original_;
    int realOut_ = -1, realErr_ = -1;
    // The fake clock's current time. Tests move it forward by hand before firing the timer.
    QDateTime now_ = at(2024, 3, 3, 9, 5, 7);
};

}  // namespace

TEST(RunLogNames, FileNamesUseTheCalendarYear) {
    struct Case {
        QDateTime time;
        const char *name;
    } cases[] = {
        {at(2024, 3, 3, 9, 5, 7), "A_Log_20240303090507.txt"},
        // Both fall in a week that belongs to the neighbouring year.
        {at(2024, 12, 31, 23, 59, 59), "A_Log_20241231235959.txt"},
        {at(2021, 1, 1, 0, 0, 0), "A_Log_20210101000000.txt"},
    };
    // Names are "<prefix>_Log_" followed by yyyyMMddHHmmss and ".txt". The year is the calendar
    // year, so 2024-12-31 stays 2024 and 2021-01-01 stays 2021.
    for (const Case &c : cases)
        EXPECT_EQ(RunLog::logFileName(QStringLiteral("A"), c.time).toStdString(), c.name);
}

TEST_F(RunLogFiles, StartsRollsOverHourlyAndStopsIntoTheOldStreams) {
    RunLog log([this] { return now_; });
    // Type 0 leaves logging off and does not even create the folder.
    log.redirectNSlogToDocumentFolder();  // type 0: off
    EXPECT_FALSE(log.isWritingToFile());
    EXPECT_FALSE(QFileInfo::exists(RunLog::logFolderPath()));

    log.setInLogDocType(1);
    log.redirectNSlogToDocumentFolder();
    ASSERT_TRUE(log.isWritingToFile());
    const QString first = logPath(now_);
    EXPECT_EQ(log.currentFilePath(), first);
    // The folder is ACacheLogToDoc under HOME/Downloads. Each log file is readable and writable by
    // its owner only.
    EXPECT_EQ(QFileInfo(RunLog::logFolderPath()).absolutePath(), QDir(home_.str().c_str()).filePath("Downloads"));
    EXPECT_EQ(QFileInfo(RunLog::logFolderPath()).fileName(), "ACacheLogToDoc");
    EXPECT_EQ(std::filesystem::status(first.toStdString()).permissions(),
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    // Type 1 turns the SDK debug flag on with level filter 0.
    EXPECT_EQ(Wz_GetDebugFlag(), 1);
    EXPECT_EQ(Wz_GetLevelFilter(), 0);
    ASSERT_TRUE(log.inputLogTimer());
    EXPECT_TRUE(log.inputLogTimer()->repeats());
    // The roll-over timer repeats every 3600 s.
    EXPECT_EQ(log.inputLogTimer()->interval(), std::chrono::milliseconds(3600 * 1000));
    say("first-hour");
    complain("first-hour-error");

    // The clock moves one hour, to 10:05:07, and the timer is fired by hand. The new file's name
    // then differs from the first.
    now_ = now_.addSecs(3600);
    const auto firstTimer = log.inputLogTimer();
    firstTimer->fire();
    const QString second = logPath(now_);
    EXPECT_EQ(log.currentFilePath(), second);
    EXPECT_FALSE(firstTimer->isValid());  // a new timer for every file
    ASSERT_TRUE(log.inputLogTimer());
    EXPECT_TRUE(log.inputLogTimer()->isValid());
    say("second-hour");

    // Stopping first writes a closing line into the current file, then gives both streams back. It
    // resets the type to 0 and the SDK flag to 0.
    log.stopTheTaskNSlogToDocumentFolder();
    say("after-stop");
    EXPECT_FALSE(log.isWritingToFile());
    EXPECT_FALSE(log.inputLogTimer());
    EXPECT_EQ(log.inLogDocType(), 0);
    EXPECT_EQ(Wz_GetDebugFlag(), 0);

    // Each line must be in exactly one file: first-hour lines in the first file, second-hour lines
    // in the second, and after-stop in the original stream.
    const std::string one = readAll(first), two = readAll(second), before = readAll(original_);
    EXPECT_NE(one.find("first-hour\n"), std::string::npos);
    EXPECT_NE(one.find("first-hour-error\n"), std::string::npos);
    EXPECT_EQ(one.find("second-hour"), std::string::npos);
    EXPECT_NE(two.find("second-hour"), std::string::npos);
    EXPECT_NE(two.find("LogToDoc stopTheTaskNSlogToDocumentFolder"), std::string::npos);
    EXPECT_EQ(two.find("after-stop"), std::string::npos);
    EXPECT_NE(before.find("after-stop"), std::string::npos);
    EXPECT_EQ(before.find("first-hour"), std::string::npos);
}

// A second start within the same second reuses the same file name. The file is replaced, so the
// line written before the restart is gone.
TEST_F(RunLogFiles, RestartInTheSameSecondReplacesTheFileAndErrorsOnlyFiltersLevels) {
    RunLog log([this] { return now_; });
    log.setInLogDocType(1);
    log.redirectNSlogToDocumentFolder();
    say("gone-with-the-restart");
    log.redirectNSlogToDocumentFolder();
    const QString path = log.currentFilePath();

    // Under type 1 a level-0 line is written.
    WZ_LOG(Wz_LogE, "plain-level-0", 1, 0);
    // Type 2 keeps the same open file but hides level 0. A level-1 line still appears.
    log.chooseLogType(2);
    EXPECT_EQ(log.inLogDocType(), 2);
    EXPECT_EQ(log.currentFilePath(), path);
    WZ_LOG(Wz_LogE, "plain-level-0-hidden", 1, 0);
    WZ_LOG(Wz_LogE, "plain-level-1-shown", 1, 1);
    log.stopTheTaskNSlogToDocumentFolder();

    const std::string text = readAll(path);
    EXPECT_EQ(text.find("gone-with-the-restart"), std::string::npos);
    EXPECT_NE(text.find("plain-level-0"), std::string::npos);
    EXPECT_EQ(text.find("plain-level-0-hidden"), std::string::npos);
    EXPECT_NE(text.find("plain-level-1-shown"), std::string::npos);
}

// A plain file named ACacheLogToDoc blocks creating the folder. Starting then fails, and stdout
// keeps writing to the original file.
TEST_F(RunLogFiles, AFolderThatCannotBeMadeLeavesTheStreamsAlone) {
    QDir(home_.str().c_str()).mkpath("Downloads");
    wztest::writeFile(home_.str() + "/Downloads/ACacheLogToDoc", {'x'});
    RunLog log([this] { return now_; });
    log.setInLogDocType(1);
    log.redirectNSlogToDocumentFolder();
    EXPECT_FALSE(log.isWritingToFile());
    say("still-here");
    log.stopTheTaskNSlogToDocumentFolder();
    EXPECT_NE(readAll(original_).find("still-here"), std::string::npos);
}

// The static redirection writes into HOME/Documents under the prefix WZP2PForMac.
TEST_F(RunLogFiles, TheOpenGLBuildsRedirectionAppendsBothStreamsToAFileInDocuments) {
    // Stale files of the next seconds' names: the one taken starts empty.
    const QString documents = QDir(home_.str().c_str()).filePath("Documents");
    QDir().mkpath(documents);
    const QDateTime start = QDateTime::currentDateTime();
    // Stale files are made for the current second and the next two, so whichever second the call
    // lands on, its file already has content. The exact text compared below shows the file was
    // emptied first.
    for (int s = 0; s < 3; ++s) {
        QFile stale(QDir(documents).filePath(RunLog::logFileName(QStringLiteral("WZP2PForMac"), start.addSecs(s))));
        ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
        stale.write("stale\n");
    }
    const QString path = AppDelegate::redirectNSlogToDocumentFolder();
    say("redirected-out");
    complain("redirected-err");
    ASSERT_FALSE(path.isEmpty());
    EXPECT_EQ(QFileInfo(path).absolutePath(), documents);
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^WZP2PForMac_Log_\\d{14}\\.txt$")).match(QFileInfo(path).fileName()).hasMatch())
        << path.toStdString();
    // The file is owner read and write only, like the run log's files.
    EXPECT_EQ(std::filesystem::status(path.toStdString()).permissions(),
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    const std::string text = readAll(path);
    // Both streams go to this file in write order, and nothing reaches the original file.
    EXPECT_EQ(text, "redirected-out\nredirected-err\n");
    EXPECT_EQ(readAll(original_).find("redirected"), std::string::npos);
}

TEST_F(RunLogFiles, PressUnlocksOnceAndThePageSwitchLocksAgain) {
    RunLog log([this] { return now_; });
    // The first press starts logging with type 1 and returns true.
    EXPECT_TRUE(log.checkIsOpenLogAndGoToStartLog());
    EXPECT_TRUE(log.isOpenLogToDoc());
    EXPECT_EQ(log.inLogDocType(), 1);
    const QString first = log.currentFilePath();
    EXPECT_FALSE(first.isEmpty());

    now_ = now_.addSecs(10);
    // While logging is held, a press starts nothing, even ten seconds later, and the file stays
    // the same.
    EXPECT_FALSE(log.checkIsOpenLogAndGoToStartLog());  // held again: nothing new
    EXPECT_EQ(log.currentFilePath(), first);

    // Closing from the run-log page stops the file and releases the hold.
    log.closeLogFromRunLogPage();
    EXPECT_FALSE(log.isOpenLogToDoc());
    EXPECT_FALSE(log.isWritingToFile());
    // The next press opens a new file, named for the later clock. The earlier file is kept.
    EXPECT_TRUE(log.checkIsOpenLogAndGoToStartLog());  // a new press, a new file
    EXPECT_NE(log.currentFilePath(), first);
    EXPECT_TRUE(QFileInfo::exists(first));
    log.closeLogFromRunLogPage();
}
