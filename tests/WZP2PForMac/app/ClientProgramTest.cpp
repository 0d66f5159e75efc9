// Starts the client program on the test's X display with a home of its own:
// the splash comes first at a third of the screen's width, then the main
// window at 0.95 of the screen with the top bar and a running clock, and the
// timed quit ends the program cleanly with the shutdown written to its
// settings.
#include "tests/WZP2PForMac/app/XWindows.h"
#include "tests/support/TestSupport.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QProcess>
#include <QRegularExpression>
#include <QScreen>
#include <QSettings>
#include <QTest>

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>

namespace {

using wztest::waitForWindowSize;

bool near(QRgb c, int r, int g, int b, int tolerance = 6) {
    return std::abs(qRed(c) - r) <= tolerance && std::abs(qGreen(c) - g) <= tolerance && std::abs(qBlue(c) - b) <= tolerance;
}

TEST(ClientProgram, StartsWithTheSplashShowsTheMainWindowAndQuitsCleanly) {
    QScreen *screen = QGuiApplication::primaryScreen();
    ASSERT_NE(screen, nullptr);
    ASSERT_EQ(screen->geometry().size(), QSize(1920, 1080)) << "run on a 1920x1080 display";

    wztest::TempDir home;
    const QString h = QString::fromStdString(home.str());
    QProcessEnvironment env = wztest::clientEnvironment(h);
    env.insert(QStringLiteral("WZP2PFORMAC_QUIT_AFTER"), QStringLiteral("12"));
    QProcess client;
    client.setProcessEnvironment(env);
    client.setProcessChannelMode(QProcess::ForwardedChannels);
    client.start(QStringLiteral(WZ_CLIENT_PROGRAM), {});
    ASSERT_TRUE(client.waitForStarted(10000));

    QRect splash;
    // Centred on the screen, the main window 5 % in from its corner.
    ASSERT_TRUE(waitForWindowSize(QSize(640, 384), &splash, 20000, QPoint(640, 348))) << "no splash window there";
    QRect main;
    ASSERT_TRUE(waitForWindowSize(QSize(1824, 1026), &main, 20000, QPoint(48, 27))) << "no main window there";

    // Looks at the screen until the window has painted and the clock has
    // ticked (or 10 s have passed), then tells what the last look saw.
    QImage shot;
    const auto at = [&](double x, double y) { return shot.pixel(main.x() + int(x), main.y() + int(y)); };
    int black = 0, white = 0;
    const auto painted = [&] {
        shot = screen->grabWindow(0).toImage();
        if (shot.isNull())
            return false;
        // The clock: a black field with white digits, at the bar's top right.
        black = white = 0;
        for (int y = 27 + 58; y < 27 + 82; ++y)
            for (int x = main.width() - 238; x < main.width() - 2; ++x) {
                const QRgb c = at(x, y);
                if (near(c, 0, 0, 0, 10)) ++black;
                else if (qGray(c) > 200) ++white;
            }
        return near(at(196, 27 + 50), 32, 48, 61) && near(at(main.width() / 2.0, 600), 0, 0, 0) && black > 2000 &&
               white > 100;
    };
    wztest::waitUntil(painted, 10000);
    ASSERT_FALSE(shot.isNull());
    // The top bar (27 below the window's top, 100 high) between the caption and the first button.
    EXPECT_TRUE(near(at(196, 27 + 50), 32, 48, 61)) << std::hex << at(196, 27 + 50);
    EXPECT_TRUE(near(at(main.width() / 2.0, 27 + 95), 32, 48, 61));
    // Below the bar: the live page, its empty windows black.
    EXPECT_TRUE(near(at(main.width() / 2.0, 600), 0, 0, 0)) << std::hex << at(main.width() / 2.0, 600);
    EXPECT_GT(black, 2000);
    EXPECT_GT(white, 100);

    ASSERT_TRUE(client.waitForFinished(30000));
    EXPECT_EQ(client.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(client.exitCode(), 0);
    QSettings saved(h + QStringLiteral("/config/WZP2PForMac/UserDefaults.ini"), QSettings::IniFormat);
    EXPECT_EQ(saved.value(QStringLiteral("UserHasLogined")).toString(), QStringLiteral("false"));
    EXPECT_TRUE(saved.contains(QStringLiteral("SystemVoiceNumber")));
}

// Where Qt's display platform has no OpenGL (its offscreen platform), both
// programs say so in one line and end with a failure instead of crashing at
// their first paint.
TEST(ClientProgram, EndsWithOneLineWhereTheDisplayHasNoOpenGL) {
    for (const char *program : {WZ_CLIENT_PROGRAM, WZ_GL_CLIENT_PROGRAM}) {
        SCOPED_TRACE(program);
        wztest::TempDir home;
        QProcessEnvironment env = wztest::clientEnvironment(QString::fromStdString(home.str()));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("ALSOFT_DRIVERS"), QStringLiteral("null"));
        // Should it start after all, it ends by itself.
        env.insert(QStringLiteral("WZP2PFORMAC_QUIT_AFTER"), QStringLiteral("15"));
        QProcess client;
        client.setProcessEnvironment(env);
        client.start(QString::fromLocal8Bit(program), {});
        ASSERT_TRUE(client.waitForStarted(10000));
        ASSERT_TRUE(client.waitForFinished(60000));
        EXPECT_EQ(client.exitStatus(), QProcess::NormalExit) << "ended by a signal";
        EXPECT_NE(client.exitCode(), 0);
        const QStringList lines = QString::fromUtf8(client.readAllStandardError()).split(u'\n', Qt::SkipEmptyParts);
        const QStringList told = lines.filter(QStringLiteral("needs OpenGL"));
        ASSERT_EQ(told.size(), 1) << lines.join(u'\n').toStdString();
        EXPECT_TRUE(told.first().contains(QStringLiteral("offscreen"))) << told.first().toStdString();
    }
}

}  // namespace
