/*
 * Runs the application's start-up and shutdown around a Qt application. It covers the output
 * volume kept by the process, a screen-saver inhibit over D-Bus, and a delegate that forwards the
 * SDK's init result and turns Qt's state changes into named notifications. attachToApplication
 * must come first: it seeds the active flag, watches the main window and ties
 * applicationWillTerminate to aboutToQuit. Launch saves the current volume in the user defaults;
 * termination sets it back from there, disconnects logged-in cameras, waits for worker threads and
 * writes the defaults out.
 */
#include "WZP2PForMac/shell/AppDelegate.h"

#include "WZP2PForMac/shell/RunLog.h"
#include "WZP2PForMac/shell/UserDefaultsKeys.h"
#include "WzP2PSDK/audio/OpenALPlayer.h"
#include "WzP2PSDK/p2p/VantrelSDK.h"
#include "WzP2PSDK/tools/WzNSLog.h"
#include "platform/foundation/Dispatch.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/UserDefaults.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QEvent>
#include <QWindowStateChangeEvent>
#include <QGuiApplication>
#include <QWidget>

#ifdef WZ_HAVE_QTDBUS
#include <QDBusConnection>
#include <QDBusMessage>
#endif

#include <cstdio>
#include <mutex>

namespace GetAndSetSystemVoice {

namespace {

// The volume the application's output runs at and whether it is muted; the
// gain the output gets is the volume, or 0 while muted.
struct OutputVolume {
    // Guards the fields below, so callers on any thread see one consistent volume and mute state.
    std::mutex lock;
    bool initialised = false;
    float volume = 1.0f;
    bool muted = false;
};

OutputVolume &outputVolume() {
    static OutputVolume v;
    return v;
}

// Copies the player's gain in as the volume on first use by getSystemVolume or
// setSystemVolumeValue; the caller must hold v.lock. isMuted skips it because muting starts false
// whatever the gain.
void initialiseLocked(OutputVolume &v) {
    if (v.initialised) return;
    v.volume = OpenALPlayer::outputGain();
    v.initialised = true;
}

}  // namespace

uint32_t getDefaultOutputDeviceID() { return 1; }

float getSystemVolume() {
    if (getDefaultOutputDeviceID() == 0) {
        std::printf("Unknown device\n");
        return 0.0f;
    }
    OutputVolume &v = outputVolume();
    std::lock_guard<std::mutex> g(v.lock);
    initialiseLocked(v);
    if (v.volume > 1.0f || v.volume < 0.0f) return 0.0f;
    return v.volume;
}

void setSystemVolumeValue(float value) {
    if (!(value >= 0.0f && value <= 1.0f)) return;  // also refuses NaN
    OutputVolume &v = outputVolume();
    std::lock_guard<std::mutex> g(v.lock);
    initialiseLocked(v);
    // Muting keeps the last volume: after 0.5, then 0.0005, getSystemVolume still gives 0.5 with
    // isMuted true and the player at gain 0; a later 0.7 unmutes at 0.7.
    if (value < 0.001f) {
        v.muted = true;
    } else {
        v.volume = value;
        v.muted = false;
    }
    OpenALPlayer::setOutputGain(v.muted ? 0.0f : v.volume);
}

bool isMuted() {
    OutputVolume &v = outputVolume();
    std::lock_guard<std::mutex> g(v.lock);
    return v.muted;
}

}  // namespace GetAndSetSystemVoice

