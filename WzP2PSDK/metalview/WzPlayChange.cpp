#include "WzP2PSDK/metalview/WzPlayChange.h"

#include <cstring>

#include "WzP2PSDK/data/PlaneLayout.h"
#include "WzP2PSDK/metalview/PixelBufferFill.h"
#include "WzP2PSDK/tools/WzNSLog.h"

WzPlayChange::WzPlayChange(Source source, std::shared_ptr<WzCamera> camera, std::shared_ptr<WzPlayer> player,
                           Timing timing)
    : source_(source), timing_(timing), mcam_(std::move(camera)), mplay_(std::move(player)),
      receivers_(std::make_shared<const std::vector<std::weak_ptr<WzPlayChangeReceiver>>>())
{
}

std::shared_ptr<WzPlayChange> WzPlayChange::initWithFramePlAndCamera(std::shared_ptr<WzCamera> camera, Timing timing)
{
    return start(std::shared_ptr<WzPlayChange>(new WzPlayChange(Source::Camera, std::move(camera), nullptr, timing)));
}

std::shared_ptr<WzPlayChange> WzPlayChange::initWithFramePlAndPlayer(std::shared_ptr<WzPlayer> player, Timing timing)
{
    return start(std::shared_ptr<WzPlayChange>(new WzPlayChange(Source::Player, nullptr, std::move(player), timing)));
}

std::shared_ptr<WzPlayChange> WzPlayChange::initForView(std::shared_ptr<WzPlayChangeReceiver> drawer,
                                                       std::function<bool()> drawing, Timing timing)
{
    auto bridge = std::shared_ptr<WzPlayChange>(new WzPlayChange(Source::View, nullptr, nullptr, timing));
    bridge->mdelegate_ = std::move(drawer);
    bridge->drawing_ = std::move(drawing);
    return start(std::move(bridge));
}

std::shared_ptr<WzPlayChange> WzPlayChange::start(std::shared_ptr<WzPlayChange> bridge)
{
    // The thread keeps the bridge alive until it ends.
    bridge->threadRender_ = std::thread([self = bridge] { self->doMTKRenderProc(); });
    return bridge;
}

WzPlayChange::~WzPlayChange()
{
    // Runs on the render thread when that held the last reference: a thread
    // cannot join itself, and it touches nothing of the bridge after this.
    if (threadRender_.joinable()) {
        if (threadRender_.get_id() == std::this_thread::get_id())
            threadRender_.detach();
        else
            threadRender_.join();
    }
}

void WzPlayChange::setAddDelegate(const std::vector<std::weak_ptr<WzPlayChangeReceiver>> &receivers)
{
    auto copy = std::make_shared<const std::vector<std::weak_ptr<WzPlayChangeReceiver>>>(receivers);
    std::lock_guard<std::mutex> lock(receiversLock_);
    receivers_ = std::move(copy);
}

void WzPlayChange::setRemDelegate(const WzPlayChangeReceiver *receiver)
{
    // Released outside the lock: a receiver's destructor may call back in.
    std::shared_ptr<WzPlayChangeReceiver> oldDelegate;
    std::vector<std::shared_ptr<WzPlayChangeReceiver>> alive;
    std::lock_guard<std::mutex> lock(receiversLock_);
    auto kept = std::make_shared<std::vector<std::weak_ptr<WzPlayChangeReceiver>>>();
    for (const auto &w : *receivers_) {
        alive.push_back(w.lock());
        if (alive.back() && alive.back().get() != receiver)
            kept->push_back(w);
    }
    receivers_ = std::move(kept);
    oldDelegate = std::move(mdelegate_);
}

void WzPlayChange::setDelegate(std::shared_ptr<WzPlayChangeReceiver> receiver)
{
    std::lock_guard<std::mutex> lock(receiversLock_);
    mdelegate_.swap(receiver);
}

bool WzPlayChange::takeSize(int width, int height)
{
    if (width == video_width_ && height == video_height_)
        return false;
    video_width_ = width;
    video_height_ = height;
    return true;
}

bool WzPlayChange::takePicture()
{
    if (newPicture_) {
        newPicture_ = false;
        if (lentPicture_) {
            shownLent_ = std::move(lentPicture_);
            std::vector<uint8_t>().swap(shownBuff_);
        } else {
            // The copy becomes the shown picture; the old shown one takes
            // the next copy, so a steady stream allocates nothing.
            shownBuff_.swap(yuvBuff_);
            shownLent_.reset();
        }
        shown_width_ = video_width_;
        shown_height_ = video_height_;
    } else if (!isPauseRender_) {
        return false;  // a wake-up without a new picture hands nothing over
    }
    return shownLent_ || !shownBuff_.empty();
}

