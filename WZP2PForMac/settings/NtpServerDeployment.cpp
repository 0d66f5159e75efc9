#include "WZP2PForMac/settings/NtpServerDeployment.h"

#include "platform/foundation/UserDefaults.h"

namespace wz::settings {

namespace {
const QString kOverrideKey = QStringLiteral("NTPServerHosts");
constexpr int kMaxHostBytes = 63;
}  // namespace

QStringList builtInNtpServers() {
    return {QStringLiteral("127.0.0.1"), QStringLiteral("127.0.0.2"), QStringLiteral("127.0.0.3"),
            QStringLiteral("127.0.0.4")};
}

QStringList ntpServers(const wz::UserDefaults &defaults) {
    const QVariantList list = defaults.arrayForKey(kOverrideKey);
    if (list.size() != kNtpServerCount) return builtInNtpServers();
    QStringList hosts;
    for (const QVariant &v : list) {
        const QString host = v.toString().trimmed();
        if (host.isEmpty() || host.toUtf8().size() > kMaxHostBytes) return builtInNtpServers();
        hosts << host;
    }
    return hosts;
}

}  // namespace wz::settings
