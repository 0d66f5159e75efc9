#pragma once
// Bounded wait for something a camera's threads do; never a timing check.
#include <QCoreApplication>

#include <chrono>
#include <functional>
#include <thread>

inline bool waitFor(const std::function<bool()> &done, int seconds = 20)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (!done()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

// The same wait, letting the main queue run meanwhile (play states and the
// client camera's timers come there).
inline bool waitWithEvents(const std::function<bool()> &done, int seconds = 20)
{
    return waitFor(
        [&] {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            return done();
        },
        seconds);
}
