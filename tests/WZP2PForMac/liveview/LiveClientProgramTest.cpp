// The client program on the test's display, against the camsim program: three
// stored cameras with saved windows (the database written beforehand with the
// sqlite3 tool) appear on the live page with their pictures and no user
// action, and the program then quits cleanly; four cameras in the 3 x 3
// layout with the status bars, a selected window and the pan-tilt panel
// unfolded, as a screenshot probed at known points.
#include "WZP2PForMac/database/DataBase.h"
#include "platform/foundation/UserDefaults.h"
#include "tests/WZP2PForMac/app/XWindows.h"
#include "tests/WZP2PForMac/liveview/LiveCamsim.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QProcess>
#include <QScreen>
#include <QTest>

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/prctl.h>

namespace {

bool near(QRgb c, int r, int g, int b, int tolerance = 48) {
    return std::abs(qRed(c) - r) <= tolerance && std::abs(qGreen(c) - g) <= tolerance &&
           std::abs(qBlue(c) - b) <= tolerance;
}

// Pixels of each of the fixture's four colours inside a screen region.
struct Colours {
    int red = 0, green = 0, blue = 0, white = 0;
    bool all(int least) const { return red >= least && green >= least && blue >= least && white >= least; }
};

Colours countColours(const QImage &shot, const QRect &region) {
    Colours c;
    for (int y = region.top(); y <= region.bottom(); y += 2)
        for (int x = region.left(); x <= region.right(); x += 2) {
            const QRgb p = shot.pixel(x, y);
            c.red += near(p, 255, 0, 0);
            c.green += near(p, 0, 255, 0);
            c.blue += near(p, 0, 0, 255);
            c.white += near(p, 255, 255, 255, 20);
        }
    return c;
}

// The client's screen places: the main window (1824 x 1026 at 48, 27) shows
// the page area 129 points below its top; the grid sits right of the
// 200-point left panel and its gap, above the 25-point control bar, three
// windows to a row.
const QRect kGrid(48 + 206, 27 + 129, 1824 - 206, 1026 - 129 - 25);
QRect gridWindow(int i) {
    return QRect(kGrid.x() + (i % 3) * kGrid.width() / 3, kGrid.y() + (i / 3) * kGrid.height() / 3, kGrid.width() / 3,
                 kGrid.height() / 3);
}

QProcessEnvironment clientEnvironment(const QString &h, int quitAfter) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), h);
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), h + QStringLiteral("/config"));
    env.insert(QStringLiteral("XDG_DATA_HOME"), h + QStringLiteral("/data"));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.insert(QStringLiteral("WZP2PFORMAC_QUIT_AFTER"), QString::number(quitAfter));
    return env;
}

// The client's store with the rows of `sql` and the 3 x 3 layout.
void prepareHome(const QString &h, const std::string &sql) {
    const QString dbPath = h + QStringLiteral("/data/WZP2PForMac/quendal.sqlite");
    ASSERT_TRUE(QDir().mkpath(h + QStringLiteral("/data/WZP2PForMac")));
    QFile::setPermissions(h + QStringLiteral("/data/WZP2PForMac"),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    ASSERT_TRUE(DataBase::openAtPath(dbPath));
    ASSERT_EQ(wztest::run("sqlite3 '" + dbPath.toStdString() + "' \"" + sql + "\""), 0);
    wz::UserDefaults saved(h + QStringLiteral("/config/WZP2PForMac/UserDefaults.ini"));
    saved.setInteger(4, QStringLiteral("Total_Picture_Number_Mode"));
    saved.setInteger(4, QStringLiteral("Saved_Local_Picture_Number_Mode"));
    ASSERT_TRUE(saved.synchronize());
}

// The camsim program serving `count` cameras WZPA-<first + i>-ABCDE, each
// announcing its file's own size and rate (640x360 at 25 fps), as a user
// starts it.
void startCamsim(QProcess &camsim, int first, int count) {
    QStringList args{QStringLiteral("--host"), QStringLiteral("127.0.0.1")};
    for (int i = 0; i < count; ++i)
        args << QStringLiteral("--camera")
             << QStringLiteral("WZPA-%1-ABCDE,s3cret,h264,%2")
                    .arg(first + i)
                    .arg(QString::fromStdString(wztest::fixture("video/live_quads_640x360.h264")));
    camsim.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });  // never outlives the test
    camsim.start(QStringLiteral(WZ_CAMSIM_PROGRAM), args);
    ASSERT_TRUE(camsim.waitForStarted(10000));
    const QByteArray last = QStringLiteral("WZPA-%1").arg(first + count - 1).toUtf8();
    QByteArray printed;
    ASSERT_TRUE(QTest::qWaitFor([&] { return (printed += camsim.readAllStandardOutput()).contains(last); }, 20000 * wztest::kSlowBuild))
        << "camsim did not start its cameras";
}

