/*
 * Registers the compiled-in Localizable.json resource as the "Localizable" strings table.
 */
#include "WZP2PForMac/shell/LocalizableStrings.h"

#include "uikit/StringsTable.h"

namespace wz::shell {

void installLocalizableStrings() {
    wz::ui::installStringsTable("Localizable", QStringLiteral(":/WZP2PForMac/Localizable.json"));
}

}  // namespace wz::shell
