// The README's try-it walkthrough, run as written: its camsim and client
// commands from the repository's top folder (the build folder being this
// build's), then what a new user does through the real windows, on an X
// display of the test's own so that no other test's window is in the way:
// the first login with a new password through the login window, the camera
// added by UID on the device page, the option that connects every stored
// camera at start, the client started again, the camera's live picture on
// the live page (the screen read with ffmpeg's grabber), and quitting with
// "退出程序" and Ctrl-C.
#include "WZP2PForMac/devicemanage/DeviceDialogs.h"
#include "WZP2PForMac/devicemanage/DeviceManageViewController.h"
#include "WZP2PForMac/settings/OtherManageViewController.h"
#include "WZP2PForMac/settings/SettingViewController.h"
#include "WZP2PForMac/shell/MessageWindows.h"
#include "WZP2PForMac/shell/TopBar.h"
#include "WZP2PForMac/shell/UserLoginWindow.h"
#include "WZP2PForMac/shell/ViewController.h"
#include "tests/WZP2PForMac/app/XWindows.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QSettings>
#include <QTest>

#include <gtest/gtest.h>

#include <signal.h>

namespace {

const QString kAnyWindow = QStringLiteral("0x[0-9a-f]+ \"[^\"]*\":");
const QString kPassword = QStringLiteral("New1pass");
// The options page's check box "启动软件自动连接所有设备": centred in the
// page's box, its middle this far above the box's bottom edge.
constexpr double kAutoConnectAboveBoxBottom = 59.7;
// The live page: its left panel (the device tree) and the gap beside the
// grid, the control bar below the grid, and the device tree's second row
// (the first camera under the root region) in the main window.
constexpr int kLivePanelWidth = 206;
constexpr int kLiveControlBarHeight = 25;
const QPoint kLiveCameraRow(100, 184);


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
// display name (":N"), or "" when none started. It must not reset when the
// client quits: the second start would race the server's reset and fail.
QString startPrivateDisplay(QProcess &xvfb)
{
    xvfb.start(QStringLiteral("Xvfb"), {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                                        QStringLiteral("0"), QStringLiteral("1920x1080x24"), QStringLiteral("-nolisten"),
                                        QStringLiteral("tcp"), QStringLiteral("-noreset")});
    QString number;
    QElapsedTimer t;
    t.start();
    while (!number.contains('\n') && t.elapsed() < 15000 && xvfb.state() != QProcess::NotRunning) {
        xvfb.waitForReadyRead(100);
        number += QString::fromLatin1(xvfb.readAllStandardOutput());
    }
    return number.contains('\n') ? QStringLiteral(":") + number.trimmed() : QString();
}

// Waits until the client's saved settings in `ini` hold `value` under `key`.
bool waitForSetting(const QString &ini, const QString &key, const QString &value)
{
    return wztest::waitUntil([&] { return QSettings(ini, QSettings::IniFormat).value(key).toString() == value; }, 15000);
}

// Looks at `area` of X display `display` until it differs from `before` (a
// null one: from nothing) and two looks in a row agree: what a click asked
// for has come and is drawn. That picture in `shown`.
bool waitForNewPicture(const QString &display, const QRect &area, const QImage &before, QImage *shown = nullptr)
{
    return wztest::waitForSteadyPicture([&] { return wztest::grabScreen(display); }, area,
                                        [&](const QImage &now) { return before.isNull() || now != before; }, shown);
}

TEST(Walkthrough, FromCamsimToTheLivePictureAndOut)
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
    QRect main;
    const auto startClient = [&] {
        client.setProcessChannelMode(QProcess::ForwardedChannels);
        startCommand(client, clientCommands.front(), env);
        if (!client.waitForStarted(10000) || !wztest::waitForWindowSize(QSize(1824, 1026), &main, 30000))
            return false;
        // The launch cover gone: the top bar shows.
        return wztest::waitUntil([&] {
            const QImage shot = wztest::grabScreen(display);
            return !shot.isNull() && wztest::nearColour(shot.pixel(main.x() + 196, main.y() + 77), 32, 48, 61);
        }, 15000);
    };
    ASSERT_TRUE(startClient()) << "no main window";
    const auto topBarButton = [&](int index) {
        return centreOf(wz::topbar::navigationButtonFrame(index), wz::topbar::kHeight,
                        main.topLeft() + QPoint(0, int(ViewController::kTitleBarHeight)));
    };
    // Settings (and the device page), under the top bar, right of the settings menu.
    const int pageTop = int(ViewController::kTitleBarHeight + wz::topbar::kHeight) + 2;
    const QRect page(main.x() + int(SettingViewController::kMenuWidth), main.y() + pageTop,
                     main.width() - int(SettingViewController::kMenuWidth), main.height() - pageTop);

