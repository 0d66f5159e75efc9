// The real client on the test's X display, driven by pointer and keys: a
// user logs in through the settings button, reaches the device page (the
// settings area's first page) with its stored regions and devices, clicks a
// device row and sees it highlighted in 68,107,177, presses a button and
// sees its faces change, and adds a region through its dialog (read back
// with the sqlite3 tool). Probes sit at points the layouts give.
#include "WZP2PForMac/database/DataBase.h"
#include "WZP2PForMac/devicemanage/DeviceDialogs.h"
#include "WZP2PForMac/devicemanage/DeviceManageTree.h"
#include "WZP2PForMac/devicemanage/DeviceManageViewController.h"
#include "WZP2PForMac/shell/TopBar.h"
#include "WZP2PForMac/shell/UserLoginWindow.h"
#include "tests/WZP2PForMac/app/XWindows.h"
#include "tests/WZP2PForMac/database/SqliteOracle.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QSettings>

#include <gtest/gtest.h>

namespace {

constexpr double kTitleH = 27, kTopH = 100;
constexpr double kSettingsMenuWidth = 200;  // the settings area's menu, left of its pages

QImage screen() { return QGuiApplication::primaryScreen()->grabWindow(0).toImage(); }

bool near(QRgb c, const QColor &want, int tolerance = 6) {
    return std::abs(qRed(c) - want.red()) <= tolerance && std::abs(qGreen(c) - want.green()) <= tolerance &&
           std::abs(qBlue(c) - want.blue()) <= tolerance;
}

bool waitUntil(const std::function<bool()> &done, int ms) {
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > ms) return false;
        QTest::qWait(200);
    }
    return true;
}

// A frame in bottom-left points inside `outer` (screen pixels), on screen.
QRectF onScreen(const QRectF &frame, const QRect &outer) {
    return QRectF(outer.x() + frame.x(), outer.y() + outer.height() - frame.bottom(), frame.width(), frame.height());
}

std::string hex(QRgb c) {
    char s[16];
    std::snprintf(s, sizeof s, "%d,%d,%d", qRed(c), qGreen(c), qBlue(c));
    return s;
}

