#pragma once
// A worker thread that runs one method of its owner, which loops while the
// run flag is set and waits only through sleep(). stop() clears the flag and
// wakes the worker; it never waits. join() waits for the worker to end and
// is a no-op on the worker itself, so a worker is always joined from another
// thread. The running worker keeps its WzThread alive.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

class WzThread : public std::enable_shared_from_this<WzThread> {
public:
    using Body = std::function<void(WzThread &)>;

    // initWithTarget:selector: the body is the worker method; not yet started.
    static std::shared_ptr<WzThread> create(Body body);
    ~WzThread();
    WzThread(const WzThread &) = delete;
    WzThread &operator=(const WzThread &) = delete;

    // Sets the run flag, then starts the thread (once).
    void start();
    // Clears the run flag and wakes the worker; returns at once.
    void stop();
    // Waits until the time has passed, weakup() is called during the wait, or
    // the run flag is cleared (a stop is never missed). A wake-up that comes
    // while the worker is not waiting is not kept. True when woken early.
    bool sleep(double seconds);
    void weakup();
    // Waits like sleep(), and also ends as soon as ready() holds. ready() is
    // tested under the wait's own lock, so a change followed by notify()
    // is never missed. True when ready() held.
    bool waitUntil(double seconds, const std::function<bool()> &ready);
    // Lets a waitUntil() test its condition again; a sleep() goes on.
    void notify();

    // The worker's own lock, held by its loop; nobody else needs it.
    void lock() { lock_.lock(); }
    void unlock() { lock_.unlock(); }
    std::mutex &myThreadLock() { return myThreadLock_; }

    bool isRunning() const { return running_.load(); }
    void setIsRunning(bool running);
    // Whether the body has returned.
    bool isFinished() const { return finished_.load(); }
    bool isWorkerThread() const;
    // Waits for the body to return; false (at once) when called on the worker
    // itself or before start.
    bool join();
    // Waits until the body has returned or the deadline passed; true when it
    // has returned. False at once on the worker itself.
    bool waitFinished(std::chrono::steady_clock::time_point deadline);

private:
    explicit WzThread(Body body) : body_(std::move(body)) {}

    Body body_;
    std::thread thread_;
    std::atomic<std::thread::id> workerId_{};
    std::atomic<bool> running_{false};
    std::atomic<bool> started_{false};
    std::atomic<bool> finished_{false};
    std::mutex finishLock_;
    std::condition_variable finishedCond_;
    std::mutex joinLock_;
    std::mutex waitLock_;
    std::condition_variable wake_;
    bool woken_ = false;
    std::mutex lock_;
    std::mutex myThreadLock_;
};

// One worker slot of a camera (connect, command send, frame receive ...): at
// most one worker runs in it. Starting an occupied slot does nothing; a
// worker that was stopped but is still finishing is joined before a new one
// starts.
class WzWorkerSlot {
public:
    WzWorkerSlot() = default;
    ~WzWorkerSlot();  // stops and joins the worker
    WzWorkerSlot(const WzWorkerSlot &) = delete;
    WzWorkerSlot &operator=(const WzWorkerSlot &) = delete;

    // True when a new worker was started.
    bool start(WzThread::Body body);
    // The same, but never waits: behind a stopped worker still finishing,
    // the new one starts at once and waits for it before its body runs (the
    // body is left out when it is stopped meanwhile). For callers that hold
    // a lock the finishing worker may take on its way out.
    bool startWithoutWaiting(WzThread::Body body);
    // Clears the run flag and wakes the worker; returns at once.
    void stop();
    // stop(), then waits for the worker to end; on the worker itself it only stops.
    void stopAndJoin();
    // Whether a worker is in the slot and its run flag is set.
    bool isRunning() const;
    // Waits until the slot's worker (if any) has returned, stopped or not,
    // or the deadline passed; true when none is left running.
    bool waitEnded(std::chrono::steady_clock::time_point deadline) const;
    // The worker's thread, or null.
    std::shared_ptr<WzThread> thread() const;

private:
    mutable std::mutex lock_;
    std::shared_ptr<WzThread> thread_;
};
