/*
 * Stores commands as length-prefixed records in a mutex-guarded ring buffer. addCtrl writes an
 * 8-byte header (payload length, then command code) followed by the payload, and getLast reads
 * them back in the same order. If the ring cannot be created, the handle stays null, and every
 * call then refuses or reports empty, just as after removeAll.
 */
#include "WzP2PSDK/control/WzCommandQueue.h"

#include <vector>

#include "base/ByteStream.h"

WzCommandQueue::WzCommandQueue()
{
    if (ring_buffer_create(&ring_buffer_handle, kSize) != 0)
        ring_buffer_handle = nullptr;
}

WzCommandQueue::~WzCommandQueue() { ring_buffer_destroy(ring_buffer_handle); }

int WzCommandQueue::addCtrl(int cmd, const uint8_t *buffer, int length)
{
    if (length < 0 || (length > 0 && !buffer))
        return -1;
    std::lock_guard<std::mutex> lk(lock_);
    // The fit check covers the header and payload together, so a record is stored whole or not at
    // all, and getLast never meets a half-written record.
    if (!ring_buffer_handle || ring_buffer_fits(ring_buffer_handle, uint32_t(kRecordHeader + length)) != 1)
        return -1;
    uint8_t head[kRecordHeader];
    wz::wl32(head, uint32_t(length));
    wz::wl32(head + 4, uint32_t(cmd));
    ring_buffer_write(ring_buffer_handle, head, kRecordHeader);
    if (length > 0)
        ring_buffer_write(ring_buffer_handle, buffer, uint32_t(length));
    return 0;
}

int WzCommandQueue::getLast(int *cmd, uint8_t *buffer, int bufferSize, int *length)
{
    if (!buffer)
        return -1;
    std::lock_guard<std::mutex> lk(lock_);
    uint8_t head[kRecordHeader];
    if (!ring_buffer_handle || ring_buffer_read(ring_buffer_handle, head, kRecordHeader) != 0)
        return -1;
    const uint32_t n = wz::rl32(head);
    if (cmd)
        *cmd = int(wz::rl32(head + 4));
    if (length)
        *length = int(n);
    if (n == 0)
        return 0;
    // A negative bufferSize counts as too small. For example, n = 100 with bufferSize 64 reads and
    // discards all 100 bytes and returns -2.
    if (bufferSize < 0 || n > uint32_t(bufferSize)) {
        // the record leaves the queue whole, so the next one stays aligned
        std::vector<uint8_t> drop(n);
        ring_buffer_read(ring_buffer_handle, drop.data(), n);
        return -2;
    }
    ring_buffer_read(ring_buffer_handle, buffer, n);
    return 0;
}

bool WzCommandQueue::isEmpty()
{
    std::lock_guard<std::mutex> lk(lock_);
    return !ring_buffer_handle || ring_buffer_used(ring_buffer_handle) == 0;
}

void WzCommandQueue::Enpty()
{
    std::lock_guard<std::mutex> lk(lock_);
    // Unlike removeAll, this keeps the ring allocated, so later addCtrl calls still succeed.
    ring_buffer_reset(ring_buffer_handle);
}

void WzCommandQueue::removeAll()
{
    std::lock_guard<std::mutex> lk(lock_);
    ring_buffer_destroy(ring_buffer_handle);
    ring_buffer_handle = nullptr;
}