namespace DisplaySleepGuard {

#ifdef WZ_HAVE_QTDBUS
namespace {

// Whether a session bus is announced: without one the D-Bus library would
// try to start a bus of its own through the X server.
bool sessionBusAnnounced() {
    // A session bus counts when its address is in the environment or the per-user runtime folder
    // holds the bus socket.
    if (!qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS")) return true;
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    return !runtime.isEmpty() && QFileInfo::exists(runtime + QStringLiteral("/bus"));
}

}  // namespace
#endif

bool preventSystemSleep(const QString &assertionType, const QString &reason) {
#ifdef WZ_HAVE_QTDBUS
    if (sessionBusAnnounced()) {
        QDBusConnection bus = QDBusConnection::sessionBus();
        QDBusMessage call = QDBusMessage::createMethodCall(
            QStringLiteral("org.freedesktop.ScreenSaver"), QStringLiteral("/org/freedesktop/ScreenSaver"),
            QStringLiteral("org.freedesktop.ScreenSaver"), QStringLiteral("Inhibit"));
        // The reason sent is the assertion type, a colon and the reason.
        call << QGuiApplication::applicationDisplayName() << (assertionType + QStringLiteral(": ") + reason);
        // A short wait: a desktop without the service answers an error at once,
        // and start-up must not hang on a stuck bus.
        const QDBusMessage reply = bus.call(call, QDBus::Block, 2000);
        // The cookie in the reply is dropped, so the inhibit lasts until the process ends; an
        // error reply is logged with its message and counts as refused.
        if (reply.type() == QDBusMessage::ReplyMessage) return true;
        WZ_CLIENT_NSLOG(Wz_NSLogEstr, QStringLiteral("display-sleep inhibit refused: "), reply.errorMessage(), 1, 0);
        return false;
    }
#endif
    WZ_CLIENT_NSLOG(Wz_NSLogEstr, QStringLiteral("display-sleep inhibit unavailable: "), assertionType, 1, 0);
    return false;
}

}  // namespace DisplaySleepGuard

namespace {

// Holds the delegate weakly: the SDK keeps its callback object until it
// reports, which may come after the delegate has gone.
class InitResultForwarder : public VantrelInitCallback {
public:
    explicit InitResultForwarder(AppDelegate *d) : delegate_(d) {}
    void onInitResult(int32_t result) override {
        if (delegate_) delegate_->onInitResult(result);
    }

private:
    // Turns null when the delegate is destroyed, so a late result is dropped instead of reaching a
    // freed object.
    QPointer<AppDelegate> delegate_;
};

}  // namespace

AppDelegate::AppDelegate(wz::UserDefaults &defaults, QObject *parent)
    : QObject(parent), defaults_(defaults), sdkStarter_([](AppDelegate &self) {
          // Not called until applicationDidFinishLaunching.
          VantrelSDK::initAsync(std::make_shared<InitResultForwarder>(&self));
      }) {}

AppDelegate::~AppDelegate() {
    if (qApp) qApp->removeEventFilter(this);
}

void AppDelegate::attachToApplication(QWidget *mainWindow) {
    mainWindow_ = mainWindow;
    auto *app = qobject_cast<QGuiApplication *>(QCoreApplication::instance());
    if (app) {
        // Seeded from the current state so the handler below posts only on a real change.
        wasActive_ = app->applicationState() == Qt::ApplicationActive;
        connect(app, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
            const bool active = state == Qt::ApplicationActive;
            if (active == wasActive_) return;
            wasActive_ = active;
            if (active) applicationWillBecomeActive();
            else applicationWillResignActive();
        });
        // True, so closing the last window quits, and aboutToQuit then runs
        // applicationWillTerminate.
        app->setQuitOnLastWindowClosed(applicationShouldTerminateAfterLastWindowClosed());
        connect(app, &QCoreApplication::aboutToQuit, this, &AppDelegate::applicationWillTerminate);
    }
    if (mainWindow) mainWindow->installEventFilter(this);
}

bool AppDelegate::eventFilter(QObject *watched, QEvent *event) {
    // The window becoming covered or uncovered: shown, hidden or (de)minimised.
    if (watched == mainWindow_ && (event->type() == QEvent::Show || event->type() == QEvent::Hide ||
                                   event->type() == QEvent::WindowStateChange)) {
        // Show and Hide always count. A state change counts only when the minimised bit differs.
        // For example, Maximized to Maximized plus Minimized XORs to the minimised bit and posts;
        // Normal to Maximized XORs to Maximized alone and does not.
        const bool minimisedChange =
            event->type() != QEvent::WindowStateChange ||
            ((static_cast<QWindowStateChangeEvent *>(event)->oldState() ^ mainWindow_->windowState()) &
             Qt::WindowMinimized);
        if (minimisedChange) applicationDidChangeOcclusionState();
    }
    // The event is never consumed; the window still receives it.
    return QObject::eventFilter(watched, event);
}

