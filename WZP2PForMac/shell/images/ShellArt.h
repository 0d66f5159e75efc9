#pragma once
// The shell's images by the names the interface uses ("titleBar_Image" …).
#include <QPixmap>
#include <QSize>
#include <QString>

#include <functional>

class QPainter;

namespace wz::shell {

// A null pixmap when no image of that name exists.
QPixmap imageNamed(const QString &name);

// The image of that name; while the artwork has none, a stand-in drawn once
// by `draw` on a transparent square of `side` points (antialiased). Main
// thread only.
QPixmap imageNamedOrDrawn(const QString &name, int side, void (*draw)(QPainter &painter));
// The same with a stand-in of any size.
QPixmap imageNamedOrDrawn(const QString &name, const QSize &size, const std::function<void(QPainter &)> &draw);

}  // namespace wz::shell
