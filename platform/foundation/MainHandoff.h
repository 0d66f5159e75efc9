#pragma once
// A synchronous hand-off to the main thread that a stop can release. A
// worker runs a step on the main thread and waits for it; the thread that
// stops the worker (often the main thread itself, which then joins it)
// releases a step that has not started yet, so neither ever waits for the
// other.
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>

#include "platform/foundation/Dispatch.h"

namespace wz {

class MainHandoff {
public:
    MainHandoff();
    MainHandoff(const MainHandoff &) = delete;
    MainHandoff &operator=(const MainHandoff &) = delete;

    // Runs `step` on the main thread and waits until it has run; true when it
    // ran. It is skipped (false) when `wanted` no longer holds before it
    // starts (tested before queuing and, after a release(), while waiting),
    // or when there is no main loop. On the main thread the step runs at
    // once. `wanted` and `step` are called only while this call waits, so
    // they may refer to the caller's locals.
    bool run(const std::function<bool()> &wanted, const Task &step);

    // Wakes every run() waiting for a step that has not started, so that one
    // whose `wanted` has stopped holding returns at once and its step is
    // skipped; a step already running is waited for. Call it after changing
    // what `wanted` tests (a worker's run flag), before joining the worker.
    void release();

private:
    struct Core {
        std::mutex mutex;
        std::condition_variable changed;
    };
    const std::shared_ptr<Core> core_;
};

}  // namespace wz
