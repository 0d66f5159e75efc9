#pragma once
// Decoded pictures from the cameras' frame bridges to their video views.
// Called on each bridge's render thread: a picture goes to the main thread
// only while drawing is on for the camera and none of its pictures is still
// waiting there, so at most one draw per camera is pending and a newer
// picture is dropped rather than queued. The pixel buffer travels by
// reference (its pool never refills it while referenced); nothing is drawn
// once the page has closed the camera's stream or switched drawing off.
#include <QHash>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>

#include "WzP2PSDK/control/CameraIOSessionProtocol.h"
#include "WZP2PForMac/database/DataBase.h"

class MyDefCamera;

class LiveFrameHandoff : public CameraIOSessionProtocol, public std::enable_shared_from_this<LiveFrameHandoff> {
public:
    struct Hooks {
        // Main thread: draws the picture in the camera's video view.
        std::function<void(MyDefCamera &camera, const CVPixelBufferRef &buffer)> draw;
        // Main thread: the camera's frame bridge goes (SetDisable2CVPBR).
        std::function<void(const std::shared_ptr<MyDefCamera> &camera)> disableFrames;
        // Main thread: shows the window's picture host hidden at placement.
        std::function<void(const std::shared_ptr<MyDefCamera> &camera)> showHiddenHost;
    };

    static std::shared_ptr<LiveFrameHandoff> create(CameraQmrSet &needConnect, Hooks hooks);

    // The page's frame block installed (the page shown) or removed.
    void setOn(bool on) { on_ = on; }
    bool isOn() const { return on_.load(); }

    void CallBackVideo(const std::shared_ptr<WzCamera> &camera, const CVPixelBufferRef &pixelBuffer, int width,
                       int height) override;

    // Pictures handed to the main thread and drawn, and the most draws of
    // one camera ever pending at once.
    uint64_t posted() const { return posted_.load(); }
    uint64_t drawn() const { return drawn_.load(); }
    int maxPendingPerCamera() const { return maxPending_.load(); }

private:
    LiveFrameHandoff(CameraQmrSet &needConnect, Hooks hooks) : needConnect_(needConnect), hooks_(std::move(hooks)) {}
    void drawOnMain(const std::shared_ptr<MyDefCamera> &camera, const CVPixelBufferRef &buffer);
    void countPending(const QString &uid, int delta);

    CameraQmrSet &needConnect_;
    const Hooks hooks_;
    std::atomic<bool> on_{false};
    std::atomic<uint64_t> posted_{0}, drawn_{0};
    std::atomic<int> maxPending_{0};
    std::mutex pendingLock_;
    QHash<QString, int> pending_;
};
