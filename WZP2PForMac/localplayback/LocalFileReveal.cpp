/*
 * Reveals a file on the desktop. When built with Qt D-Bus and a session bus is connected, it sends
 * an asynchronous ShowItems call and opens the file's folder only if the reply is an error;
 * otherwise it opens the folder at once. Folders are opened through a process-wide hook when one
 * is set, and through QDesktopServices otherwise.
 */
#include "WZP2PForMac/localplayback/LocalFileReveal.h"

#include <QDesktopServices>
#include <QUrl>

#ifdef WZ_HAVE_QTDBUS
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#endif

namespace wz::localplay {

namespace {

OpenFolderHook &openFolderHook() {
    // A function-local static, so the hook exists before anyone sets it; while it is empty,
    // openFolder uses the desktop handler.
    static OpenFolderHook hook;
    return hook;
}

void openFolder(const QString &folder) {
    if (const OpenFolderHook &hook = openFolderHook()) {
        hook(folder);
        return;
    }
    QDesktopServices::openUrl(QUrl::fromLocalFile(folder));
}

}  // namespace

void setOpenFolderHook(OpenFolderHook hook) { openFolderHook() = std::move(hook); }

QString folderOfFile(const QString &path) {
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    // Without a slash the path comes back whole; "/a/b.mp4" gives "/a", and "/x" gives an empty
    // string.
    return slash < 0 ? path : path.left(slash);
}

void showFileInFileManager(const QString &path) {
    const QString folder = folderOfFile(path);
#ifdef WZ_HAVE_QTDBUS
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (bus.isConnected()) {
        QDBusMessage call = QDBusMessage::createMethodCall(
            QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
            QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
        // ShowItems takes a list of URIs and a startup id, the latter passed empty.
        call << QStringList{QUrl::fromLocalFile(path).toString()} << QString();
        // The call times out after 3000 ms, and a timeout arrives as an error reply, so it too
        // ends in the folder fallback.
        auto *watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, 3000));
        // The folder is captured by value because this function returns long before the reply; the
        // watcher has no parent and deletes itself once it has finished.
        QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher, [folder](QDBusPendingCallWatcher *w) {
            if (QDBusPendingReply<> reply = *w; reply.isError()) openFolder(folder);
            w->deleteLater();
        });
        return;
    }
#endif
    openFolder(folder);
}

}  // namespace wz::localplay
