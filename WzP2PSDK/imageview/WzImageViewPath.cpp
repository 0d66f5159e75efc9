/*
 * Keeps one process-wide maker behind a mutex: make() copies it under the lock and calls it after
 * releasing it, so a maker runs without holding the lock.
 */
#include "WzP2PSDK/imageview/WzImageViewPath.h"

#include <mutex>

namespace {

std::mutex &makerLock()
{
    static std::mutex lock;
    return lock;
}

WzImageViewPath::Maker &makerSlot()
{
    static WzImageViewPath::Maker maker;
    return maker;
}

}  // namespace

void WzImageViewPath::setMaker(Maker maker)
{
    std::lock_guard<std::mutex> lk(makerLock());
    makerSlot() = std::move(maker);
}

std::shared_ptr<WzImageViewPath> WzImageViewPath::make(const std::string &owner)
{
    Maker maker;
    {
        std::lock_guard<std::mutex> lk(makerLock());
        maker = makerSlot();
    }
    // With no maker installed the copy is empty, and the result is null.
    return maker ? maker(owner) : nullptr;
}
