#pragma once
// When the video views repaint. Every repaint of a view is followed by a
// composition of its whole window, and under a software OpenGL renderer a
// composition costs as much as drawing every view of the window again,
// however few of them changed. Repainting each view as its picture comes
// would compose a grid of N cameras N times per frame interval; pacing the
// repaints makes one composition draw the new pictures of all of them.
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <chrono>
#include <deque>
#include <optional>
#include <unordered_map>
#include <vector>

// The rule, apart from widgets and timers. Passes (one composition each)
// follow a grid whose period is kPeriodShare of the shortest picture
// interval among the running streams: at most one pass per period, and each
// draws every picture that came since the last one. The period is a little
// shorter than the streams' interval, so passes outpace every stream and a
// picture waits less than one period. A picture that comes after a quiet
// period is drawn at once, so a lone stream's pictures never wait. Until
// some stream's interval is known, the period is kFirstPeriod.
class WzRedrawPacing {
public:
    using Clock = std::chrono::steady_clock;
    using Key = const void *;
    // Period of the passes as a share of the shortest picture interval.
    static constexpr double kPeriodShare = 0.98;
    // Pictures over which a stream's interval is averaged: two seconds at 25 a
    // second, so that a late hand-over (a busy main thread) hardly moves it.
    static constexpr size_t kIntervalPictures = 50;
    // A gap longer than this is a stall, not the stream's rate; a stream
    // silent this long no longer sets the period.
    static constexpr std::chrono::milliseconds kStall{1000};
    // The period while no stream's interval is known yet.
    static constexpr std::chrono::milliseconds kFirstPeriod{20};

    // A new picture of the stream `key` waits for the next pass.
    void pictureArrived(Key key, Clock::time_point now);
    // A picture the stream's view held back waits for the next pass (its
    // stream's timing is left as it is).
    void pictureWaiting(Key key);
    // When the waiting pictures are to be drawn; none while nothing waits.
    std::optional<Clock::time_point> due(Clock::time_point now) const;
    // A pass starts at `now`: the keys of the waiting pictures, which no
    // longer wait.
    std::vector<Key> takeWaiting(Clock::time_point now);
    void forget(Key key) { streams_.erase(key); }

    // The stream's average picture interval (zero until known).
    Clock::duration interval(Key key) const;
    // The passes' period.
    Clock::duration period(Clock::time_point now) const;

private:
    struct Stream {
        std::deque<Clock::time_point> arrivals;  // the latest, oldest first
        Clock::duration interval{};              // from arrivals
        bool waiting = false;
    };
    static Clock::duration intervalOf(const std::deque<Clock::time_point> &arrivals);

    std::unordered_map<Key, Stream> streams_;
    std::optional<Clock::time_point> lastPass_;  // on the grid
};

// The application's pacer for the views' repaints. Main thread only.
class WzRedrawPacer : public QObject {
    Q_OBJECT
public:
    // Made on first use as a child of the application object.
    static WzRedrawPacer &shared();

    // `view` has a new picture: `surface` (the widget that draws it) is
    // repainted (QWidget::update) at the next pass. The streams are timed
    // per view, however many of them one surface draws.
    void pictureArrived(QWidget *view, QWidget *surface);
    // `view` still holds a picture after a repaint: `surface` is repainted
    // again at the next pass.
    void pictureWaiting(QWidget *view, QWidget *surface);

private:
    explicit WzRedrawPacer(QObject *parent);
    void follow(QWidget *view, QWidget *surface);
    void redrawWaiting();
    void schedule(bool mayDrawNow);

    WzRedrawPacing pacing_;
    QHash<const void *, QPointer<QWidget>> views_;
    QTimer timer_;
};
