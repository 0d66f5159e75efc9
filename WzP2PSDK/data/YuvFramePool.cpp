/*
 * Hands out reference-counted YUV frames of one size at a time, and reuses them once no holder
 * remains. The pool's state sits in a Shared block, and each frame's deleter reaches it through a
 * weak_ptr. A frame can therefore outlive the pool, and it is freed instead of returned when the
 * generation no longer matches. Allocation happens outside the lock, after a slot is reserved in
 * count. YuvCurrentPicture keeps the latest decoded picture in such a frame.
 */
#include "WzP2PSDK/data/YuvFramePool.h"

#include <new>

namespace wz {

YuvFramePool::YuvFramePool(size_t maxFrames) : maxFrames_(maxFrames), shared_(std::make_shared<Shared>()) {}

YuvFramePool::~YuvFramePool() { flush(); }

std::shared_ptr<YuvFrame> YuvFramePool::acquire(int width, int height)
{
    const YuvPlaneLayout layout = yuvPlaneLayout(width, height);
    if (!layout.valid())
        return nullptr;
    std::unique_ptr<YuvFrame> frame;
    uint64_t generation;
    std::vector<std::unique_ptr<YuvFrame>> stale;  // freed outside the lock
    {
        std::lock_guard<std::mutex> g(shared_->lock);
        Shared &s = *shared_;
        // A new size moves the idle frames out to be freed, resets count and bumps generation.
        // Frames of the old size that are still held are then freed when they come back.
        if (width != s.width || height != s.height) {
            stale.swap(s.idle);
            s.width = width;
            s.height = height;
            s.count = 0;
            ++s.generation;
        }
        generation = s.generation;
        if (!s.idle.empty()) {
            frame = std::move(s.idle.back());
            s.idle.pop_back();
        } else if (s.count >= maxFrames_) {
            return nullptr;
        } else {
            // The slot is reserved before allocating outside the lock. This keeps concurrent
            // callers within maxFrames_.
            ++s.count;
        }
    }
    if (!frame) {
        try {
            frame = std::make_unique<YuvFrame>();
            frame->width = width;
            frame->height = height;
            frame->bytes.assign(size_t(layout.bufferSize), 0);
        } catch (const std::bad_alloc &) {
            std::lock_guard<std::mutex> g(shared_->lock);
            // The reservation is undone only if the size has not changed meanwhile, since a size
            // change already reset count.
            if (shared_->generation == generation)
                --shared_->count;
            return nullptr;
        }
    }
    // Back to the pool when the last holder lets go, unless the pool has
    // moved to another size (or gone) meanwhile.
    const std::weak_ptr<Shared> home = shared_;
    return std::shared_ptr<YuvFrame>(frame.release(), [home, generation](YuvFrame *f) {
        std::unique_ptr<YuvFrame> owned(f);
        if (const auto s = home.lock()) {
            std::lock_guard<std::mutex> g(s->lock);
            // A frame from an older generation, or from a pool that is gone, is freed by owned
            // instead.
            if (s->generation == generation) {
                s->idle.push_back(std::move(owned));
                return;
            }
        }
    });
}

void YuvFramePool::flush()
{
    std::vector<std::unique_ptr<YuvFrame>> idle;
    // idle is declared before the guard, so its frames are destroyed after the lock is released.
    std::lock_guard<std::mutex> g(shared_->lock);
    // Only the idle frames leave count. Held frames still count until they come back.
    shared_->count -= shared_->idle.size();
    idle.swap(shared_->idle);
}

size_t YuvFramePool::frameCount() const
{
    std::lock_guard<std::mutex> g(shared_->lock);
    return shared_->count;
}

int YuvFramePool::width() const
{
    std::lock_guard<std::mutex> g(shared_->lock);
    return shared_->width;
}

int YuvFramePool::height() const
{
    std::lock_guard<std::mutex> g(shared_->lock);
    return shared_->height;
}

YuvFrameRef YuvCurrentPicture::keep(const PlaneView &y, const PlaneView &u, const PlaneView &v, bool *resized)
{
    // The picture's size comes from the Y plane. A new size moves the pool to that size.
    const std::shared_ptr<YuvFrame> frame = pool_.acquire(y.width, y.height);
    if (!frame)
        return nullptr;
    copyPlanesToYuvFrame(y, u, v, yuvPlaneLayout(y.width, y.height), frame->bytes.data());
    // Declared before the guard, so dropping the old frame runs its deleter, which takes the pool
    // lock, only after lock_ is released.
    YuvFrameRef previous;  // let go outside the lock
    std::lock_guard<std::mutex> g(lock_);
    previous = std::move(current_);
    current_ = frame;
    if (resized)
        *resized = !previous || previous->width != frame->width || previous->height != frame->height;
    return frame;
}

YuvFrameRef YuvCurrentPicture::current() const
{
    std::lock_guard<std::mutex> g(lock_);
    return current_;
}

void YuvCurrentPicture::clear()
{
    YuvFrameRef previous;
    {
        std::lock_guard<std::mutex> g(lock_);
        previous = std::move(current_);
    }
    // Releasing the frame before flush lets it come back to the idle list first, so flush frees it
    // when this was its last holder.
    previous.reset();
    pool_.flush();
}

}  // namespace wz
