#pragma once
// The shell's images by the names the interface uses ("titleBar_Image" …).
#include <QPixmap>
#include <QString>

namespace wz::shell {

// A null pixmap when no image of that name exists.
QPixmap imageNamed(const QString &name);

}  // namespace wz::shell
