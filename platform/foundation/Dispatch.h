#pragma once
// Queues in the manner of the dispatch library, over Qt and std::thread:
// the main queue is the application object's event loop, the global queues
// share one thread pool ordered by priority, and a serial queue is a strand
// that runs its tasks one at a time, in order, on pool threads.
#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <deque>
#include <string>

namespace wz {

using Task = std::function<void()>;

enum class QueuePriority { High, Default, Low, Background };

// Whether the caller runs on the thread of the application object.
bool isMainThread();

// Queues the task on the main event loop. Returns false (and drops the task)
// when no application object exists.
bool dispatchMain(Task task);
void dispatchMainAfter(std::chrono::milliseconds delay, Task task);

// Runs the task on the shared pool; higher priorities leave the wait first.
void dispatchGlobal(QueuePriority priority, Task task);
void dispatchGlobalAfter(QueuePriority priority, std::chrono::milliseconds delay, Task task);

// Calls body(0) ... body(count - 1) on up to `threads` threads of its own
// (never the shared pool, whose tasks may be what a body waits for) and
// returns when every call has returned. For work that mostly waits, such as
// stopping many cameras at once.
void applyConcurrently(std::size_t count, std::size_t threads, const std::function<void(std::size_t)> &body);

// Tasks run one at a time in the order they were queued. The queue stays
// alive while tasks are pending, so a caller may drop its reference at once.
class SerialQueue : public std::enable_shared_from_this<SerialQueue> {
public:
    static std::shared_ptr<SerialQueue> create(std::string label,
                                               QueuePriority priority = QueuePriority::Default);

    void async(Task task);
    void after(std::chrono::milliseconds delay, Task task);
    const std::string &label() const { return label_; }
    // Whether the calling code runs as a task of this queue.
    bool isCurrent() const;

private:
    SerialQueue(std::string label, QueuePriority priority) : label_(std::move(label)), priority_(priority) {}
    void drain();

    const std::string label_;
    const QueuePriority priority_;
    std::mutex mutex_;
    std::deque<Task> tasks_;
    bool scheduled_ = false;
};

}  // namespace wz
