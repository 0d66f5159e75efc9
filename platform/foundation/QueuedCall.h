#pragma once
// A queued call on an object's thread that thread checkers can follow.
//
// Qt hands a queued call from one thread to another through its event queue,
// which is not built with ThreadSanitizer: the checker then sees the call's
// captures written on one thread and read on another with nothing ordering
// the two. The event queue does order them (it takes the receiving thread's
// lock on both sides), so a post here says so: it releases a key of the
// receiving thread before posting, and the call acquires it when it runs, or
// when it is dropped unrun because its context object went first. Outside
// ThreadSanitizer builds both marks are empty.
#include <QMetaObject>
#include <QObject>

#include <utility>

namespace wz {
namespace queued {

// The marks, keyed by the receiving thread (as Qt's own lock is).
void releaseTo(QObject *context);
void acquireHere();

template <class F>
class MarkedCall {
public:
    explicit MarkedCall(F f) : f_(std::move(f)) {}
    MarkedCall(MarkedCall &&other) noexcept : f_(std::move(other.f_)), armed_(std::exchange(other.armed_, false)) {}
    MarkedCall(const MarkedCall &) = delete;
    MarkedCall &operator=(const MarkedCall &) = delete;
    MarkedCall &operator=(MarkedCall &&) = delete;
    // Runs before the captures are destroyed, wherever the last copy goes.
    ~MarkedCall() {
        if (armed_) acquireHere();
    }

    void operator()() {
        acquireHere();
        f_();
    }

private:
    F f_;
    bool armed_ = true;
};

}  // namespace queued

// Runs `f` on `context`'s thread on a later turn of its event loop, like
// QMetaObject::invokeMethod with Qt::QueuedConnection: the call is dropped if
// `context` is deleted first. Returns false when it could not be queued.
template <class F>
bool invokeQueued(QObject *context, F f) {
    if (!context) return false;
    queued::releaseTo(context);
    return QMetaObject::invokeMethod(context, queued::MarkedCall<F>(std::move(f)), Qt::QueuedConnection);
}

}  // namespace wz
