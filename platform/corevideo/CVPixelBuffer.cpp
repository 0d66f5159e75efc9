/*
 * Creates 4:2:0 pixel buffers and a pool that reuses them. makePixelBuffer lays the planes out in
 * one allocation, each row rounded to the row alignment and each plane start to 64 bytes; large
 * sizes get their own mapped pages. The pool's counters and idle list live in a Shared block
 * behind a mutex. Each buffer handed out carries a deleter holding that block, so a released
 * buffer goes back to the idle list, or is freed once the pool is gone. count covers idle and
 * handed-out buffers alike and is reserved before a new buffer is made, so maxBuffers holds under
 * concurrent callers.
 */
#include "platform/corevideo/CVPixelBuffer.h"

#include <cstring>
#include <new>

#include <sys/mman.h>

namespace {

constexpr size_t kDefaultAlignment = 64;
constexpr size_t kPlaneStartAlignment = 64;  // keeps every plane start fit for SIMD loads
constexpr int kMaxAlignment = 1 << 16;
constexpr size_t kMappedFrom = 128 * 1024;  // buffers this large get pages of their own

// roundUp(101, 64) = 128; a value already a multiple is kept.
size_t roundUp(size_t value, size_t multiple) { return (value + multiple - 1) / multiple * multiple; }

bool knownFormat(OSType format)
{
    return format == kCVPixelFormatType_420YpCbCr8BiPlanarVideoRange ||
           format == kCVPixelFormatType_420YpCbCr8Planar;
}

}  // namespace

// The two branches mirror makePixelBuffer's two allocations: a nonzero size means mmap and is
// unmapped with that length, zero means new[].
void CVPixelBuffer::StorageFree::operator()(uint8_t *p) const
{
    if (mapped)
        ::munmap(p, mapped);
    else
        delete[] p;
}

