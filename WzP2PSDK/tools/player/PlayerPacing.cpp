/*
 * Supplies the default clock and the video wait rule. monotonic() hands every caller the same
 * MonotonicClock, whose pace() is the worker's interruptible sleepUs. VideoPacer::waitUs picks a
 * wait from the speed code. Codes 0 and below follow a schedule kept in dueUs_. Every other code
 * measures from the last shown time and re-anchors dueUs_ to now plus the wait.
 */
#include "WzP2PSDK/tools/player/PlayerPacing.h"

#include "WzP2PSDK/tools/player/PlayerWorker.h"
#include "platform/foundation/Clock.h"

namespace wzplayer {

namespace {
class MonotonicClock final : public WzPlayerClock {
public:
    int64_t nowUs() override { return wz::monotonicUs(); }
    void pace(PlayerWorker &worker, int64_t us, PaceKind) override { worker.sleepUs(us); }
};
}  // namespace

std::shared_ptr<WzPlayerClock> WzPlayerClock::monotonic()
{
    static const std::shared_ptr<WzPlayerClock> clock = std::make_shared<MonotonicClock>();
    return clock;
}

int64_t VideoPacer::waitUs(int code, int interval, bool seeking, uint32_t curTs, uint32_t nextTs, int64_t shownUs,
                           int64_t nowUs)
{
    const int64_t elapsed = nowUs - shownUs;
    const int64_t gapMs = int64_t(nextTs) - int64_t(curTs);
    int64_t wait = 0;
    if (code <= 0) {
        if (seeking) {
            wait = 0;
        } else if (gapMs <= 0 || gapMs * 1000 - elapsed > kLongestGapMs * 1000) {
            wait = kFallbackUs;
        } else {
            // Example: due 1000000, gap 40 ms gives a new due of 1040000; at now 1010000 the wait
            // is 30000 us.
            int64_t due = (dueUs_ < 0 ? shownUs : dueUs_) + gapMs * 1000;
            if (nowUs - due > kResyncUs)
                due = nowUs;
            dueUs_ = due;
            return due > nowUs ? due - nowUs : 0;
        }
    } else if (code <= 2) {
        // The file's own spacing scaled by interval / 40; a backward stamp
        // would wrap to an endless wait, so it gets the fallback instead.
        if (interval != 0) {
            if (gapMs < 0)
                wait = kFallbackUs;
            else
                wait = gapMs * interval * 1000 / 40 - elapsed;
        }
    } else if (code < 20) {
        // Example: code 15, interval 40 gives 5 * 40 * 1000 = 200000 us, less the time already
        // elapsed; code 20 exactly waits nothing.
        wait = int64_t(20 - code) * interval * 1000 - elapsed;
    } else if (code > 20) {
        wait = kFallbackUs;
    }
    if (wait < 0)
        wait = 0;
    dueUs_ = nowUs + wait;
    return wait;
}

}  // namespace wzplayer
