/*
 * Points standard output and error at a log file by copying the file's descriptor onto both,
 * saving the original descriptors only when the first file opens so that stopping can put them
 * back. Starting and each hourly roll-over go through redirectNSlogToDocumentFolder, which opens a
 * newly named file and sets up the repeating timer that calls it again.
 */
#include "WZP2PForMac/shell/RunLog.h"

#include "WzP2PSDK/tools/WzNSLog.h"
#include "platform/foundation/DateFormatter.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/RunLoopTimer.h"

#include <QDir>
#include <QFile>

#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

RunLog::RunLog(Clock now) : now_(now ? std::move(now) : Clock([] { return QDateTime::currentDateTime(); })) {}

// The timer goes first because its callback holds this object and could otherwise start a new file
// while the object is being torn down.
RunLog::~RunLog() {
    deleteTheInputLogTimer();
    restoreStreams();
}

QString RunLog::logFolderPath() {
    return QDir(wz::userFolder(wz::UserFolder::Downloads)).filePath(wz::displayName() + QStringLiteral("CacheLogToDoc"));
}

QString RunLog::logFileName(const QString &displayName, const QDateTime &localTime) {
    wz::DateFormatter formatter(QStringLiteral("yyyyMMddHHmmss"));
    formatter.setLocale(QLocale::c());
    return QStringLiteral("%1_Log_%2.txt").arg(displayName, formatter.stringFromDate(localTime));
}

void RunLog::redirectNSlogToDocumentFolder() {
    if (inLogDocType_ == 0) return;
    // Both loggers are turned on, with type 1 giving level 0 and type 2 giving level 1.
    WzSetDebugFlagLAndCAndLevel(1, 1, inLogDocType_ == 1 ? 0 : 1);
    WZ_NSLOG(Wz_NSLogE, QStringLiteral("LogToDoc begin_NSlogToDocumentFolder"), 1, 1);

    const QString folder = logFolderPath();
    // Failures stay unreported to the user; the streams keep their place.
    if (wz::createFolder(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner)) {
        const QString path = QDir(folder).filePath(logFileName(wz::displayName(), now_()));
        // A file of the same name, made within the same second, is replaced rather than appended
        // to.
        QFile::remove(path);
        pointStreamsAt(path);
    }

    // Deleting the timer before scheduling a new one leaves a single repeating timer, which comes
    // back here each hour.
    deleteTheInputLogTimer();
    setUpOneInputLogTimer();
}

void RunLog::stopTheTaskNSlogToDocumentFolder() {
    WZ_NSLOG(Wz_NSLogE, QStringLiteral("LogToDoc stopTheTaskNSlogToDocumentFolder"), 1, 1);
    WzSetDebugFlagLAndCAndLevel(0, 0, 0);
    inLogDocType_ = 0;
    deleteTheInputLogTimer();
    restoreStreams();
}

void RunLog::chooseLogType(int type) {
    if (type != 1 && type != 2) return;
    WzSetDebugFlagLAndCAndLevel(1, 1, type == 1 ? 0 : 1);
    inLogDocType_ = type;
}

bool RunLog::checkIsOpenLogAndGoToStartLog() {
    const bool wasOpen = isOpenLogToDoc_;
    isOpenLogToDoc_ = true;
    if (wasOpen) return false;
    // When a type is already set, only the flag changes and logging is not started here.
    if (inLogDocType_ == 0) {
        inLogDocType_ = 1;
        redirectNSlogToDocumentFolder();
    }
    return true;
}

void RunLog::closeLogFromRunLogPage() {
    isOpenLogToDoc_ = false;
    stopTheTaskNSlogToDocumentFolder();
}

void RunLog::setUpOneInputLogTimer() {
    inputLogTimer_ = wz::RunLoopTimer::scheduled(
        std::chrono::duration_cast<std::chrono::milliseconds>(kRollOverInterval), true,
        [this](wz::RunLoopTimer &) { redirectNSlogToDocumentFolder(); });
}

void RunLog::deleteTheInputLogTimer() {
    if (!inputLogTimer_) return;
    inputLogTimer_->invalidate();
    inputLogTimer_.reset();
}

int RunLog::openLogFile(const QString &path) {
    const QByteArray native = QFile::encodeName(path);
    // The 0600 mode applies only when the file is made, so fchmod also restricts a file that
    // already exists.
    const int fd = ::open(native.constData(), O_RDWR | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    if (fd >= 0) ::fchmod(fd, 0600);  // the log may hold device names and addresses: the owner's alone
    return fd;
}

void RunLog::pointStreamsAtFile(int fd) {
    // Flushing first sends buffered text to the old target before the descriptors change. After
    // dup2, the file stays open through descriptors 1 and 2.
    std::fflush(stdout);
    std::fflush(stderr);
    ::dup2(fd, STDOUT_FILENO);
    ::dup2(fd, STDERR_FILENO);
    ::close(fd);
}

bool RunLog::pointStreamsAt(const QString &path) {
    const int fd = openLogFile(path);
    if (fd < 0) return false;
    // Roll-overs keep the saved pair, so restoring goes back to where the streams were before
    // logging, not to an older log file.
    if (savedStdout_ < 0) {
        savedStdout_ = ::fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 3);
        savedStderr_ = ::fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 3);
    }
    pointStreamsAtFile(fd);
    currentFilePath_ = path;
    return true;
}

void RunLog::restoreStreams() {
    if (savedStdout_ < 0) return;
    std::fflush(stdout);
    std::fflush(stderr);
    ::dup2(savedStdout_, STDOUT_FILENO);
    ::dup2(savedStderr_, STDERR_FILENO);
    ::close(savedStdout_);
    ::close(savedStderr_);
    savedStdout_ = savedStderr_ = -1;
    currentFilePath_.clear();
}
