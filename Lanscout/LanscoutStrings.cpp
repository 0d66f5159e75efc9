/*
 * Looks up the tool's texts by key and installs their table, both under one shared context name.
 */
#include "Lanscout/LanscoutStrings.h"

#include "uikit/StringsTable.h"

namespace lanscout::ui {
namespace {
// Lookup and installation must use the same context, or every key would show as itself.
constexpr const char *kContext = "LanscoutStrings";
}

QString lsText(const char *key) { return QCoreApplication::translate(kContext, key); }

void installLanscoutStrings() { wz::ui::installStringsTable(kContext, QStringLiteral(":/Lanscout/LanscoutStrings.json")); }

}  // namespace lanscout::ui
