/*
 * Keeps a mutex-guarded FIFO of byte records under a byte budget. The vectors of removed records
 * go to a spare list for reuse. addCtrl copies a record into a reused slot. getLast hands out the
 * oldest record and keeps the caller's previous buffer as a spare. Enpty moves every record to the
 * spares.
 */
#include "WzP2PSDK/tools/player/PlayerFrameQueue.h"

namespace wzplayer {

namespace {
// Spare records kept for reuse; more than the queue limit plus a few in flight.
constexpr size_t kMaxSpare = 40;
}  // namespace

bool PlayerFrameQueue::fits(size_t length) const
{
    std::lock_guard<std::mutex> g(lock_);
    // An empty queue always accepts, so a single record larger than capacity_ still fits.
    return records_.empty() || bytes_ + length <= capacity_;
}

bool PlayerFrameQueue::addCtrl(const uint8_t *record, size_t length)
{
    if (!record || length == 0)
        return false;
    std::lock_guard<std::mutex> g(lock_);
    if (!records_.empty() && bytes_ + length > capacity_)
        return false;
    std::vector<uint8_t> slot;
    if (!spare_.empty()) {
        slot = std::move(spare_.back());
        spare_.pop_back();
    }
    // assign keeps a spare's capacity, so a spare that is already large enough needs no
    // allocation.
    slot.assign(record, record + length);
    records_.push_back(std::move(slot));
    bytes_ += length;
    return true;
}

bool PlayerFrameQueue::getLast(std::vector<uint8_t> &out)
{
    std::lock_guard<std::mutex> g(lock_);
    if (records_.empty())
        return false;
    // The caller's previous buffer is taken out before out is overwritten, and kept as a spare if
    // it had storage.
    std::vector<uint8_t> old = std::move(out);
    // Takes the front record, the oldest one added.
    out = std::move(records_.front());
    records_.pop_front();
    bytes_ -= out.size();
    if (old.capacity() > 0 && spare_.size() < kMaxSpare) {
        old.clear();
        spare_.push_back(std::move(old));
    }
    return true;
}

size_t PlayerFrameQueue::count() const
{
    std::lock_guard<std::mutex> g(lock_);
    return records_.size();
}

size_t PlayerFrameQueue::bytes() const
{
    std::lock_guard<std::mutex> g(lock_);
    return bytes_;
}

void PlayerFrameQueue::Enpty()
{
    std::lock_guard<std::mutex> g(lock_);
    while (!records_.empty()) {
        std::vector<uint8_t> r = std::move(records_.front());
        records_.pop_front();
        // Records beyond kMaxSpare spares are freed with r.
        if (spare_.size() < kMaxSpare) {
            r.clear();
            spare_.push_back(std::move(r));
        }
    }
    bytes_ = 0;
}

}  // namespace wzplayer
