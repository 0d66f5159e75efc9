/*
 * Opens an existing folder in the desktop's file manager. A test can set a replacement opener, and
 * it is used when present. Otherwise, when built with QtDBus, a ShowFolders call goes to the file
 * manager, with the desktop URL opener as the fallback.
 */
#include "WZP2PForMac/settings/ShowInFileManager.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QUrl>

#ifdef WZ_HAVE_QTDBUS
#include <QDBusConnection>
#include <QDBusMessage>
#endif

namespace wz::settings {

namespace {

FolderOpener &opener() {
    static FolderOpener o;
    return o;
}

bool openWithDesktop(const QString &folder) {
    const QString url = QUrl::fromLocalFile(folder).toString();
#ifdef WZ_HAVE_QTDBUS
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowFolders"));
    call << QStringList{url} << QString();
    // Blocks for at most three seconds; a missing service, an error reply or a timeout falls
    // through to the desktop opener.
    const QDBusMessage reply = QDBusConnection::sessionBus().call(call, QDBus::Block, 3000);
    if (reply.type() == QDBusMessage::ReplyMessage) return true;
#endif
    return QDesktopServices::openUrl(QUrl(url));
}

}  // namespace

bool showFolderInFileManager(const QString &folder) {
    if (folder.isEmpty() || !QFileInfo(folder).isDir()) return false;
    // The folder is checked before any opener runs, so a replacement opener only ever sees an
    // existing folder.
    return opener() ? opener()(folder) : openWithDesktop(folder);
}

void setFolderOpener(FolderOpener o) { opener() = std::move(o); }

}  // namespace wz::settings