void WzPlayChange::setYuvFrame(const uint8_t *yuv, int width, int height)
{
    const wz::YuvPlaneLayout layout = wz::yuvPlaneLayout(width, height);
    if (!yuv || !layout.valid())
        return;
    wz::YuvFrameRef previous;  // let go outside the lock
    {
        std::lock_guard<std::mutex> lock(myRenderLock_);
        if (ended_)
            return;
        previous = std::move(lentPicture_);
        // The copy may be the render thread's buffer of an earlier size,
        // swapped back.
        takeSize(width, height);
        if (yuvBuff_.size() != size_t(layout.totalSize)) {
            std::vector<uint8_t>().swap(yuvBuff_);
            try {
                yuvBuff_.resize(size_t(layout.totalSize));
            } catch (const std::bad_alloc &) {
                WZ_NSLOG(Wz_NSLogE2, QStringLiteral("no memory for a picture of"), width, height, 0, 1, 1);
                return;
            }
        }
        std::memcpy(yuvBuff_.data(), yuv, yuvBuff_.size());
        newPicture_ = true;
    }
    renderCond_.notify_one();
}

void WzPlayChange::setYuvFrame(wz::YuvFrameRef picture)
{
    if (!picture)
        return;
    const wz::YuvPlaneLayout layout = wz::yuvPlaneLayout(picture->width, picture->height);
    if (!layout.valid() || int64_t(picture->bytes.size()) < layout.totalSize)
        return;
    std::vector<uint8_t> copy;  // freed outside the lock, as is the previous picture
    {
        std::lock_guard<std::mutex> lock(myRenderLock_);
        if (ended_)
            return;
        takeSize(picture->width, picture->height);
        copy.swap(yuvBuff_);
        lentPicture_.swap(picture);
        newPicture_ = true;
    }
    renderCond_.notify_one();
}

void WzPlayChange::changeAndWake(const std::function<void()> &change)
{
    {
        // Under the lock, so that the render thread cannot miss the change
        // between its check and its wait.
        std::lock_guard<std::mutex> lock(myRenderLock_);
        change();
    }
    renderCond_.notify_one();
}

void WzPlayChange::SetmtkviewRender(bool pause)
{
    changeAndWake([&] { isPauseRender_ = pause; });
}

void WzPlayChange::clearFrame()
{
    changeAndWake([this] { stopRequested_ = true; });
}

bool WzPlayChange::waitUntilEnded()
{
    std::lock_guard<std::mutex> lock(joinLock_);
    if (threadRender_.get_id() == std::this_thread::get_id())
        return false;
    if (threadRender_.joinable())
        threadRender_.join();
    return true;
}

void WzPlayChange::doMTKRenderProc()
{
    WZ_NSLOG(Wz_NSLogE, QStringLiteral("render thread started"), 1, 0);
    {
        std::unique_lock<std::mutex> lock(myRenderLock_);
        for (;;) {
            // Asleep until a picture comes: a stalled stream costs nothing.
            if (isPauseRender_)
                renderCond_.wait_for(lock, timing_.pausedRepeat, [this] { return stopRequested_.load(); });
            else
                renderCond_.wait(lock, [this] { return stopRequested_ || newPicture_ || isPauseRender_; });
            // A view bridge converts nothing while its view still draws the
            // last one (asked without the lock: the view answers).
            while (drawing_ && !stopRequested_) {
                lock.unlock();
                const bool busy = drawing_();
                lock.lock();
                if (!busy)
                    break;
                renderCond_.wait_for(lock, timing_.drawingPoll, [this] { return stopRequested_.load(); });
            }
            if (stopRequested_)
                break;
            if (!takePicture())
                continue;
            // Converted and handed over without the lock: pictures that come
            // meanwhile replace one another, and a receiver may call back in
            // (a pause, a stop, a new picture).
            lock.unlock();
            displayYUV420pData(shownLent_ ? shownLent_->data() : shownBuff_.data(), shown_width_, shown_height_);
            lock.lock();
        }
    }
    WZ_NSLOG(Wz_NSLogE, QStringLiteral("render thread leaving: releasing the pixel buffers"), 1, 0);
    // Released outside the locks: their destructors may call back in.
    std::shared_ptr<WzPlayChangeReceiver> oldDelegate;
    std::shared_ptr<WzPlayer> oldPlayer;
    wz::YuvFrameRef lent;
    {
        std::lock_guard<std::mutex> lock(myRenderLock_);
        std::vector<uint8_t>().swap(yuvBuff_);
        lent = std::move(lentPicture_);
        ended_ = true;
    }
    releaseBuffers();
    std::vector<uint8_t>().swap(shownBuff_);
    shownLent_.reset();
    {
        // Drop what would keep the source, the receivers or the bridge alive
        // in a cycle now that nothing more is handed over.
        std::lock_guard<std::mutex> lock(receiversLock_);
        receivers_ = std::make_shared<const std::vector<std::weak_ptr<WzPlayChangeReceiver>>>();
        oldDelegate = std::move(mdelegate_);
        mcam_.reset();
        oldPlayer = std::move(mplay_);
    }
    WZ_NSLOG(Wz_NSLogE, QStringLiteral("render thread ended"), 1, 0);
}

