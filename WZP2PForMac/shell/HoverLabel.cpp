/*
 * Decides where a floating notice label goes, creates it, and tracks the mouse across a control so
 * callers can show and remove that label. showHoverLabel measures the text unwrapped and wrapped
 * at the parent's width, hands both to hoverLabelFrame, and places a mouse-transparent label at
 * the frame it returns. trackMouse turns Qt enter, move, leave and hide events into positions for
 * MouseTrackingArea::update, which reports only changes between inside and outside.
 */
#include "WZP2PForMac/shell/HoverLabel.h"

#include "WZP2PForMac/shell/Geometry.h"
#include "WZP2PForMac/shell/TextMeasure.h"

#include <QEnterEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QWidget>

namespace wz::shell {

std::optional<QRectF> hoverLabelFrame(const HoverLabelInput &in) {
    const double w2 = in.wrappedSize.width(), h2 = in.wrappedSize.height();
    // Text that wraps at the superview's width is taller than its one-line height.
    const bool wraps = h2 > in.oneLineHeight;
    // Text within 2 points of the control's width counts as not fitting; for example, 98-point
    // text in a 100-point control is too wide.
    const bool tooWide = w2 + 2 >= in.controlFrame.width();
    bool show;
    // Buttons set to always notify show any non-empty text, even text that fits.
    if (in.control == HoverControl::Button && in.alwaysShowNotice && !in.textIsEmpty) show = true;
    else show = wraps || tooWide;
    if (!show) return std::nullopt;

    const QRectF &c = in.controlFrame;
    // The label is 8 points wider and 2 taller than the text, right-aligned with the control and
    // clamped at x = 0.
    double w = w2 + 8;
    const double h = h2 + 2;
    double x = c.right() - w;
    if (x <= 0) x = 0;
    double y = c.top() - h;  // below the control: QRectF::top() is the smaller y
    // With no room on that side, the label moves to the control's other edge.
    if (y <= 0) y = c.bottom();
    // A label that wraps or is too wide takes the superview's full width. For example, a button in
    // a 300-wide superview gets x 0 and w 300.
    if (w + 2 > in.superviewSize.width() || wraps) {
        w = in.superviewSize.width();
        if (in.control == HoverControl::Button) x = 0;
        else x = std::max(0.0, c.right() - w);
    }
    return QRectF(x, y, w, h);
}

QLabel *showHoverLabel(QWidget *control, HoverControl kind, bool alwaysShowNotice, const QString &text,
                       const QFont &font) {
    QWidget *superview = control->parentWidget();
    if (!superview) return nullptr;
    HoverLabelInput in;
    in.control = kind;
    in.alwaysShowNotice = alwaysShowNotice;
    in.textIsEmpty = text.isEmpty();
    in.controlFrame = geo::frameOf(control);
    in.superviewSize = superview->size();
    // A 10000-wide limit measures the text on one line.
    in.oneLineHeight = sizeForLblContent(text, 10000, font).height();
    in.wrappedSize = sizeForLblContent(text, superview->width(), font);
    const auto frame = hoverLabelFrame(in);
    if (!frame) return nullptr;

    auto *label = new QLabel(text, superview);
    label->setObjectName(QStringLiteral("HoverLabel"));
    label->setFont(font);
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    // Disabled and transparent to the mouse, the label leaves the mouse events to the control
    // beneath it.
    label->setEnabled(false);
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    label->setStyleSheet(QStringLiteral("QLabel { color: black; background: white; border: 1px solid black; }"));
    geo::setFrame(label, *frame);
    label->raise();
    label->show();
    return label;
}

MouseTrackingArea::Event MouseTrackingArea::update(std::optional<QPointF> pos, bool windowIsActive) {
    const bool now = pos && rect_.contains(*pos);
    // Only a change between inside and outside reports anything, so repeated moves inside give one
    // event.
    if (now == inside_) return Event::None;
    inside_ = now;
    // Entry counts only in the active window; an exit always removes the label.
    if (now && !windowIsActive) return Event::None;
    return now ? Event::Entered : Event::Exited;
}

bool isMouseTrackingEvent(const QEvent *e) {
    switch (e->type()) {
    case QEvent::Enter:
    case QEvent::MouseMove:
    case QEvent::Leave:
    case QEvent::Hide: return true;
    default: return false;
    }
}

void trackMouse(std::optional<MouseTrackingArea> &area, const QWidget *control, const QEvent *e,
                const std::function<void()> &entered, const std::function<void()> &exited) {
    if (!area) return;
    std::optional<QPointF> pos;
    switch (e->type()) {
    case QEvent::Enter: pos = static_cast<const QEnterEvent *>(e)->position(); break;
    case QEvent::MouseMove: pos = static_cast<const QMouseEvent *>(e)->position(); break;
    case QEvent::Leave:
    // Leave and Hide carry no position, which update treats as outside.
    case QEvent::Hide: break;
    // Any other event leaves the area untouched.
    default: return;
    }
    switch (area->update(pos, control->isActiveWindow())) {
    case MouseTrackingArea::Event::Entered: entered(); break;
    case MouseTrackingArea::Event::Exited: exited(); break;
    case MouseTrackingArea::Event::None: break;
    }
}

}  // namespace wz::shell
