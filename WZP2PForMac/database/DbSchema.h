/*
 * Holds the store's file name, table names and column names as shared constants, plus one list per
 * table pairing each column with its SQL type. The device key types serve both device tables. The
 * other three tables each have their own list. Each key-type function builds a fresh list on every
 * call.
 */
#pragma once
// The database's file, tables and columns: the only names that reach SQL text.
#include "WZP2PForMac/database/SqliteTool.h"

namespace DbSchema {

inline const QString kFileName = QStringLiteral("quendal.sqlite");

// tab_Devices and tab_DevicesNeedConnect share deviceKeyTypes. tab_DevicesInLiveShowView uses
// liveShowViewKeyTypes, tab_LocalVideos uses localVideoKeyTypes and tab_Users uses userKeyTypes.
inline const QString tab_Devices = QStringLiteral("tab_Devices");
inline const QString tab_DevicesNeedConnect = QStringLiteral("tab_DevicesNeedConnect");
inline const QString tab_DevicesInLiveShowView = QStringLiteral("tab_DevicesInLiveShowView");
inline const QString tab_LocalVideos = QStringLiteral("tab_LocalVideos");
inline const QString tab_Users = QStringLiteral("tab_Users");

// Device tables (tab_Devices and tab_DevicesNeedConnect)
inline const QString dev_uid = QStringLiteral("dev_uid");
inline const QString dev_nickname = QStringLiteral("dev_nickname");
inline const QString dev_name = QStringLiteral("dev_name");
inline const QString dev_pwd = QStringLiteral("dev_pwd");
inline const QString view_acc = QStringLiteral("view_acc");
inline const QString view_pwd = QStringLiteral("view_pwd");
inline const QString channel = QStringLiteral("channel");
inline const QString video_quality = QStringLiteral("video_quality");
// These three columns let one table hold the whole tree. A row with isTheRegion set is a region,
// and fatherRegion names the region that the row hangs under.
inline const QString regionName = QStringLiteral("regionName");
inline const QString isTheRegion = QStringLiteral("isTheRegion");
inline const QString fatherRegion = QStringLiteral("fatherRegion");
inline const QString isAutoSize = QStringLiteral("isAutoSize");

// tab_DevicesInLiveShowView
inline const QString num_inLiveShowV = QStringLiteral("num_inLiveShowV");

// tab_LocalVideos
inline const QString startTime = QStringLiteral("startTime");
inline const QString endTime = QStringLiteral("endTime");
inline const QString dateTime = QStringLiteral("dateTime");
inline const QString dateAndStartTime = QStringLiteral("dateAndStartTime");
inline const QString videoRecordType = QStringLiteral("videoRecordType");
inline const QString videoType = QStringLiteral("videoType");
inline const QString isDownLoad = QStringLiteral("isDownLoad");

// tab_Users
inline const QString userName = QStringLiteral("userName");
inline const QString password = QStringLiteral("password");
inline const QString rootStr = QStringLiteral("rootStr");
inline const QString oneNum = QStringLiteral("oneNum");

// These are the SQL type names used in the key-type lists. The boolean name is lower case, and
// SQLite accepts it as a declared type even though it has no boolean storage class. DevItem reads
// these flags with toBool and writes them back as "1" or "0" text.
inline const QString kText = QStringLiteral("TEXT");
inline const QString kInteger = QStringLiteral("INTEGER");
inline const QString kBoolean = QStringLiteral("boolean");

// These twelve pairs follow the same order as DevItem's stored fields. DevItem::rowValues writes
// exactly these twelve keys, so a column added here also needs a field and a rowValues entry
// there.
inline SqlKeyTypes deviceKeyTypes() {
    return {{dev_uid, kText},      {dev_nickname, kText},  {dev_name, kText},      {dev_pwd, kText},
            {view_acc, kText},     {view_pwd, kText},      {channel, kText},       {video_quality, kInteger},
            {regionName, kText},   {isTheRegion, kBoolean}, {fatherRegion, kText}, {isAutoSize, kBoolean}};
}

// Each row holds a device UID and one integer under num_inLiveShowV.
inline SqlKeyTypes liveShowViewKeyTypes() { return {{dev_uid, kText}, {num_inLiveShowV, kInteger}}; }

inline SqlKeyTypes localVideoKeyTypes() {
    return {{dev_uid, kText},          {startTime, kText},          {endTime, kText},   {dateTime, kText},
            {dateAndStartTime, kText}, {videoRecordType, kInteger}, {videoType, kText}, {isDownLoad, kBoolean}};
}

inline SqlKeyTypes userKeyTypes() {
    return {{userName, kText}, {password, kText}, {rootStr, kText}, {oneNum, kInteger}};
}

}  // namespace DbSchema
