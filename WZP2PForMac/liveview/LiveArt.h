#pragma once
// The live page's images under the names the page uses ("talk_nor",
// "dev_stateNormal", "choseWinModeIMG_3" ...): our own simple drawings, made
// on first use and kept.
#include <QPixmap>
#include <QString>

#include "WZP2PForMac/liveview/LiveGridGeometry.h"

namespace wz::liveart {

// A null pixmap for a name the page does not use. Main thread.
QPixmap imageNamed(const QString &name);
// The layout chooser's picture of `layout` ("choseWinModeIMG_<layout + 1>"):
// the windows that layout shows in that numbering; null outside 0-7.
QPixmap layoutChooserImage(int layout, wz::livegrid::LayoutNumbering numbering);
// The pan-tilt, tab and window-control images (LiveControlArt.cpp); null for
// another name.
QPixmap controlImage(const QString &name);

}  // namespace wz::liveart
