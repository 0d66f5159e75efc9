// The real client on the test's X display against the camsim program,
// driven by pointer and keys: a user logs in through the remote playback
// button, sets the card's day in the search panel's date field, searches,
// double-clicks the first recording and sees its picture in the tile.
// Screens are checked by probes at points the layout gives.
#include "WZP2PForMac/database/DataBase.h"
#include "WZP2PForMac/onlineplayback/OnlinePlayBackViewController.h"
#include "WZP2PForMac/onlineplayback/OnlineSearchBottomView.h"
#include "platform/foundation/UserDefaults.h"
#include "tests/WZP2PForMac/app/XWindows.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QProcess>
#include <QScreen>
#include <QTest>

#include <gtest/gtest.h>

namespace {

constexpr const char *kUid = "WZPA-000001-ABCDE";
constexpr double kTitleH = 27, kTopH = 100;

void xdo(const QStringList &args) { ASSERT_TRUE(wztest::xdotool(args)) << args.join(' ').toStdString(); }

// A click (or `repeat` of them) at a point of the screen.
void click(const QPointF &at, int repeat = 1)
{
    // Off the point first: a --sync move to where the pointer already is
    // waits for a motion that never comes.
    xdo({"mousemove", "--sync", QString::number(qRound(at.x()) + 7), QString::number(qRound(at.y()) + 7)});
    xdo({"mousemove", "--sync", QString::number(qRound(at.x())), QString::number(qRound(at.y()))});
    QTest::qWait(150);
    xdo({"click", "--repeat", QString::number(repeat), "--delay", "80", "1"});
}

QImage screen() { return QGuiApplication::primaryScreen()->grabWindow(0).toImage(); }

bool near(QRgb c, int r, int g, int b, int tolerance = 8)
{
    return std::abs(qRed(c) - r) <= tolerance && std::abs(qGreen(c) - g) <= tolerance &&
           std::abs(qBlue(c) - b) <= tolerance;
}

bool waitUntil(const std::function<bool()> &done, int ms)
{
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > ms)
            return false;
        QTest::qWait(200);
    }
    return true;
}

// Colourful pixels among a grid of probes: the camera's picture, not the
// black tile.
int colourful(const QImage &shot, const QRectF &area)
{
    int n = 0;
    for (int iy = 1; iy < 8; ++iy)
        for (int ix = 1; ix < 8; ++ix) {
            const QColor c = shot.pixelColor(int(area.x() + area.width() * ix / 8),
                                             int(area.y() + area.height() * iy / 8));
            if (c.hsvSaturation() > 80 && c.value() > 60)
                ++n;
        }
    return n;
}

// Lines of white text in the list column, top down: the header, then rows.
QList<int> textLines(const QImage &shot, const QRect &page)
{
    QList<int> centres;
    int first = -1, last = -1;
    const int bottom = page.bottom() - int(OnlinePlayBackViewController::kSearchPanelHeight) - 2;
    for (int y = page.y(); y < bottom; ++y) {
        bool text = false;
        for (int x = page.x() + 4; x < page.x() + 180 && !text; ++x)
            text = qGray(shot.pixel(x, y)) > 200;
        if (!text)
            continue;
        if (first >= 0 && y - last > 4) {
            centres << (first + last) / 2;
            first = -1;
        }
        if (first < 0)
            first = y;
        last = y;
    }
    if (first >= 0)
        centres << (first + last) / 2;
    return centres;
}

void saveShot(const char *name)
{
    if (const char *dir = std::getenv("WZ_TEST_SHOTS"))
        screen().save(QString::fromUtf8(dir) + "/" + name + ".png");
}

