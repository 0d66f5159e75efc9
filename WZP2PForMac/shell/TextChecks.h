#pragma once
// Checks of entered texts: the camera password rule, containment, and the
// byte lengths a camera's text fields are limited by.
#include <QString>

#include <cstdint>

namespace TextChecks {

// The camera password rule: eight characters or more, with at least one
// digit, one small and one capital ASCII letter.
bool isRightDevPwdForEditPassword(const QString &text);
// True when the text does NOT match the pattern as a whole.
bool JudgeTheSepcialCharacter(const QString &text, const QString &pattern);
// Case-sensitive containment.
bool containString(const QString &text, const QString &part);

// Bytes of the text's UTF-8 form.
int32_t calenderTheStringByteLen(const QString &text);
// UTF-8 bytes, each control byte (below 0x20 or 0x7F) and each byte of a
// non-ASCII character counted twice. `limit` is not used: the caller compares.
int32_t calendarTheStringAcallOrNoLength(const QString &text, int32_t limit);

}  // namespace TextChecks
