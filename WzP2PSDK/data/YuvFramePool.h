#pragma once
// Decoded pictures as reference-counted frames from a pool. A decode thread
// takes a frame of the picture's own size, fills it and hands it on; readers
// (snapshots, the image view) hold it as long as they need, and the pool
// refills a frame only once nobody holds it. The pool follows the picture
// size: a picture of another size makes that the pool's size, and frames of
// the old one are freed as they come back.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "WzP2PSDK/data/PlaneLayout.h"

namespace wz {

// One picture: a width x height YuvFrameBuffer (PlaneLayout.h).
struct YuvFrame {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> bytes;  // yuvPlaneLayout(width, height).bufferSize

    const uint8_t *data() const { return bytes.data(); }
    int size() const { return int(bytes.size()); }
};
using YuvFrameRef = std::shared_ptr<const YuvFrame>;

class YuvFramePool {
public:
    // The decode thread holds one frame it fills and one it shows; a reader
    // or two may hold others for a while.
    static constexpr size_t kDefaultMaxFrames = 4;

    explicit YuvFramePool(size_t maxFrames = kDefaultMaxFrames);
    ~YuvFramePool();
    YuvFramePool(const YuvFramePool &) = delete;
    YuvFramePool &operator=(const YuvFramePool &) = delete;

    // A frame of width x height to fill: an idle one of that size (its old
    // picture still in it), else a new zero-filled one. Null for a size no
    // buffer can have, without memory, or while maxFrames of the size are
    // held.
    std::shared_ptr<YuvFrame> acquire(int width, int height);
    // Frees the idle frames; held ones go when they come back.
    void flush();
    // Frames of the pool's size now, idle or held.
    size_t frameCount() const;
    int width() const;
    int height() const;

private:
    struct Shared {
        std::mutex lock;
        std::vector<std::unique_ptr<YuvFrame>> idle;
        int width = 0, height = 0;
        uint64_t generation = 0;  // counts size changes; an older frame is freed on return
        size_t count = 0;         // frames of this generation
    };
    const size_t maxFrames_;
    std::shared_ptr<Shared> shared_;
};

// The decode thread's current picture and its pool: keep() copies a decoded
// picture into a frame of its own size and makes it the current one, which
// any thread may take and hold.
class YuvCurrentPicture {
public:
    // Copies planes y, u (Cb), v (Cr), whose size is y's, into a frame that
    // becomes the current picture; null (nothing changed) when no frame can
    // be had. `resized` tells whether its size differs from the picture's
    // before (or there was none). Decode thread only.
    YuvFrameRef keep(const PlaneView &y, const PlaneView &u, const PlaneView &v, bool *resized = nullptr);
    // The latest picture kept, or null. Any thread.
    YuvFrameRef current() const;
    // No picture any more, and the idle frames freed (the decode thread ends).
    void clear();

private:
    mutable std::mutex lock_;
    YuvFrameRef current_;
    YuvFramePool pool_;
};

}  // namespace wz
