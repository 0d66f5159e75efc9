// The repaint pacing rule, run over simulated streams: every picture is drawn
// before its successor comes, with as few passes (window compositions) as
// the streams allow.
#include "WzP2PSDK/metalview/WzRedrawPacer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <random>
#include <vector>

namespace {

using Clock = WzRedrawPacing::Clock;
using std::chrono::microseconds;
using std::chrono::milliseconds;

struct Stream {
    double fps;
    microseconds phase{};
};

struct Outcome {
    int pictures = 0;
    int drawn = 0;
    int passes = 0;
    int replaced = 0;     // came while the stream's previous picture still waited
    microseconds longestWait{};
};

// Feeds `streams` for `length` with up to +-`jitter` on each picture; each
// pass takes `passTime` to be composed and draws what waits when it starts.
Outcome simulate(const std::vector<Stream> &streams, milliseconds length, microseconds jitter, microseconds passTime)
{
    struct Arrival {
        microseconds at;
        size_t stream;
    };
    std::mt19937 random(7);
    std::uniform_int_distribution<long> shake(-jitter.count(), jitter.count());
    std::vector<Arrival> arrivals;
    for (size_t i = 0; i < streams.size(); ++i) {
        const microseconds interval(long(1e6 / streams[i].fps));
        for (microseconds t = streams[i].phase; t < length; t += interval)
            arrivals.push_back({std::max(microseconds(0), t + microseconds(shake(random))), i});
    }
    std::sort(arrivals.begin(), arrivals.end(), [](const Arrival &a, const Arrival &b) { return a.at < b.at; });

    const Clock::time_point start{};
    WzRedrawPacing pacing;
    std::vector<char> waiting(streams.size(), 0);
    const std::vector<char> keys(streams.size());  // one address per stream
    std::vector<microseconds> since(streams.size());
    Outcome out;
    // The main thread is busy composing until then; pictures handed over
    // meanwhile reach the pacer when it is done.
    microseconds busyUntil{};
    auto pass = [&](microseconds at) {
        const microseconds now = std::max(at, busyUntil);
        for (WzRedrawPacing::Key key : pacing.takeWaiting()) {
            const size_t i = size_t(static_cast<const char *>(key) - keys.data());
            out.longestWait = std::max(out.longestWait, now - since[i]);
            waiting[i] = 0;
            ++out.drawn;
        }
        pacing.passTook(passTime);
        busyUntil = now + passTime;
        ++out.passes;
    };
    auto sinceStart = [&](Clock::time_point t) { return std::chrono::duration_cast<microseconds>(t - start); };
    // A pass asked for while pictures are still queued for the main thread
    // runs after they are handed over, as Qt merges their updates.
    std::optional<microseconds> asked;
    for (const Arrival &a : arrivals) {
        microseconds delivered = std::max(a.at, busyUntil);
        for (;;) {
            if (!asked) {
                // The pacer's timer, if it fell due before this picture is handed over.
                const auto due = pacing.due(start + delivered);
                if (due && sinceStart(*due) < delivered)
                    asked = std::max(sinceStart(*due), busyUntil);
            }
            if (!asked || *asked >= delivered)
                break;
            pass(*asked);
            asked.reset();
            delivered = std::max(a.at, busyUntil);
        }
        ++out.pictures;
        if (waiting[a.stream])
            ++out.replaced;
        else
            since[a.stream] = a.at;
        waiting[a.stream] = 1;
        pacing.pictureArrived(&keys[a.stream], start + delivered);
        if (const auto due = pacing.due(start + delivered); due && sinceStart(*due) <= delivered && !asked)
            asked = delivered;
    }
    if (asked)
        pass(*asked);
    if (const auto due = pacing.due(start + length))
        pass(sinceStart(*due));
    return out;
}

std::vector<Stream> grid(int views, double fps)
{
    std::vector<Stream> s;
    for (int i = 0; i < views; ++i)
        s.push_back({fps, microseconds(long(1e6 / fps) * i / views)});
    return s;
}

TEST(WzRedrawPacing, EveryPictureIsDrawnWithFewPasses)
{
    struct Case {
        const char *name;
        std::vector<Stream> streams;
        microseconds passTime;
        double mostPassesPerSecond;
    };
    std::vector<Stream> mixed = grid(16, 25);
    for (int i = 0; i < 4; ++i)
        mixed.push_back({10, milliseconds(13 * i)});
    for (int i = 0; i < 4; ++i)
        mixed.push_back({30, milliseconds(7 * i)});
    const Case cases[] = {
        // A lone stream: each picture at once.
        {"one view", grid(1, 25), microseconds(3000), 25.5},
        // Left alone, the views would compose 400 and 900 times a second.
        {"16 views", grid(16, 25), microseconds(3000), 50},
        {"36 views", grid(36, 25), microseconds(5000), 50},
        // Slow passes leave less room to wait, but still none is lost.
        {"36 views, slow passes", grid(36, 25), microseconds(12000), 120},
        {"mixed rates", mixed, microseconds(3000), 80},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const Outcome o = simulate(c.streams, milliseconds(10000), microseconds(1500), c.passTime);
        EXPECT_EQ(o.replaced, 0);
        EXPECT_EQ(o.drawn, o.pictures);
        EXPECT_GE(o.passes, 250);
        EXPECT_LE(o.passes, c.mostPassesPerSecond * 10);
        EXPECT_LE(o.longestWait, WzRedrawPacing::kLongestHold);
    }
}

TEST(WzRedrawPacing, FirstPicturesStalledStreamsAndABusyMainThreadHoldNothingBack)
{
    const Clock::time_point t0{};
    const auto a = reinterpret_cast<WzRedrawPacing::Key>(1), b = reinterpret_cast<WzRedrawPacing::Key>(2);
    WzRedrawPacing pacing;
    EXPECT_FALSE(pacing.due(t0));

    // Intervals not known yet: drawn at once, though another stream runs.
    for (int ms : {0, 40}) {
        pacing.pictureArrived(a, t0 + milliseconds(ms));
        EXPECT_LE(*pacing.due(t0 + milliseconds(ms)), t0 + milliseconds(ms));
        pacing.pictureArrived(b, t0 + milliseconds(ms + 1));
        EXPECT_EQ(pacing.takeWaiting().size(), 2u);
        EXPECT_FALSE(pacing.due(t0 + milliseconds(ms + 1)));
    }

    // Both at 25 a second: a's picture waits for b's, but less than a's interval.
    pacing.pictureArrived(a, t0 + milliseconds(80));
    EXPECT_EQ(pacing.interval(a), milliseconds(40));
    const auto due = pacing.due(t0 + milliseconds(80));
    ASSERT_TRUE(due);
    EXPECT_GT(*due, t0 + milliseconds(80));
    EXPECT_LT(*due, t0 + milliseconds(120));
    pacing.pictureArrived(b, t0 + milliseconds(81));
    EXPECT_LE(*pacing.due(t0 + milliseconds(81)), t0 + milliseconds(81)) << "both wait: nothing to wait for";
    pacing.takeWaiting();

    // b stalls: once it is overdue, a's pictures are drawn as they come.
    pacing.pictureArrived(a, t0 + milliseconds(180));
    EXPECT_LE(*pacing.due(t0 + milliseconds(180)), t0 + milliseconds(180));
    pacing.takeWaiting();

    // A main thread whose passes take over half an interval has no time to wait.
    pacing.pictureArrived(b, t0 + milliseconds(200));
    pacing.takeWaiting();
    pacing.passTook(milliseconds(30));
    pacing.pictureArrived(a, t0 + milliseconds(220));
    EXPECT_LE(*pacing.due(t0 + milliseconds(220)), t0 + milliseconds(220));

    // A view that goes is no longer waited for.
    pacing.forget(a);
    pacing.forget(b);
    EXPECT_FALSE(pacing.due(t0 + milliseconds(220)));
}

}  // namespace
