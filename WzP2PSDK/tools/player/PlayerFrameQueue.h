#pragma once
// The player's frame queue: whole records (a 16-byte frame header and its
// payload) in arrival order, bounded by bytes. Record storage is recycled,
// so a run in its steady state allocates nothing per frame. Safe for one
// writer, one reader and a third thread emptying it.
#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <vector>

namespace wzplayer {

class PlayerFrameQueue {
public:
    explicit PlayerFrameQueue(size_t capacity) : capacity_(capacity) {}

    // Queues a copy of the record. False (dropped) when it does not fit in
    // the free bytes; a record larger than the whole capacity is still taken
    // into an empty queue, so that a rare oversize frame is not lost.
    bool addCtrl(const uint8_t *record, size_t length);
    // Moves the oldest record into `out` (its old storage is recycled).
    // False when the queue is empty.
    bool getLast(std::vector<uint8_t> &out);
    // Whether a record of `length` bytes would be taken now.
    bool fits(size_t length) const;
    size_t count() const;
    size_t bytes() const;
    size_t capacity() const { return capacity_; }
    void Enpty();

private:
    const size_t capacity_;
    mutable std::mutex lock_;
    std::deque<std::vector<uint8_t>> records_;
    std::vector<std::vector<uint8_t>> spare_;
    size_t bytes_ = 0;
};

}  // namespace wzplayer
