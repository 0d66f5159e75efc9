#pragma once
// Monotonic time for every time-out and round-trip measure; wall-clock time
// only for time stamps on the wire and in files.
#include <chrono>
#include <cstdint>

namespace wz {

inline int64_t monotonicMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch()).count();
}

inline int64_t monotonicUs() {
    return std::chrono::duration_cast<std::chrono::microseconds>(
               std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Milliseconds and seconds since 1970-01-01 00:00 UTC.
inline int64_t wallClockMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::system_clock::now().time_since_epoch()).count();
}

inline double wallClockSeconds() { return double(wallClockMs()) / 1000.0; }

}  // namespace wz
