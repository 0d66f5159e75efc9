#include "WzP2PSDK/control/RingBuffer.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <new>

// Positions are offsets from the start of the ring, from 0 to size: a
// position at size stands at the end, and the next byte goes to offset 0.
//
// The storage is a private anonymous mapping: its pages are zero and take no
// memory until written. Where a position's byte lies in the storage is the
// position turned by `turn` (mod size), and each time a read empties the
// ring the turn is set so that the next byte goes to the storage's start.
// So a ring whose reader keeps up writes the same first pages over and over
// instead of walking the whole storage; the positions, and with them what
// fits, stay exactly as without the turn. Chunks past the first two that the
// reader has left behind go back to the system (they read as zero again), so
// a ring holds its working pages and the chunks with unread bytes, not its
// whole size; the first two stay, as they are written again at once.
struct RingBuffer {
    uint32_t size = 0;
    uint8_t *storage = nullptr;
    size_t mapped = 0;
    uint32_t read = 0;
    uint32_t write = 0;
    uint32_t turn = 0;  // storage offset of position 0
};

namespace {

// Rings smaller than three chunks keep their pages.
constexpr uint32_t kReleaseChunk = 128 * 1024;
constexpr uint32_t kKeptChunks = 2;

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

uint32_t storageOffset(const RingBuffer *r, uint32_t position)
{
    const uint64_t at = uint64_t(position) + r->turn;
    return uint32_t(at >= r->size ? at - r->size : at);
}

// Copies n bytes between `bytes` and the ring from `position` on, which
// never run past the end of the ring, but may past the end of the storage.
void copyOut(const RingBuffer *r, uint32_t position, uint8_t *bytes, uint32_t n)
{
    const uint32_t at = storageOffset(r, position);
    const uint32_t first = std::min(n, r->size - at);
    std::memcpy(bytes, r->storage + at, first);
    std::memcpy(bytes + first, r->storage, n - first);
}

void copyIn(RingBuffer *r, uint32_t position, const uint8_t *bytes, uint32_t n)
{
    const uint32_t at = storageOffset(r, position);
    const uint32_t first = std::min(n, r->size - at);
    std::memcpy(r->storage + at, bytes, first);
    std::memcpy(r->storage, bytes + first, n - first);
}

void releaseChunk(RingBuffer *r, uint32_t c)
{
    const uint32_t start = c * kReleaseChunk;
    if (c >= kKeptChunks && start < r->size)
        madvise(r->storage + start, std::min(kReleaseChunk, r->size - start), MADV_DONTNEED);
}

// Hands back the chunks the reader passed in moving from storage offset
// `from` to `to`, where they hold no unread byte; with the ring empty, the
// chunk it stopped in as well.
void releasePassedChunks(RingBuffer *r, uint32_t from, uint32_t to, bool empty)
{
    if (r->size < (kKeptChunks + 1) * kReleaseChunk)
        return;
    const uint32_t chunks = (r->size + kReleaseChunk - 1) / kReleaseChunk;
    const uint32_t used = usedBytes(r);
    const uint32_t last = to / kReleaseChunk;
    for (uint32_t c = from / kReleaseChunk; c != last; c = (c + 1) % chunks) {
        // The unread bytes run from `to` on, wrapping: they reach this
        // chunk only if they wrap round to its start.
        const uint32_t start = c * kReleaseChunk;
        const uint32_t ahead = start >= to ? start - to : start + r->size - to;
        if (ahead < used)
            break;
        releaseChunk(r, c);
    }
    if (empty)
        releaseChunk(r, last);
}

// The turn that puts `position` at the storage's start.
uint32_t turnTo(const RingBuffer *r, uint32_t position) { return position == 0 ? 0 : r->size - position; }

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
        handle->turn = turnTo(handle, handle->write);
    }
    return 0;
}

int ring_buffer_read(RingBuffer *handle, void *dst, uint32_t n)
{
    if (!handle || !dst || n == 0)
        return -1;
    if (handle->read == handle->write || usedBytes(handle) < n)
        return RING_BUFFER_NOT_ENOUGH_DATA;
    const uint32_t from = storageOffset(handle, handle->read);
    copyOut(handle, handle->read, static_cast<uint8_t *>(dst), n);
    const uint32_t tail = handle->size - handle->read;
    handle->read = n <= tail ? handle->read + n : n - tail;
    const bool empty = handle->read == handle->write;
    releasePassedChunks(handle, from, storageOffset(handle, handle->read), empty);
    // The next byte written goes to the storage's start.
    if (empty)
        handle->turn = turnTo(handle, handle->read);
    return 0;
}

int ring_buffer_write(RingBuffer *handle, const void *src, uint32_t n)
{
    if (!handle || !src || n == 0)
        return -1;
    uint32_t first = 0, rest = 0;
    if (!placeWrite(handle, n, &first, &rest))
        return RING_BUFFER_NO_ROOM;
    copyIn(handle, handle->write, static_cast<const uint8_t *>(src), n);
    handle->write = rest == 0 ? handle->write + first : rest;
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
