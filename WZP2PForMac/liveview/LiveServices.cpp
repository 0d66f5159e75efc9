/*
 * Supplies the default LiveTimers. Each after() call schedules a one-shot RunLoopTimer that runs
 * the step, and returns a handle whose cancel invalidates that timer. mainLoop hands out one
 * shared instance, created on its first call.
 */
#include "WZP2PForMac/liveview/LiveServices.h"

#include "platform/foundation/RunLoopTimer.h"

namespace {

class RunLoopHandle : public LiveTimers::Handle {
public:
    explicit RunLoopHandle(std::shared_ptr<wz::RunLoopTimer> t) : timer_(std::move(t)) {}
    ~RunLoopHandle() override = default;
    void cancel() override { timer_->invalidate(); }

private:
    std::shared_ptr<wz::RunLoopTimer> timer_;
};

class MainLoopTimers : public LiveTimers {
public:
    std::shared_ptr<Handle> after(std::chrono::milliseconds delay, std::function<void()> step) override {
        // The false argument makes the timer non-repeating, and the step is moved into the timer's
        // callback.
        auto timer = wz::RunLoopTimer::scheduled(delay, false, [step = std::move(step)](wz::RunLoopTimer &) { step(); });
        return std::make_shared<RunLoopHandle>(std::move(timer));
    }
};

}  // namespace

std::shared_ptr<LiveTimers> LiveTimers::mainLoop() {
    static const std::shared_ptr<LiveTimers> timers = std::make_shared<MainLoopTimers>();
    return timers;
}
