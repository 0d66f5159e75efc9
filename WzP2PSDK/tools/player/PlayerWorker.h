#pragma once
// A worker of the local file player: one std::thread with a run flag and a
// condition its procedure sleeps on, so that a stop ends any wait at once.
// The condition's mutex is held only around the waits, never for the whole
// run, so a stop or wake-up from a callback made on the worker cannot
// deadlock.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>

namespace wzplayer {

class PlayerWorker {
public:
    explicit PlayerWorker(std::function<void(PlayerWorker &)> procedure);
    // Joins the thread unless called on it (then it is detached).
    ~PlayerWorker();
    PlayerWorker(const PlayerWorker &) = delete;
    PlayerWorker &operator=(const PlayerWorker &) = delete;

    // Sets the run flag and starts the thread, which calls the procedure once.
    void start();
    bool isRunning() const { return running_.load(); }
    void setIsRunning(bool running) { running_.store(running); }
    // Clears the run flag and wakes the thread; does not wait for it.
    void stop();
    void weakup();
    // A timed wait on the condition: ends early on a wake-up or a stop.
    void sleepUs(int64_t us);
    void sleep(double seconds) { sleepUs(int64_t(seconds * 1e6)); }
    // Waits for the thread to end; false when called on the thread itself.
    bool join();
    bool isCurrentThread() const { return std::this_thread::get_id() == id_.load(); }

private:
    std::function<void(PlayerWorker &)> procedure_;
    std::atomic<bool> running_{false};
    std::mutex waitLock_;
    std::condition_variable cond_;
    uint64_t wakeups_ = 0;  // guarded by waitLock_
    std::mutex joinLock_;
    std::thread thread_;
    std::atomic<std::thread::id> id_{};
};

}  // namespace wzplayer
