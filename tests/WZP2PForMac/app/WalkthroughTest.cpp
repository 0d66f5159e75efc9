// The README's try-it walkthrough, run as written: its camsim and client
// commands from the repository's top folder (the build folder being this
// build's), then what a new user does through the real windows, on an X
// display of the test's own so that no other test's window is in the way:
// the first login with a new password through the login window, the camera
// added by UID on the device page, and quitting with "退出程序" and Ctrl-C.
#include "WZP2PForMac/devicemanage/DeviceDialogs.h"
#include "WZP2PForMac/devicemanage/DeviceManageViewController.h"
#include "WZP2PForMac/shell/MessageWindows.h"
#include "WZP2PForMac/shell/TopBar.h"
#include "WZP2PForMac/shell/UserLoginWindow.h"
#include "WZP2PForMac/shell/ViewController.h"
#include "tests/WZP2PForMac/app/XWindows.h"
#include "tests/support/TestSupport.h"

#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QSettings>
#include <QTest>

#include <gtest/gtest.h>

#include <signal.h>

namespace {

constexpr int kSettingsMenuWidth = 200;  // the settings area's menu, left of its pages

// The commands of the README's try-it section that start with `program`,
// in order, each with the build folder of this build in place of "build/".
QStringList readmeCommands(const QString &program)
{
    QFile readme(QStringLiteral(WZ_SOURCE_DIR "/README.md"));
    if (!readme.open(QIODevice::ReadOnly))
        return {};
    const QString text = QString::fromUtf8(readme.readAll());
    const qsizetype from = text.indexOf(QStringLiteral("## Try it"));
    if (from < 0)
        return {};
    const qsizetype to = text.indexOf(QStringLiteral("\n## "), from + 1);
    QStringList out;
    for (const QString &line : text.mid(from, to < 0 ? -1 : to - from).split('\n')) {
        const QString command = line.trimmed();
        if (line.startsWith(QStringLiteral("    ")) && command.startsWith(program))
            out << QStringLiteral(WZ_BINARY_DIR "/") + command.mid(int(qstrlen("build/")));
    }
    return out;
}

// A README command started through the shell from the repository's top folder.
void startCommand(QProcess &p, const QString &command, const QProcessEnvironment &env)
{
    p.setProcessEnvironment(env);
    p.setWorkingDirectory(QStringLiteral(WZ_SOURCE_DIR));
    p.start(QStringLiteral("sh"), {QStringLiteral("-c"), QStringLiteral("exec ") + command});
}

bool waitForOutput(QProcess &p, QString *out, const QString &text, int ms = 20000)
{
    QElapsedTimer t;
    t.start();
    while (!out->contains(text) && t.elapsed() < ms && p.state() != QProcess::NotRunning) {
        p.waitForReadyRead(100);
        *out += QString::fromUtf8(p.readAllStandardOutput());
    }
    return out->contains(text);
}

// The centre of a bottom-left frame inside a window area of `height` whose
// top-left corner is at `origin` on the screen.
QPoint centreOf(const QRectF &frame, double height, const QPoint &origin)
{
    return origin + QPoint(int(frame.center().x()), int(height - frame.center().y()));
}

QString findFile(const QString &folder, const QString &name)
{
    QDirIterator it(folder, {name}, QDir::Files, QDirIterator::Subdirectories);
    return it.hasNext() ? it.next() : QString();
}

// Starts an X server of the test's own, 1920 x 1080 like the suite's; its
// display name (":N"), or "" when none started.
QString startPrivateDisplay(QProcess &xvfb)
{
    xvfb.start(QStringLiteral("Xvfb"), {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                                        QStringLiteral("0"), QStringLiteral("1920x1080x24"), QStringLiteral("-nolisten"),
                                        QStringLiteral("tcp")});
    QString number;
    QElapsedTimer t;
    t.start();
    while (!number.contains('\n') && t.elapsed() < 15000 && xvfb.state() != QProcess::NotRunning) {
        xvfb.waitForReadyRead(100);
        number += QString::fromLatin1(xvfb.readAllStandardOutput());
    }
    return number.contains('\n') ? QStringLiteral(":") + number.trimmed() : QString();
}

TEST(Walkthrough, FromCamsimToTheAddedCameraAndOut)
{
    if (!wztest::haveTool("xdotool") || !wztest::haveTool("Xvfb"))
        GTEST_SKIP() << "xdotool or Xvfb missing (scripts/setup installs them)";
    QProcess xvfb;
    const QString display = startPrivateDisplay(xvfb);
    ASSERT_FALSE(display.isEmpty()) << "no private X display";
    // The programs, xdotool and xwininfo all use it.
    qputenv("DISPLAY", display.toLatin1());

    const QStringList camsimCommands = readmeCommands(QStringLiteral("build/tools/camsim/camsim"));
    const QStringList clientCommands = readmeCommands(QStringLiteral("build/WZP2PForMac/app/WZP2PForMac"));
    ASSERT_FALSE(camsimCommands.isEmpty()) << "no camsim command in the README's try-it section";
    ASSERT_FALSE(clientCommands.isEmpty()) << "no client command in the README's try-it section";

    wztest::TempDir home;
    const QString h = QString::fromStdString(home.str());
    const QProcessEnvironment env = wztest::clientEnvironment(h);

    // 1. camsim, with its camera's video named relative to the repository.
    QProcess camsim;
    QString camsimOut;
    startCommand(camsim, camsimCommands.front(), env);
    ASSERT_TRUE(camsim.waitForStarted(10000));
    ASSERT_TRUE(waitForOutput(camsim, &camsimOut, QStringLiteral("camera       WZPA-000001-ABCDE")))
        << camsimOut.toStdString() << camsim.readAllStandardError().toStdString();
    EXPECT_TRUE(camsimOut.contains(QStringLiteral("P2P server   127.0.0.1:32100")));

    // 2. The client: splash, then the main window.
    QProcess client;
    client.setProcessChannelMode(QProcess::ForwardedChannels);
    startCommand(client, clientCommands.front(), env);
    ASSERT_TRUE(client.waitForStarted(10000));
    QRect main;
    ASSERT_TRUE(wztest::waitForWindowSize(QSize(1824, 1026), &main, 30000)) << "no main window";
    QTest::qWait(500);

    // 3. "设置" asks for the login; the first login's window asks for a new
    //    password twice.
    const auto topBarButton = [&](int index) {
        return centreOf(wz::topbar::navigationButtonFrame(index), wz::topbar::kHeight,
                        main.topLeft() + QPoint(0, int(ViewController::kTitleBarHeight)));
    };
    ASSERT_TRUE(wztest::clickAt(topBarButton(4)));
    const wz::login::Layout form = wz::login::layout(true);
    QRect login;
    ASSERT_TRUE(wztest::waitForWindow(QStringLiteral("0x[0-9a-f]+ \"[^\"]*\":"), form.size, &login, 15000))
        << "no first-login window";
    const auto inLogin = [&](const QRectF &frame) { return centreOf(frame, form.size.height(), login.topLeft()); };
    ASSERT_TRUE(wztest::clickAt(inLogin(form.passwordField)));
    ASSERT_TRUE(wztest::xdotool({"type", "--delay", "30", "New1pass"}));
    ASSERT_TRUE(wztest::clickAt(inLogin(form.confirmField)));
    ASSERT_TRUE(wztest::xdotool({"type", "--delay", "30", "New1pass"}));
    ASSERT_TRUE(wztest::xdotool({"key", "Return"}));

    // Logged in: the settings say so, and "admin" holds a hash of the new password.
    const QString ini = h + QStringLiteral("/config/WZP2PForMac/UserDefaults.ini");
    QElapsedTimer t;
    t.start();
    bool loggedIn = false;
    while (!loggedIn && t.elapsed() < 15000) {
        QTest::qWait(200);
        QSettings saved(ini, QSettings::IniFormat);
        loggedIn = saved.value(QStringLiteral("UserHasLogined")).toString() == QStringLiteral("true");
    }
    ASSERT_TRUE(loggedIn) << "the first login did not complete";
    EXPECT_EQ(QSettings(ini, QSettings::IniFormat).value(QStringLiteral("DefaultUserInformation")).toString(),
              QStringLiteral("admin"));
    const QString db = findFile(h + QStringLiteral("/data"), QStringLiteral("quendal.sqlite"));
    ASSERT_FALSE(db.isEmpty());
    std::string users;
    ASSERT_EQ(wztest::run("sqlite3 '" + db.toStdString() + "' \"select userName, substr(password, 1, 14) from tab_Users;\"",
                          &users),
              0);
    EXPECT_EQ(users, "admin|pbkdf2-sha256$\n");
    EXPECT_TRUE(wztest::xWindows(QStringLiteral("0x[0-9a-f]+ \"[^\"]*\":.*360x260")).isEmpty()) << "login window still up";

    // 4. The page asked for opens: settings on its first page, device
    //    management. "输入设备UID" opens the add window; the UID, the camera's
    //    password in place of the factory one filled in, OK.
    const QRect page(main.x() + kSettingsMenuWidth, main.y() + int(ViewController::kTitleBarHeight + wz::topbar::kHeight) + 2,
                     main.width() - kSettingsMenuWidth,
                     main.height() - int(ViewController::kTitleBarHeight + wz::topbar::kHeight) - 2);
    const DeviceManageLayout devicePage = deviceManageLayout(QSizeF(page.size()));
    QTest::qWait(1000);
    ASSERT_TRUE(wztest::clickAt(centreOf(devicePage.buttons[DeviceManageViewController::kEnterUid], page.height(),
                                         page.topLeft())));
    const QSize addSize = deviceDialogSize();
    QRect add;
    ASSERT_TRUE(wztest::waitForWindow(QStringLiteral("0x[0-9a-f]+ \"[^\"]*\":"), addSize, &add, 15000))
        << "no add-device window";
    const DeviceDialogLayout addForm = deviceDialogLayout(addSize.width());
    const auto inAdd = [&](const QRectF &frame) { return centreOf(frame, addSize.height(), add.topLeft()); };
    ASSERT_TRUE(wztest::clickAt(inAdd(addForm.fields[4])));
    ASSERT_TRUE(wztest::xdotool({"type", "--delay", "30", "WZPA-000001-ABCDE"}));
    ASSERT_TRUE(wztest::clickAt(inAdd(addForm.fields[1])));
    ASSERT_TRUE(wztest::xdotool({"key", "ctrl+a", "BackSpace"}));
    ASSERT_TRUE(wztest::xdotool({"type", "--delay", "30", "Secret123"}));
    ASSERT_TRUE(wztest::clickAt(inAdd(addForm.sureBtn)));
    const std::string devices = "sqlite3 '" + db.toStdString() +
                                "' \"select dev_uid, view_acc, dev_pwd, fatherRegion from tab_Devices where isTheRegion = 0;\"";
    std::string stored;
    t.restart();
    while (stored.empty() && t.elapsed() < 15000) {
        QTest::qWait(200);
        wztest::run(devices, &stored);
    }
    EXPECT_EQ(stored, "WZPA-000001-ABCDE|admin|Secret123|区域\n");
    EXPECT_TRUE(wztest::xWindows(QStringLiteral("0x[0-9a-f]+ \"[^\"]*\":.*%1x%2").arg(addSize.width()).arg(addSize.height()))
                    .isEmpty())
        << "add-device window still up";

    // 6. Stop both: "退出程序", confirmed with "确定"; Ctrl-C for camsim.
    ASSERT_TRUE(wztest::clickAt(topBarButton(6)));
    const QSize quitSize = messageWindowSize(MessageWindowKind::QuitAppNoitce);
    QRect quit;
    ASSERT_TRUE(wztest::waitForWindow(QStringLiteral("0x[0-9a-f]+ \"[^\"]*\":"), quitSize, &quit, 15000))
        << "no quit confirmation";
    const MessageWindowLayout quitLayout = messageWindowLayout(MessageWindowKind::QuitAppNoitce, quitSize.width());
    ASSERT_TRUE(wztest::clickAt(centreOf(quitLayout.sureBtn, quitSize.height(), quit.topLeft())));
    ASSERT_TRUE(client.waitForFinished(30000)) << "the client did not quit";
    EXPECT_EQ(client.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(client.exitCode(), 0);

    ::kill(pid_t(camsim.processId()), SIGINT);
    ASSERT_TRUE(camsim.waitForFinished(15000));
    EXPECT_EQ(camsim.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(camsim.exitCode(), 0);
    xvfb.terminate();
    xvfb.waitForFinished(5000);
}

}  // namespace
