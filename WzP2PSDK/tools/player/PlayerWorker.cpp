/*
 * Runs the procedure on one thread and lets stop() or weakup() cut its sleeps short. Each wake-up
 * bumps wakeups_ under waitLock_, and a sleeper returns once the count differs from the value it
 * saw or the run flag is cleared. joinLock_ keeps start, join and destruction from touching
 * thread_ together.
 */
#include "WzP2PSDK/tools/player/PlayerWorker.h"

#include <chrono>

namespace wzplayer {

PlayerWorker::PlayerWorker(std::function<void(PlayerWorker &)> procedure) : procedure_(std::move(procedure)) {}

PlayerWorker::~PlayerWorker()
{
    stop();
    std::lock_guard<std::mutex> g(joinLock_);
    if (thread_.joinable()) {
        // A thread cannot join itself, so it is detached.
        if (thread_.get_id() == std::this_thread::get_id())
            thread_.detach();
        else
            thread_.join();
    }
}

void PlayerWorker::start()
{
    std::lock_guard<std::mutex> g(joinLock_);
    if (thread_.joinable())
        return;
    running_.store(true);
    thread_ = std::thread([this] {
        id_.store(std::this_thread::get_id());
        procedure_(*this);
    });
}

void PlayerWorker::stop()
{
    running_.store(false);
    weakup();
}

void PlayerWorker::weakup()
{
    {
        std::lock_guard<std::mutex> g(waitLock_);
        ++wakeups_;
    }
    cond_.notify_all();
}

void PlayerWorker::sleepUs(int64_t us)
{
    std::unique_lock<std::mutex> lk(waitLock_);
    if (us <= 0 || !running_.load())
        return;
    // Only wake-ups after this point end the wait; an earlier one is already counted in seen.
    const uint64_t seen = wakeups_;
    cond_.wait_for(lk, std::chrono::microseconds(us), [&] { return wakeups_ != seen || !running_.load(); });
}

bool PlayerWorker::join()
{
    std::lock_guard<std::mutex> g(joinLock_);
    if (!thread_.joinable())
        return true;
    if (thread_.get_id() == std::this_thread::get_id())
        return false;
    thread_.join();
    return true;
}

}  // namespace wzplayer
