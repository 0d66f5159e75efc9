/*
 * Supplies the NTP host list for the system page: the user-defaults override when it is well
 * formed, else four built-in public hosts.
 */
#include "WZP2PForMac/settings/NtpServerDeployment.h"

#include "platform/foundation/UserDefaults.h"

namespace wz::settings {

namespace {
const QString kOverrideKey = QStringLiteral("NTPServerHosts");
constexpr int kMaxHostBytes = 63;
}  // namespace

QStringList builtInNtpServers() {
    return {QStringLiteral("pool.ntp.org"), QStringLiteral("time.windows.com"), QStringLiteral("time.nist.gov"),
            QStringLiteral("time.google.com")};
}

QStringList ntpServers(const wz::UserDefaults &defaults) {
    const QVariantList list = defaults.arrayForKey(kOverrideKey);
    // All or nothing: a list of any length other than four falls back to every built-in host.
    if (list.size() != kNtpServerCount) return builtInNtpServers();
    QStringList hosts;
    for (const QVariant &v : list) {
        const QString host = v.toString().trimmed();
        // Each entry is trimmed first, so "  a  " becomes "a". Its size counts UTF-8 bytes, so a
        // 64-byte name makes the whole override fall back.
        if (host.isEmpty() || host.toUtf8().size() > kMaxHostBytes) return builtInNtpServers();
        hosts << host;
    }
    return hosts;
}

}  // namespace wz::settings
