#pragma once
// The older device store the client still carries beside DataBase: its own
// file "databaseqzv.sqlite" in the user's Documents folder, its own list of
// legacy cameras and its own connect and disconnect walk. Nothing in the
// client calls it; its file is made only when something asks for the store.
#include "WZP2PForMac/database/SqliteTool.h"

#include <QList>

#include <functional>
#include <memory>
#include <mutex>

// What the store needs of a legacy camera; the legacy camera class (or an
// adapter over it) implements it.
class GBaseCamera {
public:
    virtual ~GBaseCamera() = default;
    virtual QString uid() const = 0;
    virtual void setUid(const QString &uid) = 0;
    virtual QString name() const = 0;
    virtual QString userName() const = 0;
    // A null text stands for a camera without a password.
    virtual QString password() const = 0;
    virtual void setPassword(const QString &password) = 0;
    virtual int videoQuality() const = 0;
    virtual void setVideoQuality(int quality) = 0;
    virtual bool isSelected() const = 0;
    virtual void setSelected(bool selected) = 0;

    virtual bool shouldConnect() const = 0;
    virtual int getConnectState() const = 0;  // 0 offline, 3 wrong password, 4 logged in
    virtual bool getThreadState() const = 0;  // a connect or command thread runs
    virtual void connect() = 0;
    virtual void disconnect_session() = 0;
    virtual void delete_camera() = 0;
};

class GBase {
public:
    // Makes a camera from a device row: uid, name, user name, password.
    using CameraFactory = std::function<std::shared_ptr<GBaseCamera>(const QString &uid, const QString &name,
                                                                     const QString &userName, const QString &password)>;

    // The shared store over <Documents>/databaseqzv.sqlite, made on first
    // use; null when the file cannot be opened.
    static GBase *sharedBase();
    // A store over the file at `path`: tables made and columns added when
    // missing; null when it cannot be opened.
    static std::unique_ptr<GBase> openAtPath(const QString &path);

    void setCameraFactory(CameraFactory factory);
    // Cameras of the older camera class behind the interface above; the
    // shared store uses it.
    static CameraFactory legacyCameraFactory();
    QList<std::shared_ptr<GBaseCamera>> cameras() const;

    // Empties the list and makes one camera per device row, at most 64.
    void initCameras();
    // Walks the cameras in order: a null password becomes empty and its row
    // is rewritten; a UID stored without its dashes is corrected when the
    // UID check passes, and the walk ends there either way; every other
    // camera is connected.
    void connectCameras();
    // On a background queue: connects the camera when it should connect, is
    // offline or refused (state 0 or 3) and runs no thread.
    void GoConnect(const std::shared_ptr<GBaseCamera> &camera);
    // Closes every session on a background queue, then waits for each
    // camera's threads to end (about 3 s at most per camera).
    void disconnectCameras();

    bool addCamera(const std::shared_ptr<GBaseCamera> &camera);
    bool deleteCamera(const std::shared_ptr<GBaseCamera> &camera);
    bool editCamera(const std::shared_ptr<GBaseCamera> &camera);
    void editCameraUID(const std::shared_ptr<GBaseCamera> &camera, const QString &newUid);
    bool editCameraSelect(const std::shared_ptr<GBaseCamera> &camera);

    // The data store's UID check (see DataBase).
    static QVariantMap JudgeInputUidMidlle(int M, int B, const QString &uid);
    static bool isConrectTop(const QString &text);
    static bool isABC(const QString &text);

    SqliteDB db() const { return db_; }

private:
    explicit GBase(SqliteDB db) : db_(std::move(db)) {}
    bool createTables();

    SqliteDB db_;
    mutable std::mutex mutex_;  // the list and the connection
    QList<std::shared_ptr<GBaseCamera>> cameras_;
    CameraFactory factory_;
};
