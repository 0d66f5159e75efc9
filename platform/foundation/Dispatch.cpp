#include "platform/foundation/Dispatch.h"

#include <QCoreApplication>
#include <QRunnable>
#include <QThread>
#include <QThreadPool>

#include <condition_variable>
#include <map>
#include <thread>

namespace wz {
namespace {

// Blocking work (connects, downloads) runs on global queues, so the pool is
// as wide as the dispatch library lets a process grow, not as wide as the CPU.
constexpr int kPoolThreads = 64;

QThreadPool &pool() {
    static QThreadPool p;
    static std::once_flag once;
    std::call_once(once, [] {
        p.setMaxThreadCount(kPoolThreads);
        p.setExpiryTimeout(30000);
    });
    return p;
}

int poolPriority(QueuePriority p) {
    switch (p) {
    case QueuePriority::High: return 3;
    case QueuePriority::Default: return 2;
    case QueuePriority::Low: return 1;
    case QueuePriority::Background: return 0;
    }
    return 2;
}

// One thread holds every delayed task until its time, then hands it to its
// queue, so delays keep running while the main loop is busy.
class DelayScheduler {
public:
    ~DelayScheduler() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            stop_ = true;
        }
        cv_.notify_all();
        if (thread_.joinable()) thread_.join();
    }

    void add(std::chrono::milliseconds delay, Task submit) {
        const auto due = std::chrono::steady_clock::now() + std::max(delay, std::chrono::milliseconds(0));
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (stop_) return;
            pending_.emplace(due, std::move(submit));
            if (!thread_.joinable()) thread_ = std::thread([this] { run(); });
        }
        cv_.notify_all();
    }

private:
    void run() {
        std::unique_lock<std::mutex> lock(mutex_);
        while (!stop_) {
            if (pending_.empty()) {
                cv_.wait(lock);
                continue;
            }
            auto first = pending_.begin();
            if (first->first > std::chrono::steady_clock::now()) {
                cv_.wait_until(lock, first->first);
                continue;
            }
            Task submit = std::move(first->second);
            pending_.erase(first);
            lock.unlock();
            submit();
            lock.lock();
        }
    }

    std::mutex mutex_;
    std::condition_variable cv_;
    std::multimap<std::chrono::steady_clock::time_point, Task> pending_;
    bool stop_ = false;
    std::thread thread_;
};

DelayScheduler &scheduler() {
    // The pool must outlive the scheduler, whose thread submits to it.
    pool();
    static DelayScheduler s;
    return s;
}

thread_local const SerialQueue *tlsCurrentQueue = nullptr;

}  // namespace

bool isMainThread() {
    auto *app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

bool dispatchMain(Task task) {
    auto *app = QCoreApplication::instance();
    if (!app || !task) return false;
    return QMetaObject::invokeMethod(app, std::move(task), Qt::QueuedConnection);
}

void dispatchMainAfter(std::chrono::milliseconds delay, Task task) {
    scheduler().add(delay, [t = std::move(task)]() mutable { dispatchMain(std::move(t)); });
}

void dispatchGlobal(QueuePriority priority, Task task) {
    if (!task) return;
    pool().start(QRunnable::create(std::move(task)), poolPriority(priority));
}

void dispatchGlobalAfter(QueuePriority priority, std::chrono::milliseconds delay, Task task) {
    scheduler().add(delay, [priority, t = std::move(task)]() mutable { dispatchGlobal(priority, std::move(t)); });
}

std::shared_ptr<SerialQueue> SerialQueue::create(std::string label, QueuePriority priority) {
    return std::shared_ptr<SerialQueue>(new SerialQueue(std::move(label), priority));
}

void SerialQueue::async(Task task) {
    if (!task) return;
    bool start = false;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        tasks_.push_back(std::move(task));
        if (!scheduled_) scheduled_ = start = true;
    }
    if (start) dispatchGlobal(priority_, [self = shared_from_this()] { self->drain(); });
}

void SerialQueue::after(std::chrono::milliseconds delay, Task task) {
    scheduler().add(delay, [self = shared_from_this(), t = std::move(task)]() mutable { self->async(std::move(t)); });
}

bool SerialQueue::isCurrent() const { return tlsCurrentQueue == this; }

void SerialQueue::drain() {
    const SerialQueue *outer = tlsCurrentQueue;
    tlsCurrentQueue = this;
    for (;;) {
        Task task;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (tasks_.empty()) {
                scheduled_ = false;
                break;
            }
            task = std::move(tasks_.front());
            tasks_.pop_front();
        }
        task();
    }
    tlsCurrentQueue = outer;
}

}  // namespace wz
