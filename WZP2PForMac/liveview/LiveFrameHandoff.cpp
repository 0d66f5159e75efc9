/*
 * Moves each camera's decoded frames from its render thread to the main thread, at most one at a
 * time per camera. CallBackVideo claims the camera's mDisplay flag and posts drawOnMain.
 * drawOnMain either draws the frame or ends the stream, then releases the flag. countPending keeps
 * per-UID counts under a mutex for the statistics.
 */
#include "WZP2PForMac/liveview/LiveFrameHandoff.h"

#include "WZP2PForMac/liveview/LiveLookups.h"
#include "WzP2PSDK/control/MyDefCamera.h"
#include "platform/foundation/Dispatch.h"

std::shared_ptr<LiveFrameHandoff> LiveFrameHandoff::create(CameraQmrSet &needConnect, Hooks hooks) {
    // make_shared cannot reach the private constructor. The object must live in a shared_ptr for
    // weak_from_this to work.
    return std::shared_ptr<LiveFrameHandoff>(new LiveFrameHandoff(needConnect, std::move(hooks)));
}

void LiveFrameHandoff::countPending(const QString &uid, int delta) {
    std::lock_guard<std::mutex> g(pendingLock_);
    int &n = pending_[uid];
    n += delta;
    // Only an increment can raise the maximum. The load and the store are not one atomic step, but
    // every caller holds pendingLock_.
    if (n > maxPending_.load()) maxPending_ = n;
}

void LiveFrameHandoff::CallBackVideo(const std::shared_ptr<WzCamera> &source, const CVPixelBufferRef &pixelBuffer,
                                     int, int) {
    if (!on_ || !source || !pixelBuffer) return;
    const std::shared_ptr<MyDefCamera> cam = wz::liveview::cameraWithUid(needConnect_, source->uid());
    if (!cam) return;
    const std::weak_ptr<LiveFrameHandoff> weak = weak_from_this();
    bool idle = false;
    // compare_exchange moves mDisplay from false to true for only one caller. While it stays true,
    // every later frame of this camera is dropped.
    if (cam->isInOnlinePlay && cam->mDisplay.compare_exchange_strong(idle, true)) {
        countPending(cam->uid(), +1);
        ++posted_;
        wz::dispatchMain([weak, cam, buffer = pixelBuffer] {
            // If the handoff is gone, the flag is still released, so the camera's frames are not
            // blocked for good.
            if (auto self = weak.lock()) self->drawOnMain(cam, buffer);
            else cam->mDisplay = false;
        });
    }
    // Posted for every frame while the host is hidden, whether or not a draw was posted above.
    if (cam->hasHiddenLiveShowImgV && cam->isInOnlinePlay) {
        wz::dispatchMain([weak, cam] {
            auto self = weak.lock();
            if (self && self->hooks_.showHiddenHost) self->hooks_.showHiddenHost(cam);
        });
    }
}

void LiveFrameHandoff::drawOnMain(const std::shared_ptr<MyDefCamera> &cam, const CVPixelBufferRef &buffer) {
    countPending(cam->uid(), -1);
    // The page may have closed the stream or left since the picture came.
    if (cam->isCloseOnlinePlay.exchange(false)) {
        cam->isInOnlinePlay = false;
        if (hooks_.disableFrames) hooks_.disableFrames(cam);
    } else if (on_ && cam->isInOnlinePlay && hooks_.draw) {
        hooks_.draw(*cam, buffer);
        ++drawn_;
    }
    // Released on every path, so the camera's next frame can be posted.
    cam->mDisplay = false;
}
