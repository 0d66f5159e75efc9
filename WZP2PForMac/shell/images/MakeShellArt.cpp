// Draws the shell's images into PNG files at build time:
//   MakeShellArt <output folder>
// Each image is our own simple drawing under the name the interface asks for.
#include <QColor>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QString>

#include <cstdio>
#include <functional>

namespace {

bool draw(const QString &folder, const char *name, int w, int h, const std::function<void(QPainter &)> &paint) {
    QImage img(w, h, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    {
        QPainter p(&img);
        p.setRenderHint(QPainter::Antialiasing);
        paint(p);
    }
    const QString path = folder + QLatin1Char('/') + QLatin1String(name) + QLatin1String(".png");
    if (!img.save(path, "PNG")) {
        std::fprintf(stderr, "MakeShellArt: cannot write %s\n", qPrintable(path));
        return false;
    }
    return true;
}

// A rounded button face: a vertical gradient between two colours with a
// thin lighter rim.
void buttonFace(QPainter &p, int w, int h, QColor top, QColor bottom) {
    QLinearGradient g(0, 0, 0, h);
    g.setColorAt(0, top);
    g.setColorAt(1, bottom);
    QPainterPath path;
    path.addRoundedRect(QRectF(1, 1, w - 2, h - 2), h / 2.0, h / 2.0);
    p.fillPath(path, g);
    p.setPen(QPen(top.lighter(120), 2));
    p.drawPath(path);
}

}  // namespace

int main(int argc, char **argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: MakeShellArt <output folder>\n");
        return 2;
    }
    const QString out = QString::fromLocal8Bit(argv[1]);
    bool ok = true;

    // Title strip of the message windows: a dark band with a light line at its foot.
    ok &= draw(out, "titleBar_Image", 64, 27, [](QPainter &p) {
        QLinearGradient g(0, 0, 0, 27);
        g.setColorAt(0, QColor(52, 76, 96));
        g.setColorAt(1, QColor(38, 57, 71));
        p.fillRect(0, 0, 64, 27, g);
        p.fillRect(0, 26, 64, 1, QColor(90, 130, 160));
    });
    ok &= draw(out, "DeviceManage_Button_nor", 200, 60,
               [](QPainter &p) { buttonFace(p, 200, 60, QColor(226, 234, 242), QColor(170, 190, 210)); });
    ok &= draw(out, "DeviceManage_Button_sel", 200, 60,
               [](QPainter &p) { buttonFace(p, 200, 60, QColor(120, 180, 235), QColor(58, 130, 205)); });
    // Calendar of the date field: a page with two rings and a grid of days.
    ok &= draw(out, "openCalender_Image", 48, 48, [](QPainter &p) {
        p.setPen(QPen(QColor(220, 228, 236), 3));
        p.setBrush(QColor(58, 130, 205));
        p.drawRoundedRect(QRectF(5, 9, 38, 34), 4, 4);
        p.fillRect(QRectF(6.5, 10.5, 35, 8), QColor(230, 90, 80));
        p.setPen(QPen(QColor(220, 228, 236), 4, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(15, 5), QPointF(15, 13));
        p.drawLine(QPointF(33, 5), QPointF(33, 13));
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::white);
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 4; ++c) p.drawRect(QRectF(10 + c * 8, 22 + r * 6.5, 5, 4));
    });
    return ok ? 0 : 1;
}
