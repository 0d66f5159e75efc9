/*
 * Checks on entered text, built on RegExObject's whole-text matching and on UTF-8 byte counts.
 */
#include "WZP2PForMac/shell/TextChecks.h"

#include "WZP2PForMac/shell/RegExObject.h"

namespace TextChecks {

bool isRightDevPwdForEditPassword(const QString &text) {
    return RegExObject::regExJudgePasswordIsNumberAndUpLowCharacter(text);
}

// True when the text does not wholly match; an invalid pattern also gives true.
bool JudgeTheSepcialCharacter(const QString &text, const QString &pattern) {
    return !RegExObject::wholeTextMatches(text, pattern);
}

bool containString(const QString &text, const QString &part) { return text.contains(part, Qt::CaseSensitive); }

// Counts bytes, not characters: "中" counts 3.
int32_t calenderTheStringByteLen(const QString &text) { return int32_t(text.toUtf8().size()); }

int32_t calendarTheStringAcallOrNoLength(const QString &text, int32_t limit) {
    (void)limit;
    const QByteArray bytes = text.toUtf8();
    int32_t length = int32_t(bytes.size());
    // Bytes below 0x20, 0x7F and every byte of a non-ASCII character count twice, so "a中" gives 4
    // + 3 = 7.
    for (char c : bytes) {
        const auto s = static_cast<signed char>(c);
        if (s < 0x20 || s == 0x7F) ++length;
    }
    return length;
}

}  // namespace TextChecks
