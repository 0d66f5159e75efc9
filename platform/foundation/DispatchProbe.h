#pragma once
// A look at the main queue from any thread, for diagnostics and for tests
// that must know a worker's hand-off to the main thread is queued.
#include <cstddef>

namespace wz {

// How many tasks wait for the main loop to run them.
std::size_t mainTasksWaiting();

}  // namespace wz
