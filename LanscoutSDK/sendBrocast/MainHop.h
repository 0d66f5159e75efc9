#pragma once
// Runs work on the main thread and waits until it has run, as the protocol
// threads hand results to the interface.
#include <functional>

namespace lanscout {

// Runs `task` on the main thread (at once when called there) and waits for
// it. The wait is given up, leaving the task queued, as soon as
// `stillWanted` (asked about ten times a second) says no. true when the task
// ran; false when it could not be queued (no application object) or the
// wait was given up.
bool runOnMainAndWait(std::function<void()> task, const std::function<bool()> &stillWanted = {});

}  // namespace lanscout