void WzPlayChange::releaseBuffers() { pixelBufferPool_.reset(); }

void WzPlayChange::displayYUV420pData(const uint8_t *yuv, int width, int height)
{
    // Not kept once handed over: a buffer no receiver took goes back to the
    // pool at once and is filled with the next picture.
    const CVPixelBufferRef pixelBuffer = renderWithPixelBuffer(yuv, width, height);
    if (!pixelBuffer)
        return;
    if (source_ == Source::Camera)
        CallBackCVPData(pixelBuffer, width, height);
    else
        CallBackLCVPData(pixelBuffer, width, height);
}

CVPixelBufferRef WzPlayChange::renderWithPixelBuffer(const uint8_t *yuv, int width, int height)
{
    if (pixelBufferPool_ && (width != pool_width_ || height != pool_height_))
        releaseBuffers();
    if (!pixelBufferPool_) {
        const CVPixelBufferAttributes attrs{kCVPixelFormatType_420YpCbCr8BiPlanarVideoRange, width, height, width};
        const CVReturn rc = CVPixelBufferPoolCreate(attrs, kMaxPixelBuffers, &pixelBufferPool_);
        if (rc != kCVReturnSuccess) {
            WZ_NSLOG(Wz_NSLogE1, QStringLiteral("pixel buffer pool creation failed"), rc, 0, 1, 1);
            return nullptr;
        }
        pool_width_ = width;
        pool_height_ = height;
    }
    // A buffer handed over comes back to the pool only when no receiver
    // holds it any more; meanwhile another one is filled.
    CVPixelBufferRef pixelBuffer;
    const CVReturn rc = CVPixelBufferPoolCreatePixelBuffer(pixelBufferPool_, &pixelBuffer);
    if (rc != kCVReturnSuccess) {
        // Receivers that hold every buffer would otherwise log five times a second.
        if (!bufferShortageLogged_)
            WZ_NSLOG(Wz_NSLogE1, QStringLiteral("no free pixel buffer"), rc, 0, 1, 1);
        bufferShortageLogged_ = true;
        return nullptr;
    }
    bufferShortageLogged_ = false;
    if (WzFillPixelBufferFromYuvFrame(pixelBuffer.get(), yuv, width, height) != kCVReturnSuccess)
        return nullptr;
    return pixelBuffer;
}

void WzPlayChange::CallBackCVPData(const CVPixelBufferRef &pixelBuffer, int width, int height)
{
    std::shared_ptr<const std::vector<std::weak_ptr<WzPlayChangeReceiver>>> snapshot;
    std::shared_ptr<WzCamera> camera;
    {
        std::lock_guard<std::mutex> lock(receiversLock_);
        snapshot = receivers_;
        camera = mcam_.lock();
    }
    if (!camera)
        return;
    for (const auto &w : *snapshot) {
        if (const auto r = w.lock())
            r->CallBackVideo(camera, pixelBuffer, width, height);
    }
}

void WzPlayChange::CallBackLCVPData(const CVPixelBufferRef &pixelBuffer, int width, int height)
{
    std::shared_ptr<WzPlayChangeReceiver> delegate;
    std::shared_ptr<WzPlayer> player;
    {
        std::lock_guard<std::mutex> lock(receiversLock_);
        delegate = mdelegate_;
        player = mplay_;
    }
    if (delegate && (player || source_ == Source::View))
        delegate->CallBackLocalVideo(player, pixelBuffer, width, height);
}
