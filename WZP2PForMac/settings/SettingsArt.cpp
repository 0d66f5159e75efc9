/*
 * Supplies the settings pages' pictures by name: the shell's art is tried first, and for a few
 * names with no shell art a small picture is drawn with QPainter. Results are cached in a
 * function-local hash, so each name is looked up or drawn at most once while it resolves to a
 * non-null pixmap.
 */
#include "WZP2PForMac/settings/SettingsArt.h"

#include "WZP2PForMac/shell/images/ShellArt.h"

#include <QHash>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

namespace wz::settings {

namespace {

// The menu buttons' faces: a rounded bar, dark when off and blue when on.
QPixmap menuButton(bool selected) {
    // The 175 width matches the menu button frames in the settings page; the 24 height rounds
    // their 23.61 up.
    QPixmap pm(175, 24);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    // A vertical gradient from top to bottom edge; only its two colours differ between the
    // selected and normal faces.
    QLinearGradient g(0, 0, 0, pm.height());
    if (selected) {
        g.setColorAt(0, QColor(74, 144, 226));
        g.setColorAt(1, QColor(40, 98, 170));
    } else {
        g.setColorAt(0, QColor(68, 96, 118));
        g.setColorAt(1, QColor(48, 70, 88));
    }
    QPainterPath path;
    // The half-pixel inset keeps the 1-pixel outline fully inside the pixmap.
    path.addRoundedRect(QRectF(0.5, 0.5, pm.width() - 1, pm.height() - 1), 4, 4);
    p.fillPath(path, g);
    p.setPen(QPen(QColor(25, 38, 48), 1));
    p.drawPath(path);
    return pm;
}

// A region: a folder.
QPixmap zone() {
    QPixmap pm(20, 20);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(150, 110, 30), 1));
    p.setBrush(QColor(240, 190, 70));
    p.drawRoundedRect(QRectF(2, 5, 16, 12), 2, 2);
    // A small tab drawn over the folder's top edge.
    p.drawRect(QRectF(2, 3, 7, 3));
    return pm;
}

// A device: a camera body and lens.
QPixmap device() {
    QPixmap pm(20, 20);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(30, 30, 30), 1));
    p.setBrush(QColor(225, 228, 232));
    p.drawRoundedRect(QRectF(2, 6, 16, 10), 2, 2);
    p.setBrush(QColor(40, 90, 160));
    p.drawEllipse(QPointF(10, 11), 3.2, 3.2);
    p.setBrush(QColor(225, 228, 232));
    p.drawRect(QRectF(6, 3.5, 5, 2.5));
    return pm;
}

// A fully transparent 8×8 image, for places that need an image but should show nothing.
QPixmap lucency() {
    QPixmap pm(8, 8);
    pm.fill(Qt::transparent);
    return pm;
}

}  // namespace

QPixmap imageNamed(const QString &name) {
    // Not guarded by a lock: the header limits use to the main thread.
    static QHash<QString, QPixmap> drawn;
    if (auto it = drawn.constFind(name); it != drawn.cend()) return *it;
    QPixmap pm = wz::shell::imageNamed(name);
    // Drawing is only a fallback: shell art with the same name always wins.
    if (pm.isNull()) {
        if (name == QLatin1String("leftBottom_Btn_nor")) pm = menuButton(false);
        else if (name == QLatin1String("leftBottom_Btn_sel")) pm = menuButton(true);
        else if (name == QLatin1String("zone")) pm = zone();
        else if (name == QLatin1String("dev_ForDevMange")) pm = device();
        else if (name == QLatin1String("lucency_Image")) pm = lucency();
    }
    // Null results are not cached, so an unknown name is looked up in the shell art again on every
    // call.
    if (!pm.isNull()) drawn.insert(name, pm);
    return pm;
}

}  // namespace wz::settings
