#include "LanscoutSDK/sendBrocast/MainHop.h"

#include "platform/foundation/Dispatch.h"

#include <chrono>
#include <future>
#include <memory>

namespace lanscout {

bool runOnMainAndWait(std::function<void()> task, const std::function<bool()> &stillWanted)
{
    if (wz::isMainThread()) {
        task();
        return true;
    }
    auto done = std::make_shared<std::promise<void>>();
    std::future<void> ran = done->get_future();
    if (!wz::dispatchMain([task = std::move(task), done] {
            task();
            done->set_value();
        }))
        return false;
    // A task dropped unrun (the application went away) breaks the promise,
    // which also ends the wait.
    while (ran.wait_for(std::chrono::milliseconds(100)) != std::future_status::ready) {
        if (stillWanted && !stillWanted())
            return false;
    }
    try {
        ran.get();
        return true;
    } catch (const std::future_error &) {
        return false;
    }
}

}  // namespace lanscout
