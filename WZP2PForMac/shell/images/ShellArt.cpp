#include "WZP2PForMac/shell/images/ShellArt.h"

#include <QPixmapCache>

namespace wz::shell {

QPixmap imageNamed(const QString &name) {
    const QString key = QStringLiteral(":/images/") + name + QStringLiteral(".png");
    QPixmap pm;
    if (!QPixmapCache::find(key, &pm) && pm.load(key)) QPixmapCache::insert(key, pm);
    return pm;
}

}  // namespace wz::shell
