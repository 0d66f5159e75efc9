#pragma once
// Time for the local file player: the monotonic clock its threads measure
// with and wait on (replaceable, so tests run the schedule without waiting),
// and the rule that turns record time stamps and the speed setting into the
// wait before the next picture.
#include <cstdint>
#include <memory>

namespace wzplayer {

class PlayerWorker;

enum class PaceKind { Video, Audio };

class WzPlayerClock {
public:
    virtual ~WzPlayerClock() = default;
    virtual int64_t nowUs() = 0;
    // A pacing wait of `us` on `worker` (a stop or wake-up ends it early).
    virtual void pace(PlayerWorker &worker, int64_t us, PaceKind kind) = 0;
    // steady_clock and the worker's own timed wait.
    static std::shared_ptr<WzPlayerClock> monotonic();
};

// Waits between video records. Normal speed follows a schedule anchored to
// the first picture, so time spent decoding and waking never adds up: each
// record is due its time-stamp gap after the previous one was due.
class VideoPacer {
public:
    static constexpr int64_t kFallbackUs = 500000;   // odd gaps, codes above 20
    static constexpr int64_t kLongestGapMs = 1004;   // a larger gap is a jump in the file
    static constexpr int64_t kResyncUs = 1000000;    // further behind than this: start afresh

    // The wait before showing the record stamped `nextTs`, the previous
    // (stamped `curTs`) having been shown at `shownUs`; `nowUs` is now.
    // code/interval: the speed setting; seeking: a seek with the flag is on.
    int64_t waitUs(int code, int interval, bool seeking, uint32_t curTs, uint32_t nextTs, int64_t shownUs,
                   int64_t nowUs);
    void reset() { dueUs_ = -1; }

private:
    int64_t dueUs_ = -1;  // when the previous record was due; -1: not anchored
};

}  // namespace wzplayer
