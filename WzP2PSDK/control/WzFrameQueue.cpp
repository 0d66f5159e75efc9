/*
 * Keeps frame records in one ring buffer under one mutex. add checks a record against its header
 * and writes header and payload in a single ring write. It then wakes the worker registered by
 * waitForRecord, outside the lock. take reads the header, then the payload, within one lock hold,
 * so the reader never sees half a record. A constructor or allocation failure leaves no ring; add
 * and take then return -1, isEmpty is true and getSize is 0. Max_getbufsize and FrameBuffer size
 * and map the separate per-frame buffer.
 */
#include "WzP2PSDK/control/WzFrameQueue.h"

#include <sys/mman.h>

#include <vector>

#include "WzP2PSDK/control/WzThread.h"
#include "WzP2PSDK/p2p/P2PFraming.h"
#include "base/ByteStream.h"

WzFrameQueue::WzFrameQueue(int size) : buffer_size(size)
{
    // A size of zero or less, or a failed create, leaves the handle null.
    if (size <= 0 || ring_buffer_create(&ring_buffer_video_handle, uint32_t(size)) != 0)
        ring_buffer_video_handle = nullptr;
}

WzFrameQueue::~WzFrameQueue() { ring_buffer_destroy(ring_buffer_video_handle); }

int WzFrameQueue::add(const uint8_t *record, int length, int headerSize)
{
    if (!record || length < headerSize)
        return -1;
    const uint32_t flag = wz::rl32(record);
    const uint32_t frameLen = wz::rl32(record + 4);
    // A marker keeps only its header, so any bytes after it are dropped. For any other record the
    // header's length must equal the rest. With a 16-byte header, a 116-byte record needs
    // u32FrameLen 100.
    uint32_t stored = uint32_t(length);
    if (P2P_IsMarkerFrame(flag))
        stored = uint32_t(headerSize);
    else if (frameLen != uint32_t(length - headerSize))
        return -1;  // the reader would take a different length and lose its place
    std::shared_ptr<WzThread> consumer;
    {
        std::lock_guard<std::mutex> lk(lock_);
        if (!ring_buffer_video_handle || ring_buffer_write(ring_buffer_video_handle, record, stored) != 0)
            return -1;
        ++buffer_num;
        // The worker is taken from the weak pointer under the lock. It is notified after the lock
        // is released, and only while it still exists.
        consumer = consumer_.lock();
    }
    if (consumer)
        consumer->notify();
    return 0;
}

bool WzFrameQueue::waitForRecord(WzThread &worker, double seconds)
{
    {
        std::lock_guard<std::mutex> lk(lock_);
        // The worker is registered before waiting, so an add during the wait finds it. The lock is
        // released before waitUntil because the isEmpty predicate takes lock_ itself.
        consumer_ = worker.weak_from_this();
    }
    const bool held = worker.waitUntil(seconds, [this] { return !isEmpty(); });
    // Records stored while the worker decodes, or sleeps for another reason,
    // do not wake it.
    std::lock_guard<std::mutex> lk(lock_);
    // Clearing the worker stops later adds from notifying a thread that is no longer waiting here.
    consumer_.reset();
    return held;
}

int WzFrameQueue::take(uint8_t *header, uint8_t *payload, int payloadSize, int *length, int headerSize)
{
    if (!header)
        return -1;
    std::lock_guard<std::mutex> lk(lock_);
    if (!ring_buffer_video_handle || ring_buffer_read(ring_buffer_video_handle, header, uint32_t(headerSize)) != 0)
        return -1;
    // The count drops as soon as a header is taken, whichever way the record then ends.
    --buffer_num;
    const uint32_t flag = wz::rl32(header);
    const uint32_t frameLen = wz::rl32(header + 4);
    // A marker's payload was never stored, so nothing more is read. Its second word is passed out
    // as the length.
    if (P2P_IsMarkerFrame(flag)) {
        if (length)
            *length = int(frameLen);
        return 0;
    }
    if (frameLen == 0)
        return 0;
    if (length)
        *length = int(frameLen);
    // An oversize payload is still read out, into a scratch vector, so the next read starts at the
    // next header.
    if (!payload || payloadSize < 0 || frameLen > uint32_t(payloadSize)) {
        std::vector<uint8_t> drop(frameLen);
        ring_buffer_read(ring_buffer_video_handle, drop.data(), frameLen);
        return -2;
    }
    ring_buffer_read(ring_buffer_video_handle, payload, frameLen);
    return 0;
}

int WzFrameQueue::addCtrl(const uint8_t *record, int length) { return add(record, length, P2P_FRAME_HEADER_SIZE); }

int WzFrameQueue::addCtrl_New(const uint8_t *record, int length)
{
    return add(record, length, P2P_FRAME_HEADER_NEW_SIZE);
}

int WzFrameQueue::getLast(uint8_t *header, uint8_t *payload, int payloadSize, int *length)
{
    return take(header, payload, payloadSize, length, P2P_FRAME_HEADER_SIZE);
}

int WzFrameQueue::getLast_New(uint8_t *header, uint8_t *payload, int payloadSize, int *length)
{
    return take(header, payload, payloadSize, length, P2P_FRAME_HEADER_NEW_SIZE);
}

bool WzFrameQueue::isEmpty()
{
    std::lock_guard<std::mutex> lk(lock_);
    return !ring_buffer_video_handle || ring_buffer_used(ring_buffer_video_handle) == 0;
}

// Keeps the ring for reuse. removeAll instead frees it, after which add and take return -1.
void WzFrameQueue::Enpty()
{
    std::lock_guard<std::mutex> lk(lock_);
    buffer_num = 0;
    ring_buffer_reset(ring_buffer_video_handle);
}

void WzFrameQueue::removeAll()
{
    std::lock_guard<std::mutex> lk(lock_);
    buffer_num = 0;
    ring_buffer_destroy(ring_buffer_video_handle);
    ring_buffer_video_handle = nullptr;
}

int WzFrameQueue::getNum()
{
    std::lock_guard<std::mutex> lk(lock_);
    return buffer_num;
}

int WzFrameQueue::getSize()
{
    std::lock_guard<std::mutex> lk(lock_);
    return ring_buffer_video_handle ? ring_buffer_free_space(ring_buffer_video_handle) : 0;
}

// Widths 640 and 704 share a size. Any width not listed gets 1843200 bytes.
int Max_getbufsize(int width)
{
    switch (width) {
    case 640:
    case 704: return 409600;
    case 800: return 614400;
    case 1920: return 0x100000;
    case 2304: return 0x180000;
    case 2560: return 0x200000;
    default: return 1843200;
    }
}

FrameBuffer::~FrameBuffer() { release(); }

bool FrameBuffer::allocate(size_t size)
{
    // Any earlier mapping is unmapped first, so a second allocate does not keep two. A zero size
    // ends with no buffer.
    release();
    if (size == 0)
        return false;
    void *m = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (m == MAP_FAILED)
        return false;
    bytes_ = static_cast<uint8_t *>(m);
    size_ = size;
    return true;
}

void FrameBuffer::release()
{
    if (bytes_)
        munmap(bytes_, size_);
    bytes_ = nullptr;
    size_ = 0;
}