    // 3. "设置" asks for the login; the first login's window asks for a new
    //    password twice, later ones for the password once.
    const QString ini = h + QStringLiteral("/config/WZP2PForMac/UserDefaults.ini");
    const auto logIn = [&](bool first) {
        if (!wztest::clickAt(topBarButton(4)))
            return false;
        const wz::login::Layout form = wz::login::layout(first);
        QRect login;
        if (!wztest::waitForWindow(kAnyWindow, form.size, &login, 15000) || !wztest::waitForKeyboardFocus(login))
            return false;
        const auto inLogin = [&](const QRectF &frame) { return centreOf(frame, form.size.height(), login.topLeft()); };
        bool typed = wztest::clickAt(inLogin(form.passwordField)) && wztest::xdotool({"type", "--delay", "30", kPassword});
        if (first)
            typed = typed && wztest::clickAt(inLogin(form.confirmField)) &&
                    wztest::xdotool({"type", "--delay", "30", kPassword});
        return typed && wztest::xdotool({"key", "Return"}) &&
               waitForSetting(ini, QStringLiteral("UserHasLogined"), QStringLiteral("true")) &&
               wztest::xWindows(kAnyWindow + QStringLiteral(".*%1x%2").arg(form.size.width()).arg(form.size.height()))
                   .isEmpty();
    };
    QImage livePage;
    ASSERT_TRUE(waitForNewPicture(display, page, {}, &livePage)) << "the live page is not drawn";
    ASSERT_TRUE(logIn(true)) << "the first login did not complete";

    // Logged in: the settings say so, and "admin" holds a hash of the new password.
    EXPECT_EQ(QSettings(ini, QSettings::IniFormat).value(QStringLiteral("DefaultUserInformation")).toString(),
              QStringLiteral("admin"));
    const QString db = findFile(h + QStringLiteral("/data"), QStringLiteral("quendal.sqlite"));
    ASSERT_FALSE(db.isEmpty());
    std::string users;
    ASSERT_EQ(wztest::run("sqlite3 '" + db.toStdString() + "' \"select userName, substr(password, 1, 14) from tab_Users;\"",
                          &users),
              0);
    EXPECT_EQ(users, "admin|pbkdf2-sha256$\n");

    // 4. The page asked for opens: settings on its first page, device
    //    management. "输入设备UID" opens the add window; the UID, the camera's
    //    password in place of the factory one filled in, OK.
    const DeviceManageLayout devicePage = deviceManageLayout(QSizeF(page.size()));
    ASSERT_TRUE(waitForNewPicture(display, page, livePage)) << "the device page did not come";
    ASSERT_TRUE(wztest::clickAt(centreOf(devicePage.buttons[DeviceManageViewController::kEnterUid], page.height(),
                                         page.topLeft())));
    const QSize addSize = deviceDialogSize();
    QRect add;
    ASSERT_TRUE(wztest::waitForWindow(kAnyWindow, addSize, &add, 15000)) << "no add-device window";
    // xwininfo lists the window before the client has mapped it: clicks and
    // keys sent before it has the keyboard reach the blocked main window.
    ASSERT_TRUE(wztest::waitForKeyboardFocus(add)) << "the add-device window never had the keyboard";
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
    wztest::waitUntil([&] { return wztest::run(devices, &stored) == 0 && !stored.empty(); }, 15000);
    EXPECT_EQ(stored, "WZPA-000001-ABCDE|admin|Secret123|区域\n");
    EXPECT_TRUE(wztest::xWindows(kAnyWindow + QStringLiteral(".*%1x%2").arg(addSize.width()).arg(addSize.height())).isEmpty())
        << "add-device window still up";

