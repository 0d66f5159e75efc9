/*
 * Reads the tool's deployment values from the user defaults store, each falling back to a built-in
 * default when the key is absent.
 */
#include "Lanscout/LanscoutDeployment.h"

#include "platform/foundation/UserDefaults.h"

namespace lanscout::ui {
namespace {

QString setting(const char *key, const char *builtIn)
{
    const QVariant v = wz::UserDefaults::standardUserDefaults().objectForKey(QString::fromLatin1(key));
    // Only a missing key falls back; a key present with an empty value gives the empty string.
    return v.isValid() ? v.toString() : QString::fromLatin1(builtIn);
}

}  // namespace

QString refusedUidPrefix() { return setting("LanscoutRefusedUidPrefix", "WZNR"); }

bool isRefusedFamily(const QString &uid)
{
    const QString prefix = refusedUidPrefix();
    // An empty prefix refuses no UID, rather than matching every UID as startsWith would.
    return !prefix.isEmpty() && uid.startsWith(prefix);
}

QString factoryAccount() { return setting("LanscoutFactoryAccount", "admin"); }

QString factoryPassword() { return setting("LanscoutFactoryPassword", "mirel"); }

}  // namespace lanscout::ui