CVReturn makePixelBuffer(const CVPixelBufferAttributes &attrs, std::unique_ptr<CVPixelBuffer> *out)
{
    if (!out)
        return kCVReturnInvalidArgument;
    if (!knownFormat(attrs.pixelFormat))
        return kCVReturnInvalidPixelFormat;
    if (attrs.width <= 0 || attrs.height <= 0 || attrs.width > kCVPixelBufferMaxSide ||
        attrs.height > kCVPixelBufferMaxSide || attrs.bytesPerRowAlignment < 0 ||
        attrs.bytesPerRowAlignment > kMaxAlignment)
        return kCVReturnInvalidArgument;

    std::unique_ptr<CVPixelBuffer> buf(new (std::nothrow) CVPixelBuffer);
    if (!buf)
        return kCVReturnAllocationFailed;
    buf->attrs_ = attrs;
    // Any alignment from 1 to 65536 is taken as given, not only powers of two.
    const size_t align = attrs.bytesPerRowAlignment > 0 ? size_t(attrs.bytesPerRowAlignment) : kDefaultAlignment;
    // Chroma sizes round up: width 101 gives 51, height 75 gives 38.
    const int cw = (attrs.width + 1) / 2;
    const int ch = (attrs.height + 1) / 2;
    const bool biPlanar = attrs.pixelFormat == kCVPixelFormatType_420YpCbCr8BiPlanarVideoRange;

    buf->planeCount_ = biPlanar ? 2 : 3;
    buf->planes_[0] = {attrs.width, attrs.height, roundUp(size_t(attrs.width), align), 0};
    if (biPlanar) {
        size_t row = roundUp(size_t(cw) * 2, align);
        // With alignment 5 and chroma width 1, roundUp(2, 5) = 5 is odd, so the row becomes 10.
        if (row % 2)  // a row must hold whole Cb, Cr pairs
            row += align;
        buf->planes_[1] = {cw, ch, row, 0};
    } else {
        buf->planes_[1] = {cw, ch, roundUp(size_t(cw), align), 0};
        buf->planes_[2] = buf->planes_[1];
    }
    size_t total = 0;
    // For 101x75 '420v' at alignment 64: Y rows 128, 128 * 75 = 9600, already a multiple of 64;
    // the chroma plane starts at 9600 and takes 128 * 38 = 4864, so the total is 14464, which goes
    // to the heap.
    for (int i = 0; i < buf->planeCount_; ++i) {
        buf->planes_[i].offset = total;
        total = roundUp(total + buf->planes_[i].bytesPerRow * size_t(buf->planes_[i].height),
                        kPlaneStartAlignment);
    }
    if (total >= kMappedFrom) {
        // Mapped pages come zero-filled.
        void *p = ::mmap(nullptr, total, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (p == MAP_FAILED)
            return kCVReturnAllocationFailed;
        buf->storage_ = std::unique_ptr<uint8_t, CVPixelBuffer::StorageFree>(static_cast<uint8_t *>(p),
                                                                             CVPixelBuffer::StorageFree{total});
    } else {
        // The trailing () zero-fills the array, matching the zero-filled mapped pages.
        buf->storage_.reset(new (std::nothrow) uint8_t[total]());
        if (!buf->storage_)
            return kCVReturnAllocationFailed;
    }
    *out = std::move(buf);
    return kCVReturnSuccess;
}

CVReturn CVPixelBufferCreate(const CVPixelBufferAttributes &attrs, CVPixelBufferRef *out)
{
    if (!out)
        return kCVReturnInvalidArgument;
    std::unique_ptr<CVPixelBuffer> buf;
    const CVReturn rc = makePixelBuffer(attrs, &buf);
    if (rc == kCVReturnSuccess)
        *out = CVPixelBufferRef(std::move(buf));
    return rc;
}

CVPixelBufferPool::CVPixelBufferPool(const CVPixelBufferAttributes &attrs, size_t maxBuffers)
    : attrs_(attrs), maxBuffers_(maxBuffers), shared_(std::make_shared<Shared>())
{
}

// Buffers still handed out find open false when released and only lower count.
CVPixelBufferPool::~CVPixelBufferPool()
{
    std::lock_guard<std::mutex> lock(shared_->mutex);
    shared_->open = false;
    shared_->count -= shared_->idle.size();
    shared_->idle.clear();
}

size_t CVPixelBufferPool::bufferCount() const
{
    std::lock_guard<std::mutex> lock(shared_->mutex);
    return shared_->count;
}

void CVPixelBufferPool::setMaximumBufferAge(std::chrono::milliseconds age)
{
    std::lock_guard<std::mutex> lock(shared_->mutex);
    shared_->maxAge = age;
}

void CVPixelBufferPool::flush()
{
    std::lock_guard<std::mutex> lock(shared_->mutex);
    shared_->count -= shared_->idle.size();
    shared_->idle.clear();
}

// The probe buffer is kept as the pool's first idle buffer, so a new pool already holds one buffer
// and count starts at 1.
CVReturn CVPixelBufferPoolCreate(const CVPixelBufferAttributes &attrs, size_t maxBuffers,
                                 CVPixelBufferPoolRef *out)
{
    if (!out)
        return kCVReturnInvalidArgument;
    // Refuse attributes no buffer could be made with, at once rather than per picture.
    std::unique_ptr<CVPixelBuffer> probe;
    const CVReturn rc = makePixelBuffer(attrs, &probe);
    if (rc != kCVReturnSuccess)
        return rc;
    CVPixelBufferPoolRef pool(new (std::nothrow) CVPixelBufferPool(attrs, maxBuffers));
    if (!pool)
        return kCVReturnAllocationFailed;
    pool->shared_->idle.push_back({std::move(probe), std::chrono::steady_clock::now()});
    pool->shared_->count = 1;
    *out = std::move(pool);
    return kCVReturnSuccess;
}

CVReturn CVPixelBufferPoolCreatePixelBuffer(const CVPixelBufferPoolRef &pool, CVPixelBufferRef *out)
{
    if (!pool || !out)
        return kCVReturnInvalidArgument;
    const std::shared_ptr<CVPixelBufferPool::Shared> shared = pool->shared_;
    std::unique_ptr<CVPixelBuffer> buf;
    // Freed when the vector leaves scope, after the lock is released, so unmapping or deleting
    // does not hold up other callers.
    std::vector<CVPixelBufferPool::Idle> stale;  // freed outside the lock
    {
        std::lock_guard<std::mutex> lock(shared->mutex);
        // Only with an age set and at least two idle buffers; the newest idle buffer is always
        // kept.
        if (shared->maxAge.count() > 0 && shared->idle.size() > 1) {
            const auto oldest = std::chrono::steady_clock::now() - shared->maxAge;
            size_t n = 0;
            // With three idle buffers, all older than the cutoff, n stops at 2: the two oldest are
            // freed and the last one released stays.
            while (n + 1 < shared->idle.size() && shared->idle[n].since < oldest)
                ++n;
            stale.assign(std::make_move_iterator(shared->idle.begin()),
                         std::make_move_iterator(shared->idle.begin() + long(n)));
            shared->idle.erase(shared->idle.begin(), shared->idle.begin() + long(n));
            shared->count -= n;
        }
        if (!shared->idle.empty()) {
            // The newest idle buffer is reused, and its previous pixels are left in place.
            buf = std::move(shared->idle.back().buffer);
            shared->idle.pop_back();
        } else if (pool->maxBuffers_ && shared->count >= pool->maxBuffers_) {
            return kCVReturnWouldExceedAllocationThreshold;
        } else {
            ++shared->count;  // reserved now so that racing callers respect the bound
        }
    }
    // Made outside the lock; on failure the count reserved above is given back.
    if (!buf) {
        const CVReturn rc = makePixelBuffer(pool->attrs_, &buf);
        if (rc != kCVReturnSuccess) {
            std::lock_guard<std::mutex> lock(shared->mutex);
            --shared->count;
            return rc;
        }
    }
    // The last reference, wherever it is dropped, hands the buffer back.
    *out = CVPixelBufferRef(buf.release(), [shared](CVPixelBuffer *b) {
        std::unique_ptr<CVPixelBuffer> owned(b);
        std::lock_guard<std::mutex> lock(shared->mutex);
        if (shared->open) {
            shared->idle.push_back({std::move(owned), std::chrono::steady_clock::now()});
        } else {
            --shared->count;
        }
    });
    return kCVReturnSuccess;
}
