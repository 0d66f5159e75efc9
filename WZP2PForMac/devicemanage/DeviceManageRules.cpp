/*
 * Pure text filters behind the device and region forms' typing rules: a per-character test for
 * region names, a length cut that will not split a surrogate pair, the UID's upper-casing and
 * character filter, and the lookup of a region name in the translation table. Each function
 * returns a new string and keeps no state.
 */
#include "WZP2PForMac/devicemanage/DeviceManageRules.h"

#include <QCoreApplication>

namespace wz::devmanage {

bool isForbiddenInRegionName(QChar c) {
    const char16_t u = c.unicode();
    // These controls are tested first because they sit below 0x21, where the ASCII branch lets
    // every character through, a space included.
    if (u == u'\t' || u == u'\n' || u == u'\r') return true;
    if (u < 0x80) {
        // the printable ASCII that is neither letter nor digit, less '"' and '-'
        const bool alnum = (u >= u'0' && u <= u'9') || (u >= u'A' && u <= u'Z') || (u >= u'a' && u <= u'z');
        return u >= 0x21 && u <= 0x7E && !alnum && u != u'"' && u != u'-';
    }
    // Above 0x7F only the eighteen listed code points are refused; every other character passes.
    switch (u) {
    case 0x2014: case 0x2018: case 0x2019: case 0x201C: case 0x201D: case 0x2026: case 0x3001: case 0x3002:
    case 0x3010: case 0x3011: case 0xFF01: case 0xFF08: case 0xFF09: case 0xFF0C: case 0xFF1A: case 0xFF1B:
    case 0xFF1F: case 0xFFE5:
        return true;
    default:
        return false;
    }
}

QString removeForbiddenCharacters(const QString &text) {
    QString out;
    out.reserve(text.size());
    // The loop runs over UTF-16 units; no listed value is a surrogate, so surrogate pairs always
    // pass through whole.
    for (QChar c : text)
        if (!isForbiddenInRegionName(c)) out.append(c);
    return out;
}

QString cutToLength(const QString &text, int max) {
    if (text.size() <= max) return text;
    int n = max;
    // Example: with max 15 and a high surrogate at index 14, only 14 units are kept. The n > 0
    // test guards max 0.
    if (n > 0 && text.at(n - 1).isHighSurrogate()) --n;
    return text.left(n);
}

// Cleaning happens before the cut, so removed characters do not count toward the 15: sixteen
// characters that include one "!" keep all 15 of the rest.
QString regionNameAsTyped(const QString &text) { return cutToLength(removeForbiddenCharacters(text), kNameMaxLength); }

QString deviceNameAsTyped(const QString &text) { return cutToLength(text, kNameMaxLength); }

// The cut counts units of the upper-cased text.
QString uidAsTyped(const QString &text) { return cutToLength(text.toUpper(), kUidFieldMaxLength); }

QString keepUidCharacters(const QString &text) {
    QString out;
    for (QChar c : text) {
        const char16_t u = c.unicode();
        if ((u >= u'0' && u <= u'9') || (u >= u'A' && u <= u'Z') || (u >= u'a' && u <= u'z') || u == u'-')
            out.append(c);
    }
    return out;
}

QString localizedRegionName(const QString &name) {
    // The UTF-8 bytes of the name are the key in the "Localizable" context; a name with no
    // translation comes back unchanged.
    const QByteArray key = name.toUtf8();
    return QCoreApplication::translate("Localizable", key.constData());
}

}  // namespace wz::devmanage
