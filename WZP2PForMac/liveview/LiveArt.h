#pragma once
// The live page's images under the names the page uses ("talk_nor",
// "dev_stateNormal", "choseWinModeIMG_3" ...): our own simple drawings, made
// on first use and kept.
#include <QPixmap>
#include <QString>

namespace wz::liveart {

// A null pixmap for a name the page does not use. Main thread.
QPixmap imageNamed(const QString &name);
// The pan-tilt, tab and window-control images (LiveControlArt.cpp); null for
// another name.
QPixmap controlImage(const QString &name);

}  // namespace wz::liveart
