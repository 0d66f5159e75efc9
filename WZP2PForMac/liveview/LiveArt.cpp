/*
 * Draws the live page's images in code. imageNamed maps a name to a pixmap: makeImage builds it
 * once and a static cache keeps it, except layout-chooser names, which are redrawn on each call.
 * Each image starts from drawn, which paints on a transparent antialiased pixmap. Status icons,
 * control-bar faces and state dots share helpers that differ only in colour, glyph and size. Names
 * not matched here go to controlImage.
 */
#include "WZP2PForMac/liveview/LiveArt.h"

#include "WZP2PForMac/liveview/LiveTotalView.h"

#include <QHash>
#include <QPainter>
#include <QPainterPath>

#include <functional>

namespace wz::liveart {

namespace {

using Paint = std::function<void(QPainter &, const QRectF &)>;

QPixmap drawn(int w, int h, const Paint &paint) {
    QPixmap pm(w, h);
    // Transparent fill, so anything outside the painted shapes shows what lies behind the image.
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    paint(p, QRectF(0, 0, w, h));
    return pm;
}

// A status icon: a rounded square in the state's colour with a glyph.
QPixmap statusIcon(QColor face, const std::function<void(QPainter &, const QRectF &)> &glyph) {
    return drawn(19, 18, [&](QPainter &p, const QRectF &r) {
        p.setPen(Qt::NoPen);
        p.setBrush(face);
        // A 19×18 plate inset by 1 on each side with corner radius 3; the glyph that follows is
        // stroked in a white 1.6 round-capped pen.
        p.drawRoundedRect(r.adjusted(1, 1, -1, -1), 3, 3);
        p.setPen(QPen(Qt::white, 1.6, Qt::SolidLine, Qt::RoundCap));
        p.setBrush(Qt::NoBrush);
        glyph(p, r);
    });
}

void microphone(QPainter &p, const QRectF &r) {
    p.drawRoundedRect(QRectF(r.center().x() - 2.5, 3.5, 5, 8), 2.5, 2.5);
    p.drawLine(QPointF(r.center().x(), 12.5), QPointF(r.center().x(), 15));
}

void speaker(QPainter &p, const QRectF &r) {
    QPainterPath s;
    s.moveTo(4, 7);
    s.lineTo(7, 7);
    s.lineTo(10, 4);
    s.lineTo(10, 14);
    s.lineTo(7, 11);
    s.lineTo(4, 11);
    s.closeSubpath();
    p.drawPath(s);
    // Qt angles are in sixteenths of a degree from 3 o'clock, so this arc sweeps 120° centred on
    // the right: the sound wave.
    p.drawArc(QRectF(r.width() - 9, 5, 5, 8), -60 * 16, 120 * 16);
}

void bell(QPainter &p, const QRectF &r) {
    // 0 to 180° is the bell's upper half.
    p.drawArc(QRectF(r.center().x() - 4, 3, 8, 10), 0, 180 * 16);
    p.drawLine(QPointF(r.center().x() - 4, 8), QPointF(r.center().x() - 5, 13));
    p.drawLine(QPointF(r.center().x() + 4, 8), QPointF(r.center().x() + 5, 13));
    p.drawLine(QPointF(r.center().x() - 5, 13), QPointF(r.center().x() + 5, 13));
}

void recordDot(QPainter &p, const QRectF &r) {
    p.setBrush(Qt::white);
    p.drawEllipse(r.center(), 3.5, 3.5);
}

// A control-bar face: a dark rounded plate, lit when on, with a glyph.
QPixmap barFace(bool on, const std::function<void(QPainter &, const QRectF &)> &glyph, int w = 35, int h = 20) {
    return drawn(w, h, [&](QPainter &p, const QRectF &r) {
        // The on state has a lighter border and a blue fill.
        p.setPen(QPen(on ? QColor(120, 200, 255) : QColor(110, 130, 150), 1));
        p.setBrush(on ? QColor(44, 110, 170) : QColor(48, 68, 84));
        p.drawRoundedRect(r.adjusted(0.5, 0.5, -0.5, -0.5), 4, 4);
        p.setPen(QPen(on ? QColor(255, 255, 255) : QColor(200, 210, 220), 1.6, Qt::SolidLine, Qt::RoundCap));
        p.setBrush(Qt::NoBrush);
        glyph(p, r);
    });
}

// A layout chooser face: the windows the layout lays out, lit and placed as
// the grid places them (worked out on a large grid, then scaled down); a
// layout without windows shows the dark plate alone.
QPixmap layoutFace(int layout, wz::livegrid::LayoutNumbering numbering) {
    return drawn(28, 28, [layout, numbering](QPainter &p, const QRectF &r) {
        p.setPen(QPen(QColor(200, 215, 230), 1));
        p.setBrush(QColor(48, 68, 84));
        p.drawRect(r.adjusted(1.5, 1.5, -1.5, -1.5));
        const QRectF in = r.adjusted(4, 4, -4, -4);
        // Frames are laid out on a 600×600 grid and then scaled into the 20×20 inset.
        const QSizeF grid(600, 600);
        const int count = wz::livegrid::windowsOfLayout(layout, numbering);
        const int perRow = wz::livegrid::regularPerRow(layout, numbering);
        const bool irregular = wz::livegrid::isIrregular(layout, numbering);
        p.setBrush(QColor(96, 128, 152));
        for (int i = 0; i < count; ++i) {
            const QRectF f = irregular ? wz::livegrid::irregularFrame(i, count, grid)
                                       : wz::livegrid::regularFrame(i, perRow, grid);
            if (f.isEmpty()) continue;
            // The grid's frames have their origin at the bottom-left.
            const double sx = in.width() / grid.width(), sy = in.height() / grid.height();
            // The y axis is flipped: a frame at y 0 with height 300 gets top 4 + 300·(20/600) =
            // 14, the lower half.
            p.drawRect(QRectF(in.left() + f.x() * sx, in.top() + (grid.height() - f.y() - f.height()) * sy,
                              f.width() * sx, f.height() * sy));
        }
    });
}

QPixmap stateDot(QColor c) {
    return drawn(16, 16, [c](QPainter &p, const QRectF &r) {
        p.setPen(QPen(c.darker(140), 1));
        p.setBrush(c);
        p.drawEllipse(r.adjusted(3, 3, -3, -3));
    });
}

QPixmap makeImage(const QString &name) {
    const QColor idle(90, 110, 125), green(40, 170, 80), red(210, 50, 50), orange(230, 140, 30);
    if (name == QLatin1String("singelTipBar"))
        return drawn(64, 20, [](QPainter &p, const QRectF &r) { p.fillRect(r, QColor(20, 30, 38, 210)); });
    if (name == QLatin1String("half_singelTipBar"))
        return drawn(81, 20, [](QPainter &p, const QRectF &r) { p.fillRect(r, QColor(28, 42, 52, 230)); });
    if (name == QLatin1String("talk_nor")) return statusIcon(idle, microphone);
    if (name == QLatin1String("talk_Sel")) return statusIcon(green, microphone);
    if (name == QLatin1String("voiceClose_nor")) return statusIcon(idle, speaker);
    if (name == QLatin1String("voiceClose_sel")) return statusIcon(green, speaker);
    if (name == QLatin1String("alarm_nor")) return statusIcon(idle, bell);
    if (name == QLatin1String("alarm_isAlarm")) return statusIcon(orange, bell);
    if (name == QLatin1String("videoRec_nor")) return statusIcon(idle, recordDot);
    if (name == QLatin1String("videoRec_sel")) return statusIcon(red, recordDot);

    if (name == QLatin1String("talkback_nor") || name == QLatin1String("talkback_sel"))
        return barFace(name.endsWith(QLatin1String("sel")), microphone);
    if (name == QLatin1String("barV_Voice_close") || name == QLatin1String("barV_Voice_open"))
        return barFace(name.endsWith(QLatin1String("open")), speaker, 18, 18);
    if (name == QLatin1String("record_nor") || name == QLatin1String("record_sel"))
        return barFace(name.endsWith(QLatin1String("sel")), recordDot);
    if (name == QLatin1String("takePhoto") || name == QLatin1String("takePhoto_moveOn"))
        return barFace(name.endsWith(QLatin1String("moveOn")), [](QPainter &p, const QRectF &r) {
            p.drawRoundedRect(QRectF(r.center().x() - 7, 5, 14, 10), 2, 2);
            p.drawEllipse(r.center() + QPointF(0, 0), 3, 3);
        });
    if (name == QLatin1String("showMode") || name == QLatin1String("showMode_sel"))
        return barFace(name.endsWith(QLatin1String("sel")), [](QPainter &p, const QRectF &r) {
            const QRectF g(r.center().x() - 6, 4, 12, 12);
            p.drawRect(g);
            p.drawLine(QPointF(g.center().x(), g.top()), QPointF(g.center().x(), g.bottom()));
            p.drawLine(QPointF(g.left(), g.center().y()), QPointF(g.right(), g.center().y()));
        });

    if (name == QLatin1String("dev_stateNotConnect")) return stateDot(QColor(150, 150, 150));
    if (name == QLatin1String("dev_stateNormal")) return stateDot(green);
    if (name == QLatin1String("dev_stateConnectFail")) return stateDot(red);
    if (name == QLatin1String("dev_stateWrongPassword")) return stateDot(QColor(230, 200, 40));
    if (name == QLatin1String("dev_stateLiveShow")) return stateDot(QColor(60, 150, 240));
    if (name == QLatin1String("dev_stateRecord")) return stateDot(red.lighter(120));
    if (name == QLatin1String("dev_stateAlert")) return stateDot(orange);
    if (name == QLatin1String("dev_stateRecordAndAlert"))
        return drawn(16, 16, [&](QPainter &p, const QRectF &) {
            p.setPen(Qt::NoPen);
            p.setBrush(red);
            // Left half red and right half orange: each pie sweeps 180° counter-clockwise from 90°
            // or −90°.
            p.drawPie(QRectF(3, 3, 10, 10), 90 * 16, 180 * 16);
            p.setBrush(orange);
            p.drawPie(QRectF(3, 3, 10, 10), -90 * 16, 180 * 16);
        });
    if (name == QLatin1String("zone"))
        return drawn(16, 16, [](QPainter &p, const QRectF &) {
            p.setPen(QPen(QColor(230, 235, 240), 1));
            p.setBrush(QColor(70, 120, 170));
            p.drawRect(QRectF(2.5, 4.5, 11, 8));
            p.drawLine(QPointF(2.5, 6.5), QPointF(13.5, 6.5));
        });
    if (name == QLatin1String("devStateForStateCell"))
        return drawn(16, 16, [](QPainter &p, const QRectF &) {
            p.setPen(QPen(QColor(220, 225, 230), 1.2));
            p.drawLine(QPointF(4, 4), QPointF(4, 10));
            p.drawLine(QPointF(4, 10), QPointF(11, 10));
        });
    // Any other name is handed to controlImage.
    return controlImage(name);
}

}  // namespace

QPixmap layoutChooserImage(int layout, wz::livegrid::LayoutNumbering numbering) {
    // A layout index out of range yields an empty pixmap.
    if (layout < 0 || layout >= wz::livegrid::kLayoutCount) return {};
    return layoutFace(layout, numbering);
}

QPixmap imageNamed(const QString &name) {
    // "choseWinModeIMG_<layout + 1>": the running build numbers its layouts
    // its own way.
    if (name.startsWith(QLatin1String("choseWinModeIMG_"))) {
        bool ok = false;
        // Takes the text after the 16-character prefix: "choseWinModeIMG_4" gives 4, then layout
        // 3. A non-number gives an empty pixmap. This path skips the cache, so the current
        // numbering is always used.
        const int n = name.mid(16).toInt(&ok);
        return ok ? layoutChooserImage(n - 1, LiveTotalView::layoutNumbering()) : QPixmap();
    }
    static QHash<QString, QPixmap> cache;
    // Every result of makeImage is cached, including whatever controlImage returns.
    if (auto it = cache.constFind(name); it != cache.constEnd()) return *it;
    QPixmap pm = makeImage(name);
    cache.insert(name, pm);
    return pm;
}

}  // namespace wz::liveart
