// Draws the tool's images into PNG files at build time:
//   MakeLanscoutArt <output folder>
// Each image is our own simple drawing under the name the pages ask for.
#include <QColor>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QString>

#include <cstdio>

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: MakeLanscoutArt <output folder>\n");
        return 2;
    }
    // "Show", the welcome picture: a camera on a stand sending waves to a
    // small network of three computers.
    QImage img(600, 600, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    {
        QPainter p(&img);
        p.setRenderHint(QPainter::Antialiasing);
        // The camera body and lens.
        QLinearGradient body(0, 170, 0, 290);
        body.setColorAt(0, QColor(236, 242, 248));
        body.setColorAt(1, QColor(170, 188, 206));
        QPainterPath camera;
        camera.addRoundedRect(QRectF(120, 170, 260, 120), 28, 28);
        p.fillPath(camera, body);
        p.setBrush(QColor(40, 56, 72));
        p.setPen(QPen(QColor(90, 130, 160), 8));
        p.drawEllipse(QPointF(180, 230), 42, 42);
        p.setBrush(QColor(58, 130, 205));
        p.setPen(Qt::NoPen);
        p.drawEllipse(QPointF(180, 230), 18, 18);
        p.setBrush(QColor(230, 90, 80));
        p.drawEllipse(QPointF(345, 195), 8, 8);
        // The stand.
        p.setBrush(QColor(170, 188, 206));
        p.drawRect(QRectF(240, 290, 20, 90));
        p.drawRoundedRect(QRectF(190, 375, 120, 18), 9, 9);
        // Waves.
        p.setBrush(Qt::NoBrush);
        for (int i = 0; i < 3; ++i) {
            p.setPen(QPen(QColor(58, 130, 205, 230 - 50 * i), 12, Qt::SolidLine, Qt::RoundCap));
            const qreal r = 50 + 38 * i;
            p.drawArc(QRectF(420 - r, 230 - r, 2 * r, 2 * r), -40 * 16, 80 * 16);
        }
        // The network: a line with three small screens.
        p.setPen(QPen(QColor(120, 200, 140), 8, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(100, 500), QPointF(500, 500));
        for (int i = 0; i < 3; ++i) {
            const qreal x = 130 + 150 * i;
            p.drawLine(QPointF(x + 35, 470), QPointF(x + 35, 500));
            p.setBrush(QColor(236, 242, 248));
            p.setPen(Qt::NoPen);
            p.drawRoundedRect(QRectF(x, 420, 70, 50), 6, 6);
            p.setPen(QPen(QColor(120, 200, 140), 8, Qt::SolidLine, Qt::RoundCap));
            p.setBrush(Qt::NoBrush);
        }
    }
    const QString path = QString::fromLocal8Bit(argv[1]) + QStringLiteral("/Show.png");
    if (!img.save(path, "PNG")) {
        std::fprintf(stderr, "MakeLanscoutArt: cannot write %s\n", qPrintable(path));
        return 1;
    }
    return 0;
}
