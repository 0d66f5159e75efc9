/*
 * Wraps the data store's MyDefCamera objects in the shell's shutdown and quit interfaces, and ends
 * their recordings. Each list is built from a snapshot of the camera set, with null entries
 * skipped. The shutdown list takes a new snapshot at every itemArray call, while quitCamerasOf
 * copies the set once, when called.
 */
#include "WZP2PForMac/shell/CameraAdapters.h"

#include "WzP2PSDK/control/MyDefCamera.h"

#include <chrono>

namespace wz::shell {

namespace {

using Clock = std::chrono::steady_clock;

// Waits for the camera's recording thread to finish its file, until the deadline.
bool waitForRecording(const MyDefCamera &camera, Clock::time_point deadline) {
    return camera.waitRecordingThreadEnd(deadline);
}

class ShutdownAdapter : public ShutdownCamera {
public:
    explicit ShutdownAdapter(std::shared_ptr<MyDefCamera> c) : camera_(std::move(c)) {}
    int getConnectState() const override { return camera_->getConnectState(); }
    void setManualCloseLiveShow(bool manual) override { camera_->manualCloseLiveShow = manual; }
    void disconnect_session() override { camera_->disconnect_session(); }

private:
    std::shared_ptr<MyDefCamera> camera_;
};

class ShutdownList : public ShutdownCameraList {
public:
    explicit ShutdownList(CameraQmrSet &set) : set_(set) {}
    QList<std::shared_ptr<ShutdownCamera>> itemArray() const override {
        QList<std::shared_ptr<ShutdownCamera>> out;
        for (const auto &c : set_.snapshot())
            if (c) out.append(std::make_shared<ShutdownAdapter>(c));
        return out;
    }

private:
    CameraQmrSet &set_;
};

class QuitAdapter : public QuitCamera {
public:
    explicit QuitAdapter(std::shared_ptr<MyDefCamera> c) : camera_(std::move(c)) {}
    int getConnectState() const override { return camera_->getConnectState(); }
    void finishRecordings(std::chrono::milliseconds timeout) override {
        camera_->stopRecording();
        // Each camera gets its own deadline, measured from when its own wait starts.
        waitForRecording(*camera_, Clock::now() + timeout);
    }

private:
    std::shared_ptr<MyDefCamera> camera_;
};

}  // namespace

std::shared_ptr<ShutdownCameraList> shutdownCamerasOf(CameraQmrSet &set) { return std::make_shared<ShutdownList>(set); }

QuitCameras quitCamerasOf(CameraQmrSet &set) {
    QuitCameras out;
    for (const auto &c : set.snapshot())
        if (c) out.append(std::make_shared<QuitAdapter>(c));
    return out;
}

bool finishRecordingsOf(CameraQmrSet &set, std::chrono::milliseconds timeout) {
    const auto deadline = Clock::now() + timeout;
    const auto cameras = set.snapshot();
    // All recordings are stopped before any wait, so the threads finish side by side under one
    // deadline: with 10 s, a first camera taking 4 s leaves the rest 6 s.
    for (const auto &c : cameras)
        if (c) c->stopRecording();
    bool all = true;
    for (const auto &c : cameras)
        if (c) all = waitForRecording(*c, deadline) && all;
    return all;
}

}  // namespace wz::shell
