#include "platform/foundation/Dispatch.h"
#include "platform/foundation/DispatchProbe.h"
#include "platform/foundation/QueuedCall.h"

#include <QCoreApplication>
#include <QEvent>
#include <QPointer>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <map>
#include <thread>
#include <vector>

namespace wz {
namespace {

// Blocking work (connects, downloads) runs on global queues, so the pool is
// as wide as the dispatch library lets a process grow, not as wide as the CPU.
// Plain std threads, mutexes and condition variables: thread checkers see
// every hand-off.
constexpr int kPoolThreads = 64;

class ThreadPool {
public:
    ~ThreadPool() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            stop_ = true;  // tasks not yet started are dropped at exit
        }
        cv_.notify_all();
        for (auto &t : threads_) t.join();
    }

    void submit(QueuePriority priority, Task task) {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (stop_) return;
            queues_[int(priority)].push_back(std::move(task));
            ++queued_;
            // A thread is added while the waiting tasks outnumber the idle
            // threads, up to the limit; threads then stay for the process's life.
            if (queued_ > idle_ && int(threads_.size()) < kPoolThreads) {
                threads_.emplace_back([this] { work(); });
                return;
            }
        }
        cv_.notify_one();
    }

private:
    void work() {
        std::unique_lock<std::mutex> lock(mutex_);
        for (;;) {
            Task task;
            for (auto &q : queues_) {  // High first
                if (!q.empty()) {
                    task = std::move(q.front());
                    q.pop_front();
                    --queued_;
                    break;
                }
            }
            if (task) {
                lock.unlock();
                task();
                task = nullptr;  // captured state goes before the next wait
                lock.lock();
                continue;
            }
            if (stop_) return;
            ++idle_;
            cv_.wait(lock);
            --idle_;
        }
    }

    std::mutex mutex_;
    std::condition_variable cv_;
    std::deque<Task> queues_[4];  // indexed by QueuePriority
    std::vector<std::thread> threads_;
    int queued_ = 0;
    int idle_ = 0;
    bool stop_ = false;
};

ThreadPool &pool() {
    static ThreadPool p;
    return p;
}

// Tasks for the main thread wait here; each queued call on the application
// object runs exactly one, so order holds and a nested event loop (a modal
// window) keeps running them.
std::mutex gMainMutex;
std::deque<Task> &mainTasks() {
    static std::deque<Task> tasks;
    return tasks;
}

void queueMainTask(Task task) {
    std::lock_guard<std::mutex> lock(gMainMutex);
    mainTasks().push_back(std::move(task));
}

void runOneMainTask() {
    Task task;
    {
        std::lock_guard<std::mutex> lock(gMainMutex);
        if (mainTasks().empty()) return;
        task = std::move(mainTasks().front());
        mainTasks().pop_front();
    }
    task();
}

// The main loop learns of a queued task from a bare event posted to this
// receiver, a child of the application object made when that is made. The
// task itself passes through the mutex above; the event carries nothing.
QEvent::Type mainTaskEventType() {
    static const QEvent::Type type = QEvent::Type(QEvent::registerEventType());
    return type;
}

class MainTaskReceiver final : public QObject {
public:
    explicit MainTaskReceiver(QCoreApplication *app) : QObject(app) {}
    ~MainTaskReceiver() override;

    bool event(QEvent *e) override {
        if (e->type() != mainTaskEventType()) return QObject::event(e);
        runOneMainTask();
        return true;
    }
};

// The application object's receiver: gInstalled from its making until it
// goes, gReceiver only until the start of the application's end. Qt ends an
// application by clearing and then deleting its event dispatcher, which an
// event posted from another thread wakes without waiting for that: so
// posting stops first, when the application's post routines run, and a task
// dispatched from then on is dropped, as the application is going.
std::mutex gReceiverMutex;
MainTaskReceiver *gReceiver = nullptr;
MainTaskReceiver *gInstalled = nullptr;
// The running application's thread, for the questions other threads ask
// while the main thread may be making or ending the application object
// (which Qt keeps in a plain pointer).
std::atomic<QThread *> gMainThread{nullptr};

