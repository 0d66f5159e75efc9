/*
 * Reads the system version from Qt and the model name from the DMI product-name file.
 */
#include "WZP2PForMac/shell/SystemOrDeviceInfo.h"

#include <QFile>
#include <QSysInfo>

namespace SystemOrDeviceInfo {

QString getTheSystemVersion() {
    const QString version = QSysInfo::productVersion();
    // Qt answers "unknown" when it cannot tell, and that becomes a null text.
    return version == QLatin1String("unknown") ? QString() : version;
}

QString getTheDeviceType() {
    QFile file(QStringLiteral("/sys/class/dmi/id/product_name"));
    if (file.open(QIODevice::ReadOnly)) {
        const QString model = QString::fromUtf8(file.read(256)).trimmed();
        if (!model.isEmpty()) return model;
    }
    return QStringLiteral("Unknown Mac");
}

}  // namespace SystemOrDeviceInfo
