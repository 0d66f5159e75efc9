#include "platform/foundation/MainHandoff.h"

namespace wz {
namespace {

struct Pending {
    bool started = false;
    bool done = false;
    bool skipped = false;
};

}  // namespace

MainHandoff::MainHandoff() : core_(std::make_shared<Core>()) {}

bool MainHandoff::run(const std::function<bool()> &wanted, const Task &step)
{
    if (!wanted())
        return false;
    if (isMainThread()) {
        step();
        return true;
    }
    auto pending = std::make_shared<Pending>();
    // The queued task keeps the core alive; it calls `step` only while the
    // waiter below still waits (not skipped).
    const bool queued = dispatchMain([core = core_, pending, step = &step] {
        {
            std::lock_guard<std::mutex> lk(core->mutex);
            if (pending->skipped)
                return;
            pending->started = true;
        }
        (*step)();
        {
            std::lock_guard<std::mutex> lk(core->mutex);
            pending->done = true;
        }
        core->changed.notify_all();
    });
    if (!queued)
        return false;
    std::unique_lock<std::mutex> lk(core_->mutex);
    core_->changed.wait(lk, [&] { return pending->done || (!pending->started && !wanted()); });
    if (!pending->done)
        pending->skipped = true;
    return pending->done;
}

void MainHandoff::release()
{
    {
        // Taken so that a waiter between its test and its wait cannot miss it.
        std::lock_guard<std::mutex> lk(core_->mutex);
    }
    core_->changed.notify_all();
}

}  // namespace wz
