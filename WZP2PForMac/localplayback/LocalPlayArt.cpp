/*
 * Supplies the local playback page's images by name. A fixed set of bar, pane-tab, button and
 * menu-check icons is described here as a canvas size plus painting code, and imageNamed hands
 * that description to the shell's imageNamedOrDrawn; any other name goes straight to the shell's
 * imageNamed. Each description is wrapped by drawn, which clears the outline and sets the ink fill
 * before the icon's own code runs, so an icon only touches the pen or brush where it differs.
 * Coordinates are pixels on the icon's own canvas.
 */
#include "WZP2PForMac/localplayback/LocalPlayArt.h"

#include "WZP2PForMac/shell/images/ShellArt.h"

#include <QPainter>
#include <QPainterPath>

#include <functional>
#include <optional>

namespace wz::localplay {

namespace {

// The volume icons use kH on both sides, a 40 by 40 canvas.
constexpr int kW = 70, kH = 40;  // the bar's icons: 1.75 : 1, as their buttons
const QColor kInk(220, 228, 236);
const QColor kAccent(58, 130, 205);

// A stand-in: its size and how it is drawn (filled in the ink colour, no outline, unless it says otherwise).
struct Drawing {
    // Pairs a canvas size with the code that paints on it; the code relies on the defaults that
    // drawn sets.
    QSize size;
    std::function<void(QPainter &)> paint;
};

Drawing drawn(int w, int h, std::function<void(QPainter &)> paint) {
    // The wrapper resets pen and brush on every call, so one icon's pen or colour changes never
    // carry over into another icon.
    return {QSize(w, h), [paint = std::move(paint)](QPainter &p) {
                p.setPen(Qt::NoPen);
                p.setBrush(kInk);
                paint(p);
            }};
}

// A right-pointing triangle in the box (x, y, w, h) with its tip at the middle of the right edge;
// playPlay's box 27, 8, 20, 24 puts the tip at (47, 20).
void triangle(QPainter &p, double x, double y, double w, double h) {
    QPainterPath t;
    t.moveTo(x, y);
    t.lineTo(x + w, y + h / 2);
    t.lineTo(x, y + h);
    t.closeSubpath();
    p.drawPath(t);
}

// The body spans x 8 to 16 and the cone widens to x 26; the volume icons draw their waves or their
// cross from x 22 onward, to the right of it.
void speaker(QPainter &p) {
    p.drawRect(QRectF(8, 14, 8, 12));
    QPainterPath cone;
    cone.moveTo(16, 14);
    cone.lineTo(26, 6);
    cone.lineTo(26, 34);
    cone.lineTo(16, 26);
    cone.closeSubpath();
    p.drawPath(cone);
}

std::optional<Drawing> drawing(const QString &name) {
    if (name == QLatin1String("playPlay")) return drawn(kW, kH, [](QPainter &p) { triangle(p, 27, 8, 20, 24); });
    if (name == QLatin1String("pausePlay"))
        return drawn(kW, kH, [](QPainter &p) {
            p.drawRect(QRectF(26, 9, 6, 22));
            p.drawRect(QRectF(38, 9, 6, 22));
        });
    if (name == QLatin1String("stopPlay")) return drawn(kW, kH, [](QPainter &p) { p.drawRect(QRectF(25, 10, 20, 20)); });
    if (name == QLatin1String("nextFrame"))
        return drawn(kW, kH, [](QPainter &p) {
            triangle(p, 24, 9, 16, 22);
            p.drawRect(QRectF(42, 9, 5, 22));
        });
    if (name == QLatin1String("takePhoto") || name == QLatin1String("takePhoto_moveOn")) {
        // Both photo names share one shape and differ only in body colour, ink or accent; the lens
        // is filled with the colour the bar itself is filled with.
        const QColor body = name == QLatin1String("takePhoto") ? kInk : kAccent;
        return drawn(kW, kH, [body](QPainter &p) {
            p.setBrush(body);
            p.drawRoundedRect(QRectF(20, 11, 30, 21), 3, 3);
            p.drawRect(QRectF(29, 7, 12, 5));
            p.setBrush(QColor(33, 50, 62));
            // 21.5 is the body's vertical middle: 11 + 21 / 2.
            p.drawEllipse(QPointF(35, 21.5), 6, 6);
        });
    }
    if (name == QLatin1String("scale_nor") || name == QLatin1String("scale_sel")) {
        const QColor c = name == QLatin1String("scale_nor") ? kInk : kAccent;
        return drawn(kW, kH, [c](QPainter &p) {
            // Outline only: the brush is cleared and the pen carries the colour, 3 pixels wide.
            p.setBrush(Qt::NoBrush);
            p.setPen(QPen(c, 3));
            p.drawRect(QRectF(24, 9, 22, 22));
            p.drawLine(QPointF(29, 20), QPointF(41, 20));
        });
    }
    if (name == QLatin1String("fullScreeen"))
        return drawn(kW, kH, [](QPainter &p) {
            p.setBrush(Qt::NoBrush);
            p.setPen(QPen(kInk, 3));
            // Each entry is a corner plus the directions of its two 7-pixel strokes; (46, 9, -1,
            // 1) draws from the top-right corner left to x 39 and down to y 16.
            for (const auto &[x, y, dx, dy] : {std::array<double, 4>{24, 9, 1, 1}, {46, 9, -1, 1}, {24, 31, 1, -1},
                                               {46, 31, -1, -1}}) {
                p.drawLine(QPointF(x, y), QPointF(x + 7 * dx, y));
                p.drawLine(QPointF(x, y), QPointF(x, y + 7 * dy));
            }
        });
    if (name == QLatin1String("barV_Voice_open"))
        return drawn(kH, kH, [](QPainter &p) {
            speaker(p);
            p.setBrush(Qt::NoBrush);
            p.setPen(QPen(kInk, 2.5));
            // Qt measures angles in sixteenths of a degree, so each arc runs from -60° to +60°
            // around its box's right side: the inner arc in a 10 by 16 box, the outer in a 16 by
            // 28 box.
            p.drawArc(QRectF(22, 12, 10, 16), -60 * 16, 120 * 16);
            p.drawArc(QRectF(22, 6, 16, 28), -60 * 16, 120 * 16);
        });
    if (name == QLatin1String("barV_Voice_close"))
        return drawn(kH, kH, [](QPainter &p) {
            speaker(p);
            p.setPen(QPen(QColor(230, 90, 80), 3));
            // The two strokes cross at (33, 20), to the right of the cone.
            p.drawLine(QPointF(29, 14), QPointF(37, 26));
            p.drawLine(QPointF(37, 14), QPointF(29, 26));
        });
    if (name == QLatin1String("closeShowLeftV_Btn_open") || name == QLatin1String("closeShowLeftV_Btn_close")) {
        // A slim tab with an arrow pointing where the pane goes.
        const bool open = name == QLatin1String("closeShowLeftV_Btn_open");
        return drawn(12, 90, [open](QPainter &p) {
            p.setBrush(QColor(81, 117, 141));
            p.drawRect(QRectF(0, 0, 12, 90));
            p.setBrush(kInk);
            QPainterPath t;
            t.moveTo(open ? 9 : 3, 35);
            t.lineTo(open ? 3 : 9, 45);
            t.lineTo(open ? 9 : 3, 55);
            t.closeSubpath();
            p.drawPath(t);
        });
    }
    if (name == QLatin1String("leftBottom_Btn_nor") || name == QLatin1String("leftBottom_Btn_sel")) {
        const bool on = name == QLatin1String("leftBottom_Btn_sel");
        return drawn(192, 24, [on](QPainter &p) {
            // The selected name fills with the accent, the normal one with the tab colour; the
            // 1-pixel inset keeps the rounded shape whole on the 192 by 24 canvas.
            p.setBrush(on ? kAccent : QColor(81, 117, 141));
            p.drawRoundedRect(QRectF(1, 1, 190, 22), 5, 5);
        });
    }
    if (name == QLatin1String("menu_Select"))
        return drawn(16, 16, [](QPainter &p) {
            p.setBrush(Qt::NoBrush);
            p.setPen(QPen(kAccent, 2.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            // A check mark drawn as a round-capped polyline running down to (7, 12.5) and then up
            // to (13, 4).
            p.drawPolyline(QPolygonF({QPointF(3, 8.5), QPointF(7, 12.5), QPointF(13, 4)}));
        });
    // Names without a description return nothing here, so imageNamed sends them to the shell's own
    // lookup.
    return std::nullopt;
}

}  // namespace

QPixmap imageNamed(const QString &name) {
    const std::optional<Drawing> d = drawing(name);
    return d ? wz::shell::imageNamedOrDrawn(name, d->size, d->paint) : wz::shell::imageNamed(name);
}

}  // namespace wz::localplay
