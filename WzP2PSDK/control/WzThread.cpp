/*
 * Wraps std::thread with a run flag, an interruptible wait and a finished signal, plus
 * WzWorkerSlot, which holds at most one such worker. start sets the flag and spawns a thread that
 * holds a shared_ptr to its WzThread until the body returns, then marks it finished. sleep and
 * waitUntil block on wake_ under waitLock_, and stop, weakup and notify each take that lock before
 * notifying so a waiter cannot miss them. The slot checks its worker's finished and running state
 * under its own lock and joins outside it.
 */
#include "WzP2PSDK/control/WzThread.h"

#include <chrono>

std::shared_ptr<WzThread> WzThread::create(Body body)
{
    // The constructor is private because start() calls shared_from_this, which needs a shared_ptr
    // owner.
    return std::shared_ptr<WzThread>(new WzThread(std::move(body)));
}

WzThread::~WzThread()
{
    if (!thread_.joinable())
        return;
    // The last reference can go on the worker itself, as its body returns.
    if (std::this_thread::get_id() == thread_.get_id()) {
        // A thread joining itself throws; detaching lets the thread run out on its own.
        thread_.detach();
        return;
    }
    stop();
    thread_.join();
}

void WzThread::start()
{
    // exchange makes any second start a no-op.
    if (started_.exchange(true))
        return;
    setIsRunning(true);
    std::lock_guard<std::mutex> lk(joinLock_);
    // joinLock_ keeps a concurrent join() from seeing thread_ half assigned. Capturing self keeps
    // the object alive until the body returns.
    thread_ = std::thread([self = shared_from_this()] {
        self->workerId_.store(std::this_thread::get_id());
        self->body_(*self);
        {
            // finished_ is set under finishLock_, so a waitFinished between its test and its wait
            // still gets the notify.
            std::lock_guard<std::mutex> done(self->finishLock_);
            self->finished_.store(true);
        }
        self->finishedCond_.notify_all();
    });
}

void WzThread::setIsRunning(bool running)
{
    // under the wait lock, so a worker between its check and its wait sees it
    std::lock_guard<std::mutex> lk(waitLock_);
    running_.store(running);
}

void WzThread::stop()
{
    setIsRunning(false);
    wake_.notify_all();
}

bool WzThread::sleep(double seconds)
{
    std::unique_lock<std::mutex> lk(waitLock_);
    // woken_ is cleared at each wait, so a weakup before the wait is lost. The result is true when
    // it was woken or stopped before the deadline.
    woken_ = false;
    auto until = std::chrono::steady_clock::now() +
                 std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::duration<double>(seconds));
    return wake_.wait_until(lk, until, [this] { return woken_ || !running_.load(); });
}

bool WzThread::waitUntil(double seconds, const std::function<bool()> &ready)
{
    std::unique_lock<std::mutex> lk(waitLock_);
    woken_ = false;
    auto until = std::chrono::steady_clock::now() +
                 std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::duration<double>(seconds));
    wake_.wait_until(lk, until, [&] { return woken_ || !running_.load() || ready(); });
    // The result is ready() tested again, so a timeout or stop reports whatever the condition is
    // then.
    return ready();
}

// The empty lock scope waits until any waiter is blocked in wait_until before notifying; the
// predicate only rechecks ready(), since woken_ is not set.
void WzThread::notify()
{
    { std::lock_guard<std::mutex> lk(waitLock_); }
    wake_.notify_all();
}

void WzThread::weakup()
{
    {
        std::lock_guard<std::mutex> lk(waitLock_);
        woken_ = true;
    }
    wake_.notify_all();
}

bool WzThread::isWorkerThread() const { return workerId_.load() == std::this_thread::get_id(); }

bool WzThread::join()
{
    // Joining the worker from itself would throw, so false is returned at once.
    if (isWorkerThread())
        return false;
    std::lock_guard<std::mutex> lk(joinLock_);
    if (!thread_.joinable())
        return false;
    thread_.join();
    return true;
}

bool WzThread::waitFinished(std::chrono::steady_clock::time_point deadline)
{
    if (isWorkerThread())
        return finished_.load();
    std::unique_lock<std::mutex> lk(finishLock_);
    return finishedCond_.wait_until(lk, deadline, [this] { return finished_.load(); });
}

WzWorkerSlot::~WzWorkerSlot() { stopAndJoin(); }

bool WzWorkerSlot::start(WzThread::Body body)
{
    for (;;) {
        std::shared_ptr<WzThread> old;
        {
            std::lock_guard<std::mutex> lk(lock_);
            if (!thread_ || thread_->isFinished()) {
                if (thread_)
                    thread_->join();  // returned already: this does not wait
                thread_ = WzThread::create(std::move(body));
                thread_->start();
                return true;
            }
            // A slot is refused when its worker is running or when start is called from that
            // worker. A stopped but unfinished worker is joined outside the lock and the loop
            // retries; body is only moved on the path that returns.
            if (thread_->isRunning() || thread_->isWorkerThread())
                return false;
            old = thread_;
        }
        // A stopped worker still finishing: wait for it outside the slot's
        // lock, then look again.
        old->join();
    }
}

bool WzWorkerSlot::startWithoutWaiting(WzThread::Body body)
{
    std::lock_guard<std::mutex> lk(lock_);
    std::shared_ptr<WzThread> finishing;
    if (thread_ && !thread_->isFinished()) {
        if (thread_->isRunning() || thread_->isWorkerThread())
            return false;
        finishing = thread_;
    } else if (thread_) {
        thread_->join();  // returned already: this does not wait
    }
    // The new worker joins the finishing one first, then runs the body only if it was not stopped
    // in the meantime.
    thread_ = WzThread::create([finishing, body = std::move(body)](WzThread &t) mutable {
        if (finishing) {
            finishing->join();
            finishing.reset();  // no chain of ended workers is kept
        }
        if (t.isRunning())
            body(t);
    });
    thread_->start();
    return true;
}

void WzWorkerSlot::stop()
{
    std::lock_guard<std::mutex> lk(lock_);
    if (thread_)
        thread_->stop();
}

void WzWorkerSlot::stopAndJoin()
{
    // The pointer is copied under the lock and joined outside it, so a worker that touches the
    // slot on its way out cannot deadlock.
    std::shared_ptr<WzThread> t;
    {
        std::lock_guard<std::mutex> lk(lock_);
        t = thread_;
    }
    if (!t)
        return;
    t->stop();
    t->join();
}

bool WzWorkerSlot::isRunning() const
{
    std::lock_guard<std::mutex> lk(lock_);
    return thread_ && thread_->isRunning() && !thread_->isFinished();
}

bool WzWorkerSlot::waitEnded(std::chrono::steady_clock::time_point deadline) const
{
    const std::shared_ptr<WzThread> t = thread();
    // An empty slot counts as ended.
    return !t || t->waitFinished(deadline);
}

std::shared_ptr<WzThread> WzWorkerSlot::thread() const
{
    std::lock_guard<std::mutex> lk(lock_);
    return thread_;
}
