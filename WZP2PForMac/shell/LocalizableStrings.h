#pragma once
// The client's strings table "Localizable". A key is the displayed text
// itself (the Chinese literals), so the table (Localizable.json, compiled
// in) holds only the keys that are not their own text.

namespace wz::shell {

// Installs the table once in the application (the programs and tests call it).
void installLocalizableStrings();

}  // namespace wz::shell
