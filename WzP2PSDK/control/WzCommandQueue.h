#pragma once
// The camera's outgoing command queue: a 32 KB ring of records {u32 payload
// length, u32 command code, payload} in host byte order. Fed from any thread,
// emptied by the command send thread; one lock keeps every record whole.
// Shared-owned (std::shared_ptr) so that a stop never frees it under a worker.
#include <cstdint>
#include <mutex>

#include "WzP2PSDK/control/RingBuffer.h"

class WzCommandQueue {
public:
    static constexpr uint32_t kSize = 0x8000;
    static constexpr int kRecordHeader = 8;

    WzCommandQueue();  // init: makes the ring
    ~WzCommandQueue();
    WzCommandQueue(const WzCommandQueue &) = delete;
    WzCommandQueue &operator=(const WzCommandQueue &) = delete;

    // Appends one record; 0, or -1 (nothing stored) when 8 + length bytes do
    // not fit, the length is negative or the payload is missing.
    int addCtrl(int cmd, const uint8_t *buffer, int length);
    // Takes the oldest record: 0 with code, length and payload; -1 when the
    // buffer is absent or nothing is held; -2 when the payload is larger than
    // bufferSize: the record is taken and dropped (code and length reported),
    // nothing is copied.
    int getLast(int *cmd, uint8_t *buffer, int bufferSize, int *length);
    bool isEmpty();
    // Drops every queued record.
    void Enpty();
    // Releases the storage: the queue then stores and hands out nothing.
    void removeAll();

private:
    std::mutex lock_;
    RingBuffer *ring_buffer_handle = nullptr;
};
