#pragma once
// The local playback page's images by the names the interface uses
// ("playPlay", "barV_Voice_close" …): the shell's image of that name when it
// has one, else our own simple drawing. Main thread.
#include <QPixmap>
#include <QString>

namespace wz::localplay {

// A null pixmap for a name neither knows.
QPixmap imageNamed(const QString &name);

}  // namespace wz::localplay