MainTaskReceiver::~MainTaskReceiver() {
    std::lock_guard<std::mutex> lock(gReceiverMutex);
    if (gInstalled == this) {
        gInstalled = gReceiver = nullptr;
        gMainThread.store(nullptr);
    }
}

void closeMainTaskReceiver() {
    {
        std::lock_guard<std::mutex> lock(gReceiverMutex);
        gReceiver = nullptr;
    }
    // What is still waiting would never run in this application, and a later
    // one would run it in place of its own first task.
    std::deque<Task> left;
    {
        std::lock_guard<std::mutex> lock(gMainMutex);
        left.swap(mainTasks());
    }
}

void installMainTaskReceiver() {
    auto *app = QCoreApplication::instance();
    auto *receiver = new MainTaskReceiver(app);
    qAddPostRoutine(closeMainTaskReceiver);  // Qt forgets it after each application
    std::lock_guard<std::mutex> lock(gReceiverMutex);
    gReceiver = gInstalled = receiver;
    gMainThread.store(app->thread());
}

QThread *mainThread() {
    if (auto *thread = gMainThread.load()) return thread;
    auto *app = QCoreApplication::instance();  // made before this library was loaded
    return app ? app->thread() : nullptr;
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

bool queued::isMainThreadObject(QObject *object) {
    auto *main = mainThread();
    return main && object->thread() == main;
}

bool isMainThread() {
    auto *main = mainThread();
    return main && QThread::currentThread() == main;
}

std::size_t mainTasksWaiting() {
    std::lock_guard<std::mutex> lock(gMainMutex);
    return mainTasks().size();
}

bool dispatchMain(Task task) {
    if (!task) return false;
    {
        // Posting under the lock: the application's end cannot start while
        // it is used, and the application object itself is not read here
        // while the main thread makes or ends it.
        std::lock_guard<std::mutex> lock(gReceiverMutex);
        if (gReceiver) {
            queueMainTask(std::move(task));
            QCoreApplication::postEvent(gReceiver, new QEvent(mainTaskEventType()));
            return true;
        }
        if (gInstalled) return false;  // the application is ending
    }
    // An application object made before this library was loaded.
    auto *app = QCoreApplication::instance();
    if (!app) return false;
    queueMainTask(std::move(task));
    return QMetaObject::invokeMethod(app, &runOneMainTask, Qt::QueuedConnection);
}

bool queued::post(QObject *context, Task task) {
    if (isMainThreadObject(context)) {
        // Checked where it runs, as Qt drops a queued call whose context went.
        return dispatchMain([guard = QPointer<QObject>(context), t = std::move(task)] {
            if (guard) t();
        });
    }
    return QMetaObject::invokeMethod(context, std::move(task), Qt::QueuedConnection);
}

void dispatchMainAfter(std::chrono::milliseconds delay, Task task) {
    scheduler().add(delay, [t = std::move(task)]() mutable { dispatchMain(std::move(t)); });
}

void dispatchGlobal(QueuePriority priority, Task task) {
    if (!task) return;
    pool().submit(priority, std::move(task));
}

void dispatchGlobalAfter(QueuePriority priority, std::chrono::milliseconds delay, Task task) {
    scheduler().add(delay, [priority, t = std::move(task)]() mutable { dispatchGlobal(priority, std::move(t)); });
}

void applyConcurrently(std::size_t count, std::size_t threads, const std::function<void(std::size_t)> &body) {
    std::atomic<std::size_t> next{0};
    const auto work = [&] {
        for (std::size_t i; (i = next++) < count;) body(i);
    };
    std::vector<std::thread> helpers;
    const std::size_t n = std::min(count, std::max<std::size_t>(threads, 1));
    for (std::size_t t = 1; t < n; ++t) helpers.emplace_back(work);
    work();
    for (std::thread &h : helpers) h.join();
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

// Runs on the main thread as each application object is made.
static void installMainTaskReceiver() { wz::installMainTaskReceiver(); }
Q_COREAPP_STARTUP_FUNCTION(installMainTaskReceiver)
