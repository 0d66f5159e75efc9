/*
 * Implements the older camera store over its own SQLite file. Opening the store creates the four
 * tables and adds missing columns. initCameras then turns device rows into cameras through the
 * injected factory. The mutex guards the camera list, the connection and the factory.
 * connectCameras and disconnectCameras walk a copy of the list, and GoConnect and the disconnect
 * step run their camera calls on a background queue. Edits write the device row keyed by dev_uid.
 * A UID change is done by deleting the row and adding it again.
 */
#include "WZP2PForMac/database/GBase.h"

#include "WZP2PForMac/database/DataBase.h"
#include "platform/foundation/Dispatch.h"
#include "platform/foundation/Paths.h"

#include <QStandardPaths>
#include <QStringList>

#include <chrono>
#include <future>
#include <thread>

namespace {

const QString kFileName = QStringLiteral("databaseqzv.sqlite");
// This is the cap used by initCameras: rows past the 64th camera are skipped.
constexpr int kMaxCameras = 64;
// At 1 ms per poll, this gives each camera up to about 3 s in disconnectCameras.
constexpr int kThreadEndPolls = 2999;

// Tables as older versions made them; later columns come from the migrations.
const char *const kCreateTables[] = {
    "CREATE TABLE IF NOT EXISTS device (id INTEGER PRIMARY KEY AUTOINCREMENT, dev_uid TEXT, dev_nickname TEXT, "
    "dev_name TEXT, dev_pwd TEXT, view_acc TEXT, view_pwd TEXT, ask_format_sdcard INTEGER, channel INTEGER, "
    "video_quality INTEGER)",
    "CREATE TABLE IF NOT EXISTS snapshot (id INTEGER PRIMARY KEY AUTOINCREMENT, dev_uid TEXT, file_path TEXT, "
    "time REAL)",
    "CREATE TABLE IF NOT EXISTS video (id INTEGER PRIMARY KEY AUTOINCREMENT, dev_uid TEXT, file_path TEXT, time REAL)",
    "CREATE TABLE IF NOT EXISTS AlarmNote (id INTEGER PRIMARY KEY AUTOINCREMENT, dev_uid TEXT, index_Num INTEGER, "
    "Alarm_type INTEGER, Alarm_time TEXT, RF_Code TEXT, RF_Type TEXT, Video_STime INTEGER)",
};

// Each entry adds one column, and only when hasColumn finds that column missing, so reopening an
// upgraded file runs no ALTER again.
const struct {
    const char *table, *column, *sql;
} kMigrations[] = {
    {"video", "recording_type", "alter table video add recording_type int default 0"},
    {"AlarmNote", "RF_Name", "alter table AlarmNote add RF_Name int default 0"},
    {"device", "add_four", "alter table device add add_four int default 0"},
};

// These are the columns initCameras asks runQuery for. dev_name, dev_pwd and channel are not among
// them.
const SqlKeyTypes kDeviceColumns{{"dev_uid", "TEXT"},  {"dev_nickname", "TEXT"},  {"view_acc", "TEXT"},
                                 {"view_pwd", "TEXT"}, {"video_quality", "INTEGER"}, {"add_four", "INTEGER"}};

bool hasColumn(const SqliteDB &db, const QString &table, const QString &column) {
    const SqlRows rows =
        SqliteTool::runQuery(db, QStringLiteral("select name from pragma_table_info(?)"), {table}, {{"name", "TEXT"}});
    for (const QVariantMap &row : rows) {
        if (row.value("name").toString() == column) return true;
    }
    return false;
}

}  // namespace

GBase *GBase::sharedBase() {
    // The store is built once, on the first call, and C++ static initialization makes that
    // thread-safe. A failure is kept as well, so later calls keep returning null without trying
    // again.
    static std::unique_ptr<GBase> base = [] {
        const QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
        if (folder.isEmpty() || !wz::createFolder(folder)) return std::unique_ptr<GBase>();
        std::unique_ptr<GBase> b = openAtPath(folder + u'/' + kFileName);
        // Only the shared store gets the legacy factory. A store from openAtPath has none until
        // setCameraFactory is called, and until then initCameras leaves the list empty.
        if (b) b->setCameraFactory(legacyCameraFactory());
        return b;
    }();
    return base.get();
}

