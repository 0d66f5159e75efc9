/*
 * Works out the application's folders from Qt's standard locations joined with the display name,
 * and wraps POSIX calls that create folders, write a file through a temporary name and rename
 * without replacing. The display name is taken from setDisplayName, else the application object's
 * display name, else its name, else the invocation name, and each folder getter asks for it again
 * on every call. Failures come back as false or a MoveResult, with a reason text where the caller
 * passes a place for it.
 */
#include "platform/foundation/Paths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>

#include <fcntl.h>
#include <unistd.h>

namespace wz {
namespace {

std::mutex gNameMutex;
// Empty until setDisplayName stores a name; storing an empty text brings back the fallbacks in
// displayName.
QString gDisplayName;

QString joined(const QString &folder, const QString &name) {
    return QDir::cleanPath(folder + QLatin1Char('/') + name);
}

}  // namespace

QString displayName() {
    {
        std::lock_guard<std::mutex> lock(gNameMutex);
        if (!gDisplayName.isEmpty()) return gDisplayName;
    }
    // A GUI application object carries a display name; QtCore alone does not.
    if (auto *app = QCoreApplication::instance()) {
        const QString shown = app->property("applicationDisplayName").toString();
        if (!shown.isEmpty()) return shown;
    }
    const QString name = QCoreApplication::applicationName();
    // Never empty: the folders below would otherwise be the user's own.
    return name.isEmpty() ? QString::fromLocal8Bit(program_invocation_short_name) : name;
}

void setDisplayName(const QString &name) {
    std::lock_guard<std::mutex> lock(gNameMutex);
    gDisplayName = name;
}

QString userFolder(UserFolder which) {
    // The initial value only keeps the variable set on every path; the switch handles each
    // enumerator.
    QStandardPaths::StandardLocation loc = QStandardPaths::PicturesLocation;
    switch (which) {
    case UserFolder::Pictures: loc = QStandardPaths::PicturesLocation; break;
    case UserFolder::Movies: loc = QStandardPaths::MoviesLocation; break;
    case UserFolder::Downloads: loc = QStandardPaths::DownloadLocation; break;
    }
    return QDir::cleanPath(QStandardPaths::writableLocation(loc));
}

QString libraryFolder() {
    return joined(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation), displayName());
}

QString picturesFolder() { return joined(userFolder(UserFolder::Pictures), displayName()); }
QString moviesFolder() { return joined(userFolder(UserFolder::Movies), displayName()); }
QString downloadsFolder() { return joined(userFolder(UserFolder::Downloads), displayName()); }

bool createFolder(const QString &path, QFileDevice::Permissions permissions, QString *error) {
    auto fail = [error](const QString &why) {
        if (error) *error = why;
        return false;
    };
    if (path.isEmpty()) return fail(QStringLiteral("empty path"));
    const QFileInfo info(path);
    // An existing folder is kept as it is; only its permissions may change below.
    if (info.exists() && !info.isDir()) return fail(QStringLiteral("not a folder: ") + path);
    if (!info.exists() && !QDir().mkpath(path)) return fail(QStringLiteral("cannot create folder: ") + path);
    // Flags of 0 leave the permissions alone; otherwise they are set exactly, e.g.
    // ReadOwner|WriteOwner|ExeOwner gives 0700.
    if (permissions && !QFile::setPermissions(path, permissions))
        return fail(QStringLiteral("cannot set permissions of folder: ") + path);
    return true;
}

bool isSafePathComponent(const QString &name) {
    // A "/" would add a level and ".." would climb one, so a UID such as "../x" or "a/b" is
    // refused.
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..") &&
           !name.contains(QLatin1Char('/')) && !name.contains(QChar(0));
}

bool writeFileAtomically(const QString &path, const QByteArray &data, QString *error) {
    const auto fail = [error](const QString &why) {
        if (error) *error = why + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(errno));
        return false;
    };
    if (path.isEmpty()) return fail(QStringLiteral("empty path"));
    const QByteArray part = QFile::encodeName(path + QStringLiteral(".part"));
    const QByteArray final = QFile::encodeName(path);
    // A ".part" left by an earlier failure (or a link put there) goes first;
    // unlink never follows a link.
    if (::unlink(part.constData()) != 0 && errno != ENOENT)
        return fail(QStringLiteral("cannot remove ") + path + QStringLiteral(".part"));
    // O_EXCL makes the open fail if the name reappeared after the unlink, O_NOFOLLOW refuses a
    // link there, and the umask may narrow the mode further.
    const int fd = ::open(part.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0) return fail(QStringLiteral("cannot create ") + path + QStringLiteral(".part"));
    const auto abandon = [&](const QString &why) {
        const int saved = errno;
        ::close(fd);
        ::unlink(part.constData());
        errno = saved;
        return fail(why);
    };
    for (qsizetype done = 0; done < data.size();) {
        const ssize_t n = ::write(fd, data.constData() + done, size_t(data.size() - done));
        // A signal before any byte was written retries; a short write continues with the rest,
        // e.g. 10 of 100 bytes leaves done at 10.
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return abandon(QStringLiteral("cannot write ") + path);
        done += n;
    }
    // The data reaches the disk before the rename makes the final name point to it.
    if (::fsync(fd) != 0) return abandon(QStringLiteral("cannot flush ") + path);
    if (::close(fd) != 0) {
        ::unlink(part.constData());
        return fail(QStringLiteral("cannot close ") + path);
    }
    // rename replaces an existing file in one step, so readers see either the old whole file or
    // the new one.
    if (::rename(part.constData(), final.constData()) != 0) {
        const int saved = errno;
        ::unlink(part.constData());
        errno = saved;
        return fail(QStringLiteral("cannot rename into ") + path);
    }
    return true;
}

MoveResult moveFileWithoutReplacing(const QString &from, const QString &to) {
    const QByteArray src = QFile::encodeName(from), dst = QFile::encodeName(to);
    // RENAME_NOREPLACE makes the kernel refuse an existing target with EEXIST in the same step,
    // leaving no gap between a check and the move.
    if (::renameat2(AT_FDCWD, src.constData(), AT_FDCWD, dst.constData(), RENAME_NOREPLACE) == 0)
        return MoveResult::Moved;
    if (errno == EEXIST) return MoveResult::TargetExists;
    // Only EINVAL or ENOSYS mean the flag itself is not supported; any other error, such as a
    // missing source, is final.
    if (errno != EINVAL && errno != ENOSYS) return MoveResult::Failed;
    // A file system without that rename: a hard link refuses an existing name too.
    if (::link(src.constData(), dst.constData()) != 0)
        return errno == EEXIST ? MoveResult::TargetExists : MoveResult::Failed;
    ::unlink(src.constData());
    // The source name is removed without checking the result, since the file is already reachable
    // at `to`.
    return MoveResult::Moved;
}

}  // namespace wz
