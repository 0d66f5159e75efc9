/*
 * Turns the picture names used by the remote playback page into images. imageNamed looks the name
 * up in a fixed table of drawing functions. For a name in the table, it passes that function and
 * the side kSide to the shell's imageNamedOrDrawn. For any other name, it asks the shell's
 * imageNamed by name alone. The helper painters share kInk, kAccent and the coordinates of one
 * 64-point square. Each table entry is a captureless lambda that converts to a plain function
 * pointer.
 */
#include "WZP2PForMac/onlineplayback/OnlineImages.h"

#include "WZP2PForMac/shell/images/ShellArt.h"

#include <QHash>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>


namespace wz::online {

namespace {

// The side of the drawing square. corners and buttonFace follow it, but the other painters use
// fixed points, so changing it means rescaling those points too.
constexpr int kSide = 64;
const QColor kInk(220, 230, 238);
const QColor kAccent(90, 170, 230);

// The apex sits at (50,32), the square's vertical middle, and the base runs along x=22 from y=14
// to y=50.
void triangle(QPainter &p, const QColor &c)
{
    QPainterPath path;
    path.moveTo(22, 14);
    path.lineTo(50, 32);
    path.lineTo(22, 50);
    path.closeSubpath();
    p.fillPath(path, c);
}

void speaker(QPainter &p, bool open)
{
    QPainterPath body;
    body.moveTo(10, 24);
    body.lineTo(22, 24);
    body.lineTo(36, 12);
    body.lineTo(36, 52);
    body.lineTo(22, 40);
    body.lineTo(10, 40);
    body.closeSubpath();
    p.fillPath(body, kInk);
    // The muted speaker draws its cross in red. Arcs and cross both use a 4-point round-capped
    // pen.
    p.setPen(QPen(open ? kInk : QColor(230, 80, 70), 4, Qt::SolidLine, Qt::RoundCap));
    if (open) {
        // Qt angles are in sixteenths of a degree, so a start of -60*16 and a span of 120*16 give
        // a 120° arc facing right, ahead of the cone. A second, larger arc follows.
        p.drawArc(QRectF(30, 20, 16, 24), -60 * 16, 120 * 16);
        p.drawArc(QRectF(30, 12, 26, 40), -60 * 16, 120 * 16);
    } else {
        p.drawLine(42, 24, 56, 40);
        p.drawLine(56, 24, 42, 40);
    }
}

void camera(QPainter &p, const QColor &c)
{
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    p.drawRoundedRect(QRectF(8, 20, 48, 32), 6, 6);
    p.drawRect(QRectF(24, 14, 16, 8));
    p.setBrush(QColor(30, 45, 56));
    p.drawEllipse(QPointF(32, 36), 10, 10);
}

void corners(QPainter &p, const QColor &c)
{
    p.setPen(QPen(c, 5, Qt::SolidLine, Qt::SquareCap));
    for (int sx : {0, 1})
        for (int sy : {0, 1}) {
            // For sx=1, sy=0 the corner point is (52,12), and the two arms run to (40,12) and
            // (52,24), pointing inward.
            const int x = sx ? kSide - 12 : 12, y = sy ? kSide - 12 : 12;
            const int dx = sx ? -12 : 12, dy = sy ? -12 : 12;
            p.drawLine(x, y, x + dx, y);
            p.drawLine(x, y, x, y + dy);
        }
}

void buttonFace(QPainter &p, QColor top, QColor bottom)
{
    QLinearGradient g(0, 0, 0, kSide);
    g.setColorAt(0, top);
    g.setColorAt(1, bottom);
    p.fillRect(0, 0, kSide, kSide, g);
    // A 2-point frame, inset by 1, in a lighter shade of the top colour.
    p.setPen(QPen(top.lighter(130), 2));
    p.drawRect(1, 1, kSide - 2, kSide - 2);
}

void arrow(QPainter &p, bool pointsRight)
{
    p.fillRect(0, 0, kSide, kSide, QColor(60, 88, 108));
    QPainterPath path;
    // pointsRight puts the base at x=12 and the tip at x=52; otherwise the triangle is mirrored.
    const double a = pointsRight ? 12 : 52, b = pointsRight ? 52 : 12;
    path.moveTo(a, 12);
    path.lineTo(b, 32);
    path.lineTo(a, 52);
    path.closeSubpath();
    p.fillPath(path, kInk);
}

using Draw = void (*)(QPainter &);

// The stand-ins, drawn on a square of kSide points and scaled by their views.
const QHash<QString, Draw> &drawings()
{
    // A function-local static, built once on the first call. "fullScreeen" reuses the corners
    // drawing of "scale_nor", and "lucency_Image" draws nothing on its canvas.
    static const QHash<QString, Draw> all = {
        {QStringLiteral("playPlay"), [](QPainter &p) { triangle(p, kInk); }},
        {QStringLiteral("pausePlay"), [](QPainter &p) {
             p.fillRect(QRectF(18, 14, 10, 36), kInk);
             p.fillRect(QRectF(36, 14, 10, 36), kInk);
         }},
        {QStringLiteral("stopPlay"), [](QPainter &p) { p.fillRect(QRectF(18, 18, 28, 28), kInk); }},
        {QStringLiteral("takePhoto"), [](QPainter &p) { camera(p, kInk); }},
        {QStringLiteral("takePhoto_moveOn"), [](QPainter &p) { camera(p, kAccent); }},
        {QStringLiteral("scale_nor"), [](QPainter &p) { corners(p, kInk); }},
        {QStringLiteral("scale_sel"), [](QPainter &p) { corners(p, kAccent); }},
        {QStringLiteral("fullScreeen"), [](QPainter &p) { corners(p, kInk); }},
        {QStringLiteral("barV_Voice_open"), [](QPainter &p) { speaker(p, true); }},
        {QStringLiteral("barV_Voice_close"), [](QPainter &p) { speaker(p, false); }},
        {QStringLiteral("leftBottom_Btn_nor"), [](QPainter &p) { buttonFace(p, QColor(62, 92, 114), QColor(44, 66, 82)); }},
        {QStringLiteral("leftBottom_Btn_sel"), [](QPainter &p) { buttonFace(p, QColor(80, 140, 190), QColor(52, 100, 140)); }},
        {QStringLiteral("closeShowLeftV_Btn_open"), [](QPainter &p) { arrow(p, true); }},
        {QStringLiteral("closeShowLeftV_Btn_close"), [](QPainter &p) { arrow(p, false); }},
        {QStringLiteral("lucency_Image"), [](QPainter &) {}},
    };
    return all;
}

}  // namespace

QPixmap imageNamed(const QString &name)
{
    const auto d = drawings().constFind(name);
    // d is only dereferenced when the name was found. *d is the stored Draw function.
    return d == drawings().constEnd() ? wz::shell::imageNamed(name) : wz::shell::imageNamedOrDrawn(name, kSide, *d);
}

}  // namespace wz::online
