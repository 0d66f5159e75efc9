#pragma once
// Short feedback: a white notice box with one centred text in the middle of a
// view, for a fixed time (timed notice) or until removed (wait notice). The
// blocking form also covers the view with a click-absorbing button and dims
// the window with the film. One notice at a time for the whole application.
#include <QRectF>
#include <QSizeF>
#include <QString>

#include <chrono>

class QWidget;

class AddProgressView {
public:
    // isCanTouch true: the window stays usable; false: the notice blocks it.
    static void addProgressViewWithTime(QWidget *view, double seconds, bool isCanTouch, const QString &text);
    // Stays until deleteProgressViewIsCanTouch with the same flag. A blocking
    // wait that nobody ends is ended after blockingWaitTimeout() with a notice.
    static void addProgressViewIsCanTouch(QWidget *view, bool isCanTouch, const QString &text);
    // Removes the notice box; with false also the cover and the film.
    static void deleteProgressViewIsCanTouch(QWidget *view, bool isCanTouch);

    // Spare pieces: a cover alone (only for false) and an invisible click shield.
    static void addProgressViewIsCanNotTouch(QWidget *view, bool flag);
    static void addTheJustOneInsulationView(QWidget *view);
    static void deleteTheJustOneInsulationView(QWidget *view);

    // Layout, bottom-left points: the box in a receiver of `receiver` size,
    // and the text within the box for a measured text height.
    static QRectF noticeBoxFrame(const QSizeF &receiver);
    static QRectF noticeTextFrame(double measuredTextHeight);

    // The widgets now in the slots (null when empty).
    static QWidget *noticeBox();
    static QWidget *noticeText();
    static QWidget *coverButton();
    static QWidget *clickShield();

    static std::chrono::milliseconds blockingWaitTimeout();
    static void setBlockingWaitTimeout(std::chrono::milliseconds timeout);
    // Shown (1.5 s, window usable) when a blocking wait runs out.
    static QString waitTimeoutText();
};
