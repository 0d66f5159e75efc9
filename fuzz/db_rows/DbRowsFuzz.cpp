// Rows of the client's database as a damaged or hand-edited file may hold
// them (SQLite keeps any type in any column), read back as the client reads
// them: device rows into device items, the region tree and its model, and
// camera objects (with the UID check of older rows); recording rows into
// recording items; account rows into accounts and their stored hashes.
//
// The input is a list of rows: a table byte, then for each column of that
// table a type byte (null, integer, real, text, blob) and its value (8
// bytes for numbers, a u8 length and bytes otherwise). The database lies in
// a scratch folder for the whole run and is emptied for each input.
#include <QVariant>

#include <cstring>
#include <memory>

#include "WZP2PForMac/database/DataBase.h"
#include "WZP2PForMac/database/DbSchema.h"
#include "WZP2PForMac/database/DeviceTreeModel.h"
#include "WZP2PForMac/database/UserPassword.h"
#include "WzP2PSDK/control/LocalVideoItem.h"
#include "WzP2PSDK/control/MyDefCamera.h"
#include "base/ByteStream.h"
#include "fuzz/support/PrivateHome.h"

namespace S = DbSchema;

namespace {

const fuzzsupport::PrivateHome privateHome;

const QString kTables[] = {S::tab_Devices, S::tab_DevicesNeedConnect, S::tab_DevicesInLiveShowView,
                           S::tab_LocalVideos, S::tab_Users};

SqlKeyTypes columnsOf(const QString &table)
{
    if (table == S::tab_DevicesInLiveShowView)
        return S::liveShowViewKeyTypes();
    if (table == S::tab_LocalVideos)
        return S::localVideoKeyTypes();
    if (table == S::tab_Users)
        return S::userKeyTypes();
    return S::deviceKeyTypes();
}

QVariant valueAt(wz::ByteReader &r)
{
    switch (r.u8() % 5) {
    case 0: return QVariant::fromValue(nullptr);
    case 1: return QVariant(qint64(r.rl64()));
    case 2: {
        const uint64_t bits = r.rl64();
        double d;
        std::memcpy(&d, &bits, sizeof d);
        return QVariant(d);
    }
    case 3: {
        const uint8_t n = r.u8();
        const uint8_t *p = r.take(n);
        return QString::fromUtf8(reinterpret_cast<const char *>(p), p ? n : 0);
    }
    default: {
        const uint8_t n = r.u8();
        const uint8_t *p = r.take(n);
        return QByteArray(reinterpret_cast<const char *>(p), p ? n : 0);
    }
    }
}

struct Store {
    Store()
    {
        db = DataBase::openAtPath(QString::fromStdString(privateHome.path()) + QStringLiteral("rows.sqlite"));
        if (db)
            raw = SqliteTool::openAtPath(QString::fromStdString(privateHome.path()) + QStringLiteral("rows.sqlite"));
    }
    std::unique_ptr<DataBase> db;
    SqliteDB raw;
};

void walk(const DeviceTreeModel &model, const QModelIndex &parent, int depth)
{
    if (depth > 64)
        return;
    for (int row = 0; row < model.rowCount(parent); ++row) {
        const QModelIndex i = model.index(row, 0, parent);
        (void)model.data(i, Qt::DisplayRole);
        (void)model.data(i, DeviceTreeModel::IsRegionRole);
        if (model.parent(i) != parent)
            __builtin_trap();
        walk(model, i, depth + 1);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size > 8000)
        return 0;
    static Store store;
    if (!store.db || !store.raw)
        return 0;
    // One transaction for the input's rows: a statement of its own each
    // would spend the run on the journal file.
    SqliteTool::shareTool().inTransaction(store.raw, [&] {
        for (const QString &t : kTables)
            SqliteTool::runStatement(store.raw, QStringLiteral("DELETE FROM ") + t);
        wz::ByteReader r(data, size);
        while (!r.atEnd() && r.ok()) {
            const QString &table = kTables[r.u8() % 5];
            const SqlKeyTypes columns = columnsOf(table);
            QStringList names, marks;
            QVariantList values;
            for (auto it = columns.cbegin(); it != columns.cend(); ++it) {
                names << it.key();
                marks << QStringLiteral("?");
                values << valueAt(r);
            }
            SqliteTool::runStatement(store.raw,
                                     QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                         .arg(table, names.join(QLatin1Char(',')), marks.join(QLatin1Char(','))),
                                     values);
        }
        return true;
    });

    DataBase &db = *store.db;
    const SqlRows devices = db.showAllDeviceItem();
    for (const QVariantMap &row : devices) {
        const auto item = DevItem::initWithNSDictionary(row);
        (void)item->description();
        (void)item->rowValues();
        (void)DataBase::JudgeInputUidMidlle(6, 5, item->dev_uid);
    }
    for (bool stateLines : {false, true}) {
        DeviceTreeModel model;
        model.setRoot(DeviceTree::buildTree(devices, stateLines));
        walk(model, QModelIndex(), 0);
    }
    db.connectCameras();
    db.refrenshByAddingAllDevices();
    (void)db.showAllJustTheRegionItem();
    (void)db.showAllDevicesInLiveShowView();
    for (const QVariantMap &row : db.showAllLocalVideoItemModel()) {
        const auto item = LocalVideoItem::initWithDict(row);
        (void)DataBase::localVideoFieldsOf(*item).rowValues();
    }
    for (const QVariantMap &row : db.showAllUserInfoModel()) {
        const UserInfoModel user = UserInfoModel::initWithNSDictionary(row);
        (void)UserPassword::isStoredHash(user.password);
    }
    db.setCameras_QmrSet({});
    db.setAllCameras_QmrSet({});
    db.setKeyAddCam_Arr_QmrSet({});
    return 0;
}
