#pragma once
// Pixel buffers and pixel-buffer pools in the manner of CoreVideo: a decoded
// 4:2:0 picture in planes with their own bytes per row, shared by reference
// between the thread that fills it and the thread that draws it. A pool
// hands a buffer back out only once nobody references it any more, so a
// buffer still held by a view is never refilled under it.
//
// Plain C++; functions answer 0 or a negative CVReturn code and never throw.
#include <cstddef>
#include <cstdint>
#include <chrono>
#include <memory>
#include <mutex>
#include <vector>

using CVReturn = int;
inline constexpr CVReturn kCVReturnSuccess = 0;
inline constexpr CVReturn kCVReturnInvalidArgument = -6661;
inline constexpr CVReturn kCVReturnAllocationFailed = -6662;
inline constexpr CVReturn kCVReturnInvalidPixelFormat = -6680;
inline constexpr CVReturn kCVReturnWouldExceedAllocationThreshold = -6689;

using OSType = uint32_t;
// '420v': Y plane, then one plane of interleaved Cb, Cr pairs (NV12), video range.
inline constexpr OSType kCVPixelFormatType_420YpCbCr8BiPlanarVideoRange = 0x34323076;
// 'y420': Y, Cb and Cr planes (I420), video range.
inline constexpr OSType kCVPixelFormatType_420YpCbCr8Planar = 0x79343230;

struct CVPixelBufferAttributes {
    OSType pixelFormat = kCVPixelFormatType_420YpCbCr8BiPlanarVideoRange;
    int width = 0;
    int height = 0;
    // Every row of every plane is a multiple of this many bytes; 0 picks 64.
    int bytesPerRowAlignment = 0;
};

// Largest side and largest row alignment a buffer accepts.
inline constexpr int kCVPixelBufferMaxSide = 16384;

class CVPixelBuffer {
public:
    OSType pixelFormat() const { return attrs_.pixelFormat; }
    int width() const { return attrs_.width; }
    int height() const { return attrs_.height; }
    int planeCount() const { return planeCount_; }
    // Size of a plane in samples: for the '420v' chroma plane one sample is a
    // Cb, Cr pair of two bytes. Chroma planes round odd sizes up.
    int planeWidth(int plane) const { return validPlane(plane) ? planes_[plane].width : 0; }
    int planeHeight(int plane) const { return validPlane(plane) ? planes_[plane].height : 0; }
    size_t bytesPerRow(int plane) const { return validPlane(plane) ? planes_[plane].bytesPerRow : 0; }
    uint8_t *baseAddress(int plane) { return validPlane(plane) ? storage_.get() + planes_[plane].offset : nullptr; }
    const uint8_t *baseAddress(int plane) const
    {
        return validPlane(plane) ? storage_.get() + planes_[plane].offset : nullptr;
    }
    const CVPixelBufferAttributes &attributes() const { return attrs_; }

private:
    friend CVReturn makePixelBuffer(const CVPixelBufferAttributes &, std::unique_ptr<CVPixelBuffer> *);
    struct Plane {
        int width = 0;
        int height = 0;
        size_t bytesPerRow = 0;
        size_t offset = 0;
    };
    CVPixelBuffer() = default;
    bool validPlane(int plane) const { return plane >= 0 && plane < planeCount_; }

    // Large buffers are mapped pages of their own, so that one freed goes
    // back to the system at once rather than staying in the heap.
    struct StorageFree {
        StorageFree() noexcept : mapped(0) {}
        explicit StorageFree(size_t bytes) noexcept : mapped(bytes) {}
        size_t mapped;  // bytes mapped; 0 for a heap array
        void operator()(uint8_t *p) const;
    };

    CVPixelBufferAttributes attrs_;
    int planeCount_ = 0;
    Plane planes_[3];
    std::unique_ptr<uint8_t, StorageFree> storage_;
};

using CVPixelBufferRef = std::shared_ptr<CVPixelBuffer>;

// A standalone buffer (not from a pool), zero-filled.
CVReturn CVPixelBufferCreate(const CVPixelBufferAttributes &attrs, CVPixelBufferRef *out);

// Buffers of one set of attributes, reused once released. `maxBuffers`
// bounds how many may exist at once (0: no bound), so a receiver that keeps
// every buffer cannot make the pool grow without end.
class CVPixelBufferPool {
public:
    ~CVPixelBufferPool();
    CVPixelBufferPool(const CVPixelBufferPool &) = delete;
    CVPixelBufferPool &operator=(const CVPixelBufferPool &) = delete;

    const CVPixelBufferAttributes &attributes() const { return attrs_; }
    // Buffers that exist now, handed out or idle.
    size_t bufferCount() const;
    // Frees the idle buffers; handed-out ones are freed when released.
    void flush();
    // Idle buffers older than `age` are freed when a buffer is next taken,
    // all but the one released last (zero, as made: never). A pool sized for
    // a burst thus shrinks back to what its users hold at once.
    void setMaximumBufferAge(std::chrono::milliseconds age);

private:
    friend CVReturn CVPixelBufferPoolCreate(const CVPixelBufferAttributes &, size_t,
                                            std::shared_ptr<CVPixelBufferPool> *);
    friend CVReturn CVPixelBufferPoolCreatePixelBuffer(const std::shared_ptr<CVPixelBufferPool> &,
                                                       CVPixelBufferRef *);
    struct Idle {
        std::unique_ptr<CVPixelBuffer> buffer;
        std::chrono::steady_clock::time_point since;
    };
    struct Shared {
        std::mutex mutex;
        std::vector<Idle> idle;  // oldest first
        std::chrono::milliseconds maxAge{0};
        size_t count = 0;    // buffers that exist, idle or handed out
        bool open = true;    // false once the pool is gone: returned buffers are freed
    };
    CVPixelBufferPool(const CVPixelBufferAttributes &attrs, size_t maxBuffers);

    const CVPixelBufferAttributes attrs_;
    const size_t maxBuffers_;
    std::shared_ptr<Shared> shared_;
};

using CVPixelBufferPoolRef = std::shared_ptr<CVPixelBufferPool>;

CVReturn CVPixelBufferPoolCreate(const CVPixelBufferAttributes &attrs, size_t maxBuffers,
                                 CVPixelBufferPoolRef *out);
// An idle buffer of the pool (its previous content left in place) or a new,
// zero-filled one.
CVReturn CVPixelBufferPoolCreatePixelBuffer(const CVPixelBufferPoolRef &pool, CVPixelBufferRef *out);
