#pragma once
// The local playback page's images by the names the interface uses
// ("playPlay", "barV_Voice_close" …): the artwork's image of that name when
// it has one, else a simple stand-in drawn here. Main thread.
#include <QPixmap>
#include <QString>

namespace wz::localplay {

// A null pixmap for a name neither knows.
QPixmap imageNamed(const QString &name);

}  // namespace wz::localplay