std::unique_ptr<GBase> GBase::openAtPath(const QString &path) {
    SqliteDB db = SqliteTool::openAtPath(path);
    if (!db) return nullptr;
    std::unique_ptr<GBase> base(new GBase(std::move(db)));
    // If a table or migration step fails, the unique_ptr frees the half-made store and the caller
    // gets null.
    if (!base->createTables()) return nullptr;
    return base;
}

bool GBase::createTables() {
    std::lock_guard<std::mutex> lock(mutex_);
    for (const char *sql : kCreateTables) {
        if (!SqliteTool::runStatement(db_, QString::fromLatin1(sql))) return false;
    }
    for (const auto &m : kMigrations) {
        if (!hasColumn(db_, QString::fromLatin1(m.table), QString::fromLatin1(m.column)) &&
            !SqliteTool::runStatement(db_, QString::fromLatin1(m.sql)))
            return false;
    }
    return true;
}

void GBase::setCameraFactory(CameraFactory factory) {
    std::lock_guard<std::mutex> lock(mutex_);
    factory_ = std::move(factory);
}

QList<std::shared_ptr<GBaseCamera>> GBase::cameras() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return cameras_;
}

void GBase::initCameras() {
    std::lock_guard<std::mutex> lock(mutex_);
    cameras_.clear();
    if (!factory_) return;
    const SqlRows rows = SqliteTool::runQuery(db_, QStringLiteral("SELECT * FROM device"), {}, kDeviceColumns);
    for (const QVariantMap &row : rows) {
        // For example, 70 usable rows give 64 cameras. Rows the factory refuses do not count
        // toward the cap.
        if (cameras_.size() >= kMaxCameras) break;
        // A NULL view_pwd stays a null text: connectCameras mends it.
        auto camera = factory_(row.value("dev_uid").toString(), row.value("dev_nickname").toString(),
                               row.value("view_acc").toString(), row.value("view_pwd").toString());
        if (!camera) continue;
        // Only add_four equal to 1 marks a camera as selected. NULL or 0 reads as not selected.
        camera->setSelected(row.value("add_four").toInt() == 1);
        camera->setVideoQuality(row.value("video_quality").toInt());
        cameras_.append(std::move(camera));
    }
}

void GBase::connectCameras() {
    // The walk runs over a copy, so editCamera and editCameraUID can take the lock and change
    // cameras_ while it runs.
    for (const auto &camera : cameras()) {
        if (camera->password().isNull()) {
            camera->setPassword(QStringLiteral(""));
            editCamera(camera);
        }
        const QString uid = camera->uid();
        // A UID with fewer than two dashes takes the check path. For example, "ABC123" splits into
        // one part and "AB-123" into two.
        if (uid.split(u'-').size() < 3) {
            const QVariantMap answer = JudgeInputUidMidlle(6, 5, uid);
            // Only judgeType 99 leads to a rewrite with tureUid. The corrected camera is then
            // connected by editCameraUID's own GoConnect.
            if (answer.value("judgeType").toString().toInt() == 99)
                editCameraUID(camera, answer.value("tureUid").toString());
            return;
        }
        GoConnect(camera);
    }
}

void GBase::GoConnect(const std::shared_ptr<GBaseCamera> &camera) {
    if (!camera) return;
    // The shared_ptr capture keeps the camera alive until the task runs. The state is read on the
    // queue, just before connecting.
    wz::dispatchGlobal(wz::QueuePriority::Default, [camera] {
        const int state = camera->getConnectState();
        if (camera->shouldConnect() && (state == 0 || state == 3) && !camera->getThreadState()) camera->connect();
    });
}

