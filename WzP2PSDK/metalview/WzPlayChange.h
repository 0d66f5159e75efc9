#pragma once
// The frame bridge: decode threads hand it pictures, its own render thread
// turns the latest one into a '420v' pixel buffer and hands that to the
// receivers, who post it to the main thread where a WzSubMTKView draws it.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "WzP2PSDK/data/YuvFramePool.h"
#include "platform/corevideo/CVPixelBuffer.h"

class WzCamera;
class WzPlayer;

// The part of the camera layer's session delegate protocol
// (CameraIOSessionProtocol) that the bridge calls; that protocol derives
// from this one. Both calls come on the bridge's render thread, with none of
// the bridge's locks held: copy or keep what is needed, post to the main
// thread and return quickly (the next picture waits meanwhile).
class WzPlayChangeReceiver {
public:
    virtual ~WzPlayChangeReceiver() = default;
    virtual void CallBackVideo(const std::shared_ptr<WzCamera> &camera, const CVPixelBufferRef &pixelBuffer,
                               int width, int height)
    {
        (void)camera, (void)pixelBuffer, (void)width, (void)height;
    }
    virtual void CallBackLocalVideo(const std::shared_ptr<WzPlayer> &player, const CVPixelBufferRef &pixelBuffer,
                                    int width, int height)
    {
        (void)player, (void)pixelBuffer, (void)width, (void)height;
    }
};

// The render loop's waits. It sleeps until a new picture or a stop comes;
// these bound only the two cases in which it looks again by itself.
struct WzPlayChangeTiming {
    // While render pause is set (SetmtkviewRender), the latest picture is
    // handed over again this often, new or not.
    std::chrono::milliseconds pausedRepeat{150};
    // A view bridge looks this often whether its view has drawn the last one.
    std::chrono::milliseconds drawingPoll{10};
};

class WzPlayChange : public std::enable_shared_from_this<WzPlayChange> {
public:
    using Timing = WzPlayChangeTiming;
    // Largest number of pixel buffers one bridge keeps at once: the one being
    // filled and those receivers still hold until drawn.
    static constexpr size_t kMaxPixelBuffers = 6;

    // Both start the render thread at once. The thread holds the bridge until
    // it ends, so the owner must call clearFrame before dropping it.
    static std::shared_ptr<WzPlayChange> initWithFramePlAndCamera(std::shared_ptr<WzCamera> camera,
                                                                  Timing timing = {});
    static std::shared_ptr<WzPlayChange> initWithFramePlAndPlayer(std::shared_ptr<WzPlayer> player,
                                                                  Timing timing = {});
    ~WzPlayChange();
    WzPlayChange(const WzPlayChange &) = delete;
    WzPlayChange &operator=(const WzPlayChange &) = delete;

    // Camera receivers, in order. Registration does not own them: one that
    // has gone away is skipped.
    void setAddDelegate(const std::vector<std::weak_ptr<WzPlayChangeReceiver>> &receivers);
    // Removes `receiver` from the camera receivers, and always clears the
    // player receiver.
    void setRemDelegate(const WzPlayChangeReceiver *receiver);
    // The player receiver, held until removed or the bridge ends.
    void setDelegate(std::shared_ptr<WzPlayChangeReceiver> receiver);

    // Copies the w x h YuvFrameBuffer `yuv` (w * h * 3 / 2 bytes) and wakes
    // the render thread, which hands every picture over once; a picture that
    // comes while the previous one is still being converted replaces it in
    // the copy and is handed over next. The caller's buffer is not kept.
    // Drops the picture for a size no buffer can have, or once the bridge
    // has ended.
    void setYuvFrame(const uint8_t *yuv, int width, int height);
    // The same for a decode thread's pooled picture, held instead of copied
    // until the next one comes (the pool never refills a held frame).
    void setYuvFrame(wz::YuvFrameRef picture);
    // While set, the render loop does not wait for a new picture: it hands
    // the latest one over again every pausedRepeat.
    void SetmtkviewRender(bool pause);
    // Stops the render thread at its next check; returns at once.
    void clearFrame();
    // Waits until the render thread has ended (after clearFrame). Returns
    // false, without waiting, when called on the render thread itself.
    bool waitUntilEnded();
    bool isEnded() const { return ended_.load(); }

private:
    friend class WzPlayMTKview;
    enum class Source { Camera, Player, View };
    WzPlayChange(Source source, std::shared_ptr<WzCamera> camera, std::shared_ptr<WzPlayer> player, Timing timing);
    // For the all-in-one view: every picture goes to `drawer` (as a local
    // video with no player), and no picture is converted while `drawing`
    // says the previous one is still being drawn.
    static std::shared_ptr<WzPlayChange> initForView(std::shared_ptr<WzPlayChangeReceiver> drawer,
                                                     std::function<bool()> drawing, Timing timing);
    static std::shared_ptr<WzPlayChange> start(std::shared_ptr<WzPlayChange> bridge);

    // Makes `change` to the loop's flags and wakes the render thread.
    void changeAndWake(const std::function<void()> &change);
    void doMTKRenderProc();
    // Takes the latest picture's size under myRenderLock_; true when it
    // changed.
    bool takeSize(int width, int height);
    // Under myRenderLock_: makes the new picture (copied or held) the one to
    // hand over, or keeps the last one while paused; false when there is none.
    bool takePicture();
    void displayYUV420pData(const uint8_t *yuv, int width, int height);
    // A pool buffer filled with the picture, or null.
    CVPixelBufferRef renderWithPixelBuffer(const uint8_t *yuv, int width, int height);
    void CallBackCVPData(const CVPixelBufferRef &pixelBuffer, int width, int height);
    void CallBackLCVPData(const CVPixelBufferRef &pixelBuffer, int width, int height);
    void releaseBuffers();

    const Source source_;
    const Timing timing_;
    // Weak: the camera owns the bridge, and a camera dropped without
    // SetDisable2CVPBR must still go (and finish its recording).
    std::weak_ptr<WzCamera> mcam_;
    std::shared_ptr<WzPlayer> mplay_;
    std::function<bool()> drawing_;

    // The render thread waits on renderCond_ under myRenderLock_ for a new
    // picture (newPicture_) or a stop, so no hand-off is ever missed.
    std::condition_variable renderCond_;
    std::thread threadRender_;
    std::mutex joinLock_;
    std::atomic<bool> stopRequested_{false};
    std::atomic<bool> isPauseRender_{false};
    std::atomic<bool> ended_{false};

    // myRenderLock guards the latest picture the decode threads give, its
    // size and the loop's wake-up flags.
    std::mutex myRenderLock_;
    std::vector<uint8_t> yuvBuff_;  // a copied picture
    wz::YuvFrameRef lentPicture_;   // or a held one
    bool newPicture_ = false;  // the copy has not been handed over yet
    int video_width_ = 0;
    int video_height_ = 0;
    // The render thread's own: the picture it converts and hands over (taken
    // from the above under the lock), and its pool. Conversion and receivers
    // run without the lock, so a decode thread never waits on them.
    std::vector<uint8_t> shownBuff_;
    wz::YuvFrameRef shownLent_;
    int shown_width_ = 0;
    int shown_height_ = 0;
    int pool_width_ = 0;
    int pool_height_ = 0;
    CVPixelBufferPoolRef pixelBufferPool_;
    bool bufferShortageLogged_ = false;

    // The receivers, replaced whole so that the render thread walks a snapshot.
    std::mutex receiversLock_;
    std::shared_ptr<const std::vector<std::weak_ptr<WzPlayChangeReceiver>>> receivers_;
    std::shared_ptr<WzPlayChangeReceiver> mdelegate_;
};
