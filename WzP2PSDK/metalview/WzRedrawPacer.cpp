#include "WzP2PSDK/metalview/WzRedrawPacer.h"

#include <QCoreApplication>

#include <algorithm>

void WzRedrawPacing::pictureArrived(Key key, Clock::time_point now)
{
    Stream &s = streams_[key];
    if (!s.arrivals.empty() && now - s.arrivals.back() > kStall)
        s.arrivals.clear();
    s.arrivals.push_back(now);
    if (s.arrivals.size() > kIntervalPictures)
        s.arrivals.pop_front();
    s.interval = intervalOf(s.arrivals);
    s.waiting = true;
}

void WzRedrawPacing::pictureWaiting(Key key)
{
    streams_[key].waiting = true;
}

WzRedrawPacing::Clock::duration WzRedrawPacing::intervalOf(const std::deque<Clock::time_point> &arrivals)
{
    if (arrivals.size() < 2)
        return Clock::duration::zero();
    // The whole span over the number of intervals in it, a gap of a dropped
    // picture counting as two (by the median gap): exact to a fraction of the
    // jitter, and not stretched by drops.
    std::vector<Clock::duration> gaps;
    for (size_t i = 1; i < arrivals.size(); ++i)
        gaps.push_back(arrivals[i] - arrivals[i - 1]);
    std::vector<Clock::duration> sorted = gaps;
    std::nth_element(sorted.begin(), sorted.begin() + long(sorted.size() / 2), sorted.end());
    const Clock::duration median = sorted[sorted.size() / 2];
    if (median <= Clock::duration::zero())
        return Clock::duration::zero();
    Clock::rep intervals = 0;
    for (const Clock::duration g : gaps)
        intervals += std::max<Clock::rep>(1, (g + median / 2) / median);
    return (arrivals.back() - arrivals.front()) / intervals;
}

WzRedrawPacing::Clock::duration WzRedrawPacing::interval(Key key) const
{
    const auto it = streams_.find(key);
    return it == streams_.end() ? Clock::duration::zero() : it->second.interval;
}

WzRedrawPacing::Clock::duration WzRedrawPacing::period(Clock::time_point now) const
{
    Clock::duration shortest = Clock::duration::zero();
    for (const auto &[key, s] : streams_) {
        const Clock::duration i = s.interval;
        if (i > Clock::duration::zero() && now - s.arrivals.back() <= kStall &&
            (shortest == Clock::duration::zero() || i < shortest))
            shortest = i;
    }
    if (shortest == Clock::duration::zero())
        return kFirstPeriod;
    return std::chrono::duration_cast<Clock::duration>(shortest * kPeriodShare);
}

std::optional<WzRedrawPacing::Clock::time_point> WzRedrawPacing::due(Clock::time_point now) const
{
    if (std::none_of(streams_.begin(), streams_.end(), [](const auto &s) { return s.second.waiting; }))
        return std::nullopt;
    if (!lastPass_)
        return now;
    return *lastPass_ + period(now);
}

std::vector<WzRedrawPacing::Key> WzRedrawPacing::takeWaiting(Clock::time_point now)
{
    // A pass that comes late keeps the grid, so that the passes' rate does
    // not fall behind the streams'; after a quiet period the grid starts
    // again from this pass.
    const Clock::duration p = period(now);
    if (lastPass_ && now - *lastPass_ < 2 * p)
        lastPass_ = *lastPass_ + p;
    else
        lastPass_ = now;
    std::vector<Key> keys;
    for (auto &[key, s] : streams_) {
        if (s.waiting)
            keys.push_back(key);
        s.waiting = false;
    }
    return keys;
}

WzRedrawPacer &WzRedrawPacer::shared()
{
    static QPointer<WzRedrawPacer> instance;
    if (!instance)
        instance = new WzRedrawPacer(QCoreApplication::instance());
    return *instance;
}

WzRedrawPacer::WzRedrawPacer(QObject *parent) : QObject(parent)
{
    timer_.setSingleShot(true);
    timer_.setTimerType(Qt::PreciseTimer);
    connect(&timer_, &QTimer::timeout, this, &WzRedrawPacer::redrawWaiting);
}

void WzRedrawPacer::follow(QWidget *view, QWidget *surface)
{
    const void *key = view;
    const bool known = views_.contains(key);
    views_.insert(key, surface);
    if (known)
        return;
    connect(view, &QObject::destroyed, this, [this, key] {
        views_.remove(key);
        pacing_.forget(key);
    });
}

void WzRedrawPacer::pictureArrived(QWidget *view, QWidget *surface)
{
    follow(view, surface);
    pacing_.pictureArrived(view, WzRedrawPacing::Clock::now());
    schedule(true);
}

void WzRedrawPacer::pictureWaiting(QWidget *view, QWidget *surface)
{
    follow(view, surface);
    pacing_.pictureWaiting(view);
    // Called from a repaint: the pass runs from the event loop, never inside it.
    schedule(false);
}

void WzRedrawPacer::schedule(bool mayDrawNow)
{
    const auto now = WzRedrawPacing::Clock::now();
    const auto due = pacing_.due(now);
    if (!due) {
        timer_.stop();
        return;
    }
    if (*due <= now && mayDrawNow) {
        redrawWaiting();
        return;
    }
    const int ms = *due <= now ? 0 : int(std::chrono::ceil<std::chrono::milliseconds>(*due - now).count());
    if (!timer_.isActive() || timer_.remainingTime() > ms)
        timer_.start(ms);
}

void WzRedrawPacer::redrawWaiting()
{
    timer_.stop();
    // One event-loop pass of updates: Qt composes each window once for all
    // its new pictures (a window's compositor draws them as it does).
    for (const void *key : pacing_.takeWaiting(WzRedrawPacing::Clock::now())) {
        if (QWidget *surface = views_.value(key))
            surface->update();
    }
}
