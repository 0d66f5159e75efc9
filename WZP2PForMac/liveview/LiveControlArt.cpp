// The images of the pan-tilt pad and lens buttons, the preset and tab
// buttons, the left-panel button, the control window's title bar and close
// button and the menu's check mark: our own simple drawings.
#include "WZP2PForMac/liveview/LiveArt.h"

#include <QPainter>
#include <QPainterPath>
#include <QtMath>

#include <functional>

namespace wz::liveart {

namespace {

QPixmap paint(int w, int h, const std::function<void(QPainter &, const QRectF &)> &f) {
    QPixmap pm(w, h);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    f(p, QRectF(0, 0, w, h));
    return pm;
}

// A round face, lit while pressed, with a white glyph.
QPixmap roundFace(bool down, const std::function<void(QPainter &, const QRectF &)> &glyph) {
    return paint(64, 64, [&](QPainter &p, const QRectF &r) {
        p.setPen(QPen(down ? QColor(140, 210, 255) : QColor(110, 135, 155), 2));
        p.setBrush(down ? QColor(44, 110, 170) : QColor(52, 76, 94));
        p.drawEllipse(r.adjusted(2, 2, -2, -2));
        p.setPen(QPen(Qt::white, 4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.setBrush(Qt::white);
        glyph(p, r);
    });
}

// Pad button n (0-8, column n % 3 from the left, row n / 3 from the bottom).
QPixmap padFace(int n, bool down) {
    return roundFace(down, [n](QPainter &p, const QRectF &r) {
        const int dx = n % 3 - 1, dy = 1 - n / 3;  // Qt's y grows downward
        if (dx == 0 && dy == 0) {
            p.drawEllipse(r.center(), 7, 7);
            return;
        }
        // An arrow with a shaft: a bare triangle turned 45 degrees reads as
        // pointing at its base, inward, while a shaft leaves no doubt.
        const double len = std::hypot(double(dx), double(dy));
        const QPointF d(dx / len, dy / len), across(-d.y(), d.x());
        const QPointF c = r.center();
        p.drawLine(c - d * 11, c + d * 4);
        QPainterPath head;
        head.moveTo(c + d * 19);
        head.lineTo(c + d * 5 + across * 9);
        head.lineTo(c + d * 5 - across * 9);
        head.closeSubpath();
        p.drawPath(head);
    });
}

// Lens button faces: a letter and a plus or minus.
QPixmap lensFace(const QString &letter, bool plus, bool down) {
    return roundFace(down, [&](QPainter &p, const QRectF &r) {
        QFont f = p.font();
        f.setPixelSize(24);
        f.setBold(true);
        p.setFont(f);
        p.drawText(QRectF(r.left() + 8, r.top(), r.width() / 2, r.height()), Qt::AlignCenter, letter);
        const QPointF c(r.center().x() + 10, r.center().y());
        p.drawLine(c - QPointF(7, 0), c + QPointF(7, 0));
        if (plus) p.drawLine(c - QPointF(0, 7), c + QPointF(0, 7));
    });
}

QPixmap plate(bool on) {
    return paint(60, 20, [on](QPainter &p, const QRectF &r) {
        p.setPen(QPen(on ? QColor(140, 210, 255) : QColor(90, 120, 140), 1));
        p.setBrush(on ? QColor(44, 110, 170) : QColor(48, 68, 84));
        p.drawRoundedRect(r.adjusted(0.5, 0.5, -0.5, -0.5), 3, 3);
    });
}

// The thin left-panel button: a bar with a small triangle pointing the way
// the panel will move.
QPixmap thinButton(bool pointsLeft) {
    return paint(8, 45, [pointsLeft](QPainter &p, const QRectF &r) {
        p.fillRect(r, QColor(70, 95, 115));
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::white);
        QPainterPath t;
        const double y = r.center().y();
        if (pointsLeft) {
            t.moveTo(1.5, y);
            t.lineTo(6.5, y - 5);
            t.lineTo(6.5, y + 5);
        } else {
            t.moveTo(6.5, y);
            t.lineTo(1.5, y - 5);
            t.lineTo(1.5, y + 5);
        }
        t.closeSubpath();
        p.drawPath(t);
    });
}

}  // namespace

QPixmap controlImage(const QString &name) {
    static const QString kDirect = QStringLiteral("cloudDeck_direct_");
    if (name.startsWith(kDirect)) {
        const bool down = name.endsWith(QLatin1String("_Down"));
        bool ok = false;
        const int n = name.mid(kDirect.size(), down ? name.size() - kDirect.size() - 5 : -1).toInt(&ok);
        if (!ok || n < 1 || n > 9) return {};
        return padFace(n - 1, down);
    }
    struct Lens {
        const char *name, *letter;
        bool plus;
    };
    static const Lens kLens[] = {{"cloudDeck_foucsin", "F", true},    {"cloudDeck_foucsout", "F", false},
                                 {"cloudDeck_zoomin", "Z", true},     {"cloudDeck_zoomout", "Z", false},
                                 {"cloudDeck_circlemax", "I", true},  {"cloudDeck_circlemin", "I", false}};
    for (const Lens &l : kLens) {
        const QString base = QLatin1String(l.name);
        if (name == base) return lensFace(QLatin1String(l.letter), l.plus, false);
        if (name == base + QLatin1String("_Down") || name == base + QLatin1String("_down"))
            return lensFace(QLatin1String(l.letter), l.plus, true);
    }
    if (name == QLatin1String("leftBottom_Btn_nor")) return plate(false);
    if (name == QLatin1String("leftBottom_Btn_sel")) return plate(true);
    if (name == QLatin1String("closeShowLeftV_Btn_open")) return thinButton(false);
    if (name == QLatin1String("closeShowLeftV_Btn_close")) return thinButton(true);
    if (name == QLatin1String("titleBar_Image"))
        return paint(100, 27, [](QPainter &p, const QRectF &r) {
            QLinearGradient g(r.topLeft(), r.bottomLeft());
            g.setColorAt(0, QColor(236, 236, 236));
            g.setColorAt(1, QColor(206, 206, 206));
            p.fillRect(r, g);
        });
    if (name == QLatin1String("app_Window_close_nor") || name == QLatin1String("app_Window_close_sel"))
        return paint(44, 24, [on = name.endsWith(QLatin1String("sel"))](QPainter &p, const QRectF &r) {
            p.fillRect(r, on ? QColor(200, 40, 40) : QColor(225, 225, 225));
            p.setPen(QPen(on ? Qt::white : QColor(60, 60, 60), 1.6));
            const QPointF c = r.center();
            p.drawLine(c + QPointF(-5, -5), c + QPointF(5, 5));
            p.drawLine(c + QPointF(-5, 5), c + QPointF(5, -5));
        });
    if (name == QLatin1String("menu_Select"))
        return paint(16, 16, [](QPainter &p, const QRectF &) {
            p.setPen(QPen(QColor(40, 40, 40), 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            p.drawPolyline(QPolygonF({QPointF(3, 8.5), QPointF(6.5, 12), QPointF(13, 4)}));
        });
    return {};
}

}  // namespace wz::liveart
