#include "platform/foundation/RunLoopTimer.h"

#include "platform/foundation/Dispatch.h"

#include <QCoreApplication>
#include <QTimer>

#include <mutex>
#include <set>

namespace wz {
namespace {

// What the run loop retains: every scheduled timer until it is invalidated.
std::mutex gLoopMutex;
std::set<std::shared_ptr<RunLoopTimer>> &loopTimers() {
    static std::set<std::shared_ptr<RunLoopTimer>> timers;
    return timers;
}

void onMain(Task task) {
    if (isMainThread())
        task();
    else
        dispatchMain(std::move(task));
}

}  // namespace

RunLoopTimer::RunLoopTimer(std::chrono::milliseconds interval, bool repeats, Handler handler)
    : interval_(std::max(interval, std::chrono::milliseconds(0))), repeats_(repeats), handler_(std::move(handler)) {}

RunLoopTimer::~RunLoopTimer() {
    // Normally the timer object is gone by now (invalidate runs on the main
    // thread before the loop lets go); this covers an application that ended first.
    if (timer_ && isMainThread()) delete timer_;
}

std::shared_ptr<RunLoopTimer> RunLoopTimer::scheduled(std::chrono::milliseconds interval, bool repeats,
                                                      Handler handler) {
    std::shared_ptr<RunLoopTimer> t(new RunLoopTimer(interval, repeats, std::move(handler)));
    {
        std::lock_guard<std::mutex> lock(gLoopMutex);
        loopTimers().insert(t);
    }
    onMain([t] { t->startOnMain(t->interval_); });
    return t;
}

void RunLoopTimer::startOnMain(std::chrono::milliseconds firstDelay) {
    if (!valid_) return;
    if (!timer_) {
        timer_ = new QTimer(QCoreApplication::instance());
        timer_->setTimerType(Qt::PreciseTimer);
        std::weak_ptr<RunLoopTimer> weak = weak_from_this();
        QObject::connect(timer_, &QTimer::timeout, timer_, [weak] {
            if (auto self = weak.lock()) self->onTimeout();
        });
    }
    timer_->setSingleShot(!repeats_);
    timer_->start(firstDelay);
}

void RunLoopTimer::onTimeout() {
    if (!valid_) return;
    // A first firing moved by setFireDate returns to the regular interval.
    if (repeats_ && timer_ && timer_->interval() != interval_.count()) timer_->setInterval(interval_);
    fire();
}

void RunLoopTimer::invalidate() {
    valid_ = false;
    std::shared_ptr<RunLoopTimer> self = shared_from_this();
    onMain([self] {
        if (self->timer_) {
            self->timer_->stop();
            self->timer_->deleteLater();
            self->timer_ = nullptr;
        }
        std::lock_guard<std::mutex> lock(gLoopMutex);
        loopTimers().erase(self);
    });
}

void RunLoopTimer::setFireDate(std::chrono::milliseconds delay) {
    std::weak_ptr<RunLoopTimer> weak = weak_from_this();
    onMain([weak, delay] {
        if (auto self = weak.lock()) self->startOnMain(std::max(delay, std::chrono::milliseconds(0)));
    });
}

void RunLoopTimer::fire() {
    if (!valid_) return;
    auto self = shared_from_this();  // the handler may invalidate and release it
    if (handler_) handler_(*self);
    if (!repeats_) invalidate();
}

}  // namespace wz
