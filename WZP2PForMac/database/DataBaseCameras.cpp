// The store's camera objects: one per stored device, made from the device
// tables when the live view loads and after a one-key LAN add.
#include "WZP2PForMac/database/DataBase.h"

#include "WZP2PForMac/database/DbSchema.h"
#include "WzP2PSDK/control/MyDefCamera.h"
#include "platform/foundation/Dispatch.h"

namespace S = DbSchema;

namespace {

constexpr int kHostVersion = 1013;  // the host version the decoders are told
constexpr int kSoftwareDecoder = 0;

bool holdsUid(CameraQmrSet &set, const QString &uid) { return DataBase::cameraWithUid(set, uid) != nullptr; }

bool addUnlessPresent(CameraQmrSet &set, const std::shared_ptr<MyDefCamera> &camera) {
    return DataBase::addUnlessUidPresent(set, camera);
}

// A UID stored by older versions without its dashes splits into fewer than
// three groups.
bool needsMigration(const QString &uid) { return uid.split(QLatin1Char('-')).size() < 3; }

}  // namespace

std::shared_ptr<MyDefCamera> DataBase::cameraWithUid(CameraQmrSet &set, const QString &uid) {
    for (const auto &c : set.snapshot())
        if (c && c->uid() == uid) return c;
    return nullptr;
}

bool DataBase::addUnlessUidPresent(CameraQmrSet &set, const std::shared_ptr<MyDefCamera> &camera) {
    if (!camera) return false;
    // the check and the add are one step, so two callers cannot both add
    std::lock_guard<std::mutex> lock(set.itemLock());
    for (const auto &c : set.itemArray())
        if (c && c->uid() == camera->uid()) return false;
    set.itemArray().append(camera);
    return true;
}

std::shared_ptr<MyDefCamera> DataBase::cameraFromRow(const QVariantMap &row, bool oneKeyAdded) {
    const QString uid = row.value(S::dev_uid).toString();
    const QString user = row.value(S::view_acc).toString();
    const QString password = row.value(S::dev_pwd).toString();
    std::shared_ptr<MyDefCamera> camera =
        cameraFactory_ ? cameraFactory_(uid, user, password) : MyDefCamera::initWithUid(uid, user, password);
    if (!camera) return nullptr;
    camera->isHighDefinition = row.value(S::video_quality).toInt() == 0;
    camera->isAutoSizeModel = row.value(S::isAutoSize).toInt() == 1;
    camera->SetDecodeVidtoType(kHostVersion, kSoftwareDecoder);
    if (oneKeyAdded) camera->isOneKeyAdded = true;
    return camera;
}

bool DataBase::moveRowToCanonicalUid(const QVariantMap &row, const QString &uid) {
    const QVariantMap answer = JudgeInputUidMidlle(6, 5, uid);
    if (answer.value(QStringLiteral("judgeType")).toString().toInt() != 99) return false;
    std::shared_ptr<DevItem> item = DevItem::initWithNSDictionary(row);
    item->dev_uid = answer.value(QStringLiteral("tureUid")).toString();
    return replaceNeedConnectUid(uid, *item);
}

bool DataBase::migrateNeedConnectRow(const QVariantMap &row, const std::shared_ptr<MyDefCamera> &camera,
                                     bool oneKeyAdded) {
    if (!moveRowToCanonicalUid(row, camera->uid())) return false;
    // The camera keeps the old UID for this run; the corrected row takes
    // effect at the next connectCameras.
    if (addUnlessPresent(cameras_, camera) && oneKeyAdded) addUnlessPresent(keyAddCam_Arr_, camera);
    addUnlessPresent(allCameras_, camera);
    return true;
}

void DataBase::connectCameras() {
    setCameras_QmrSet({});
    setAllCameras_QmrSet({});
    for (const QVariantMap &row : showAllNeedConnectJustTheDeviceItem()) {
        std::shared_ptr<MyDefCamera> camera = cameraFromRow(row, false);
        if (!camera) continue;
        if (needsMigration(camera->uid())) {
            // The rows after a migrated one wait for the next call.
            migrateNeedConnectRow(row, camera, false);
            break;
        }
        addUnlessPresent(cameras_, camera);
        addUnlessPresent(allCameras_, camera);
    }
    for (const QVariantMap &row : showAllJustTheDeviceItem()) {
        if (holdsUid(allCameras_, row.value(S::dev_uid).toString())) continue;
        std::shared_ptr<MyDefCamera> camera = cameraFromRow(row, false);
        if (!camera) continue;
        if (needsMigration(camera->uid())) {
            // A device row without dashes: when its UID is valid it becomes a
            // need-connect row under the corrected UID (the device row stays
            // as it is); either way the pass ends here.
            if (moveRowToCanonicalUid(row, camera->uid())) addUnlessPresent(allCameras_, camera);
            return;
        }
        addUnlessPresent(allCameras_, camera);
    }
}

void DataBase::refrenshByAddingAllDevices() {
    setKeyAddCam_Arr_QmrSet({});
    for (const QVariantMap &row : showAllNeedConnectJustTheDeviceItem()) {
        if (holdsUid(cameras_, row.value(S::dev_uid).toString())) continue;
        std::shared_ptr<MyDefCamera> camera = cameraFromRow(row, true);
        if (!camera) continue;
        if (needsMigration(camera->uid())) {
            migrateNeedConnectRow(row, camera, true);
            return;
        }
        if (!isExistObjectInNeedConnectDevices_TableForTheCondition({{S::dev_uid, camera->uid()}}))
            insertIntoNeedConnectedDevicesListWithAnDevice(*DevItem::initWithNSDictionary(row));
        if (addUnlessPresent(cameras_, camera)) addUnlessPresent(keyAddCam_Arr_, camera);
        addUnlessPresent(allCameras_, camera);
    }
}

void DataBase::GoConnect(const std::shared_ptr<MyDefCamera> &camera) {
    if (!camera) return;
    wz::dispatchGlobal(wz::QueuePriority::Default, [this, camera] {
        const int state = camera->getConnectState();
        if ((state == WZ_CONNECT_STATE_OFFLINE || state == WZ_CONNECT_STATE_WRONG_PASSWORD) &&
            !camera->getThreadState())
            camera->connect();
        addUnlessPresent(cameras_, camera);
        addUnlessPresent(allCameras_, camera);
    });
}

LocalVideoFields DataBase::localVideoFieldsOf(const LocalVideoItem &item) {
    LocalVideoFields f;
    f.uidStr = item.uidStr();
    f.startTimeStr = item.startTimeStr();
    f.endTimeStr = item.endTimeStr();
    f.dateStr = item.dateStr();
    f.dateAndStartTimeStr = item.dateAndStartTimeStr();
    f.vidRecType = item.vidRecType();
    f.typeStr = item.typeStr();
    f.isDownLoad = item.isDownLoad();
    return f;
}

void DataBase::installAsCameraStore() {
    MyDefCamera::Store store;
    store.cameraWithUid = [this](const QString &uid) { return cameraWithUid(cameras_, uid); };
    store.insertLocalVideo = [this](const LocalVideoItem &item) {
        return insertIntoLocalVideosListWithAnlocalVideo(localVideoFieldsOf(item));
    };
    MyDefCamera::setStore(std::move(store));
}
