#pragma once
// How many cameras set up a session at once: the server look-up, the open
// and the login. With thousands of stored cameras connected together, each
// would otherwise hold a thread (and the stack a connecting session) from the
// start; past the limit a camera waits its turn, in order, without a thread.
// A camera holds its place until it is logged in or its attempt has ended.
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>

class WzConnectGate {
public:
    static constexpr int kDefaultLimit = 32;

    // One camera's place: none, waiting, or held.
    class Turn {
    public:
        bool held() const;

    private:
        friend class WzConnectGate;
        enum class State { None, Waiting, Held };
        mutable std::mutex lock_;  // only the state, read outside the gate's lock
        State state_ = State::None;
        std::function<void()> go_;
    };

    explicit WzConnectGate(int limit = kDefaultLimit);
    WzConnectGate(const WzConnectGate &) = delete;
    WzConnectGate &operator=(const WzConnectGate &) = delete;

    // The one gate of the process's cameras.
    static WzConnectGate &shared();

    // True when the turn holds a place now (taken at once, or held already).
    // Otherwise it waits (unless it was waiting already), and `go` runs when
    // it has been given a place, on the thread that gave one back.
    bool enter(const std::shared_ptr<Turn> &turn, std::function<void()> go);
    // Gives the place back or leaves the queue; nothing when neither. The
    // turns given the freed places run their `go` before this returns; when
    // this is called from inside such a `go`, after it, by the outer call.
    void leave(const std::shared_ptr<Turn> &turn);

    int limit() const { return limit_; }
    int inUse() const;
    std::size_t waiting() const;

private:
    const int limit_;
    mutable std::mutex lock_;
    int inUse_ = 0;
    std::deque<std::shared_ptr<Turn>> waiting_;
};
