#pragma once
// Waits of the tests that have a Qt event loop: the loop runs while they
// wait, so posted hand-offs, timers and window events go on.
#include "tests/support/TestSupport.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#ifdef QT_WIDGETS_LIB
#include <QWidget>
#endif

#include <chrono>
#include <functional>
#include <thread>

namespace wztest {

// Runs the event loop until `done` holds; false once `limit` (times
// kSlowBuild) has passed.
inline bool spinUntil(const std::function<bool()> &done, std::chrono::milliseconds limit = std::chrono::seconds(20))
{
    QElapsedTimer t;
    t.start();
    const qint64 ms = qint64(limit.count()) * kSlowBuild;
    while (!done()) {
        if (t.elapsed() > ms)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

// Runs every step already posted to the main thread: a marker posted now
// runs after them (a step they post in turn may still be waiting).
inline bool runPostedSteps()
{
    bool ran = false;
    QMetaObject::invokeMethod(QCoreApplication::instance(), [&ran] { ran = true; }, Qt::QueuedConnection);
    return spinUntil([&] { return ran; });
}

// For a check that something does not happen: runs the event loop through
// `window` and says whether `happened` stayed false all along. The window
// is the test's claim (how soon the event would have come): not scaled.
inline bool spinQuietFor(std::chrono::milliseconds window, const std::function<bool()> &happened)
{
    QElapsedTimer t;
    t.start();
    do {
        if (happened())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    } while (t.elapsed() < window.count());
    return !happened();
}

#ifdef QT_WIDGETS_LIB
// Makes `w` the active window. The test programs of a run share one display
// with no window manager, so another program's window can take the focus
// between our request and its answer: ask again until this one has it.
inline bool activate(QWidget *w)
{
    QElapsedTimer asked;
    return spinUntil([&] {
        if (w->isActiveWindow())
            return true;
        if (!asked.isValid() || asked.elapsed() > 100) {
            w->activateWindow();
            asked.start();
        }
        return false;
    }, std::chrono::seconds(10));
}
#endif

}  // namespace wztest
