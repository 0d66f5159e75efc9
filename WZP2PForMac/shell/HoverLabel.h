#pragma once
// The floating label that QMRButton and QMRTextField show when the mouse
// rests on them and their text does not fit, and the tracking area that
// reports the mouse's entry and exit.
#include <QFont>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>

#include <functional>
#include <optional>

class QEvent;
class QLabel;
class QWidget;

namespace wz::shell {

enum class HoverControl { Button, TextField };

struct HoverLabelInput {
    HoverControl control = HoverControl::Button;
    bool alwaysShowNotice = false;  // buttons only
    bool textIsEmpty = false;
    QRectF controlFrame;            // in the superview, bottom-left points
    QSizeF superviewSize;
    double oneLineHeight = 0;       // the text's height unwrapped
    QSizeF wrappedSize;             // the text's size wrapped at the superview's width
};

// The label's frame in the superview (bottom-left points), or nothing when
// the text fits and the label is not shown.
std::optional<QRectF> hoverLabelFrame(const HoverLabelInput &in);

// Measures the control's text and, when hoverLabelFrame() says so, adds the
// label to the control's superview. Returns it, or null.
QLabel *showHoverLabel(QWidget *control, HoverControl kind, bool alwaysShowNotice, const QString &text,
                       const QFont &font);

// An area fixed at the bounds it was made with (it does not follow later
// resizes) that reports entry while the window is active, and exit.
class MouseTrackingArea {
public:
    enum class Event { None, Entered, Exited };
    explicit MouseTrackingArea(const QRectF &rect) : rect_(rect) {}
    // `pos` in the control's own top-left coordinates; null for "left the control".
    Event update(std::optional<QPointF> pos, bool windowIsActive);
    const QRectF &rect() const { return rect_; }
    bool inside() const { return inside_; }

private:
    QRectF rect_;
    bool inside_ = false;
};

// The events a tracking area follows: enter, move, leave and hide.
bool isMouseTrackingEvent(const QEvent *e);

// Feeds a control's enter, move, leave and hide events to its tracking area
// (if one is open) and calls `entered` or `exited` when the mouse crosses it.
void trackMouse(std::optional<MouseTrackingArea> &area, const QWidget *control, const QEvent *e,
                const std::function<void()> &entered, const std::function<void()> &exited);

}  // namespace wz::shell
