#pragma once
// The pictures of the settings pages by the names the interface uses: the
// shell's own art where it has the name ("DeviceManage_Button_nor" …), else
// our own simple drawing ("leftBottom_Btn_nor", "leftBottom_Btn_sel",
// "zone", "dev_ForDevMange", "lucency_Image"). Main thread only.
#include <QPixmap>
#include <QString>

namespace wz::settings {

// A null pixmap for a name neither knows.
QPixmap imageNamed(const QString &name);

}  // namespace wz::settings
