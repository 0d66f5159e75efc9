#pragma once
// The protocol layer's threads: detached, as the protocol's design wants
// (nothing joins them), but counted, so tests and a careful shutdown can see
// when they have all left.
#include <functional>

namespace lanscout::detail {

// Starts `work` on a detached thread. false, with "pthread_create failed"
// printed, when no thread can be made.
bool spawn(std::function<void()> work);
// Threads started by spawn that are still running.
int liveThreads();
void sleepMs(int ms);

}  // namespace lanscout::detail
