#pragma once
// Frames in the layouts are written as the interface was designed: points with
// the origin at the bottom-left of the parent. Qt places widgets from the
// top-left, so every frame crosses over here and nowhere else.
#include <QGuiApplication>
#include <QRectF>
#include <QScreen>
#include <QSizeF>
#include <QWidget>

namespace wz::geo {

// A bottom-left frame inside a parent of height `parentHeight`, as Qt's
// top-left rectangle. The mapping is its own inverse.
inline QRectF toQt(const QRectF &frame, qreal parentHeight) {
    return QRectF(frame.x(), parentHeight - frame.y() - frame.height(), frame.width(), frame.height());
}

inline QRectF fromQt(const QRectF &rect, qreal parentHeight) { return toQt(rect, parentHeight); }

// Widget geometry is whole pixels; round the edges, not origin and size
// separately, so that adjacent frames stay adjacent.
inline QRect toPixels(const QRectF &r) {
    const int left = qRound(r.left()), top = qRound(r.top());
    return QRect(left, top, qRound(r.right()) - left, qRound(r.bottom()) - top);
}

// The height frames of `w` are measured in: its parent's, or for a window
// the desktop's (windows are placed in screen points from the bottom-left).
inline qreal containerHeight(const QWidget *w) {
    if (!w->isWindow() && w->parentWidget()) return w->parentWidget()->height();
    const QScreen *screen = QGuiApplication::primaryScreen();
    return screen ? screen->virtualGeometry().bottom() + 1 : 0;
}

// Places `w` at a bottom-left frame within its parent (a window: on the desktop).
inline void setFrame(QWidget *w, const QRectF &frame) { w->setGeometry(toPixels(toQt(frame, containerHeight(w)))); }

// The widget's frame within its parent (a window: on the desktop), bottom-left.
inline QRectF frameOf(const QWidget *w) { return fromQt(QRectF(w->geometry()), containerHeight(w)); }

// A frame of `size` centred in `outer` (same formula in either orientation).
inline QRectF centered(const QRectF &outer, const QSizeF &size) {
    return QRectF(outer.x() + outer.width() / 2 - size.width() / 2,
                  outer.y() + outer.height() / 2 - size.height() / 2, size.width(), size.height());
}

}  // namespace wz::geo
