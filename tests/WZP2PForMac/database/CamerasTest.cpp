// The store's camera objects made from the device tables.
#include "WZP2PForMac/database/DataBase.h"
#include "WZP2PForMac/database/DbSchema.h"
#include "WZP2PForMac/database/GBase.h"
#include "WzP2PSDK/control/MyDefCamera.h"
#include "tests/WZP2PForMac/database/SqliteOracle.h"

#include <gtest/gtest.h>

namespace S = DbSchema;

namespace {

using dbtest::sqlite;

class Cameras : public dbtest::StoreTest {
protected:
    // The row's quality and size mode reach the camera: quality 0 gives isHighDefinition true and
    // the default quality 1 gives false, while autoSize 1 sets isAutoSizeModel.
    static std::shared_ptr<DevItem> device(const QString &uid, qint64 quality = 1, qint64 autoSize = 0) {
        return DevItem::initWithdev_uid(uid, "", "cam", "pw", "admin", "pw", "", quality, "", 0, "区域", autoSize);
    }
    // Writes the same device to the need-connect table and the device table.
    void needConnect(const QString &uid, qint64 quality = 1, qint64 autoSize = 0) {
        ASSERT_TRUE(store_->insertIntoNeedConnectedDevicesListWithAnDevice(*device(uid, quality, autoSize)));
        ASSERT_TRUE(store_->insertIntoDevicesListWithAnDevice(*device(uid, quality, autoSize)));
    }
    // Device table only, so this device gets a camera in the all-cameras set but none in the
    // connect set.
    void deviceOnly(const QString &uid) { ASSERT_TRUE(store_->insertIntoDevicesListWithAnDevice(*device(uid))); }
    // Returns the UIDs in snapshot order, which the tests compare with the order the rows were
    // inserted.
    static QStringList uids(CameraQmrSet &set) {
        QStringList out;
        for (const auto &c : set.snapshot()) out << c->uid();
        return out;
    }
};

TEST_F(Cameras, NeedConnectDevicesFirstThenEveryOtherDeviceInOrder) {
    needConnect("WZPA-000001-AAAAA", 0, 1);
    needConnect("WZPA-000002-BBBBB");
    deviceOnly("WZPA-000003-CCCCC");
    store_->connectCameras();
    EXPECT_EQ(uids(store_->cameras_QmrSet()), QStringList({"WZPA-000001-AAAAA", "WZPA-000002-BBBBB"}));
    EXPECT_EQ(uids(store_->allCameras_QmrSet()),
              QStringList({"WZPA-000001-AAAAA", "WZPA-000002-BBBBB", "WZPA-000003-CCCCC"}));
    // The same objects sit in both sets; the row's quality and size mode reach the camera.
    const auto a = store_->cameras_QmrSet().snapshot().front();
    EXPECT_EQ(a, store_->allCameras_QmrSet().snapshot().front());
    // The first device was added with quality 0 and autoSize 1; the second, with the default
    // quality, is not high definition.
    EXPECT_TRUE(a->isHighDefinition);
    EXPECT_TRUE(a->isAutoSizeModel);
    EXPECT_FALSE(a->isOneKeyAdded);
    EXPECT_FALSE(store_->cameras_QmrSet().snapshot().at(1)->isHighDefinition);

    // A second call rebuilds the sets from scratch: fresh objects, same UIDs.
    store_->connectCameras();
    EXPECT_EQ(uids(store_->allCameras_QmrSet()).size(), 3);
    // Compares pointers: the rebuilt set holds new camera objects even though the UIDs are the
    // same.
    EXPECT_NE(store_->cameras_QmrSet().snapshot().front(), a);
}

TEST_F(Cameras, AStoredUidWithoutDashesIsMovedToItsCanonicalForm) {
    needConnect("wzpa000001aaaaa");
    needConnect("WZPA-000002-BBBBB");
    store_->connectCameras();
    // This run keeps the old UID; the rows after it wait for the next call.
    EXPECT_EQ(uids(store_->cameras_QmrSet()), QStringList({"wzpa000001aaaaa"}));
    EXPECT_EQ(uids(store_->allCameras_QmrSet()), QStringList({"wzpa000001aaaaa", "WZPA-000002-BBBBB"}));
    // The lowercase, dashless row was rewritten in the table to the upper-case dashed form.
    EXPECT_EQ(sqlite(path_, "SELECT dev_uid FROM tab_DevicesNeedConnect ORDER BY dev_uid;"),
              "WZPA-000001-AAAAA\nWZPA-000002-BBBBB\n");
    store_->connectCameras();
    // On the next pass the moved row comes after B's, so the canonical UID went in as a new row
    // rather than an in-place update.
    EXPECT_EQ(uids(store_->cameras_QmrSet()), QStringList({"WZPA-000002-BBBBB", "WZPA-000001-AAAAA"}));
}

TEST_F(Cameras, AnInvalidStoredUidGetsNoCameraAndStopsThePassOverItsTable) {
    needConnect("WZPA-000001-AAAAA");
    // No letter prefix, too short; stored as a need-connect row only.
    ASSERT_TRUE(store_->insertIntoNeedConnectedDevicesListWithAnDevice(*device("12")));
    needConnect("WZPA-000003-CCCCC");
    store_->connectCameras();
    // The pass stops at '12', so the device inserted after it gets no connect camera.
    EXPECT_EQ(uids(store_->cameras_QmrSet()), QStringList({"WZPA-000001-AAAAA"}));
    // The device table still gives every valid device its camera.
    EXPECT_EQ(uids(store_->allCameras_QmrSet()), QStringList({"WZPA-000001-AAAAA", "WZPA-000003-CCCCC"}));
    // The invalid row is neither removed nor rewritten.
    EXPECT_EQ(sqlite(path_, "SELECT count(*) FROM tab_DevicesNeedConnect WHERE dev_uid = '12';"), "1\n");
}

TEST_F(Cameras, OneKeyAddTakesInOnlyTheNewDevices) {
    needConnect("WZPA-000001-AAAAA");
    store_->connectCameras();
    // Kept to show that cameras made before the add stay the same objects.
    const auto before = store_->cameras_QmrSet().snapshot();
    needConnect("WZPA-000002-BBBBB");
    needConnect("WZPA-000003-CCCCC");
    // Only devices without a camera yet are made into cameras, marked isOneKeyAdded, recorded in
    // the one-key set and appended to the connect set.
    store_->refrenshByAddingAllDevices();
    EXPECT_EQ(uids(store_->keyAddCam_Arr_QmrSet()), QStringList({"WZPA-000002-BBBBB", "WZPA-000003-CCCCC"}));
    for (const auto &c : store_->keyAddCam_Arr_QmrSet().snapshot()) EXPECT_TRUE(c->isOneKeyAdded);
    const auto after = store_->cameras_QmrSet().snapshot();
    ASSERT_EQ(after.size(), 3);
    EXPECT_EQ(after.front(), before.front());
    EXPECT_EQ(uids(store_->allCameras_QmrSet()).size(), 3);
    // Nothing new: the next add records nothing.
    store_->refrenshByAddingAllDevices();
    EXPECT_EQ(store_->keyAddCam_Arr_QmrSet().count(), 0);
}

TEST_F(Cameras, UidMoveKeepsTheOldRowWhenTheNewOneCannotBeStored) {
    needConnect("wzpa000001aaaaa");
    // A store whose need-connect table refuses inserts (a trigger stands in
    // for a full disk): the old row must survive the failed move.
    sqlite(path_,
           "CREATE TRIGGER refuse BEFORE INSERT ON tab_DevicesNeedConnect BEGIN SELECT RAISE(ABORT, 'full'); END;");
    auto item = device("WZPA-000001-AAAAA");
    // false means the move did not happen, and the query below shows the old UID still stored.
    EXPECT_FALSE(store_->replaceNeedConnectUid("wzpa000001aaaaa", *item));
    EXPECT_EQ(sqlite(path_, "SELECT dev_uid FROM tab_DevicesNeedConnect;"), "wzpa000001aaaaa\n");
}

TEST(LegacyCameras, TheOlderStoreWalksRealCamerasOfTheOlderClass) {
    wztest::TempDir dir;
    auto base = GBase::openAtPath(QString::fromStdString(dir.str() + "/databaseqzv.sqlite"));
    ASSERT_TRUE(base);
    // The factory builds cameras of the older class from UID, name, user name and password.
    const auto make = GBase::legacyCameraFactory();
    auto cam = make("WZPA-000001-AAAAA", "porch", "admin", QString());
    ASSERT_TRUE(cam);
    EXPECT_EQ(cam->uid(), "WZPA-000001-AAAAA");
    EXPECT_EQ(cam->name(), "porch");
    EXPECT_EQ(cam->userName(), "admin");
    EXPECT_TRUE(cam->password().isNull());  // the store mends a missing password
    cam->setVideoQuality(2);
    cam->setSelected(true);
    EXPECT_EQ(cam->videoQuality(), 2);
    EXPECT_TRUE(cam->isSelected());
    // A full-length UID asks to connect and starts in state 0; the three-character 'WZP' one does
    // not ask.
    EXPECT_TRUE(cam->shouldConnect());
    EXPECT_EQ(cam->getConnectState(), 0);
    EXPECT_FALSE(make("WZP", "short", "admin", "pw")->shouldConnect());
    // The factory is set before initCameras, and after it the store lists the one added camera
    // with its UID.
    base->setCameraFactory(make);
    EXPECT_TRUE(base->addCamera(cam));
    base->initCameras();
    ASSERT_EQ(base->cameras().size(), 1);
    EXPECT_EQ(base->cameras().front()->uid(), "WZPA-000001-AAAAA");
}

}  // namespace
