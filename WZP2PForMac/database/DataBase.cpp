/*
 * Keeps the client's one SQLite store: a single DataBase opened in the user's library folder,
 * whose table methods each go through a few generic helpers that lock mutex_ and pass db_ to the
 * shared SqliteTool. Rows and changes for the users table have their password put into its stored
 * form first, and nothing is written when that fails. Renaming a region and replacing a waiting
 * device's UID are done in one transaction each. When the store ends, or when main calls
 * stopAllCameras after the event loop, every camera held in any of its six camera sets is stopped
 * together.
 */
#include "WZP2PForMac/database/DataBase.h"

#include "WZP2PForMac/database/DbSchema.h"
#include "WZP2PForMac/database/UserPassword.h"
#include "WzP2PSDK/control/MyDefCamera.h"
#include "platform/foundation/Paths.h"

#include <QFile>

#include <unordered_set>
#include <vector>

namespace S = DbSchema;

namespace {

SqliteTool &tool() { return SqliteTool::shareTool(); }

// Threads that wait for the cameras' workers when the store ends.
constexpr std::size_t kStoppingThreads = 16;

// Filled by openAtPath during the first shareDataBase call, so shareDataBaseOpening can report how
// the opening went even when no store came out of it.
StoreOpening &sharedOpening() {
    static StoreOpening o;
    return o;
}

// A users row or change with its password in the stored form.
SqlKeyValues withStoredPassword(SqlKeyValues values) {
    // Only a map that holds the password key is changed; any other row passes through untouched.
    // An empty result means "refuse": the callers at 820 and 829 then write nothing and return
    // false, and an empty map passed in is refused the same way.
    auto it = values.find(S::password);
    if (it != values.end()) {
        const QString stored = UserPassword::storageForm(it->toString());
        if (stored.isEmpty()) return {};  // no hash could be made: write nothing
        *it = stored;
    }
    return values;
}

}  // namespace

