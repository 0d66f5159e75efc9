#pragma once
// The run log: while on, the process's standard output and standard error
// (where both SDK loggers print) go to a text file in
// <Downloads>/<display name>CacheLogToDoc, a new file every hour, each named
// by its start time. Off at every start; the application delegate owns one.
// Main thread only.
#include <QDateTime>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>

namespace wz {
class RunLoopTimer;
}

class RunLog {
public:
    using Clock = std::function<QDateTime()>;

    // `now` gives the local time that names the files (tests inject one).
    explicit RunLog(Clock now = {});
    ~RunLog();
    RunLog(const RunLog &) = delete;
    RunLog &operator=(const RunLog &) = delete;

    // 0 off, 1 all messages, 2 errors only.
    int inLogDocType() const { return inLogDocType_; }
    void setInLogDocType(int type) { inLogDocType_ = type; }
    // The run log has been unlocked (the settings list its page while YES).
    bool isOpenLogToDoc() const { return isOpenLogToDoc_; }
    void setIsOpenLogToDoc(bool open) { isOpenLogToDoc_ = open; }

    // Starts the log, or rolls it over to a new file; nothing while the type is 0.
    void redirectNSlogToDocumentFolder();
    // Ends the log: loggers off, type 0, timer gone, the streams back where
    // they were before the log started, the file closed.
    void stopTheTaskNSlogToDocumentFolder();
    // The run-log page's type choice: 1 all messages, 2 errors only. The
    // file is not restarted.
    void chooseLogType(int type);

    // The five-second press on the version page: unlocks the log and starts
    // it for all messages. false when it was unlocked already (no notice,
    // no change); true when the page shows "日志已打开" and runs its block.
    bool checkIsOpenLogAndGoToStartLog();
    // The run-log page's switch: locks the log again and stops it.
    void closeLogFromRunLogPage();

    void setUpOneInputLogTimer();
    void deleteTheInputLogTimer();
    const std::shared_ptr<wz::RunLoopTimer> &inputLogTimer() const { return inputLogTimer_; }

    // Whether the streams now go to a log file, and which.
    bool isWritingToFile() const { return savedStdout_ >= 0; }
    const QString &currentFilePath() const { return currentFilePath_; }

    static constexpr std::chrono::seconds kRollOverInterval{3600};
    // <Downloads>/<display name>CacheLogToDoc
    static QString logFolderPath();
    // "<display name>_Log_<yyyyMMddHHmmss>.txt" for a local time. The year is
    // the calendar year: the week-based year named the last days of December
    // after the following year.
    static QString logFileName(const QString &displayName, const QDateTime &localTime);
    // A log file opened for appending (made, owner only, when missing): its
    // descriptor, or -1.
    static int openLogFile(const QString &path);
    // Standard output and error go to the file from now on; takes the descriptor.
    static void pointStreamsAtFile(int fd);

private:
    bool pointStreamsAt(const QString &path);
    void restoreStreams();

    Clock now_;
    int inLogDocType_ = 0;
    bool isOpenLogToDoc_ = false;
    std::shared_ptr<wz::RunLoopTimer> inputLogTimer_;
    int savedStdout_ = -1, savedStderr_ = -1;  // the streams' places before the log
    QString currentFilePath_;
};
