#pragma once
// When the video views repaint. Every repaint of a view is followed by a
// composition of its whole window, and under a software OpenGL renderer a
// composition costs as much as drawing every view of the window again,
// however few of them changed. Repainting each view as its picture comes
// would compose a grid of N cameras N times per frame interval; pacing the
// repaints makes one composition draw the new pictures of all of them.
#include <QElapsedTimer>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <chrono>
#include <optional>
#include <unordered_map>
#include <vector>

// The rule, apart from widgets and timers. A picture waits for the pass that
// draws it until either
//  - every stream whose next picture is expected soon has one waiting too, or
//  - its own stream's next picture is near: kHold of the stream's picture
//    interval, at most kLongestHold, and less by twice the time a pass has
//    recently taken to be composed and by kJitter, so that waiting never
//    costs a picture.
// The first picture of a stream, whose interval is not known yet, is drawn at
// once, and so is every picture of a lone stream or of a main thread too
// busy to wait.
class WzRedrawPacing {
public:
    using Clock = std::chrono::steady_clock;
    using Key = const void *;
    // Share of a stream's picture interval that its picture may wait.
    static constexpr double kHold = 0.75;
    // How early a stream's next picture may come.
    static constexpr std::chrono::milliseconds kJitter{4};
    static constexpr std::chrono::milliseconds kLongestHold{100};
    // A gap longer than this is a stall, not the stream's rate.
    static constexpr std::chrono::milliseconds kStall{1000};

    void pictureArrived(Key key, Clock::time_point now);
    // When the waiting pictures are to be drawn; none while nothing waits.
    std::optional<Clock::time_point> due(Clock::time_point now) const;
    // The keys of the waiting pictures, which no longer wait.
    std::vector<Key> takeWaiting();
    void forget(Key key) { streams_.erase(key); }
    // A pass took `time` from its updates until the windows were composed.
    void passTook(Clock::duration time);

    // The stream's estimated picture interval (zero until known).
    Clock::duration interval(Key key) const;

private:
    struct Stream {
        bool seen = false;
        Clock::time_point last;      // latest picture
        Clock::duration interval{};  // smoothed gap between pictures
        bool waiting = false;
        Clock::time_point waitingSince;
    };
    Clock::duration hold(const Stream &s) const;

    std::unordered_map<Key, Stream> streams_;
    Clock::duration passTime_{};  // smoothed
};

// The application's pacer for the views' repaints. Main thread only.
class WzRedrawPacer : public QObject {
    Q_OBJECT
public:
    // Made on first use as a child of the application object.
    static WzRedrawPacer &shared();

    // `view` has a new picture: it is repainted (QWidget::update) when the
    // picture's turn comes.
    void pictureArrived(QWidget *view);

protected:
    bool event(QEvent *event) override;

private:
    explicit WzRedrawPacer(QObject *parent);
    void redrawWaiting();
    void schedule();

    WzRedrawPacing pacing_;
    QHash<const void *, QPointer<QWidget>> views_;
    QTimer timer_;
    QElapsedTimer passTimer_;  // running from a pass until its windows are composed
};
