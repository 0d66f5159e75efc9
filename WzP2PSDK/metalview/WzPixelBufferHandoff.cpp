/*
 * Passes pixel buffers from any thread to a context object's thread through a one-buffer slot
 * under a mutex. post stores the newest buffer and queues deliverLatest only when no call is
 * pending. deliverLatest empties the slot and delivers outside the lock. close makes later posts
 * and queued calls do nothing.
 */
#include "WzP2PSDK/metalview/WzPixelBufferHandoff.h"
#include "platform/foundation/QueuedCall.h"

#include <QMetaObject>
#include <QPointer>

std::shared_ptr<WzPixelBufferHandoff> WzPixelBufferHandoff::create(QObject *context, Deliver deliver)
{
    return std::shared_ptr<WzPixelBufferHandoff>(new WzPixelBufferHandoff(context, std::move(deliver)));
}

void WzPixelBufferHandoff::post(const CVPixelBufferRef &buffer, int width, int height)
{
    if (!buffer)
        return;
    CVPixelBufferRef replaced;  // released outside the lock
    {
        std::lock_guard<std::mutex> lock(lock_);
        if (closed_)
            return;
        ++posted_;
        // A buffer still waiting was never delivered, so replacing it counts as a drop.
        if (latest_.buffer)
            ++dropped_;
        replaced = std::move(latest_.buffer);
        latest_ = {buffer, width, height};
        // The call already queued will take this newer buffer.
        if (queued_)
            return;
        queued_ = true;
    }
    // A queued call with a context object is discarded if that object is
    // deleted first; the shared reference keeps this slot alive until then.
    wz::invokeQueued(context_, [self = shared_from_this()] { self->deliverLatest(); });
}

void WzPixelBufferHandoff::deliverLatest()
{
    Frame frame;
    {
        std::lock_guard<std::mutex> lock(lock_);
        // Cleared first, so a post after this queues a fresh call rather than leaving its buffer
        // stranded.
        queued_ = false;
        if (closed_)
            return;
        frame = std::move(latest_);
        latest_ = {};
    }
    // Delivered outside the lock, so posts from the render thread never wait on the draw.
    if (frame.buffer && deliver_)
        deliver_(frame);
}

void WzPixelBufferHandoff::close()
{
    // Declared before the guard, so the dropped buffer is released after the lock is let go.
    Frame dropped;
    std::lock_guard<std::mutex> lock(lock_);
    closed_ = true;
    dropped = std::move(latest_);
    latest_ = {};
    deliver_ = nullptr;
}

uint64_t WzPixelBufferHandoff::posted() const
{
    std::lock_guard<std::mutex> lock(lock_);
    return posted_;
}

uint64_t WzPixelBufferHandoff::dropped() const
{
    std::lock_guard<std::mutex> lock(lock_);
    return dropped_;
}
