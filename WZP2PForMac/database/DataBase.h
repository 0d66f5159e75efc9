#pragma once
// The client's data store: one connection to "quendal.sqlite" in the user's
// Library folder, its five tables and the row operations the pages use. Any
// thread may call it; one lock serialises every use of the connection.
#include "WZP2PForMac/database/DevItem.h"
#include "WZP2PForMac/database/QMRLockItemMutableSet.h"
#include "WZP2PForMac/database/SqliteTool.h"
#include "WZP2PForMac/database/UserInfoModel.h"

#include <functional>
#include <memory>
#include <mutex>

class LocalVideoItem;
class MyDefCamera;

// A lock-guarded set of the client's camera objects.
using CameraQmrSet = QMRLockItemMutableSet<std::shared_ptr<MyDefCamera>>;

// What the store found when it opened its file. The file is checked first
// (SQLite's own integrity check, on a read-only connection): a damaged or
// unreadable one is never written into; it is kept, untouched, beside a
// fresh file. A sound file in a place that cannot be written is used read-only.
struct StoreOpening {
    enum class State {
        Ready,     // the file was sound, or made afresh
        ReadOnly,  // sound, but its folder or the file cannot be written: nothing is saved
        Replaced,  // damaged: kept at keptAt, a fresh file in its place
        Unusable,  // damaged, and it cannot be moved aside; or it cannot be made
    };
    State state = State::Ready;
    QString file;     // the database's path
    QString keptAt;   // Replaced: where the damaged file is now
    QString problem;  // what SQLite or the file system said (for the run log)
};

class DataBase {
public:
    // The one store, created on the first call; null for the rest of the
    // process when the file cannot be opened or created.
    static DataBase *shareDataBase();
    // What the one store found at its file (makes the store first).
    static const StoreOpening &shareDataBaseOpening();
    // A store over the database at `path`, tables created when missing;
    // null when it cannot be used. The file is checked and kept as above;
    // `opening` tells what was found.
    static std::unique_ptr<DataBase> openAtPath(const QString &path, StoreOpening *opening = nullptr);
    // The notice for the user about a store that is not Ready; empty when Ready.
    static QString noticeFor(const StoreOpening &opening);
    ~DataBase();
    // Tells every camera of the sets to stop, then waits for them all: they
    // end together, in the time of the slowest, not one after another.
    void stopAllCameras();

    // tab_Devices
    bool isExistObjectInDevices_TableForTheCondition(const SqlKeyValues &condition);
    bool insertIntoDevicesListWithAnDevice(const DevItem &item);
    SqlRows showAllDeviceItem();  // regions first, then devices
    SqlRows showAllJustTheRegionItem();
    SqlRows showAllJustTheDeviceItem();
    bool editTheInfosOfSelectedDevItemWithChangeDict(const SqlKeyValues &change, const SqlKeyValues &condition);
    bool deleteOneDevItemOfOurDevicesListWithDeleteConditionDict(const SqlKeyValues &condition);
    // Renames the region rows of the region's name and moves
    // every tab_Devices row whose fatherRegion is its old name to the new
    // name, all in one transaction: NO, and nothing changed, when no region
    // row matched or a statement failed. Need-connect rows keep the old name.
    bool renameTheRegionAndItsChildren(const DevItem &region, const QString &newName);

    // tab_DevicesNeedConnect
    bool isExistObjectInNeedConnectDevices_TableForTheCondition(const SqlKeyValues &condition);
    bool insertIntoNeedConnectedDevicesListWithAnDevice(const DevItem &item);
    SqlRows showAllNeedConnectJustTheDeviceItem();
    bool editTheOneNeedConnectedInfosOfSelectedDevItemWithChangeDict(const SqlKeyValues &change,
                                                                     const SqlKeyValues &condition);
    bool deleteTheOneNeedConnectedDevItemOfOurDevicesListWithDeleteConditionDict(const SqlKeyValues &condition);

    // tab_DevicesInLiveShowView
    bool isExistObjectInLiveShowViewForDevicesList_TableForTheCondition(const SqlKeyValues &condition);
    bool insertIntoInLiveShowViewDevicesListWithAnDeviceUID(const QString &uid, int numInLiveShowView);
    SqlRows showAllDevicesInLiveShowView();
    SqlRows showAllDevicesInLiveShowViewWithTheCondtionDict(const SqlKeyValues &condition);
    bool deleteDeviceInLiveShowViewOfOurDevicesListWithDeleteConditionDict(const SqlKeyValues &condition);

    // tab_LocalVideos
    bool isExistObjectInLocalVideo_TableForTheCondition(const SqlKeyValues &condition);
    bool insertIntoLocalVideosListWithAnlocalVideo(const LocalVideoFields &video);
    // The row of a local recording record.
    static LocalVideoFields localVideoFieldsOf(const LocalVideoItem &item);
    // The first row with that start ("yyyyMMddHHmmss") of that camera, or empty.
    SqlRows showOneLocalVideoWithTimeStrAndUIDStr(const QString &timeStr, const QString &uid);
    SqlRows showAllLocalVideoItemModel();
    bool deleteOneUserOfOurLocalVideosListWithDeleteConditionDict(const SqlKeyValues &condition);

    // tab_Users. Passwords are written in their stored (hashed) form: a
    // password in an insert or in a change is hashed unless it is a hash
    // already; conditions compare with the stored value as read.
    bool insertIntoUsersListWithAnUser(const UserInfoModel &user);
    SqlRows showAllUserInfoModel();
    bool editTheInfosOfSelectedUserInfoModelWithChangeDict(const SqlKeyValues &change, const SqlKeyValues &condition);
    bool deleteOneUserOfOurUsersListWithDeleteConditionDict(const SqlKeyValues &condition);