bool windowShowsPictures(QScreen *screen, int i, QImage *shot, int tries = 60) {
    for (int t = 0; t < tries * wztest::kSlowBuild; ++t) {
        QTest::qWait(500);
        *shot = screen->grabWindow(0).toImage();
        if (countColours(*shot, gridWindow(i)).all(500)) return true;
    }
    return false;
}

// Windows 0 to count - 1 all show pictures; `shot` is the last screen read.
bool waitForPictures(QScreen *screen, int count, QImage *shot) {
    bool shown = false;
    for (int tries = 0; tries < 60 * wztest::kSlowBuild && !shown; ++tries) {
        shown = windowShowsPictures(screen, 0, shot, 1);
        for (int i = 1; i < count && shown; ++i) shown = countColours(*shot, gridWindow(i)).all(500);
    }
    return shown;
}

// The client program in `h`, quitting by itself after `quitAfter` seconds.
void startClient(QProcess &client, const QString &h, int quitAfter) {
    client.setProcessEnvironment(clientEnvironment(h, quitAfter));
    client.setProcessChannelMode(QProcess::ForwardedChannels);
    client.start(QStringLiteral(WZ_CLIENT_PROGRAM), {});
    ASSERT_TRUE(client.waitForStarted(10000));
}

// A SIGTERM, as a desktop logout sends: the client ends its run in order.
void endClient(QProcess &client) {
    client.terminate();
    ASSERT_TRUE(client.waitForFinished(60000 * wztest::kSlowBuild));
    EXPECT_EQ(client.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(client.exitCode(), 0);
}

bool xdotool(const QStringList &args) { return QProcess::execute(QStringLiteral("xdotool"), args) == 0; }

// A window of the client besides its main one, centred on the main window:
// the login window (its rectangle in `where` when given).
bool loginWindowShown(QRect *where = nullptr) {
    for (const QRect &r : wztest::xWindows(QStringLiteral("0x[0-9a-f]+ \"[^\"]*\":")))
        if (r.size() != QSize(1824, 1026) && r.width() < 800 && std::abs(r.center().x() - (48 + 912)) <= 2 &&
            std::abs(r.center().y() - (27 + 513)) <= 2) {
            if (where)
                *where = r;
            return true;
        }
    return false;
}

TEST(LiveClientProgram, OpensOnTheLivePageWithTheSavedCamerasPictures) {
    QScreen *screen = QGuiApplication::primaryScreen();
    ASSERT_EQ(screen->geometry().size(), QSize(1920, 1080)) << "run on a 1920x1080 display";
    wztest::TempDir home;
    const QString h = QString::fromStdString(home.str());

    // The stored cameras and their windows 0, 1 and 2 of the 3 x 3 layout.
    std::string sql = livetest::sqlForDevices(3);
    for (int i = 0; i < 3; ++i)
        sql = QString::fromStdString(sql).replace(livetest::simUid(i), QStringLiteral("WZPA-%1-ABCDE").arg(300100 + i)).toStdString();
    ASSERT_NO_FATAL_FAILURE(prepareHome(h, sql));
    QProcess camsim;
    ASSERT_NO_FATAL_FAILURE(startCamsim(camsim, 300100, 3));

    QProcess client;
    ASSERT_NO_FATAL_FAILURE(startClient(client, h, 40));
    QImage shot;
    waitForPictures(screen, 3, &shot);
    for (int i = 0; i < 3; ++i) {
        const Colours c = countColours(shot, gridWindow(i));
        EXPECT_TRUE(c.all(500)) << "window " << i << ": red " << c.red << " green " << c.green << " blue " << c.blue
                                << " white " << c.white;
    }
    // Windows without a camera stay black.
    const Colours empty = countColours(shot, gridWindow(4).adjusted(10, 30, -10, -10));
    EXPECT_EQ(empty.red + empty.green + empty.blue + empty.white, 0);
    // The picture moves: the test pattern in the middle of window 0 changes.
    const QRect w0 = gridWindow(0);
    const QRect middle(w0.center() - QPoint(w0.width() / 16, w0.height() / 16), w0.size() / 8);
    const QImage still = shot.copy(middle);
    EXPECT_TRUE(QTest::qWaitFor([&] { return screen->grabWindow(0).toImage().copy(middle) != still; },
                                5000 * wztest::kSlowBuild))
        << "window 0's picture does not move";

    ASSERT_TRUE(client.waitForFinished(60000));
    EXPECT_EQ(client.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(client.exitCode(), 0);
    camsim.terminate();
    EXPECT_TRUE(camsim.waitForFinished(10000));
}

// A device stored beforehand shows in the tree; a double-click on its row in
// the running program (after the client login it asks for) starts it in the
// selected window.
TEST(LiveClientProgram, ADoubleClickOnATreeRowStartsTheDeviceInTheSelectedWindow) {
    QScreen *screen = QGuiApplication::primaryScreen();
    ASSERT_EQ(screen->geometry().size(), QSize(1920, 1080)) << "run on a 1920x1080 display";
    wztest::TempDir home;
    const QString h = QString::fromStdString(home.str());
    std::string sql = livetest::sqlForDevices(1);
    const std::string assignment = "INSERT INTO tab_DevicesInLiveShowView (dev_uid,num_inLiveShowV) VALUES ('" +
                                   livetest::simUid(0).toStdString() + "',0);";
    sql.erase(sql.find(assignment), assignment.size());
    sql = QString::fromStdString(sql).replace(livetest::simUid(0), QStringLiteral("WZPA-300200-ABCDE")).toStdString();
    ASSERT_NO_FATAL_FAILURE(prepareHome(h, sql));
    QProcess camsim;
    ASSERT_NO_FATAL_FAILURE(startCamsim(camsim, 300200, 1));

    QProcess client;
    // Its life scales like the waits below: a slow build can spend more than
    // a plain build's 90 s before the double-click takes. The test ends it
    // sooner.
    ASSERT_NO_FATAL_FAILURE(startClient(client, h, 90 * wztest::kSlowBuild));
    // The splash, the main window; then through the camera's login (well
    // within 5 s here) nothing starts before the double-click.
    QRect main;
    ASSERT_TRUE(wztest::waitForMainWindow(&main)) << "no main window";
    QImage shot;
    QElapsedTimer quiet;
    quiet.start();
    bool started = false;
    while (!started && quiet.elapsed() < 5000) {
        QTest::qWait(200);
        shot = screen->grabWindow(0).toImage();
        started = countColours(shot, gridWindow(0)).red > 0;
    }
    EXPECT_FALSE(started) << "nothing starts before the double-click";

    // The device's row: the second row of the tree, under its header.
    const QStringList row{QStringLiteral("mousemove"), QStringLiteral("148"), QStringLiteral("211")};
    const QStringList dclick{QStringLiteral("click"), QStringLiteral("--repeat"), QStringLiteral("2"),
                             QStringLiteral("--delay"), QStringLiteral("80"), QStringLiteral("1")};
    ASSERT_TRUE(xdotool(row));
    ASSERT_TRUE(xdotool(dclick));
    // No client user yet: the login window comes first, centred on the main
    // window, in its first-login form: the new password of "admin" twice.
    QRect login;
    ASSERT_TRUE(wztest::waitUntil([&] { return loginWindowShown(&login); }, 15000)) << "no login window";
    // The X window exists before the client maps it and takes the keyboard:
    // keys typed before then go to the blocked main window.
    ASSERT_TRUE(wztest::waitForKeyboardFocus(login)) << "the login window never had the keyboard";
    const auto clickAt = [](int x, int y) {
        return xdotool({QStringLiteral("mousemove"), QString::number(x), QString::number(y)}) &&
               xdotool({QStringLiteral("click"), QStringLiteral("1")});
    };
    const QString newPassword = QStringLiteral("Quendal2024");
    ASSERT_TRUE(clickAt(997, 534));
    ASSERT_TRUE(xdotool({QStringLiteral("type"), newPassword}));
    ASSERT_TRUE(clickAt(997, 574));
    ASSERT_TRUE(xdotool({QStringLiteral("type"), newPassword}));
    ASSERT_TRUE(clickAt(905, 625));
    ASSERT_TRUE(wztest::waitUntil([] { return !loginWindowShown(); }, 15000)) << "the login window stays";
    // A camera not logged in yet ignores the double-click: it is repeated
    // until the window shows pictures (one that is starting ignores it too).
    bool shows = false;
    for (int tries = 0; tries < 10 && !shows; ++tries) {
        ASSERT_TRUE(xdotool(row));
        ASSERT_TRUE(xdotool(dclick));
        shows = windowShowsPictures(screen, 0, &shot, 10);
    }
    EXPECT_TRUE(shows) << "the selected window shows no pictures";
    if (!shows) shot.save(QDir::tempPath() + QStringLiteral("/live-double-click.png"));
    const Colours other = countColours(shot, gridWindow(1).adjusted(10, 30, -10, -10));
    EXPECT_EQ(other.red + other.green + other.blue, 0);

    endClient(client);
    camsim.terminate();
    EXPECT_TRUE(camsim.waitForFinished(10000));
}

// Pixels near one colour inside a region.
int countNear(const QImage &shot, const QRect &region, QColor c, int tolerance) {
    int n = 0;
    for (int y = region.top(); y <= region.bottom(); ++y)
        for (int x = region.left(); x <= region.right(); ++x)
            n += near(shot.pixel(x, y), c.red(), c.green(), c.blue(), tolerance);
    return n;
}

TEST(LiveClientProgram, FourCamerasWithStatusBarsASelectedWindowAndThePanTiltPanelOpen) {
    QScreen *screen = QGuiApplication::primaryScreen();
    ASSERT_EQ(screen->geometry().size(), QSize(1920, 1080)) << "run on a 1920x1080 display";
    wztest::TempDir home;
    const QString h = QString::fromStdString(home.str());
    std::string sql = livetest::sqlForDevices(4);
    for (int i = 0; i < 4; ++i)
        sql = QString::fromStdString(sql).replace(livetest::simUid(i), QStringLiteral("WZPA-%1-ABCDE").arg(300300 + i)).toStdString();
    ASSERT_NO_FATAL_FAILURE(prepareHome(h, sql));
    {
        wz::UserDefaults saved(h + QStringLiteral("/config/WZP2PForMac/UserDefaults.ini"));
        saved.setBool(true, QStringLiteral("ShowStatusBar"));
        ASSERT_TRUE(saved.synchronize());
    }
    QProcess camsim;
    ASSERT_NO_FATAL_FAILURE(startCamsim(camsim, 300300, 4));

    QProcess client;
    ASSERT_NO_FATAL_FAILURE(startClient(client, h, 60 * wztest::kSlowBuild));
    QImage shot;
    ASSERT_TRUE(waitForPictures(screen, 4, &shot)) << "the four cameras show no pictures";

    // Window 4 selected with a click; the panel unfolded to its pad with a
    // click on its "云台" tab (folded, the upper of its two tabs).
    const QRect w4 = gridWindow(4);
    ASSERT_TRUE(xdotool({QStringLiteral("mousemove"), QString::number(w4.center().x()), QString::number(w4.center().y())}));
    ASSERT_TRUE(xdotool({QStringLiteral("click"), QStringLiteral("1")}));
    // The selection border, magenta, moves to window 4.
    const QColor magenta(255, 0, 255);
    const QRect w4Left(w4.left() - 1, w4.top(), 3, w4.height());
    ASSERT_TRUE(wztest::waitUntil([&] {
        shot = screen->grabWindow(0).toImage();
        return countNear(shot, w4Left, magenta, 40) >= w4.height() / 2;
    }, 15000)) << "the click did not select window 4";
    const int pageBottom = 27 + 1026;
    ASSERT_TRUE(xdotool({QStringLiteral("mousemove"), QStringLiteral("148"), QString::number(pageBottom - 30)}));
    ASSERT_TRUE(xdotool({QStringLiteral("click"), QStringLiteral("1")}));
    // The panel open: its pad's round faces in the left area's bottom part,
    // the device tree's bottom above them. The faces' fill is told apart
    // from the folded tabs' (48, 68, 84), which lie in the same rows.
    const QRect pad(48, pageBottom - 148, 200, 128);
    const QColor face(52, 76, 94);
    ASSERT_TRUE(wztest::waitUntil([&] {
        shot = screen->grabWindow(0).toImage();
        return countNear(shot, pad, face, 2) >= 2000;
    }, 15000)) << "the pan-tilt pad did not open";
    const QString saved = QDir::tempPath() + QStringLiteral("/live-page-four-cameras.png");
    shot.save(saved);
    std::printf("screenshot: %s\n", qPrintable(saved));

    // Pictures in windows 0-3, none in the others.
    for (int i = 0; i < 4; ++i) {
        const Colours c = countColours(shot, gridWindow(i));
        EXPECT_TRUE(c.all(500)) << "window " << i;
    }
    const Colours empty = countColours(shot, w4.adjusted(10, 30, -10, -10));
    EXPECT_EQ(empty.red + empty.green + empty.blue + empty.white, 0);
    // The selection border: magenta around window 4 only.
    EXPECT_GE(countNear(shot, w4Left, magenta, 40), w4.height() / 2);
    EXPECT_EQ(countNear(shot, QRect(gridWindow(0).left() - 1, gridWindow(0).top(), 3, gridWindow(0).height()), magenta, 40), 0);
    // Each window's status bar along its top with its idle icons.
    for (int i : {0, 3, 4}) {
        const QRect bar(gridWindow(i).left(), gridWindow(i).top(), gridWindow(i).width(), 20);
        EXPECT_GE(countNear(shot, bar, QColor(90, 110, 125), 16), 40) << "status-bar icons of window " << i;
    }

    endClient(client);
    camsim.terminate();
    EXPECT_TRUE(camsim.waitForFinished(10000));
}

}  // namespace
