/*
 * Places files in user folders without following links or overwriting what is there. A ".part"
 * name with a random base-36 token is created with O_EXCL and O_NOFOLLOW, written in full, synced
 * and renamed over the final path. A move refuses an existing target through renameat2 with
 * RENAME_NOREPLACE, or, where that rename is unsupported, through a hard link followed by an
 * unlink.
 */
#include "WZP2PForMac/shell/FilesBeingWritten.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace FilesBeingWritten {

std::optional<QString> checkedPathComponent(const QString &name)
{
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..") ||
        name.contains(QLatin1Char('/')) || name.contains(QChar(0)))
        return std::nullopt;
    return name;
}

QString partPathFor(const QString &finalPath)
{
    const QFileInfo info(finalPath);
    // A random 64-bit value makes clashes between writers unlikely, and the exclusive create
    // catches any that remain.
    const QString token = QString::number(QRandomGenerator::global()->generate64(), 36);
    // For example, "/d/a.jpg" with the token "k3x9" gives "/d/.a.k3x9.part". completeBaseName
    // drops only the last suffix.
    return info.dir().filePath(QStringLiteral(".%1.%2.part").arg(info.completeBaseName(), token));
}

int createExclusively(const QString &path)
{
    const QByteArray native = QFile::encodeName(path);
    // O_EXCL fails on any existing name, O_NOFOLLOW fails on a link, and O_CLOEXEC keeps the
    // descriptor out of child processes.
    return ::open(native.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
}

bool writeFileAtomically(const QString &finalPath, const QByteArray &bytes, QString *error)
{
    auto fail = [error](const QString &why) {
        if (error)
            *error = why;
        return false;
    };
    const QString part = partPathFor(finalPath);
    const int fd = createExclusively(part);
    if (fd < 0)
        return fail(QString::fromLocal8Bit(std::strerror(errno)));
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        // An interrupted write is retried. A zero or negative result ends the loop with done
        // short, and the check below then fails.
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        done += n;
    }
    // errno is kept before fsync and close can change it, so a failed write reports its own cause.
    const int saved = errno;
    const bool written = done == bytes.size() && ::fsync(fd) == 0;
    ::close(fd);
    const QByteArray nativePart = QFile::encodeName(part);
    // rename replaces finalPath in one step, so readers see either the old file or the whole new
    // one.
    if (!written || std::rename(nativePart.constData(), QFile::encodeName(finalPath).constData()) != 0) {
        const QString why = QString::fromLocal8Bit(std::strerror(written ? errno : saved));
        ::unlink(nativePart.constData());
        return fail(why);
    }
    return true;
}

MoveResult moveWithoutReplacing(const QString &from, const QString &to)
{
    const QByteArray src = QFile::encodeName(from), dst = QFile::encodeName(to);
    if (::renameat2(AT_FDCWD, src.constData(), AT_FDCWD, dst.constData(), RENAME_NOREPLACE) == 0)
        return MoveResult::Moved;
    if (errno == EEXIST)
        return MoveResult::TargetExists;
    // Only EINVAL or ENOSYS, which mean the flag or the call is unsupported, lead to the link
    // fallback. Any other error is reported as a failure.
    if (errno != EINVAL && errno != ENOSYS)
        return MoveResult::Failed;
    // A file system without that rename: a hard link refuses an existing name too.
    if (::link(src.constData(), dst.constData()) != 0)
        return errno == EEXIST ? MoveResult::TargetExists : MoveResult::Failed;
    ::unlink(src.constData());
    return MoveResult::Moved;
}

}  // namespace FilesBeingWritten