    // 5. An added camera connects at the next start once the option "启动软件
    //    自动连接所有设备" is on: the settings menu's "其他管理", the box
    //    ticked, "保存".
    const QRectF otherMenu = SettingViewController::menuButtonFrame(3);
    QImage devicesShown;
    ASSERT_TRUE(waitForNewPicture(display, page, {}, &devicesShown)) << "the device page is not drawn";
    ASSERT_TRUE(wztest::clickAt(main.topLeft() + QPoint(0, pageTop) + otherMenu.center().toPoint()));
    ASSERT_TRUE(waitForNewPicture(display, page, devicesShown)) << "the options page did not come";
    const QRectF box = OtherManageViewController::pathBoxFrame(page.width());
    const QPoint autoConnect =
        page.topLeft() + QPointF(box.center().x(), box.bottom() - kAutoConnectAboveBoxBottom).toPoint();
    // The check box and its text: ticked when the picture there changes.
    const QRect boxLine(page.x() + int(box.x()), autoConnect.y() - 12, int(box.width()), 24);
    const QImage unticked = wztest::grabScreen(display).copy(boxLine);
    ASSERT_TRUE(wztest::clickAt(autoConnect));
    ASSERT_TRUE(waitForNewPicture(display, boxLine, unticked)) << "the box was not ticked";
    // "保存", 75 x 25 under the box's right end.
    ASSERT_TRUE(wztest::clickAt(page.topLeft() + QPointF(box.right() - 37.5, box.bottom() + 8.3 + 12.5).toPoint()));
    EXPECT_TRUE(waitForSetting(ini, QStringLiteral("IsNeed_AutoConnectAllDevices_WhenLuanch"), QStringLiteral("true")))
        << "the option was not saved";

    // 6 (and again at the end). Stop the client: "退出程序", confirmed with "确定".
    const auto quitClient = [&] {
        if (!wztest::clickAt(topBarButton(6)))
            return false;
        const QSize quitSize = messageWindowSize(MessageWindowKind::QuitAppNoitce);
        QRect quit;
        if (!wztest::waitForWindow(kAnyWindow, quitSize, &quit, 15000) || !wztest::waitForKeyboardFocus(quit))
            return false;
        const MessageWindowLayout quitLayout = messageWindowLayout(MessageWindowKind::QuitAppNoitce, quitSize.width());
        return wztest::clickAt(centreOf(quitLayout.sureBtn, quitSize.height(), quit.topLeft())) &&
               client.waitForFinished(30000) && client.exitStatus() == QProcess::NormalExit && client.exitCode() == 0;
    };
    ASSERT_TRUE(quitClient()) << "the client did not quit cleanly";

    // The client started again with the same command connects the camera;
    // the user logs in again (the password only), then "预览".
    ASSERT_TRUE(startClient()) << "no main window at the second start";
    const QRect grid(main.x() + kLivePanelWidth, main.y() + pageTop, main.width() - kLivePanelWidth,
                     main.height() - pageTop - kLiveControlBarHeight);
    QImage liveShown, settingsShown;
    ASSERT_TRUE(waitForNewPicture(display, grid, {}, &liveShown)) << "the live page is not drawn";
    ASSERT_TRUE(logIn(false)) << "the second login did not complete";
    ASSERT_TRUE(waitForNewPicture(display, grid, liveShown, &settingsShown)) << "the settings page did not come";
    ASSERT_TRUE(wztest::clickAt(topBarButton(0)));

    // On the live page the camera is the first row under the region; a
    // double-click plays it in the selected window. A camera that has not
    // logged in yet ignores the double-click, so it is repeated, as a user would.
    ASSERT_TRUE(waitForNewPicture(display, grid, settingsShown)) << "the live page did not come";
    QImage shot = wztest::grabScreen(display);
    ASSERT_FALSE(shot.isNull()) << "no screen grab";
    EXPECT_LT(wztest::patternColours(shot, grid), wztest::kPatternShown) << "a picture before the double-click";
    const QPoint cameraRow = main.topLeft() + kLiveCameraRow;
    // (xdotool's "mousemove --sync" waits for a move, so the pointer is
    // moved there once and the later double-clicks leave it in place.)
    ASSERT_TRUE(wztest::xdotool({"mousemove", "--sync", QString::number(cameraRow.x()), QString::number(cameraRow.y())}));
    bool shown = false;
    for (int tries = 0; tries < 20 && !shown; ++tries) {
        ASSERT_TRUE(wztest::xdotool({"click", "--repeat", "2", "--delay", "80", "1"}));
        // A camera that is logged in plays within this time; else the next try.
        shown = wztest::waitUntil([&] {
            shot = wztest::grabScreen(display);
            return wztest::patternColours(shot, grid) >= wztest::kPatternShown;
        }, 4000);
    }
    EXPECT_TRUE(shown) << "no live picture: " << wztest::patternColours(shot, grid) << " of the pattern's colours";
    if (!shown)
        shot.save(QDir::tempPath() + QStringLiteral("/walkthrough-live.png"));

    // 6. Stop both: the client as above, Ctrl-C for camsim.
    ASSERT_TRUE(quitClient()) << "the client did not quit cleanly";

    ::kill(pid_t(camsim.processId()), SIGINT);
    ASSERT_TRUE(camsim.waitForFinished(15000));
    EXPECT_EQ(camsim.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(camsim.exitCode(), 0);
    xvfb.terminate();
    xvfb.waitForFinished(5000);
}

}  // namespace
