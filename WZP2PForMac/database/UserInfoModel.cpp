/*
 * Converts between the account and recording models and the maps the database layer reads and
 * writes, keyed by the schema's column-name constants.
 */
#include "WZP2PForMac/database/UserInfoModel.h"

#include "WZP2PForMac/database/DbSchema.h"

// A missing or non-numeric number column reads as 0, so oneNum becomes '0'; a stored 7 becomes
// '7'.
UserInfoModel UserInfoModel::initWithNSDictionary(const QVariantMap &row) {
    return initWithUserName(row.value(DbSchema::userName).toString(), row.value(DbSchema::password).toString(),
                            row.value(DbSchema::rootStr).toString(),
                            QString::number(row.value(DbSchema::oneNum).toLongLong()));
}

UserInfoModel UserInfoModel::initWithUserName(const QString &userName, const QString &passWord,
                                              const QString &rootStr, const QString &oneNumber) {
    UserInfoModel m;
    m.userName = userName;
    m.password = passWord;
    m.rootStr = rootStr;
    m.oneNum = oneNumber;
    return m;
}

QVariantMap UserInfoModel::rowValues() const {
    return {{DbSchema::userName, userName},
            {DbSchema::password, password},
            {DbSchema::rootStr, rootStr},
            {DbSchema::oneNum, oneNum}};
}

// The record type goes in as decimal text and isDownLoad as a bool, which the statement binder
// stores as 0 or 1.
QVariantMap LocalVideoFields::rowValues() const {
    return {{DbSchema::dev_uid, uidStr},
            {DbSchema::startTime, startTimeStr},
            {DbSchema::endTime, endTimeStr},
            {DbSchema::dateTime, dateStr},
            {DbSchema::dateAndStartTime, dateAndStartTimeStr},
            {DbSchema::videoRecordType, QString::number(vidRecType)},
            {DbSchema::videoType, typeStr},
            {DbSchema::isDownLoad, isDownLoad}};
}
