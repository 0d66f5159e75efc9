/*
 * Holds the one process-wide `PushServiceSettings` value behind a mutex. Readers get a copy, so a
 * later `PushService_Set` never changes settings already taken by a request in progress.
 * `PushService_Load` overlays stored user defaults onto the current value.
 */
#include "WzP2PSDK/push/PushDeployment.h"

#include "platform/foundation/UserDefaults.h"

#include <mutex>

namespace {
std::mutex g_mutex;
PushServiceSettings g_settings;
}  // namespace

PushServiceSettings PushService_Get()
{
    std::lock_guard<std::mutex> lock(g_mutex);
    return g_settings;
}

void PushService_Set(const PushServiceSettings &settings)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    g_settings = settings;
}

void PushService_Load(wz::UserDefaults &defaults)
{
    // Starting from the current settings means a key that is absent or empty keeps the value
    // already in force rather than resetting it.
    PushServiceSettings s = PushService_Get();
    auto text = [&](const char *key, std::string *out) {
        const QString v = defaults.stringForKey(QString::fromLatin1(key));
        if (!v.isEmpty())
            *out = v.toStdString();
    };
    text("PushServiceUser", &s.user);
    text("PushServicePassword", &s.password);
    text("PushServiceCompany", &s.company);
    const qint64 port = defaults.integerForKey(QStringLiteral("PushServicePort"));
    // Any stored value outside 1..65535, including 0, leaves the previous port in place.
    if (port > 0 && port <= 65535)
        s.port = int(port);
    PushService_Set(s);
}
