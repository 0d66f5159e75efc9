#include "WzP2PSDK/control/RingBuffer.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <new>

// Positions are offsets from the start of the storage, from 0 to size: a
// position at size stands at the end, and the next byte goes to offset 0.
//
// The storage is a private anonymous mapping: its pages are zero and take no
// memory until written. The reader hands the chunks it has left behind back
// to the system (they read as zero again), so a ring whose reader keeps up
// holds a chunk or two of memory, not its whole size.
struct RingBuffer {
    uint32_t size = 0;
    uint8_t *storage = nullptr;
    size_t mapped = 0;
    uint32_t read = 0;
    uint32_t write = 0;
};

namespace {

// Rings smaller than two chunks keep their pages.
constexpr uint32_t kReleaseChunk = 128 * 1024;

uint32_t usedBytes(const RingBuffer *r)
{
    return r->write >= r->read ? r->write - r->read : r->write + r->size - r->read;
}

// Where a write of n bytes would go: the part before the end and the part
// wrapped to the start; false when the bytes do not fit.
bool placeWrite(const RingBuffer *r, uint32_t n, uint32_t *first, uint32_t *rest)
{
    if (r->write >= r->read) {
        uint32_t tail = r->size - r->write;
        if (n <= tail) {
            *first = n;
            *rest = 0;
            return true;
        }
        // the wrapped part must end strictly before the read position
        if (n - tail >= r->read)
            return false;
        *first = tail;
        *rest = n - tail;
        return true;
    }
    if (uint64_t(r->write) + n >= r->read)
        return false;
    *first = n;
    *rest = 0;
    return true;
}

// Hands back the chunks the reader passed in moving from `from` to the
// current read position, where they hold no unread byte.
void releasePassedChunks(RingBuffer *r, uint32_t from)
{
    if (r->size < 2 * kReleaseChunk)
        return;
    const uint32_t chunks = (r->size + kReleaseChunk - 1) / kReleaseChunk;
    const uint32_t used = usedBytes(r);
    const uint32_t to = r->read == r->size ? 0 : r->read;
    for (uint32_t c = (from == r->size ? 0 : from) / kReleaseChunk; c != to / kReleaseChunk; c = (c + 1) % chunks) {
        const uint32_t start = c * kReleaseChunk;
        // The unread bytes run from the read position on, wrapping: they
        // reach this chunk only if they wrap round to its start.
        const uint32_t ahead = start >= to ? start - to : start + r->size - to;
        if (ahead < used)
            break;
        const uint32_t length = std::min(kReleaseChunk, r->size - start);
        madvise(r->storage + start, length, MADV_DONTNEED);
    }
}

}  // namespace

int ring_buffer_create(RingBuffer **handle, uint32_t size)
{
    if (!handle || size == 0)
        return -1;
    auto *r = new (std::nothrow) RingBuffer;
    if (!r)
        return -1;
    const size_t page = size_t(sysconf(_SC_PAGESIZE));
    r->mapped = (size_t(size) + page - 1) / page * page;
    void *m = mmap(nullptr, r->mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (m == MAP_FAILED) {
        delete r;
        return -1;
    }
    r->storage = static_cast<uint8_t *>(m);
    r->size = size;
    *handle = r;
    return 0;
}

int ring_buffer_destroy(RingBuffer *handle)
{
    if (!handle)
        return -1;
    munmap(handle->storage, handle->mapped);
    delete handle;
    return 0;
}

int ring_buffer_reset(RingBuffer *handle)
{
    if (!handle)
        return -1;
    if (handle->read != handle->write) {
        // Zero again, and no longer held.
        madvise(handle->storage, handle->mapped, MADV_DONTNEED);
        handle->read = handle->write;
    }
    return 0;
}

int ring_buffer_read(RingBuffer *handle, void *dst, uint32_t n)
{
    if (!handle || !dst || n == 0)
        return -1;
    if (handle->read == handle->write || usedBytes(handle) < n)
        return RING_BUFFER_NOT_ENOUGH_DATA;
    auto *out = static_cast<uint8_t *>(dst);
    const uint32_t from = handle->read;
    uint32_t tail = handle->size - handle->read;
    if (n <= tail) {
        std::memcpy(out, handle->storage + handle->read, n);
        handle->read += n;
    } else {
        std::memcpy(out, handle->storage + handle->read, tail);
        std::memcpy(out + tail, handle->storage, n - tail);
        handle->read = n - tail;
    }
    releasePassedChunks(handle, from);
    return 0;
}

int ring_buffer_write(RingBuffer *handle, const void *src, uint32_t n)
{
    if (!handle || !src || n == 0)
        return -1;
    uint32_t first = 0, rest = 0;
    if (!placeWrite(handle, n, &first, &rest))
        return RING_BUFFER_NO_ROOM;
    auto *in = static_cast<const uint8_t *>(src);
    if (rest == 0) {
        std::memcpy(handle->storage + handle->write, in, first);
        handle->write += first;
    } else {
        std::memcpy(handle->storage + handle->write, in, first);
        std::memcpy(handle->storage, in + first, rest);
        handle->write = rest;
    }
    return 0;
}

int ring_buffer_fits(const RingBuffer *handle, uint32_t n)
{
    if (!handle)
        return -1;
    uint32_t first = 0, rest = 0;
    return n == 0 || placeWrite(handle, n, &first, &rest) ? 1 : 0;
}

int ring_buffer_used(const RingBuffer *handle)
{
    return handle ? int(usedBytes(handle)) : -1;
}

int ring_buffer_free_space(const RingBuffer *handle)
{
    return handle ? int(handle->size - usedBytes(handle)) : -1;
}