void AppDelegate::applicationDidFinishLaunching() {
    if (sdkStarter_) sdkStarter_(*this);
    // Saved so that applicationWillTerminate can set the application's output back to this volume.
    defaults_.setFloat(GetAndSetSystemVoice::getSystemVolume(), wz::keys::kSystemVoiceNumber);
    WZ_CLIENT_NSLOG(Wz_NSLogE2, QStringLiteral("沙盒路径：%1\n").arg(QDir::homePath()), 0, 0, 0, 1, 0);
    // Skipped when setTakesDisplaySleepAssertion(false) came before launch; whether the inhibit
    // was granted is not used.
    if (takesDisplaySleepAssertion_) preventSystemSleep();
}

void AppDelegate::onInitResult(int32_t) {}

QString AppDelegate::redirectNSlogToDocumentFolder() {
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (!QDir().mkpath(folder)) return {};
    const QString path =
        QDir(folder).filePath(RunLog::logFileName(QStringLiteral("WZP2PForMac"), QDateTime::currentDateTime()));
    // Any file already at this path is deleted, so the log starts empty.
    QFile::remove(path);
    const int fd = RunLog::openLogFile(path);
    if (fd < 0) return {};
    RunLog::pointStreamsAtFile(fd);
    return path;
}

void AppDelegate::preventSystemSleep() {
    DisplaySleepGuard::preventSystemSleep(QStringLiteral("NoDisplaySleepAssertion"),
                                          QStringLiteral("Describe Activity Type"));
}

void AppDelegate::applicationWillTerminate() {
    // Runs at most once, whether reached through aboutToQuit or a direct call.
    if (terminated_) return;
    terminated_ = true;
    // A stored value outside 0 to 1 is ignored here, and one below 0.001 mutes.
    GetAndSetSystemVoice::setSystemVolumeValue(defaults_.floatForKey(wz::keys::kSystemVoiceNumber));
    defaults_.setBool(false, wz::keys::kUserHasLogined);
    if (cameras_) {
        // A copy: camera threads may change the set meanwhile.
        QList<std::shared_ptr<ShutdownCamera>> loggedIn;
        for (const std::shared_ptr<ShutdownCamera> &camera : cameras_->itemArray()) {
            // Only cameras in the logged-in state are closed; each is marked as closed by hand
            // before its disconnect.
            if (camera->getConnectState() != kConnectStateLoggedIn) continue;
            camera->setManualCloseLiveShow(true);
            loggedIn.append(camera);
        }
        // A close waits for the camera's peer and workers: all at once, so
        // that quitting takes as long as the slowest camera, not the sum.
        wz::applyConcurrently(std::size_t(loggedIn.size()), kClosingThreads,
                              [&loggedIn](std::size_t i) { loggedIn[qsizetype(i)]->disconnect_session(); });
    }
    // Recordings in progress finish their files before the process ends.
    if (workerJoinHook_ && !workerJoinHook_(workerJoinTimeout()))
        WZ_CLIENT_NSLOG(Wz_NSLogE, QStringLiteral("recording or download threads still running at exit"), 1, 0);
    // Last, so the volume and login flag set above reach storage.
    defaults_.synchronize();
}

void AppDelegate::applicationDidChangeOcclusionState() {
    wz::NotificationCenter::defaultCenter().post(QStringLiteral("DidChangeOcclusionState"));
}

void AppDelegate::applicationWillBecomeActive() {
    wz::NotificationCenter::defaultCenter().post(QStringLiteral("WillBecomeActive"));
}

void AppDelegate::applicationWillResignActive() {
    wz::NotificationCenter::defaultCenter().post(QStringLiteral("WillResignActive"));
}
