#include "platform/foundation/Paths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <cerrno>
#include <mutex>

namespace wz {
namespace {

std::mutex gNameMutex;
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
    if (info.exists() && !info.isDir()) return fail(QStringLiteral("not a folder: ") + path);
    if (!info.exists() && !QDir().mkpath(path)) return fail(QStringLiteral("cannot create folder: ") + path);
    if (permissions && !QFile::setPermissions(path, permissions))
        return fail(QStringLiteral("cannot set permissions of folder: ") + path);
    return true;
}

}  // namespace wz
