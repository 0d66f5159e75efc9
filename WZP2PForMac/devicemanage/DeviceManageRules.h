#pragma once
// The input rules of the device and region forms: which characters a region
// name may not hold, the length cuts applied while typing, and the UID's own
// character set. Pure functions over text.
#include <QString>

namespace wz::devmanage {

// The UID groups the page checks: a middle group of 6, a last group of 5.
constexpr int kUidMiddleLength = 6;
constexpr int kUidLastLength = 5;
constexpr int kNameMaxLength = 15;  // region and device names
constexpr int kUidFieldMaxLength = 20;

// The 51 characters a region name never holds: tab, line feed, carriage
// return, the ASCII punctuation but the double quote and the hyphen, and
// eighteen full-width and CJK punctuation marks.
bool isForbiddenInRegionName(QChar c);
QString removeForbiddenCharacters(const QString &text);

// The first `max` UTF-16 units; a cut that would split a surrogate pair
// drops the lone high half as well.
QString cutToLength(const QString &text, int max);

// What a field shows after the user's change.
QString regionNameAsTyped(const QString &text);  // cleaned, then cut to 15
QString deviceNameAsTyped(const QString &text);  // cut to 15
QString uidAsTyped(const QString &text);         // upper case, cut to 20

// The text with every character but A-Z, a-z, 0-9 and "-" removed.
QString keepUidCharacters(const QString &text);

// A region name through the translation table (the root "区域" shows in
// the user's language; a name that is no key shows as it is).
QString localizedRegionName(const QString &name);

}  // namespace wz::devmanage
