#include "WzP2PSDK/control/WzConnectGate.h"

#include <algorithm>
#include <vector>

namespace {
// The starts an outer leave() on this thread is running. A start that gives
// its place straight back (its camera was called off meanwhile, as every
// camera is at quit) hands the next place out from inside that start; its
// start joins this list instead of running one call deeper, so a thousand
// waiting cameras never become a thousand nested calls.
thread_local std::vector<std::function<void()>> *startsRunning = nullptr;
}  // namespace

bool WzConnectGate::Turn::held() const
{
    std::lock_guard<std::mutex> g(lock_);
    return state_ == State::Held;
}

WzConnectGate::WzConnectGate(int limit) : limit_(std::max(1, limit)) {}

WzConnectGate &WzConnectGate::shared()
{
    static WzConnectGate gate;
    return gate;
}

bool WzConnectGate::enter(const std::shared_ptr<Turn> &turn, std::function<void()> go)
{
    if (!turn)
        return true;
    std::lock_guard<std::mutex> g(lock_);
    std::lock_guard<std::mutex> t(turn->lock_);
    if (turn->state_ != Turn::State::None)
        return turn->state_ == Turn::State::Held;
    if (inUse_ < limit_) {
        ++inUse_;
        turn->state_ = Turn::State::Held;
        return true;
    }
    turn->state_ = Turn::State::Waiting;
    turn->go_ = std::move(go);
    waiting_.push_back(turn);
    return false;
}

void WzConnectGate::leave(const std::shared_ptr<Turn> &turn)
{
    if (!turn)
        return;
    std::vector<std::function<void()>> given;
    {
        std::lock_guard<std::mutex> g(lock_);
        {
            std::lock_guard<std::mutex> t(turn->lock_);
            const Turn::State was = turn->state_;
            turn->state_ = Turn::State::None;
            turn->go_ = nullptr;
            if (was == Turn::State::Waiting) {
                waiting_.erase(std::find(waiting_.begin(), waiting_.end(), turn));
                return;
            }
            if (was == Turn::State::None)
                return;
            --inUse_;
        }
        while (inUse_ < limit_ && !waiting_.empty()) {
            std::shared_ptr<Turn> next = std::move(waiting_.front());
            waiting_.pop_front();
            std::lock_guard<std::mutex> t(next->lock_);
            next->state_ = Turn::State::Held;
            ++inUse_;
            given.push_back(std::move(next->go_));
            next->go_ = nullptr;
        }
    }
    // Outside the lock: a go may start a thread or leave again.
    if (startsRunning) {
        for (auto &go : given)
            startsRunning->push_back(std::move(go));
        return;
    }
    startsRunning = &given;
    struct Reset {
        ~Reset() { startsRunning = nullptr; }
    } reset;
    for (std::size_t i = 0; i < given.size(); ++i) {
        const std::function<void()> go = std::move(given[i]);  // the list may grow while it runs
        if (go)
            go();
    }
}

int WzConnectGate::inUse() const
{
    std::lock_guard<std::mutex> g(lock_);
    return inUse_;
}

std::size_t WzConnectGate::waiting() const
{
    std::lock_guard<std::mutex> g(lock_);
    return waiting_.size();
}
