// The client's entry: the application object, the delegate's start-up, and
// the main window.
#include "WZP2PForMac/app/ClientPages.h"
#include "WZP2PForMac/database/DataBase.h"
#include "WZP2PForMac/shell/AppDelegate.h"
#include "WZP2PForMac/shell/CameraAdapters.h"
#include "WZP2PForMac/shell/LocalizableStrings.h"
#include "WZP2PForMac/shell/MainWindow.h"
#include "WZP2PForMac/shell/MessageWindowHost.h"
#include "WZP2PForMac/shell/ViewController.h"
#include "WZP2PForMac/shell/RecordingRecovery.h"
#include "WZP2PForMac/shell/ViewControllerFlows.h"
#include "WzP2PSDK/metalview/WzMTKView.h"
#include "glviews/WzClientVariant.h"
#include "glviews/WzOpenGLBuild.h"
#include "platform/foundation/HeapArenas.h"
#include "platform/foundation/KeepDriverLoaded.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/QuitOnSignals.h"
#include "platform/foundation/UserDefaults.h"

#include <QApplication>
#include <QFileInfo>
#include <QTimer>

#include <cstdio>
#include <cstdlib>

namespace {

// Set by the build: 1 for WZP2PForMac-gl.
constexpr const WzClientVariant &kVariant = WZ_OPENGL_BUILD ? kOpenGLBuild : kNewerBuild;

// WZP2PFORMAC_QUIT_AFTER=<seconds>: end the run in an orderly way after that
// long, for unattended start-up checks. 0 or unset: run until the user quits.
int quitAfterMs() {
    const char *v = std::getenv("WZP2PFORMAC_QUIT_AFTER");
    if (!v) return 0;
    char *end = nullptr;
    const double s = std::strtod(v, &end);
    if (end == v || !(s > 0) || s > 86400) return 0;
    return int(s * 1000);
}

}  // namespace

int main(int argc, char **argv) {
    wz::limitHeapArenas();
    // Every video view shares one set of textures and shaders.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    // Every page draws through OpenGL widgets; without them the first paint
    // would bring the program down.
    if (!WzMTKView::platformShowsViews()) {
        std::fprintf(stderr, "%s needs OpenGL, which the display platform \"%s\" does not offer\n",
                     qPrintable(QFileInfo(QString::fromLocal8Bit(argv[0])).fileName()), qPrintable(app.platformName()));
        return 1;
    }
    QApplication::setApplicationName(QStringLiteral("WZP2PForMac"));
    QApplication::setApplicationDisplayName(QStringLiteral("WZP2PForMac"));
    QApplication::setApplicationVersion(QStringLiteral("1.0.0"));
    wz::setDisplayName(QStringLiteral("WZP2PForMac"));
    wz::shell::installLocalizableStrings();
    // Before any page or camera exists: pages read the variant when made,
    // each camera picks its display path when made.
    setClientVariant(kVariant);
    if constexpr (kVariant.imageViewDisplay)
        installOpenGLBuild();

    wz::UserDefaults &defaults = wz::UserDefaults::standardUserDefaults();
    AppDelegate delegate(defaults);
    delegate.setTakesDisplaySleepAssertion(kVariant.displaySleepAssertion);
    DataBase *store = DataBase::shareDataBase();
    // Before any camera records again: what a crash left unfinished.
    wz::shell::recoverInterruptedRecordings(store, wz::moviesFolder());
    wz::shell::removeAbandonedDownloads(wz::moviesFolder());
    if (store) {
        // Shutdown disconnects the logged-in cameras and lets their
        // recordings finish their files.
        delegate.setCamerasToConnect(wz::shell::shutdownCamerasOf(store->cameras_QmrSet()));
        delegate.setWorkerJoinHook([store](std::chrono::milliseconds timeout) {
            return wz::shell::finishRecordingsOf(store->allCameras_QmrSet(), timeout);
        });
    }
    registerClientPages();
    MainWindow window(defaults);
    ViewControllerFlows flows(*window.viewController(), store, defaults);
    delegate.attachToApplication(&window);
    delegate.applicationDidFinishLaunching();
    window.show();
    // A store that could not be used as it was found: the user hears why.
    if (const QString notice = DataBase::noticeFor(DataBase::shareDataBaseOpening()); !notice.isEmpty()) {
        QTimer::singleShot(0, &window, [&window, notice] {
            window.viewController()->messageHost().showLongLongNoticeForWrongWithNoticeString(notice);
        });
    }

    // A logout or a Ctrl+C ends the run like the menu's Quit.
    wz::quitOnTerminationSignals();
    if (const int ms = quitAfterMs()) QTimer::singleShot(ms, &app, &QCoreApplication::quit);
    const int code = app.exec();
    // Every camera is told to stop at once, then waited for: quitting takes
    // as long as the slowest camera, whatever their number.
    if (store) store->stopAllCameras();
    wz::keepGraphicsDriverLoaded();
    return code;
}