void GBase::disconnectCameras() {
    const auto all = cameras();
    // The promise makes this call block until every disconnect_session has returned on the queue.
    auto closed = std::make_shared<std::promise<void>>();
    std::future<void> done = closed->get_future();
    wz::dispatchGlobal(wz::QueuePriority::Default, [all, closed] {
        for (const auto &camera : all) camera->disconnect_session();
        closed->set_value();
    });
    done.wait();
    // Each camera is polled in turn. A camera whose threads still run after 2999 polls is left as
    // it is, and polling moves on to the next camera.
    for (const auto &camera : all) {
        for (int poll = 0; poll < kThreadEndPolls && camera->getThreadState(); ++poll)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

bool GBase::addCamera(const std::shared_ptr<GBaseCamera> &camera) {
    if (!camera) return false;
    std::lock_guard<std::mutex> lock(mutex_);
    // The camera joins the list before the INSERT runs and stays there whatever the result.
    cameras_.append(camera);
    // A null password is written as empty text into both dev_pwd and view_pwd. The name fills both
    // dev_nickname and dev_name, and channel is 0.
    const QString pwd = camera->password().isNull() ? QStringLiteral("") : camera->password();
    return SqliteTool::runStatement(
        db_,
        QStringLiteral("INSERT INTO device(dev_uid, dev_nickname, dev_name, dev_pwd, view_acc, view_pwd, channel, "
                       "video_quality) VALUES(?,?,?,?,?,?,?,?)"),
        {camera->uid(), camera->name(), camera->name(), pwd, camera->userName(), pwd, 0, camera->videoQuality()});
}

bool GBase::deleteCamera(const std::shared_ptr<GBaseCamera> &camera) {
    if (!camera) return false;
    bool ok;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // removeAll compares shared pointers, so only this object leaves the list. The DELETE, by
        // contrast, removes every row with the UID.
        cameras_.removeAll(camera);
        ok = SqliteTool::runStatement(db_, QStringLiteral("DELETE FROM device WHERE dev_uid = ?"), {camera->uid()});
    }
    // Torn down outside the lock: the camera may call back into the store.
    camera->delete_camera();
    return ok;
}

bool GBase::editCamera(const std::shared_ptr<GBaseCamera> &camera) {
    if (!camera) return false;
    std::lock_guard<std::mutex> lock(mutex_);
    // Rows are matched on dev_uid, so this writes nothing unless the row's UID equals the camera's
    // current UID.
    return SqliteTool::runStatement(
        db_,
        QStringLiteral("UPDATE device SET dev_nickname = ?, view_pwd = ?, view_acc = ?, video_quality = ? "
                       "WHERE dev_uid = ?"),
        {camera->name(), camera->password().isNull() ? QStringLiteral("") : camera->password(), camera->userName(),
         camera->videoQuality(), camera->uid()});
}

void GBase::editCameraUID(const std::shared_ptr<GBaseCamera> &camera, const QString &newUid) {
    if (!camera) return;
    // The delete must come before setUid, because the DELETE matches on the old UID. delete_camera
    // runs on the camera before it is re-added under the new UID and connected.
    deleteCamera(camera);
    camera->setUid(newUid);
    addCamera(camera);
    GoConnect(camera);
}

bool GBase::editCameraSelect(const std::shared_ptr<GBaseCamera> &camera) {
    if (!camera) return false;
    std::lock_guard<std::mutex> lock(mutex_);
    // Writes 1 or 0, the same values initCameras reads back as the selection.
    return SqliteTool::runStatement(db_, QStringLiteral("UPDATE device SET add_four = ? WHERE dev_uid = ?"),
                                    {camera->isSelected() ? 1 : 0, camera->uid()});
}

// This and the two functions below forward their arguments unchanged to DataBase.
QVariantMap GBase::JudgeInputUidMidlle(int M, int B, const QString &uid) {
    return DataBase::JudgeInputUidMidlle(M, B, uid);
}

bool GBase::isConrectTop(const QString &text) { return DataBase::isConrectTop(text); }

bool GBase::isABC(const QString &text) { return DataBase::isABC(text); }
