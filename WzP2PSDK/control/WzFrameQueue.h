#pragma once
// A queue of whole media frames as the frame reader received them: a 16-byte
// FrameHeader (or the 36-byte FrameHeaderNew with the _New operations)
// followed by u32FrameLen payload bytes; header-only marker records carry no
// payload. One writer (the frame reader) and one reader (a decode or
// recording thread), plus Enpty/removeAll from the threads that start and
// stop streams; one lock keeps records whole and buffer_num exact.
// Shared-owned (std::shared_ptr) so that a stop never frees it under a worker.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>

#include "WzP2PSDK/control/RingBuffer.h"

class WzThread;

class WzFrameQueue {
public:
    static constexpr int kVideoSize = 0x200000;   // video and recording queues
    static constexpr int kAudioSize = 0x8000;     // audio queue

    explicit WzFrameQueue(int size);  // initWithSize:
    ~WzFrameQueue();
    WzFrameQueue(const WzFrameQueue &) = delete;
    WzFrameQueue &operator=(const WzFrameQueue &) = delete;

    // Stores one whole record (header and payload as one block); 0, or -1
    // storing nothing when it does not fit, is shorter than its header, or
    // its length disagrees with the header's u32FrameLen. A marker record
    // is stored as its header alone.
    int addCtrl(const uint8_t *record, int length);
    int addCtrl_New(const uint8_t *record, int length);
    // Takes the oldest record: its header into `header` (16 or 36 bytes), its
    // payload into `payload`. The out length is the payload length, a
    // marker's second header word, or unchanged for a zero-length frame.
    // 0; -1 when no whole header is held (nothing taken); -2 when the payload
    // is larger than payloadSize: the record is taken and dropped, the header
    // and length are reported, nothing is copied.
    int getLast(uint8_t *header, uint8_t *payload, int payloadSize, int *length);
    int getLast_New(uint8_t *header, uint8_t *payload, int payloadSize, int *length);

    // For the worker that takes the records: waits up to `seconds` until a
    // record is held, the worker is stopped or woken. A record stored during
    // the wait wakes it at once. True when a record is held.
    bool waitForRecord(WzThread &worker, double seconds);

    bool isEmpty();
    void Enpty();
    void removeAll();
    int getNum();
    // Free bytes of the ring.
    int getSize();
    int bufferSize() const { return buffer_size; }

private:
    int add(const uint8_t *record, int length, int headerSize);
    int take(uint8_t *header, uint8_t *payload, int payloadSize, int *length, int headerSize);

    std::mutex lock_;
    std::weak_ptr<WzThread> consumer_;  // the worker waiting for records
    RingBuffer *ring_buffer_video_handle = nullptr;
    const int buffer_size;
    int buffer_num = 0;
};

// Bytes of the buffer that holds one whole frame, by the video width.
int Max_getbufsize(int width);

// A buffer for one whole frame, sized for the largest (Max_getbufsize) but
// not filled in advance: its pages are taken from the system only as frames
// reach them, and a camera's frames mostly use a small part of it.
class FrameBuffer {
public:
    FrameBuffer() = default;
    ~FrameBuffer();
    FrameBuffer(const FrameBuffer &) = delete;
    FrameBuffer &operator=(const FrameBuffer &) = delete;
    // False, with no buffer, when no memory can be had.
    bool allocate(size_t size);
    uint8_t *data() { return bytes_; }
    size_t size() const { return size_; }

private:
    void release();
    uint8_t *bytes_ = nullptr;
    size_t size_ = 0;
};
