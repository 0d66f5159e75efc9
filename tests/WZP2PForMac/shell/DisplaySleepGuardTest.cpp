// The display-sleep guard asks the desktop's screen saver for an inhibit over
// the session bus: a private bus (dbus-daemon on a socket in a temporary
// folder) with a stand-in screen-saver service answers it.
#include "WZP2PForMac/shell/AppDelegate.h"
#include "platform/foundation/UserDefaults.h"
#include "tests/support/TestSupport.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QElapsedTimer>
#include <QProcess>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>

namespace {

class FakeScreenSaver : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.ScreenSaver")
public:
    std::atomic<int> inhibits{0};
    QString application, reason;  // read after the call returned

    std::atomic<bool> registered{false};

public slots:
    // Called by name on the service thread: Qt copies the argument inside
    // its own code, and the outcome comes back through an atomic.
    void registerOn(const QString &address) {
        QDBusConnection bus = QDBusConnection::connectToBus(address, QStringLiteral("fake-screensaver"));
        registered = bus.registerService(QStringLiteral("org.freedesktop.ScreenSaver")) &&
                     bus.registerObject(QStringLiteral("/org/freedesktop/ScreenSaver"), this,
                                        QDBusConnection::ExportAllSlots);
    }
    // Qt closes a connection later, on its own D-Bus thread, and then touches
    // every object still registered on it or watched by it: this object
    // leaves the connection first, so that it can go once this call returns.
    void disconnectBus() {
        QDBusConnection bus(QStringLiteral("fake-screensaver"));
        bus.unregisterObject(QStringLiteral("/org/freedesktop/ScreenSaver"));
        disconnect(this, &QObject::destroyed, nullptr, nullptr);
        QDBusConnection::disconnectFromBus(QStringLiteral("fake-screensaver"));
        moveToThread(QCoreApplication::instance()->thread());
    }

    uint Inhibit(const QString &app, const QString &why) {
        application = app;
        reason = why;
        ++inhibits;
        return 42;
    }
};

TEST(DisplaySleepGuardTest, InhibitsThroughTheSessionBusScreenSaver) {
    wztest::TempDir dir;
    QProcess daemon;
    daemon.start(QStringLiteral("dbus-daemon"),
                 {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address=1"),
                  QStringLiteral("--address=unix:dir=") + QString::fromStdString(dir.str())});
    if (!daemon.waitForStarted(5000)) GTEST_SKIP() << "no dbus-daemon";
    ASSERT_TRUE(daemon.waitForReadyRead(10000));
    const QString address = QString::fromUtf8(daemon.readLine()).trimmed();
    ASSERT_FALSE(address.isEmpty());
    qputenv("DBUS_SESSION_BUS_ADDRESS", address.toUtf8());

    // The service answers on a thread of its own: the guard's call blocks.
    FakeScreenSaver saver;
    QThread serviceThread;
    serviceThread.start();
    saver.moveToThread(&serviceThread);
    // Called by name, not with a lambda: the lambda's captures would pass to
    // the service thread through Qt's queue, which thread checkers cannot see.
    ASSERT_TRUE(QMetaObject::invokeMethod(&saver, "registerOn", Qt::BlockingQueuedConnection,
                                          Q_ARG(QString, address)));
    ASSERT_TRUE(saver.registered.load());

    EXPECT_TRUE(DisplaySleepGuard::preventSystemSleep(QStringLiteral("NoDisplaySleepAssertion"),
                                                      QStringLiteral("Describe Activity Type")));
    EXPECT_EQ(saver.inhibits.load(), 1);
    EXPECT_TRUE(saver.reason.contains(QStringLiteral("NoDisplaySleepAssertion")));

    // The launch takes the assertion unless the program says it takes none.
    for (const bool takes : {true, false}) {
        wz::UserDefaults defaults(QString::fromStdString(dir.str()) + QStringLiteral("/defaults.ini"));
        AppDelegate delegate(defaults);
        delegate.setSdkStarter([](AppDelegate &) {});
        delegate.setTakesDisplaySleepAssertion(takes);
        const int before = saver.inhibits.load();
        delegate.applicationDidFinishLaunching();
        EXPECT_EQ(saver.inhibits.load() - before, takes ? 1 : 0) << "takes: " << takes;
    }

    QMetaObject::invokeMethod(&saver, "disconnectBus", Qt::BlockingQueuedConnection);
    serviceThread.quit();
    serviceThread.wait();
    daemon.terminate();
    daemon.waitForFinished(5000);
}

}  // namespace

#include "DisplaySleepGuardTest.moc"
