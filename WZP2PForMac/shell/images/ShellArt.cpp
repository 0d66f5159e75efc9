/*
 * Looks up the shell's images in the Qt resource tree as :/images/<name>.png and shares loaded
 * pixmaps through QPixmapCache. When no such resource exists, imageNamedOrDrawn paints a picture
 * with the caller's function and keeps it by name for the rest of the process.
 */
#include "WZP2PForMac/shell/images/ShellArt.h"

#include <QHash>
#include <QPainter>
#include <QPixmapCache>

namespace wz::shell {

QPixmap imageNamed(const QString &name) {
    const QString key = QStringLiteral(":/images/") + name + QStringLiteral(".png");
    QPixmap pm;
    // A failed load is not cached, so a missing name is searched again on every call and yields a
    // null pixmap.
    if (!QPixmapCache::find(key, &pm) && pm.load(key)) QPixmapCache::insert(key, pm);
    return pm;
}

QPixmap imageNamedOrDrawn(const QString &name, int side, void (*draw)(QPainter &painter)) {
    return imageNamedOrDrawn(name, QSize(side, side), draw);
}

QPixmap imageNamedOrDrawn(const QString &name, const QSize &size, const std::function<void(QPainter &)> &draw) {
    QPixmap image = imageNamed(name);
    if (!image.isNull()) return image;
    // Keyed by name alone: a later call with the same name but another size or draw function gets
    // the first picture back.
    static QHash<QString, QPixmap> drawn;
    auto it = drawn.find(name);
    if (it == drawn.end()) {
        QPixmap p(size);
        p.fill(Qt::transparent);
        QPainter painter(&p);
        painter.setRenderHint(QPainter::Antialiasing);
        draw(painter);
        painter.end();
        it = drawn.insert(name, p);
    }
    return *it;
}

}  // namespace wz::shell
