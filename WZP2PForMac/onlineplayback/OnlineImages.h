#pragma once
// The pictures of the remote playback page by the names the interface uses
// ("playPlay", "barV_Voice_open" ...): the shell's image of that name when it
// has one, else our own simple drawing, made once and kept.
#include <QPixmap>
#include <QString>

namespace wz::online {

// A null pixmap for a name nobody draws.
QPixmap imageNamed(const QString &name);

}  // namespace wz::online
