#pragma once
// Reading the settings pages off the test's X display: colours on screen and
// buttons by their titles.
#include "WZP2PForMac/shell/QMRButton.h"

#include <QImage>
#include <QList>
#include <QScreen>
#include <QString>
#include <QWidget>

#include <cstdlib>

namespace settingstest {

inline bool near(QRgb c, int r, int g, int b, int tolerance = 8) {
    return std::abs(qRed(c) - r) <= tolerance && std::abs(qGreen(c) - g) <= tolerance &&
           std::abs(qBlue(c) - b) <= tolerance;
}

// The colour on screen at a point of a widget.
inline QRgb pixelAt(QWidget *w, QPoint p) {
    const QPoint g = w->mapToGlobal(p);
    return w->screen()->grabWindow(0, g.x(), g.y(), 1, 1).toImage().pixel(0, 0);
}

// What the screen shows of the widget.
inline QImage screenOf(QWidget *w) {
    const QPoint g = w->mapToGlobal(QPoint(0, 0));
    return w->screen()->grabWindow(0, g.x(), g.y(), w->width(), w->height()).toImage();
}

inline QMRButton *buttonTitled(const QList<QMRButton *> &buttons, const QString &title) {
    for (QMRButton *b : buttons)
        if (b->text() == title) return b;
    return nullptr;
}

}  // namespace settingstest
