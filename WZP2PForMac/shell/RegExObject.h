#pragma once
// Whole-text pattern tests of entered texts (camera passwords, numbers,
// addresses).
#include <QString>

namespace RegExObject {

// At least eight characters with a digit, a small and a capital ASCII letter.
bool regExJudgePasswordIsNumberAndUpLowCharacter(const QString &text);
// False for an empty text.
bool regExJudgeIsAllNumber(const QString &text);
bool regExJudgeIsAllCharacter(const QString &text);
bool regExJudgeIsMacAddrWithStr(const QString &text);
bool regExJudgeIsPhoneNum(const QString &text);
// A dotted IPv4 address or an IPv6 address (full, compressed, or ending in
// a dotted IPv4 address).
bool regExJudgeIsIPAddrWithStr(const QString &text);

// Whether the whole text matches the pattern.
bool wholeTextMatches(const QString &text, const QString &pattern);

}  // namespace RegExObject
