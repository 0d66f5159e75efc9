#pragma once
// Whether the live video can be shown and at which density. On Linux the
// page asks the machine (an OpenGL 3.3 core context, more than one pixel per
// point); the model and version rules the interface was designed with are
// kept as pure functions beside them.
#include <QSizeF>
#include <QString>

class QScreen;

namespace wz::livesupport {

// Dotted versions: position by position for as many positions as the base
// has, as integers; a smaller part gives NO. A missing part counts as 0.
bool compareVersionStr(const QString &version, const QString &base);
// "major,minor" model numbers: both parts at least the base's.
bool biggerCompareTheDevTypeStr(const QString &number, const QString &base);
// The model rule for video, then the system version at least "10.11".
bool checkIsSupportTheMetalWithDevTypeStr(const QString &model, const QString &systemVersion);
// The model rule for density, YES at once on a high-density screen.
bool checkIsSupportRitinaWithDevTypeStr(const QString &model, bool retinaScreen);
// A screen of 144 dots per inch or more in either direction; NO for zero.
bool isRetinaDisplayOfScreen(const QSizeF &deviceResolution);
// The screen's resolution in dots per inch; zero size for no screen.
QSizeF deviceResolutionOfScreen(const QScreen *screen);

// The probes the page decides with.
bool machineSupportsVideo();
bool machineHasRetinaScreen();

}  // namespace wz::livesupport
