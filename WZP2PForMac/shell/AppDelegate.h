#pragma once
// The application delegate: start-up (SDK start, the saved output volume,
// the home folder in the log, the display-sleep guard), the three activity
// notifications the pages listen to, and the orderly shutdown (volume back,
// client user logged out, logged-in cameras disconnected, recording and
// download threads given time to finish their files).
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>

class QWidget;

namespace wz {
class UserDefaults;
}

// What shutdown needs of a camera; the data store's camera objects answer it.
class ShutdownCamera {
public:
    virtual ~ShutdownCamera() = default;
    virtual int getConnectState() const = 0;
    virtual void setManualCloseLiveShow(bool manual) = 0;
    virtual void disconnect_session() = 0;
};

// The set of cameras to connect, as a copy taken under the set's lock.
class ShutdownCameraList {
public:
    virtual ~ShutdownCameraList() = default;
    virtual QList<std::shared_ptr<ShutdownCamera>> itemArray() const = 0;
};

// Adapts a lock-guarded set of camera objects (anything with the three
// operations above) to the list shutdown walks.
template <typename LockedSet, typename Camera>
class CameraSetShutdownList : public ShutdownCameraList {
public:
    explicit CameraSetShutdownList(LockedSet &set) : set_(set) {}
    QList<std::shared_ptr<ShutdownCamera>> itemArray() const override {
        QList<std::shared_ptr<ShutdownCamera>> out;
        for (const std::shared_ptr<Camera> &camera : set_.snapshot())
            if (camera) out.append(std::make_shared<Adapter>(camera));
        return out;
    }

private:
    struct Adapter : ShutdownCamera {
        explicit Adapter(std::shared_ptr<Camera> c) : camera(std::move(c)) {}
        int getConnectState() const override { return camera->getConnectState(); }
        void setManualCloseLiveShow(bool manual) override { camera->setManualCloseLiveShow(manual); }
        void disconnect_session() override { camera->disconnect_session(); }
        std::shared_ptr<Camera> camera;
    };
    LockedSet &set_;
};

// The application's own output volume, 0.0 to 1.0, standing in for the
// system output device: the desktop's master volume is never touched.
namespace GetAndSetSystemVoice {
// 1 while the application's output exists (always, here).
uint32_t getDefaultOutputDeviceID();
// The volume; 0.0 when it reads outside 0.0 to 1.0.
float getSystemVolume();
// Values outside 0.0 to 1.0 are ignored; below 0.001 mutes and keeps the
// volume; otherwise sets the volume, then unmutes.
void setSystemVolumeValue(float v);
bool isMuted();
}  // namespace GetAndSetSystemVoice

// Keeps the display awake for the life of the process: the desktop's
// screen-saver inhibit over D-Bus where there is one; otherwise it logs.
namespace DisplaySleepGuard {
// True when the inhibit was granted. The cookie is kept: the inhibit ends
// with the process.
bool preventSystemSleep(const QString &assertionType, const QString &reason);
}  // namespace DisplaySleepGuard

class AppDelegate : public QObject {
    Q_OBJECT
public:
    static constexpr int kConnectStateLoggedIn = 4;
    // Threads that close the logged-in cameras at termination.
    static constexpr std::size_t kClosingThreads = 64;

    explicit AppDelegate(wz::UserDefaults &defaults, QObject *parent = nullptr);
    ~AppDelegate() override;

    // The SDK start-up; the default starts the SDK's transports
    // asynchronously with this delegate as the callback.
    void setSdkStarter(std::function<void(AppDelegate &)> starter) { sdkStarter_ = std::move(starter); }
    // The cameras to disconnect at shutdown (none until set).
    void setCamerasToConnect(std::shared_ptr<ShutdownCameraList> cameras) { cameras_ = std::move(cameras); }
    // Joins the recording and download threads; answers whether all ended in time.
    void setWorkerJoinHook(std::function<bool(std::chrono::milliseconds)> hook) { workerJoinHook_ = std::move(hook); }
    static std::chrono::milliseconds workerJoinTimeout() { return std::chrono::seconds(10); }
    // Whether the launch takes the display-sleep assertion (the OpenGL
    // build's program takes none).
    void setTakesDisplaySleepAssertion(bool on) { takesDisplaySleepAssertion_ = on; }

    // Hooks the delegate to the application: activity changes, the window
    // whose occlusion is watched, and termination on the way out.
    void attachToApplication(QWidget *mainWindow);

    void applicationDidFinishLaunching();
    void onInitResult(int32_t result);
    bool applicationShouldTerminateAfterLastWindowClosed() const { return true; }
    void applicationWillTerminate();
    void applicationDidChangeOcclusionState();
    void applicationWillBecomeActive();
    void applicationWillResignActive();
    void preventSystemSleep();

    // The OpenGL build's log redirection, which nothing calls: standard
    // output and error appended to "WZP2PForMac_Log_<local time,
    // yyyyMMddHHmmss>.txt" in the Documents folder, a file of that name
    // deleted first. The file's path; empty (the streams left as they were)
    // when it cannot be made.
    static QString redirectNSlogToDocumentFolder();

    // The run log's switch (its own Part).
    bool isOpenLogToDoc() const { return isOpenLogToDoc_; }
    void setIsOpenLogToDoc(bool v) { isOpenLogToDoc_ = v; }
    int32_t inLogDocType() const { return inLogDocType_; }
    void setInLogDocType(int32_t v) { inLogDocType_ = v; }

    bool didTerminate() const { return terminated_; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    wz::UserDefaults &defaults_;
    std::function<void(AppDelegate &)> sdkStarter_;
    std::shared_ptr<ShutdownCameraList> cameras_;
    std::function<bool(std::chrono::milliseconds)> workerJoinHook_;
    QPointer<QWidget> mainWindow_;
    bool isOpenLogToDoc_ = false;
    int32_t inLogDocType_ = 0;
    bool wasActive_ = false;
    bool terminated_ = false;
    bool takesDisplaySleepAssertion_ = true;
};
