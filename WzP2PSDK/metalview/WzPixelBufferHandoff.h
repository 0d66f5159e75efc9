#pragma once
// Hands a bridge's pixel buffers from its render thread to the main thread
// with at most one draw in flight: the slot keeps only the latest buffer, and
// one queued call at a time takes it. A buffer replaced before the main
// thread got to it is dropped and goes back to its pool, so a busy main
// thread sees fewer pictures instead of a growing queue, and a buffer
// waiting here is never refilled.
#include <QObject>

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>

#include "platform/corevideo/CVPixelBuffer.h"

class WzPixelBufferHandoff : public std::enable_shared_from_this<WzPixelBufferHandoff> {
public:
    struct Frame {
        CVPixelBufferRef buffer;
        int width = 0;
        int height = 0;
    };
    using Deliver = std::function<void(const Frame &)>;

    // `deliver` runs on the thread of `context` (the main thread for a view)
    // and not after `context` is gone or close() was called.
    static std::shared_ptr<WzPixelBufferHandoff> create(QObject *context, Deliver deliver);

    // Any thread. Keeps the latest buffer and queues one delivery when none is pending.
    void post(const CVPixelBufferRef &buffer, int width, int height);
    // Stops deliveries and drops the waiting buffer. On the context's thread.
    void close();

    // Buffers posted so far and those replaced before delivery.
    uint64_t posted() const;
    uint64_t dropped() const;

private:
    WzPixelBufferHandoff(QObject *context, Deliver deliver) : context_(context), deliver_(std::move(deliver)) {}
    void deliverLatest();

    QObject *const context_;
    Deliver deliver_;  // touched on the context's thread only
    mutable std::mutex lock_;
    Frame latest_;
    bool queued_ = false;
    bool closed_ = false;
    uint64_t posted_ = 0;
    uint64_t dropped_ = 0;
};