    // UID check: M and B are the lengths of the middle and last groups (the
    // callers pass 6 and 5). Answers {"judgeType": code as decimal text,
    // "tureUid": the canonical upper-case UID, or the text as given}; code 99
    // means valid.
    static QVariantMap JudgeInputUidMidlle(int M, int B, const QString &uid);
    // A UID prefix: 4 or 5 characters holding at least one ASCII letter.
    static bool isConrectTop(const QString &text);
    static bool isABC(const QString &text);

    // The six camera sets, made with the store and living as long as it.
    CameraQmrSet &cameras_QmrSet() { return cameras_; }
    CameraQmrSet &allCameras_QmrSet() { return allCameras_; }
    CameraQmrSet &LiveShowCameras_QmrSet() { return liveShowCameras_; }
    CameraQmrSet &onlineSearchArr_QmrSet() { return onlineSearchArr_; }
    CameraQmrSet &keyAddCam_Arr_QmrSet() { return keyAddCam_Arr_; }
    CameraQmrSet &changePwd_Arr_QmrSet() { return changePwd_Arr_; }
    // Each setter replaces the members of its set.
    using Cameras = QList<std::shared_ptr<MyDefCamera>>;
    void setCameras_QmrSet(Cameras c) { cameras_.setItemArray(std::move(c)); }
    void setAllCameras_QmrSet(Cameras c) { allCameras_.setItemArray(std::move(c)); }
    void setLiveShowCameras_QmrSet(Cameras c) { liveShowCameras_.setItemArray(std::move(c)); }
    void setOnlineSearchArr_QmrSet(Cameras c) { onlineSearchArr_.setItemArray(std::move(c)); }
    void setKeyAddCam_Arr_QmrSet(Cameras c) { keyAddCam_Arr_.setItemArray(std::move(c)); }
    void setChangePwd_Arr_QmrSet(Cameras c) { changePwd_Arr_.setItemArray(std::move(c)); }

    // Camera objects from the device tables (main thread). connectCameras
    // rebuilds cameras and allCameras; refrenshByAddingAllDevices adds the
    // need-connect devices that have no camera yet (a one-key add) and
    // records them in keyAddCam_Arr. Neither connects anything.
    void connectCameras();
    void refrenshByAddingAllDevices();
    // Starts the camera's connection when it is offline or refused and
    // idle, then adds it to cameras and allCameras (on a global queue).
    void GoConnect(const std::shared_ptr<MyDefCamera> &camera);
    // How a camera is made from a device row; tests and the program may
    // replace it. By default MyDefCamera::initWithUid with the row's login.
    using CameraFactory = std::function<std::shared_ptr<MyDefCamera>(const QString &uid, const QString &user,
                                                                     const QString &password)>;
    void setCameraFactory(CameraFactory f) { cameraFactory_ = std::move(f); }
    // A camera object for a device row, made as above: its login from the
    // row, high definition when video_quality is 0, automatic size when
    // isAutoSize is 1. Not connected; null when the factory makes none.
    std::shared_ptr<MyDefCamera> cameraFromRow(const QVariantMap &row, bool oneKeyAdded = false);
    // The first member of the set with that UID, or null.
    static std::shared_ptr<MyDefCamera> cameraWithUid(CameraQmrSet &set, const QString &uid);
    // Adds the camera unless a member has its UID, as one step under the
    // set's lock; true when it was added.
    static bool addUnlessUidPresent(CameraQmrSet &set, const std::shared_ptr<MyDefCamera> &camera);
    // Makes this store the one the client cameras report to: the stored
    // camera of a UID is the first of cameras with it, and finished local
    // recordings become tab_LocalVideos rows. The shared store installs
    // itself when it is made.
    void installAsCameraStore();

    // Moves a need-connect row to a corrected UID: the rows of the old UID
    // go and the item is stored under its own UID unless a row holds it
    // already, in one transaction (a failed insert keeps the old rows).
    bool replaceNeedConnectUid(const QString &oldUid, const DevItem &item);

private:
    explicit DataBase(SqliteDB db) : db_(std::move(db)) {}
    // Checks a UID stored without its dashes and, when valid, moves the row
    // into tab_DevicesNeedConnect under the canonical UID.
    bool moveRowToCanonicalUid(const QVariantMap &row, const QString &uid);
    // The check and move of a need-connect row whose UID lacks its dashes;
    // true when the camera was taken into the sets.
    bool migrateNeedConnectRow(const QVariantMap &row, const std::shared_ptr<MyDefCamera> &camera, bool oneKeyAdded);
    bool createTables();
    bool exists(const QString &table, const SqlKeyValues &condition);
    bool insert(const QString &table, const SqlKeyValues &row);
    bool edit(const QString &table, const SqlKeyValues &change, const SqlKeyValues &condition);
    bool remove(const QString &table, const SqlKeyValues &condition);
    SqlRows select(const SqlKeyTypes &keyTypes, const QString &table);
    SqlRows select(const SqlKeyTypes &keyTypes, const QString &table, const SqlKeyValues &condition);

    std::mutex mutex_;  // one statement at a time on the connection
    SqliteDB db_;
    CameraFactory cameraFactory_;
    CameraQmrSet cameras_, allCameras_, liveShowCameras_, onlineSearchArr_, keyAddCam_Arr_, changePwd_Arr_;
};