DataBase *DataBase::shareDataBase() {
    // Made once even when first calls race; a failed open is not retried.
    static std::unique_ptr<DataBase> store = [] {
        // Private to the user; a folder that cannot be made or changed is
        // found out by the open.
        const QString folder = wz::libraryFolder();
        wz::createFolder(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        // The file is the library folder, a '/', and S::kFileName; the outcome is recorded in
        // sharedOpening whether or not a store is returned.
        std::unique_ptr<DataBase> s = openAtPath(folder + u'/' + S::kFileName, &sharedOpening());
        // Only a store that actually opened becomes the camera store.
        if (s) s->installAsCameraStore();
        return s;
    }();
    // Null for the rest of the run when the open failed, so each caller must check it, as main
    // does.
    return store.get();
}

DataBase::~DataBase() { stopAllCameras(); }

void DataBase::stopAllCameras() {
    // A camera can sit in several sets at once, so cameras are deduplicated by raw pointer;
    // seen.insert(...).second is true only the first time a pointer is met. Null entries are
    // skipped.
    std::vector<std::shared_ptr<WzCamera>> all;
    std::unordered_set<const MyDefCamera *> seen;
    for (CameraQmrSet *set : {&cameras_, &allCameras_, &liveShowCameras_, &onlineSearchArr_, &keyAddCam_Arr_, &changePwd_Arr_})
        for (const auto &c : set->snapshot())
            if (c && seen.insert(c.get()).second) all.push_back(c);
    // All cameras are stopped in a single call spread over kStoppingThreads (16) threads, so the
    // wait does not grow one camera at a time.
    WzCamera::stopTogether(all, kStoppingThreads);
}

const StoreOpening &DataBase::shareDataBaseOpening() {
    // Triggers the open if it has not happened yet, so the returned status is always filled in.
    shareDataBase();
    return sharedOpening();
}

bool DataBase::createTables() {
    std::lock_guard<std::mutex> lock(mutex_);
    const std::pair<QString, SqlKeyTypes> tables[] = {
        {S::tab_Devices, S::deviceKeyTypes()},
        {S::tab_DevicesNeedConnect, S::deviceKeyTypes()},
        {S::tab_DevicesInLiveShowView, S::liveShowViewKeyTypes()},
        {S::tab_LocalVideos, S::localVideoKeyTypes()},
        {S::tab_Users, S::userKeyTypes()},
    };
    // An existing table is never altered: columns of older versions stay.
    for (const auto &[name, keyTypes] : tables) {
        // A table is created only when it is missing. The first creation that fails returns false,
        // and tables created before it stay in place.
        if (!tool().JNisExistTable(name, db_) && !tool().DataBaseCreateTableKeyTypes(db_, name, keyTypes)) return false;
    }
    return true;
}

// Each generic helper holds mutex_ for exactly one SqliteTool call. std::mutex is not recursive,
// so code that already holds the lock, as at 726 and 763, must call tool() directly and not these
// helpers.
bool DataBase::exists(const QString &table, const SqlKeyValues &condition) {
    std::lock_guard<std::mutex> lock(mutex_);
    return tool().JNisExistObjectInDataBase(db_, table, condition);
}

bool DataBase::insert(const QString &table, const SqlKeyValues &row) {
    std::lock_guard<std::mutex> lock(mutex_);
    return tool().DataBaseInsertKeyValuesIntoTable(db_, row, table);
}

bool DataBase::edit(const QString &table, const SqlKeyValues &change, const SqlKeyValues &condition) {
    std::lock_guard<std::mutex> lock(mutex_);
    return tool().DataBaseUpdateTableSetKeyValuesWhereCondition(db_, table, change, condition);
}

bool DataBase::remove(const QString &table, const SqlKeyValues &condition) {
    std::lock_guard<std::mutex> lock(mutex_);
    return tool().deleteOneDataFormDatabase(db_, table, condition);
}

SqlRows DataBase::select(const SqlKeyTypes &keyTypes, const QString &table) {
    std::lock_guard<std::mutex> lock(mutex_);
    return tool().AllInformationDataBase(db_, keyTypes, table);
}

SqlRows DataBase::select(const SqlKeyTypes &keyTypes, const QString &table, const SqlKeyValues &condition) {
    std::lock_guard<std::mutex> lock(mutex_);
    return tool().AllInformationDataBase(db_, keyTypes, table, condition);
}

// tab_Devices

bool DataBase::isExistObjectInDevices_TableForTheCondition(const SqlKeyValues &condition) {
    return exists(S::tab_Devices, condition);
}

bool DataBase::insertIntoDevicesListWithAnDevice(const DevItem &item) {
    return insert(S::tab_Devices, item.rowValues());
}

// Regions come first in the list, then devices.
SqlRows DataBase::showAllDeviceItem() { return showAllJustTheRegionItem() + showAllJustTheDeviceItem(); }

SqlRows DataBase::showAllJustTheRegionItem() {
    // isTheRegion is matched as the text "1" or "0".
    return select(S::deviceKeyTypes(), S::tab_Devices, {{S::isTheRegion, "1"}});
}

SqlRows DataBase::showAllJustTheDeviceItem() {
    return select(S::deviceKeyTypes(), S::tab_Devices, {{S::isTheRegion, "0"}});
}

bool DataBase::editTheInfosOfSelectedDevItemWithChangeDict(const SqlKeyValues &change, const SqlKeyValues &condition) {
    return edit(S::tab_Devices, change, condition);
}

bool DataBase::deleteOneDevItemOfOurDevicesListWithDeleteConditionDict(const SqlKeyValues &condition) {
    return remove(S::tab_Devices, condition);
}

bool DataBase::renameTheRegionAndItsChildren(const DevItem &region, const QString &newName) {
    const QString oldName = region.regionName;
    // Refuses to work on a row that is not a region, and refuses an empty old or new name.
    if (!region.isNodeAsRegion() || newName.isEmpty() || oldName.isEmpty()) return false;
    std::lock_guard<std::mutex> lock(mutex_);
    // One transaction, so a failure half-way never leaves children under a
    // name that no region bears any more.
    return tool().inTransaction(db_, [&] {
        // No changed row means no region is named oldName, so the transaction returns false.
        // Renaming "Home" to "Office" first renames the region row, then moves every row whose
        // fatherRegion is "Home" over to "Office".
        if (!tool().DataBaseUpdateTableSetKeyValuesWhereCondition(db_, S::tab_Devices, {{S::regionName, newName}},
                                                                  {{S::regionName, oldName}, {S::isTheRegion, "1"}}) ||
            tool().changesOfLastStatement(db_) < 1)
            return false;
        return tool().DataBaseUpdateTableSetKeyValuesWhereCondition(db_, S::tab_Devices, {{S::fatherRegion, newName}},
                                                                    {{S::fatherRegion, oldName}});
    });
}

// tab_DevicesNeedConnect

bool DataBase::isExistObjectInNeedConnectDevices_TableForTheCondition(const SqlKeyValues &condition) {
    return exists(S::tab_DevicesNeedConnect, condition);
}

bool DataBase::insertIntoNeedConnectedDevicesListWithAnDevice(const DevItem &item) {
    return insert(S::tab_DevicesNeedConnect, item.rowValues());
}

SqlRows DataBase::showAllNeedConnectJustTheDeviceItem() {
    return select(S::deviceKeyTypes(), S::tab_DevicesNeedConnect, {{S::isTheRegion, "0"}});
}

bool DataBase::editTheOneNeedConnectedInfosOfSelectedDevItemWithChangeDict(const SqlKeyValues &change,
                                                                           const SqlKeyValues &condition) {
    return edit(S::tab_DevicesNeedConnect, change, condition);
}

bool DataBase::deleteTheOneNeedConnectedDevItemOfOurDevicesListWithDeleteConditionDict(const SqlKeyValues &condition) {
    return remove(S::tab_DevicesNeedConnect, condition);
}

// Removes oldUid, then inserts item only if its UID is not already present. Replacing "A" with "B"
// when "B" already exists just removes "A" and returns true. When both UIDs are the same, the row
// is deleted and then inserted again with item's values.
bool DataBase::replaceNeedConnectUid(const QString &oldUid, const DevItem &item) {
    std::lock_guard<std::mutex> lock(mutex_);
    return tool().inTransaction(db_, [&] {
        // A failed delete returns false, so the insert is never attempted.
        if (!tool().deleteOneDataFormDatabase(db_, S::tab_DevicesNeedConnect, {{S::dev_uid, oldUid}})) return false;
        if (tool().JNisExistObjectInDataBase(db_, S::tab_DevicesNeedConnect, {{S::dev_uid, item.dev_uid}})) return true;
        return tool().DataBaseInsertKeyValuesIntoTable(db_, item.rowValues(), S::tab_DevicesNeedConnect);
    });
}

// tab_DevicesInLiveShowView

bool DataBase::isExistObjectInLiveShowViewForDevicesList_TableForTheCondition(const SqlKeyValues &condition) {
    return exists(S::tab_DevicesInLiveShowView, condition);
}

bool DataBase::insertIntoInLiveShowViewDevicesListWithAnDeviceUID(const QString &uid, int numInLiveShowView) {
    return insert(S::tab_DevicesInLiveShowView, {{S::dev_uid, uid}, {S::num_inLiveShowV, numInLiveShowView}});
}

SqlRows DataBase::showAllDevicesInLiveShowView() {
    return select(S::liveShowViewKeyTypes(), S::tab_DevicesInLiveShowView);
}

SqlRows DataBase::showAllDevicesInLiveShowViewWithTheCondtionDict(const SqlKeyValues &condition) {
    return select(S::liveShowViewKeyTypes(), S::tab_DevicesInLiveShowView, condition);
}

bool DataBase::deleteDeviceInLiveShowViewOfOurDevicesListWithDeleteConditionDict(const SqlKeyValues &condition) {
    return remove(S::tab_DevicesInLiveShowView, condition);
}

// tab_LocalVideos

bool DataBase::isExistObjectInLocalVideo_TableForTheCondition(const SqlKeyValues &condition) {
    return exists(S::tab_LocalVideos, condition);
}

bool DataBase::insertIntoLocalVideosListWithAnlocalVideo(const LocalVideoFields &video) {
    return insert(S::tab_LocalVideos, video.rowValues());
}

SqlRows DataBase::showOneLocalVideoWithTimeStrAndUIDStr(const QString &timeStr, const QString &uid) {
    // Filters by start time in SQL, then by UID in memory; at most the first matching row is
    // returned.
    const SqlRows rows = select(S::localVideoKeyTypes(), S::tab_LocalVideos, {{S::dateAndStartTime, timeStr}});
    for (const QVariantMap &row : rows) {
        if (row.value(S::dev_uid).toString() == uid) return {row};
    }
    return {};
}

SqlRows DataBase::showAllLocalVideoItemModel() { return select(S::localVideoKeyTypes(), S::tab_LocalVideos); }

bool DataBase::deleteOneUserOfOurLocalVideosListWithDeleteConditionDict(const SqlKeyValues &condition) {
    return remove(S::tab_LocalVideos, condition);
}

// tab_Users

bool DataBase::insertIntoUsersListWithAnUser(const UserInfoModel &user) {
    // A user whose password cannot be put into its stored form is not inserted, and the call
    // returns false.
    const SqlKeyValues row = withStoredPassword(user.rowValues());
    return !row.isEmpty() && insert(S::tab_Users, row);
}

SqlRows DataBase::showAllUserInfoModel() { return select(S::userKeyTypes(), S::tab_Users); }

bool DataBase::editTheInfosOfSelectedUserInfoModelWithChangeDict(const SqlKeyValues &change,
                                                                 const SqlKeyValues &condition) {
    const SqlKeyValues stored = withStoredPassword(change);
    // The same rule applies to changes: a change whose password cannot be stored, or an empty
    // change, is not applied.
    return !stored.isEmpty() && edit(S::tab_Users, stored, condition);
}

bool DataBase::deleteOneUserOfOurUsersListWithDeleteConditionDict(const SqlKeyValues &condition) {
    return remove(S::tab_Users, condition);
}
