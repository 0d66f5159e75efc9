#pragma once
// One client account: name, password, role ("admin", "user", "guest") and a
// number kept as decimal text.
#include <QString>
#include <QVariantMap>

class UserInfoModel {
public:
    QString userName;
    QString password;  // once read from tab_Users, the stored (hashed) form: never shown
    QString rootStr;
    QString oneNum;

    // From a tab_Users row; the number is read as an integer and kept as text.
    static UserInfoModel initWithNSDictionary(const QVariantMap &row);
    static UserInfoModel initWithUserName(const QString &userName, const QString &passWord, const QString &rootStr,
                                          const QString &oneNumber = QStringLiteral("0"));

    // The row written by the insert operation: the four texts by column.
    QVariantMap rowValues() const;
};

// The fields of one local recording that tab_LocalVideos keeps; the local
// playback's item class carries them.
struct LocalVideoFields {
    QString uidStr;
    QString startTimeStr;         // "HHmmss"
    QString endTimeStr;           // "HHmmss"
    QString dateStr;              // "yyyyMMdd"
    QString dateAndStartTimeStr;  // "yyyyMMddHHmmss"
    int vidRecType = 0;           // 0 live, 1 alarm, 2 plan recording
    QString typeStr;              // the file's extension
    bool isDownLoad = false;

    QVariantMap rowValues() const;
};
