// The client program on the test's display, against the camsim program: three
// stored cameras with saved windows (the database written beforehand with the
// sqlite3 tool) appear on the live page with their pictures and no user
// action, and the program then quits cleanly.
#include "WZP2PForMac/database/DataBase.h"
#include "platform/foundation/UserDefaults.h"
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

TEST(LiveClientProgram, OpensOnTheLivePageWithTheSavedCamerasPictures) {
    QScreen *screen = QGuiApplication::primaryScreen();
    ASSERT_EQ(screen->geometry().size(), QSize(1920, 1080)) << "run on a 1920x1080 display";
    wztest::TempDir home;
    const QString h = QString::fromStdString(home.str());

    // The stored cameras and their windows 0, 1 and 2 of the 3 x 3 layout.
    const QString dbPath = h + QStringLiteral("/data/WZP2PForMac/quendal.sqlite");
    ASSERT_TRUE(QDir().mkpath(h + QStringLiteral("/data/WZP2PForMac")));
    QFile::setPermissions(h + QStringLiteral("/data/WZP2PForMac"), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    ASSERT_TRUE(DataBase::openAtPath(dbPath));
    std::string sql = livetest::sqlForDevices(3);
    for (int i = 0; i < 3; ++i) sql = QString::fromStdString(sql).replace(livetest::simUid(i), QStringLiteral("WZPA-%1-ABCDE").arg(300100 + i)).toStdString();
    ASSERT_EQ(wztest::run("sqlite3 '" + dbPath.toStdString() + "' \"" + sql + "\""), 0);
    {
        wz::UserDefaults saved(h + QStringLiteral("/config/WZP2PForMac/UserDefaults.ini"));
        saved.setInteger(4, QStringLiteral("Total_Picture_Number_Mode"));
        saved.setInteger(4, QStringLiteral("Saved_Local_Picture_Number_Mode"));
        ASSERT_TRUE(saved.synchronize());
    }

    QProcess camsim;
    QStringList args{QStringLiteral("--host"), QStringLiteral("127.0.0.1"), QStringLiteral("--video"),
                     QStringLiteral("640x360@25")};
    for (int i = 0; i < 3; ++i)
        args << QStringLiteral("--camera")
             << QStringLiteral("WZPA-%1-ABCDE,s3cret,h264,%2")
                    .arg(300100 + i)
                    .arg(QString::fromStdString(wztest::fixture("video/live_quads_640x360.h264")));
    camsim.start(QStringLiteral(WZ_CAMSIM_PROGRAM), args);
    ASSERT_TRUE(camsim.waitForStarted(10000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return camsim.readAllStandardOutput().contains("WZPA-300102"); }, 20000))
        << "camsim did not start its cameras";

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), h);
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), h + QStringLiteral("/config"));
    env.insert(QStringLiteral("XDG_DATA_HOME"), h + QStringLiteral("/data"));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.insert(QStringLiteral("WZP2PFORMAC_QUIT_AFTER"), QStringLiteral("40"));
    QProcess client;
    client.setProcessEnvironment(env);
    client.setProcessChannelMode(QProcess::ForwardedChannels);
    client.start(QStringLiteral(WZ_CLIENT_PROGRAM), {});
    ASSERT_TRUE(client.waitForStarted(10000));

    // The main window (1824 x 1026 at 48, 27) shows the page area 129 points
    // below its top; the grid sits right of the 200-point left panel and its
    // gap, above the 25-point control bar, three windows to a row.
    const QRect grid(48 + 206, 27 + 129, 1824 - 206, 1026 - 129 - 25);
    const auto window = [&](int i) {
        return QRect(grid.x() + (i % 3) * grid.width() / 3, grid.y() + (i / 3) * grid.height() / 3, grid.width() / 3,
                     grid.height() / 3);
    };
    bool shown = false;
    QImage shot;
    for (int tries = 0; tries < 60 && !shown; ++tries) {
        QTest::qWait(500);
        shot = screen->grabWindow(0).toImage();
        shown = true;
        for (int i = 0; i < 3; ++i) shown = shown && countColours(shot, window(i)).all(500);
    }
    for (int i = 0; i < 3; ++i) {
        const Colours c = countColours(shot, window(i));
        EXPECT_TRUE(c.all(500)) << "window " << i << ": red " << c.red << " green " << c.green << " blue " << c.blue
                                << " white " << c.white;
    }
    // Windows without a camera stay black.
    const Colours empty = countColours(shot, window(4).adjusted(10, 30, -10, -10));
    EXPECT_EQ(empty.red + empty.green + empty.blue + empty.white, 0);

    ASSERT_TRUE(client.waitForFinished(60000));
    EXPECT_EQ(client.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(client.exitCode(), 0);
    camsim.terminate();
    EXPECT_TRUE(camsim.waitForFinished(10000));
}

}  // namespace