TEST(DevicePageClient, AUserReachesTheDevicePageHighlightsARowAndAddsARegion) {
    if (!wztest::haveTool("xdotool") || !wztest::haveTool("sqlite3")) GTEST_SKIP() << "xdotool or sqlite3 missing";
    ASSERT_EQ(QGuiApplication::primaryScreen()->geometry().size(), QSize(1920, 1080)) << "run on a 1920x1080 display";
    wztest::TempDir home;
    const QString h = QString::fromStdString(home.str());
    const std::string db = home.str() + "/data/WZP2PForMac/quendal.sqlite";

    // The fixture store: an account, a region and a camera in it.
    ASSERT_TRUE(QDir().mkpath(h + "/data/WZP2PForMac"));
    {
        auto store = DataBase::openAtPath(QString::fromStdString(db));
        ASSERT_TRUE(store);
        ASSERT_TRUE(store->insertIntoUsersListWithAnUser(UserInfoModel::initWithUserName("admin", "Secret123", "admin")));
        ASSERT_TRUE(store->insertIntoDevicesListWithAnDevice(wz::devmanage::regionRow("gate", "区域")));
        ASSERT_TRUE(store->insertIntoDevicesListWithAnDevice(
            *DevItem::initWithdev_uid("WZPA-000001-AAAAA", "", "porch", "pw", "admin", "pw", "", 1, "", 0, "gate", 0)));
    }

    wztest::ClientProgram client(WZ_CLIENT_PROGRAM, h, 180);
    ASSERT_TRUE(client.waitForStarted());

    QRect win;
    ASSERT_TRUE(waitUntil([&] {
        const auto r = wztest::clientWindow();
        if (!r || r->size() != QSize(1824, 1026)) return false;
        win = *r;
        return near(screen().pixel(win.x() + 196, win.y() + 77), QColor(32, 48, 61));
    }, 40000)) << "no main window";

    // Settings asks for a login first; then its first page is the device page.
    const QRectF settingsButton = wz::topbar::navigationButtonFrame(4);
    ASSERT_TRUE(wztest::clickAt(QPointF(win.x() + settingsButton.center().x(),
                                        win.y() + kTitleH + kTopH - settingsButton.center().y()).toPoint()));
    const wz::login::Layout login = wz::login::layout(false);
    const QRect loginWin(win.x() + (win.width() - login.size.width()) / 2,
                         win.y() + (win.height() - login.size.height()) / 2, login.size.width(), login.size.height());
    QRect shown;
    ASSERT_TRUE(wztest::waitForWindow(QStringLiteral("0x[0-9a-f]+ \"[^\"]*\":"), login.size, &shown, 15000))
        << "no login window";
    ASSERT_TRUE(wztest::waitForKeyboardFocus(shown)) << "the login window does not get the keyboard";
    ASSERT_TRUE(wztest::clickAt(onScreen(login.passwordField, loginWin).center().toPoint()));
    ASSERT_TRUE(wztest::xdotool({"type", "--delay", "40", "Secret123"}));
    ASSERT_TRUE(wztest::clickAt(onScreen(login.sureBtn, loginWin).center().toPoint()));

    const QRect page(win.x() + int(kSettingsMenuWidth), win.y() + int(kTitleH + kTopH + 2),
                     win.width() - int(kSettingsMenuWidth), win.height() - int(kTitleH + kTopH + 2));
    const DeviceManageLayout l = deviceManageLayout(QSizeF(page.size()));
    const QRectF tree = onScreen(l.rightV, page);
    const QRectF list = onScreen(l.leftV, page);
    // the page: its background between the areas, the list and tree colours
    const QPoint gap(int(list.right() + 6), int(list.center().y()));
    ASSERT_TRUE(waitUntil([&] {
        const QImage s = screen();
        return near(s.pixel(gap), QColor(33, 50, 62)) && near(s.pixel(int(tree.right() - 8), int(tree.bottom() - 30)),
                                                                 QColor(81, 117, 141));
    }, 15000)) << "no device page: " << hex(screen().pixel(gap));
    EXPECT_TRUE(near(screen().pixel(int(list.center().x()), int(list.bottom() - 30)), QColor(81, 117, 141)));

    // The tree's rows start below its header: find where the list colour begins.
    QImage shot = screen();
    const int probeX = int(tree.right() - 8);
    int rowsTop = -1;
    for (int y = int(tree.top()) + 2; y < int(tree.top()) + 60 && rowsTop < 0; ++y)
        if (near(shot.pixel(probeX, y), QColor(81, 117, 141), 3) || near(shot.pixel(probeX, y), QColor(68, 107, 177), 3))
            rowsTop = y;
    ASSERT_GT(rowsTop, 0) << "no rows below the tree's header";
    const auto rowCentre = [&](int row) { return rowsTop + 20 * row + 10; };
    // A row shows `colour` when one line across it (past the deepest indent,
    // between the strokes of its text) is nearly all that colour: a long
    // device text may run to the tree's edge.
    const auto rowIs = [&](const QImage &s, int row, const QColor &colour) {
        const int x0 = int(tree.x() + 80), x1 = int(tree.right() - 4);
        for (int y = rowsTop + 20 * row + 1; y < rowsTop + 20 * row + 19; ++y) {
            int hits = 0;
            for (int x = x0; x < x1; ++x) hits += near(s.pixel(x, y), colour, 3);
            if (hits * 10 >= (x1 - x0) * 9) return true;
        }
        return false;
    };
    const QColor rowColour(81, 117, 141), highlightColour(68, 107, 177);
    // root, gate, the camera: a click on the camera's row highlights it
    EXPECT_TRUE(rowIs(shot, 2, rowColour));
    ASSERT_TRUE(wztest::clickAt(QPoint(int(tree.x() + 150), rowCentre(2))));
    ASSERT_TRUE(waitUntil([&] { return rowIs(screen(), 2, highlightColour); }, 10000)) << "camera row not highlighted";
    shot = screen();
    EXPECT_TRUE(rowIs(shot, 1, rowColour));
    EXPECT_TRUE(rowIs(shot, 0, rowColour));

    // Buttons: the off face at rest, the on face while held, off again after.
    const auto facePoint = [&](int tag) {
        const QRectF b = onScreen(l.buttons[size_t(tag)], page);
        return QPoint(int(b.x() + 3), int(b.center().y()));
    };
    for (int tag = 0; tag < 9; ++tag) EXPECT_GT(qRed(shot.pixel(facePoint(tag))), 150) << "button " << tag;
    const QPoint selectAll = facePoint(DeviceManageViewController::kSelectAll);
    ASSERT_TRUE(wztest::xdotool({"mousemove", "--sync", QString::number(selectAll.x() + 20),
                                 QString::number(selectAll.y()), "mousedown", "1"}));
    EXPECT_TRUE(waitUntil([&] { return qRed(screen().pixel(selectAll)) < 140; }, 5000)) << "no on face while held";
    ASSERT_TRUE(wztest::xdotool({"mouseup", "1"}));
    EXPECT_TRUE(waitUntil([&] { return qRed(screen().pixel(selectAll)) > 150; }, 5000)) << "not off after the press";

    // A region under the root: highlight the root, press "添加区域", type, OK.
    ASSERT_TRUE(wztest::clickAt(QPoint(int(tree.x() + 150), rowCentre(0))));
    ASSERT_TRUE(waitUntil([&] { return rowIs(screen(), 0, highlightColour); }, 10000)) << "root not highlighted";
    EXPECT_TRUE(rowIs(screen(), 2, rowColour)) << "the camera's row is still highlighted";
    const QRectF addRegion = onScreen(l.buttons[DeviceManageViewController::kAddRegion], page);
    ASSERT_TRUE(wztest::clickAt(addRegion.center().toPoint()));
    const QSize dialogSize = regionDialogSize();
    const QRect dialog(win.x() + (win.width() - dialogSize.width()) / 2,
                       win.y() + (win.height() - dialogSize.height()) / 2, dialogSize.width(), dialogSize.height());
    ASSERT_TRUE(waitUntil([&] { return near(screen().pixel(dialog.x() + 5, dialog.bottom() - 10), QColor(33, 50, 62)); },
                          10000))
        << "no region dialog";
    const RegionDialogLayout r = regionDialogLayout(dialogSize.width());
    ASSERT_TRUE(wztest::clickAt(onScreen(r.regionNameTF, dialog).center().toPoint()));
    ASSERT_TRUE(wztest::xdotool({"type", "--delay", "40", "yard/1"}));
    ASSERT_TRUE(wztest::clickAt(onScreen(r.sureBtn, dialog).center().toPoint()));
    ASSERT_TRUE(waitUntil([&] { return dbtest::sqlite(db, "select count(*) from tab_Devices;") == "3\n"; }, 10000));
    EXPECT_EQ(dbtest::sqlite(db, "select regionName, fatherRegion from tab_Devices where isTheRegion = 1 order by rowid;"),
              "gate|区域\nyard1|区域\n");
    // the tree shows the new region as a fourth row
    EXPECT_TRUE(waitUntil([&] {
        const QImage s = screen();
        for (int x = int(tree.x() + 20); x < int(tree.x() + 200); ++x)
            if (qGray(s.pixel(x, rowCentre(3))) > 200) return true;  // its white text
        return false;
    }, 10000));
}

}  // namespace