TEST(OnlinePlayClient, ARecordingOfTheCameraPlaysInTheTile)
{
    if (!wztest::haveTool("xdotool"))
        GTEST_SKIP() << "xdotool missing";
    ASSERT_EQ(QGuiApplication::primaryScreen()->geometry().size(), QSize(1920, 1080)) << "run on a 1920x1080 display";
    wztest::TempDir home;
    const QString h = QString::fromStdString(home.str());
    ASSERT_TRUE(QDir().mkpath(h + "/data/WZP2PForMac"));
    {
        auto store = DataBase::openAtPath(h + "/data/WZP2PForMac/quendal.sqlite");
        ASSERT_TRUE(store);
        ASSERT_TRUE(store->insertIntoUsersListWithAnUser(UserInfoModel::initWithUserName("admin", "Secret123", "admin")));
        ASSERT_TRUE(store->insertIntoDevicesListWithAnDevice(
            *DevItem::initWithdev_uid(kUid, "", "gate", "Secret123", "admin", "Secret123", "0", 0, "", 0, "", 1)));
    }
    {
        // The user has the client connect every camera at launch.
        wz::UserDefaults saved(h + "/config/WZP2PForMac/UserDefaults.ini");
        saved.setBool(true, "IsSupportMetal");
        saved.setBool(true, "IsNeed_AutoConnectAllDevices_WhenLuanch");
        ASSERT_TRUE(saved.synchronize());
    }

    // The camera's card: three recordings of its 50-frame video, 10 s each at 5 fps.
    QProcess camsim;
    camsim.setProcessEnvironment(wztest::clientEnvironment(h));
    camsim.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    camsim.start(WZ_CAMSIM_PROGRAM, {"--host", "127.0.0.1", "--size", "640x360", "--fps", "5", "--camera",
                                     QString(kUid) + ",Secret123,h264," +
                                         QString::fromStdString(wztest::fixture("video/live_quads_640x360.h264"))});
    ASSERT_TRUE(camsim.waitForStarted(10000));
    const auto stopCamsim = qScopeGuard([&] {
        camsim.terminate();
        if (!camsim.waitForFinished(10000))
            camsim.kill();
    });
    QByteArray printed;
    ASSERT_TRUE(waitUntil([&] { return (printed += camsim.readAllStandardOutput()).contains(kUid); }, 20000))
        << printed.toStdString();

    wztest::ClientProgram client(WZ_CLIENT_PROGRAM, h, 240);
    ASSERT_TRUE(client.waitForStarted());
    QRect win;
    ASSERT_TRUE(waitUntil([&] {
        const auto r = wztest::clientWindow();
        if (!r || r->size() != QSize(1824, 1026))
            return false;
        win = *r;
        return near(screen().pixel(win.x() + 196, win.y() + 77), 32, 48, 61);
    }, 40000)) << "no main window";

    // Remote playback asks for a login first; then the page shows.
    click(win.topLeft() + QPointF(205 + 3 * 71.66667 + 33.3, kTitleH + 50));
    const QRectF login(win.x() + win.width() / 2.0 - 180, win.y() + win.height() / 2.0 - 110, 360, 220);
    QTest::qWait(1500);
    click(login.topLeft() + QPointF(118.8 + 99, 220 - 88 - 13));
    xdo({"type", "--delay", "40", "Secret123"});
    click(login.topLeft() + QPointF(125, 220 - 26.4 - 15));
    const QRect page(win.x(), win.y() + int(kTitleH + kTopH + 2), win.width(), win.height() - int(kTitleH + kTopH + 2));
    ASSERT_TRUE(waitUntil([&] { return near(screen().pixel(page.x() + 3, page.bottom() - 60), 33, 50, 62); }, 15000))
        << "no remote playback page";
    saveShot("1-page");

    // The card's day in the date field, section by section with the arrow
    // keys: year, then month, then day.
    const OnlineSearchBottomView::Layout l =
        OnlineSearchBottomView::layoutFor(QSizeF(OnlinePlayBackViewController::kLeftWidth,
                                                 OnlinePlayBackViewController::kSearchPanelHeight));
    click(QPointF(page.x() + l.dayRow.x() + 8, page.bottom() + 1 - l.dayRow.y() - l.dayRow.height() / 2));
    const QDate today = QDate::currentDate();
    const auto step = [](int from, int to) {
        const QString key = to < from ? "Down" : "Up";
        for (int i = 0; i < std::abs(to - from); ++i)
            xdo({"key", key});
    };
    step(today.year(), 2024);
    xdo({"key", "Tab"});
    step(today.month(), 5);
    xdo({"key", "Tab"});
    step(today.day(), 20);
    QTest::qWait(500);
    saveShot("2-day");

    // Search until the camera, perhaps still logging in at first, answers
    // with its list.
    QList<int> lines;
    ASSERT_TRUE(waitUntil([&] {
        click(QPointF(page.x() + 100, page.bottom() + 1 - l.searchBtn.y() - l.searchBtn.height() / 2));
        QTest::qWait(2500);
        saveShot("3-searched");
        xdo({"key", "Return"});  // a notice, if the camera was not ready yet
        QTest::qWait(500);
        return (lines = textLines(screen(), page)).size() >= 4;  // header and three rows
    }, 60000)) << "lines seen: " << lines.size();
    saveShot("3-list");

    click(QPointF(page.x() + 60, lines[1]), 2);
    const double rightX = OnlinePlayBackViewController::kLeftWidth + OnlinePlayBackViewController::kRightGap;
    const QRectF tile(page.x() + rightX + 40, page.y() + 40, page.width() - rightX - 80,
                      page.height() - OnlinePlayBackViewController::kBarHeight - 80);
    const bool shown = waitUntil([&] { return colourful(screen(), tile) >= 10; }, 30000);
    saveShot("4-play");
    ASSERT_TRUE(shown) << "no picture in the tile";
}

}  // namespace
