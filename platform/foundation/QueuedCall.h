#pragma once
// A queued call on an object's thread that thread checkers can follow.
//
// QMetaObject::invokeMethod hands a queued call to another thread through
// Qt's event queue, which is not built with ThreadSanitizer: the checker
// then sees the call's captures written on one thread and read on another
// with nothing ordering the two. A call for an object of the main thread
// goes through the main queue here instead (its hand-off is a plain mutex);
// it is dropped, as Qt drops it, when the object is deleted before it runs.
#include <QObject>

#include <functional>
#include <utility>

namespace wz {
namespace queued {

bool isMainThreadObject(QObject *object);
bool post(QObject *context, std::function<void()> task);

}  // namespace queued

// Runs `f` on `context`'s thread on a later turn of its event loop, like
// QMetaObject::invokeMethod with Qt::QueuedConnection. Returns false when
// it could not be queued.
template <class F>
bool invokeQueued(QObject *context, F f) {
    if (!context) return false;
    return queued::post(context, std::function<void()>(std::move(f)));
}

}  // namespace wz
