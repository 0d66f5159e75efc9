// The one definition of the UID check for the whole client.
#include "WZP2PForMac/database/DataBase.h"

#include <QStringList>

namespace {

// Every exit returns this map. 'judgeType' holds the code as decimal text, and 'tureUid' holds the
// uid, upper-cased and with any missing dashes restored once the character check has passed.
QVariantMap answer(int code, const QString &uid) {
    return {{QStringLiteral("judgeType"), QString::number(code)}, {QStringLiteral("tureUid"), uid}};
}

bool isUidCharacter(QChar c) {
    return (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || c == u'-';
}

}  // namespace

bool DataBase::isABC(const QString &text) {
    for (QChar c : text) {
        if ((c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z')) return true;
    }
    return false;
}

bool DataBase::isConrectTop(const QString &text) { return (text.size() == 4 || text.size() == 5) && isABC(text); }

// M and B are the lengths of the middle and last groups, and the whole text may be 4 to 7
// characters longer. Codes: 0 wrong length or shape, 1 bad character, 2 to 5 a bad prefix for each
// layout, 99 accepted.
QVariantMap DataBase::JudgeInputUidMidlle(int M, int B, const QString &uid) {
    if (uid.size() < M + B + 4 || uid.size() > M + B + 7) return answer(0, uid);
    for (QChar c : uid) {
        if (!isUidCharacter(c)) return answer(1, uid);
    }
    QString u = uid.toUpper();
    const QStringList groups = u.split(u'-');
    switch (groups.size()) {
    case 3:
        if (!isConrectTop(groups[0])) return answer(5, u);
        return answer(groups[1].size() == M && groups[2].size() == B ? 99 : 0, u);
    case 2:
        if (groups[1].size() == B) {
            // The dash after the prefix is missing.
            const QString prefix = groups[0].size() > M ? groups[0].left(groups[0].size() - M) : QString();
            if (!isConrectTop(prefix)) return answer(3, u);
            u.insert(prefix.size(), u'-');
            return answer(99, u);
        }
        // The dash before the last group is missing.
        if (!isConrectTop(groups[0])) return answer(4, u);
        if (groups[1].size() == 11) {
            u.insert(groups[0].size() + M + 1, u'-');
            return answer(99, u);
        }
        return answer(0, u);
    case 1: {
        // Example with M 6 and B 5: 'abcd123456abcde' keeps all but its last 11 characters as the
        // prefix. Dashes go in at 4 and 11, giving 'ABCD-123456-ABCDE'.
        const QString prefix = u.size() > M + B ? u.left(u.size() - M - B) : QString();
        if (!isConrectTop(prefix)) return answer(2, u);
        u.insert(prefix.size(), u'-');
        u.insert(prefix.size() + M + 1, u'-');
        return answer(99, u);
    }
    default:
        return answer(0, u);
    }
}
