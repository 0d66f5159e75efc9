// Lanscout: finds cameras on the local network and, in four steps, changes
// a camera's network settings, name, web port or login.
#include "Lanscout/LanscoutStrings.h"
#include "Lanscout/LanscoutStyle.h"
#include "Lanscout/MainWindowController.h"
#include "platform/foundation/KeepDriverLoaded.h"
#include "platform/foundation/Paths.h"

#include <QApplication>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Lanscout"));
    QApplication::setApplicationDisplayName(QStringLiteral("Lanscout"));
    QApplication::setApplicationVersion(QStringLiteral("1.0.0"));
    wz::setDisplayName(QStringLiteral("Lanscout"));
    lanscout::ui::installLanscoutStrings();
    lanscout::ui::applyDarkAppearance();

    lanscout::ui::AppDelegate delegate;
    delegate.applicationDidFinishLaunching();
    const int code = app.exec();
    wz::keepGraphicsDriverLoaded();
    return code;
}
