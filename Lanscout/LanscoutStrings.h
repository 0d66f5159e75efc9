#pragma once
// The tool's texts: every key is looked up in the table "LanscoutStrings"
// through Qt's translation, so a key missing from the table shows as the key
// itself. The table (LanscoutStrings.json, compiled in) gives the Chinese
// texts; a translator installed after it may give others.
#include <QString>

namespace lanscout::ui {

// The text of a key.
QString lsText(const char *key);

// Installs the table once in the application (the program and tests call it).
void installLanscoutStrings();

}  // namespace lanscout::ui
