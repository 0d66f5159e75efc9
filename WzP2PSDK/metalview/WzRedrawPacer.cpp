#include "WzP2PSDK/metalview/WzRedrawPacer.h"

#include <QCoreApplication>

#include <algorithm>

void WzRedrawPacing::pictureArrived(Key key, Clock::time_point now)
{
    Stream &s = streams_[key];
    if (s.seen) {
        const Clock::duration gap = now - s.last;
        if (gap > Clock::duration::zero() && gap <= kStall)
            s.interval = s.interval == Clock::duration::zero() ? gap : (3 * s.interval + gap) / 4;
    }
    s.seen = true;
    s.last = now;
    if (!s.waiting) {
        s.waiting = true;
        s.waitingSince = now;
    }
}

WzRedrawPacing::Clock::duration WzRedrawPacing::hold(const Stream &s) const
{
    // The successor comes one interval after the picture, give or take
    // kJitter; the pass that draws the picture must be through (twice its
    // recent time, for margin) before then. A busy main thread thus holds
    // nothing back.
    const auto share = std::chrono::duration_cast<Clock::duration>(s.interval * kHold);
    const Clock::duration room = s.interval - 2 * passTime_ - Clock::duration(kJitter);
    return std::max(Clock::duration::zero(), std::min({share, room, Clock::duration(kLongestHold)}));
}

void WzRedrawPacing::passTook(Clock::duration time)
{
    passTime_ = passTime_ == Clock::duration::zero() ? time : (3 * passTime_ + time) / 4;
}

std::optional<WzRedrawPacing::Clock::time_point> WzRedrawPacing::due(Clock::time_point now) const
{
    std::optional<Clock::time_point> earliest;
    bool othersExpected = false;
    for (const auto &[key, s] : streams_) {
        if (s.waiting) {
            const Clock::time_point deadline = s.waitingSince + hold(s);
            earliest = earliest ? std::min(*earliest, deadline) : deadline;
        } else if (s.interval > Clock::duration::zero() && now - s.last < s.interval * 3 / 2) {
            othersExpected = true;
        }
    }
    if (earliest && !othersExpected)
        return std::min(*earliest, now);
    return earliest;
}

std::vector<WzRedrawPacing::Key> WzRedrawPacing::takeWaiting()
{
    std::vector<Key> keys;
    for (auto &[key, s] : streams_) {
        if (s.waiting)
            keys.push_back(key);
        s.waiting = false;
    }
    return keys;
}

WzRedrawPacing::Clock::duration WzRedrawPacing::interval(Key key) const
{
    const auto it = streams_.find(key);
    return it == streams_.end() ? Clock::duration::zero() : it->second.interval;
}

WzRedrawPacer &WzRedrawPacer::shared()
{
    static QPointer<WzRedrawPacer> instance;
    if (!instance)
        instance = new WzRedrawPacer(QCoreApplication::instance());
    return *instance;
}

namespace {
// Posted behind the windows' update requests: comes once they are composed.
const QEvent::Type kPassDone = QEvent::Type(QEvent::registerEventType());
}  // namespace

WzRedrawPacer::WzRedrawPacer(QObject *parent) : QObject(parent)
{
    timer_.setSingleShot(true);
    timer_.setTimerType(Qt::PreciseTimer);
    connect(&timer_, &QTimer::timeout, this, &WzRedrawPacer::redrawWaiting);
}

void WzRedrawPacer::pictureArrived(QWidget *view)
{
    const void *key = view;
    if (!views_.contains(key)) {
        views_.insert(key, view);
        connect(view, &QObject::destroyed, this, [this, key] {
            views_.remove(key);
            pacing_.forget(key);
        });
    }
    pacing_.pictureArrived(key, WzRedrawPacing::Clock::now());
    schedule();
}

void WzRedrawPacer::schedule()
{
    const auto now = WzRedrawPacing::Clock::now();
    const auto due = pacing_.due(now);
    if (!due) {
        timer_.stop();
        return;
    }
    if (*due <= now) {
        redrawWaiting();
        return;
    }
    const int ms = int(std::chrono::ceil<std::chrono::milliseconds>(*due - now).count());
    if (!timer_.isActive() || timer_.remainingTime() > ms)
        timer_.start(ms);
}

void WzRedrawPacer::redrawWaiting()
{
    timer_.stop();
    // One event-loop pass of updates: Qt composes each window once for all.
    for (const void *key : pacing_.takeWaiting()) {
        if (QWidget *view = views_.value(key))
            view->update();
    }
    if (!passTimer_.isValid()) {
        passTimer_.start();
        QCoreApplication::postEvent(this, new QEvent(kPassDone), Qt::LowEventPriority);
    }
}

bool WzRedrawPacer::event(QEvent *event)
{
    if (event->type() != kPassDone)
        return QObject::event(event);
    pacing_.passTook(std::chrono::nanoseconds(passTimer_.nsecsElapsed()));
    passTimer_.invalidate();
    return true;
}
