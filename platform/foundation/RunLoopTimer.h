#pragma once
// A timer on the main event loop in the manner of a run-loop timer: the
// loop keeps a scheduled timer alive until it is invalidated (a one-shot
// timer invalidates itself after firing), so callers hold it only to stop it.
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>

class QTimer;

namespace wz {

class RunLoopTimer : public std::enable_shared_from_this<RunLoopTimer> {
public:
    using Handler = std::function<void(RunLoopTimer &)>;

    // May be called from any thread; the timer always fires on the main thread.
    static std::shared_ptr<RunLoopTimer> scheduled(std::chrono::milliseconds interval, bool repeats,
                                                   Handler handler);
    ~RunLoopTimer();

    // No firing begins after this returns; safe from any thread and from the
    // timer's own handler.
    void invalidate();
    bool isValid() const { return valid_.load(); }

    // The next firing comes `delay` from now; later ones follow at the interval.
    void setFireDate(std::chrono::milliseconds delay);
    // Fires at once on the calling thread, without changing the schedule.
    void fire();

    std::chrono::milliseconds interval() const { return interval_; }
    bool repeats() const { return repeats_; }

private:
    RunLoopTimer(std::chrono::milliseconds interval, bool repeats, Handler handler);
    void startOnMain(std::chrono::milliseconds firstDelay);
    void onTimeout();

    const std::chrono::milliseconds interval_;
    const bool repeats_;
    Handler handler_;
    std::atomic<bool> valid_{true};
    QTimer *timer_ = nullptr;  // touched on the main thread only
};

}  // namespace wz
