// The repaint pacing rule, run over simulated streams: every picture is
// drawn, with at most one pass (window composition) per frame period.
#include "WzP2PSDK/metalview/WzRedrawPacer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

namespace {

using Clock = WzRedrawPacing::Clock;
using std::chrono::microseconds;
using std::chrono::milliseconds;

struct Stream {
    double fps;
    microseconds phase{};
    int skipEvery = 0;  // a picture dropped upstream every so many
};

struct Outcome {
    int pictures = 0;
    int drawn = 0;
    int passes = 0;
    int lost = 0;  // a third picture came before its view drew the first
    microseconds longestWait{};
};

// Feeds `streams` for `length`, each picture up to `jitter` late. A view
// holds two pictures, as WzMTKView does, and draws the older at a pass. Each
// pass keeps the main thread busy for `passTime`; pictures and the pacer's
// timer wait for it.
Outcome simulate(const std::vector<Stream> &streams, milliseconds length, microseconds jitter, microseconds passTime)
{
    struct Arrival {
        microseconds at;
        size_t stream;
    };
    std::mt19937 random(7);
    std::uniform_int_distribution<long> late(0, jitter.count());
    std::vector<Arrival> arrivals;
    for (size_t i = 0; i < streams.size(); ++i) {
        const microseconds interval(long(1e6 / streams[i].fps));
        const int skip = streams[i].skipEvery;
        int n = 0;
        for (microseconds t = streams[i].phase; t < length; t += interval, ++n)
            if (skip == 0 || n % skip != skip - 1)
                arrivals.push_back({t + microseconds(late(random)), i});
    }
    std::sort(arrivals.begin(), arrivals.end(), [](const Arrival &a, const Arrival &b) { return a.at < b.at; });

    const Clock::time_point start{};
    const auto since = [&](Clock::time_point t) { return std::chrono::duration_cast<microseconds>(t - start); };
    WzRedrawPacing pacing;
    const std::vector<char> keys(streams.size());  // one address per stream
    std::vector<std::vector<microseconds>> held(streams.size());
    Outcome out;
    microseconds busyUntil{};
    const auto pass = [&](microseconds now) {
        for (WzRedrawPacing::Key key : pacing.takeWaiting(start + now)) {
            auto &h = held[size_t(static_cast<const char *>(key) - keys.data())];
            if (h.empty())
                continue;
            out.longestWait = std::max(out.longestWait, now - h.front());
            h.erase(h.begin());
            ++out.drawn;
            if (!h.empty())
                pacing.pictureWaiting(key);
        }
        ++out.passes;
        busyUntil = now + passTime;
    };
    for (size_t next = 0; next < arrivals.size();) {
        const Arrival &a = arrivals[next];
        const microseconds delivered = std::max(a.at, busyUntil);
        if (const auto due = pacing.due(start + delivered); due && since(*due) < delivered) {
            pass(std::max(since(*due), busyUntil));
            continue;
        }
        ++next;
        ++out.pictures;
        auto &h = held[a.stream];
        h.push_back(a.at);
        if (h.size() > 2) {
            h.erase(h.begin());
            ++out.lost;
        }
        pacing.pictureArrived(&keys[a.stream], start + delivered);
        if (const auto due = pacing.due(start + delivered); due && *due <= start + delivered)
            pass(delivered);
    }
    while (const auto due = pacing.due(start + length))
        pass(std::max(since(*due), busyUntil));
    return out;
}

std::vector<Stream> grid(int views, double fps)
{
    std::vector<Stream> s;
    for (int i = 0; i < views; ++i)
        s.push_back({fps, microseconds(long(1e6 / fps) * i / views)});
    return s;
}

TEST(WzRedrawPacing, EveryPictureIsDrawnWithOnePassAFramePeriod)
{
    struct Case {
        const char *name;
        std::vector<Stream> streams;
        microseconds passTime;
        double mostPassesPerSecond;
        milliseconds longestWait;
    };
    std::vector<Stream> mixed = grid(16, 25);
    for (int i = 0; i < 4; ++i)
        mixed.push_back({10, milliseconds(13 * i)});
    for (int i = 0; i < 4; ++i)
        mixed.push_back({30, milliseconds(7 * i)});
    std::vector<Stream> dropping = grid(16, 25);
    for (Stream &st : dropping)
        st.skipEvery = 7;
    const Case cases[] = {
        // A lone stream: each picture at once.
        {"one view", grid(1, 25), microseconds(3000), 25.1, milliseconds(4)},
        // Left alone, the views would compose 400 and 900 times a second.
        {"16 views", grid(16, 25), microseconds(3000), 25.6, milliseconds(80)},
        {"36 views", grid(36, 25), microseconds(5000), 25.6, milliseconds(80)},
        // Passes that keep the main thread busy for a third of the period.
        {"36 views, slow passes", grid(36, 25), microseconds(13000), 25.6, milliseconds(80)},
        // Pictures dropped before the views do not stretch the period.
        {"16 views dropping pictures", dropping, microseconds(3000), 25.6, milliseconds(80)},
        // The fastest stream sets the period.
        {"mixed rates", mixed, microseconds(3000), 30.7, milliseconds(66)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const Outcome o = simulate(c.streams, milliseconds(10000), microseconds(3000), c.passTime);
        EXPECT_EQ(o.lost, 0);
        EXPECT_EQ(o.drawn, o.pictures);
        EXPECT_GE(o.passes, 210);
        EXPECT_LE(o.passes, c.mostPassesPerSecond * 10 + 6) << "a few at the start, before the intervals are known";
        EXPECT_LE(o.longestWait, c.longestWait);
    }
}

TEST(WzRedrawPacing, FirstPicturesQuietPeriodsAndStalledStreams)
{
    const Clock::time_point t0{};
    const auto a = reinterpret_cast<WzRedrawPacing::Key>(1), b = reinterpret_cast<WzRedrawPacing::Key>(2);
    const auto at = [&](double ms) { return t0 + std::chrono::duration_cast<Clock::duration>(
                                                     std::chrono::duration<double, std::milli>(ms)); };
    const Clock::duration period25 = std::chrono::duration_cast<Clock::duration>(milliseconds(40) * 0.98);
    WzRedrawPacing pacing;
    EXPECT_FALSE(pacing.due(t0));

    // The first picture at once; until an interval is known, kFirstPeriod apart.
    pacing.pictureArrived(a, at(0));
    EXPECT_EQ(*pacing.due(at(0)), at(0));
    EXPECT_EQ(pacing.takeWaiting(at(0)).size(), 1u);
    EXPECT_FALSE(pacing.due(at(0)));
    pacing.pictureArrived(b, at(1));
    EXPECT_EQ(*pacing.due(at(1)), at(20));
    pacing.takeWaiting(at(20));

    // Both at 25 a second: passes on a grid a little shorter than 40 ms.
    pacing.pictureArrived(a, at(40));
    pacing.pictureArrived(b, at(41));
    EXPECT_EQ(pacing.interval(a), milliseconds(40));
    EXPECT_EQ(pacing.period(at(41)), period25);
    EXPECT_EQ(*pacing.due(at(41)), at(20) + period25);
    pacing.takeWaiting(at(62)) /* late */;
    pacing.pictureArrived(a, at(80));
    EXPECT_EQ(*pacing.due(at(80)), at(20) + 2 * period25) << "a late pass keeps the grid";
    // A held-back picture waits too, without counting as a new one.
    pacing.pictureWaiting(b);
    EXPECT_EQ(pacing.takeWaiting(at(98.4)).size(), 2u);
    EXPECT_EQ(pacing.interval(b), milliseconds(40));

    // After a quiet period a picture is drawn at once.
    pacing.pictureArrived(a, at(200));
    EXPECT_LE(*pacing.due(at(200)), at(200));
    pacing.takeWaiting(at(200));

    // b stalls for longer than kStall: a's pictures keep setting the period.
    for (int ms = 240; ms <= 1400; ms += 40) {
        pacing.pictureArrived(a, at(ms));
        pacing.takeWaiting(std::max(at(ms), *pacing.due(at(ms))));
    }
    pacing.pictureArrived(b, at(1401));
    EXPECT_EQ(pacing.interval(b), Clock::duration::zero()) << "a gap over kStall is no interval";
    EXPECT_EQ(pacing.period(at(1401)), period25);

    // A view that goes is no longer paced.
    pacing.forget(a);
    pacing.forget(b);
    EXPECT_FALSE(pacing.due(at(1410)));
    EXPECT_EQ(pacing.period(at(1410)), WzRedrawPacing::kFirstPeriod);
}

}  // namespace
