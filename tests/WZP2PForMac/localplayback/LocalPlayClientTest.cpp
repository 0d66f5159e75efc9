// The real client on the test's X display, driven by pointer and keys: a
// user logs in through the local playback button, searches today's
// recordings, starts one in each tile of the 2 x 2 grid and sees all four
// pictures, goes full screen from the control bar and comes back through
// the tile menu. Screens are checked by probes at points the layout gives.
#include "WZP2PForMac/database/DataBase.h"
#include "WZP2PForMac/localplayback/LocalPlayLayout.h"
#include "WZP2PForMac/localplayback/LocalRecordingSearch.h"
#include "tests/WzP2PSDK/tools/player/PlayerTestUtil.h"
#include "tests/WZP2PForMac/app/XWindows.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QProcess>
#include <QScreen>
#include <QSettings>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <optional>
#include <vector>

namespace {

using namespace wz::localplay;

constexpr const char *kUid = "ABCD-123456-EFGHI";

using wztest::clientWindow;
using wztest::waitUntil;

void xdo(const QStringList &args) { ASSERT_TRUE(wztest::xdotool(args)) << args.join(' ').toStdString(); }

// A click (or `repeat` of them) of `button` at a point of the screen.
void click(const QPointF &at, int button = 1, int repeat = 1) {
    ASSERT_TRUE(wztest::clickAt(at.toPoint(), button, repeat));
}

QImage screen() { return wztest::screenShot(); }

bool near(QRgb c, int r, int g, int b, int tolerance = 8) { return wztest::nearColour(c, r, g, b, tolerance); }

// The pictures of the four tiles (idexNum order), in screen pixels, for a
// page of `page` (its screen rectangle) in the normal or full-screen layout;
// the tiles themselves in `tiles`.
std::array<QRectF, 4> tilePictures(const QRect &page, bool fullScreen, std::array<QRectF, 4> *tiles = nullptr) {
    PageConstraints c;
    if (fullScreen) c = PageConstraints{false, false, false, false};
    const PageFrames f = pageFrames(QSizeF(page.size()), c, fullScreen ? 0 : kLeftPaneWidth);
    const QRectF rightQt(f.rightV.x(), page.height() - f.rightV.bottom(), f.rightV.width(), f.rightV.height());
    const QPointF gridQt(rightQt.x() + f.grid.x(), rightQt.y() + rightQt.height() - f.grid.bottom());
    const GridLayout l = smallLayout(f.grid.size(), fullScreen);
    std::array<QRectF, 4> out;
    for (size_t i = 0; i < 4; ++i) {
        const QRectF tile = l.tiles[i];
        const QRectF pic = fitPicture(l.boxes[i], 160, 120, true);
        const QPointF tileQt(gridQt.x() + tile.x(), gridQt.y() + f.grid.height() - tile.bottom());
        if (tiles)
            (*tiles)[size_t(tileSlots()[i].idexNum)] =
                QRectF(page.x() + tileQt.x(), page.y() + tileQt.y(), tile.width(), tile.height());
        out[size_t(tileSlots()[i].idexNum)] = QRectF(page.x() + tileQt.x() + pic.x(),
                                                     page.y() + tileQt.y() + tile.height() - pic.bottom(),
                                                     pic.width(), pic.height());
    }
    return out;
}

// Whether `tile` shows the selected tile's magenta border along its top.
bool selected(const QImage &shot, const QRectF &tile) {
    const QRect t = tile.toAlignedRect();
    for (int y = t.top() - 1; y <= t.top() + 2; ++y) {
        int magenta = 0;
        for (int x = t.left() + t.width() / 4; x < t.right() - t.width() / 4; ++x)
            magenta += near(shot.pixel(x, y), 255, 0, 255, 40);
        if (magenta > t.width() / 4) return true;
    }
    return false;
}

// The centres of the list's rows: lines of white text over the list colour
// (a line's glyphs may leave a few pixel rows without white).
QList<int> rowCentres(const QImage &shot, const QRect &page) {
    QList<int> centres;
    int first = -1, last = -1;
    for (int y = page.y(); y < page.bottom() - 183; ++y) {
        bool text = false;
        if (near(shot.pixel(page.x() + 196, y), 81, 117, 141, 6)) {
            for (int x = page.x() + 4; x < page.x() + 160 && !text; ++x) text = qGray(shot.pixel(x, y)) > 200;
        }
        if (!text) continue;
        if (first >= 0 && y - last > 6) {
            centres << (first + last) / 2;
            first = -1;
        }
        if (first < 0) first = y;
        last = y;
    }
    if (first >= 0) centres << (first + last) / 2;
    return centres;
}

TEST(LocalPlayClient, FourRecordingsPlayInTheGridAndFullScreenComesAndGoes) {
    if (!wztest::haveTool("xdotool")) GTEST_SKIP() << "xdotool missing";
    ASSERT_EQ(QGuiApplication::primaryScreen()->geometry().size(), QSize(1920, 1080)) << "run on a 1920x1080 display";
    wztest::TempDir home;
    const QString h = QString::fromStdString(home.str());

    // The client's store: an account, a camera and today's four recordings.
    const QString today = QDate::currentDate().toString("yyyyMMdd");
    ASSERT_TRUE(QDir().mkpath(h + "/data/WZP2PForMac"));
    {
        auto store = DataBase::openAtPath(h + "/data/WZP2PForMac/quendal.sqlite");
        ASSERT_TRUE(store);
        ASSERT_TRUE(store->insertIntoUsersListWithAnUser(UserInfoModel::initWithUserName("admin", "Secret123", "admin")));
        ASSERT_TRUE(store->insertIntoDevicesListWithAnDevice(
            *DevItem::initWithdev_uid(kUid, "", "yard", "pw", "admin", "", "0", 0, "", 0, "", 1)));
        const LocalRecordingSearch folders(*store, h + "/Videos/WZP2PForMac");
        const auto once = playertest::loadUnits(playertest::h264Fixture(), 4);
        std::vector<playertest::AccessUnit> units;
        // 40 s, or as many times longer as the build is slower: the four
        // starts and the full-screen round trip come before the first ends.
        for (int i = 0; i < 10 * wztest::kSlowBuild; ++i) units.insert(units.end(), once.begin(), once.end());
        const char *starts[] = {"080000", "090000", "100000", "110000"};
        for (int i = 0; i < 4; ++i) {
            const QString folder = folders.dayFolder(RecordingKind::Live, kUid, today);
            ASSERT_TRUE(QDir().mkpath(folder));
            playertest::writeMp4((folder + "/" + today + "_" + starts[i] + ".mp4").toStdString(), units);
            LocalVideoFields f{kUid, starts[i], QString(starts[i]).replace(2, 2, "10"), today,
                               today + starts[i], 0, "mp4", false};
            ASSERT_TRUE(store->insertIntoLocalVideosListWithAnlocalVideo(f));
        }
    }
    {
        QSettings defaults(h + "/config/WZP2PForMac/UserDefaults.ini", QSettings::IniFormat);
        defaults.setValue("IsSupportMetal", true);
    }

    wztest::ClientProgram client(WZ_CLIENT_PROGRAM, h, 240);
    ASSERT_TRUE(client.waitForStarted());

    QRect win;
    ASSERT_TRUE(wztest::waitForMainWindow(&win)) << "no main window";

    // Local playback asks for a login first; then the page shows.
    const QRect page = wztest::openPageThroughLogin(win, 2, "Secret123");
    ASSERT_TRUE(waitUntil([&] { return near(screen().pixel(page.x() + 195, page.bottom() - 140), 33, 50, 62); }, 15000))
        << "no local playback page";

    // Search today (the panel's defaults), then start a recording per tile.
    click(QPointF(page.x() + 100, page.bottom() + 1 - 2.08 - 12.5));
    QList<int> rows;
    ASSERT_TRUE(waitUntil([&] { return (rows = rowCentres(screen(), page)).size() == 4; }, 15000))
        << "rows seen: " << rows.size();
    std::array<QRectF, 4> tiles;
    const std::array<QRectF, 4> pictures = tilePictures(page, false, &tiles);
    // Every tile shows its picture (waits up to `ms`).
    const auto allShow = [](const std::vector<QRectF> &at, int ms) {
        return waitUntil([&] {
            const QImage shot = screen();
            for (const QRectF &p : at)
                if (wztest::colourfulProbes(shot, p) < 10) return false;
            return true;
        }, ms);
    };
    const auto allFourShow = [&](const std::array<QRectF, 4> &at, int ms) {
        return allShow(std::vector<QRectF>(at.begin(), at.end()), ms);
    };
    // The page takes one start at a time: a double click before the last
    // start's first picture is ignored, so each start waits for that picture.
    for (int i = 0; i < 4; ++i) {
        click(pictures[size_t(i)].center());
        ASSERT_TRUE(waitUntil([&] { return selected(screen(), tiles[size_t(i)]); }, 10000)) << "tile " << i << " not selected";
        click(QPointF(page.x() + 60, rows[i]), 1, 2);
        ASSERT_TRUE(allShow({pictures[size_t(i)]}, 20000)) << "tile " << i << " shows no picture";
    }
    ASSERT_TRUE(allFourShow(pictures, 20000)) << "not all four tiles show a picture";

    // Full screen from the bar: the window's chrome goes, the grid takes the page.
    const QRect normalWin = win;
    click(QPointF(page.x() + 206.25 + 147.5, page.bottom() + 1 - 12.5));
    ASSERT_TRUE(waitUntil([&] { return !near(screen().pixel(normalWin.x() + 196, normalWin.y() + 77), 32, 48, 61); },
                          10000))
        << "the top bar is still there";
    // The tiles are looked for where the window is now: a window manager
    // may move and size it (without one it keeps its frame).
    std::array<QRectF, 4> fullPictures;
    ASSERT_TRUE(waitUntil([&] {
        win = clientWindow().value_or(normalWin);
        fullPictures = tilePictures(QRect(win.x(), win.y() + 2, win.width(), win.height() - 2), true);
        const QImage shot = screen();
        return std::all_of(fullPictures.begin(), fullPictures.end(),
                           [&](const QRectF &p) { return wztest::colourfulProbes(shot, p) >= 10; });
    }, 15000)) << "the grid does not fill the window";

    // Back through the tile menu's "全屏".
    ASSERT_TRUE(wztest::openMenuAt(fullPictures[0].center().toPoint(), client.process().processId()));
    xdo({"key", "Down", "Return"});
    ASSERT_TRUE(waitUntil([&] {
        const auto r = clientWindow();
        return r && r->size() == normalWin.size() &&
               near(screen().pixel(r->x() + 196, r->y() + 77), 32, 48, 61);
    }, 15000)) << "the normal window did not come back";
    ASSERT_TRUE(allFourShow(pictures, 15000));
}

}  // namespace
