// The page's pure rules: grid layouts and hit tests, the picture's letterbox,
// the bar's row, the page split, the row and title texts, the speed table,
// the time, progress and seek arithmetic and when a seek shows. Frames are
// bottom-left points.
#include "WZP2PForMac/localplayback/LocalPlayLayout.h"
#include "WZP2PForMac/localplayback/LocalPlayTexts.h"
#include "WzP2PSDK/control/LocalVideoItem.h"

#include <gtest/gtest.h>

using namespace wz::localplay;

namespace {

TEST(LocalGridLayout, MakingEvenKeepsTheFractionAndTakesOneOffAnOddWhole) {
    struct Case {
        double in, even, whole;
    } cases[] = {{400.5, 400.5, 400}, {401.5, 400.5, 400}, {801, 800, 800}, {800, 800, 800}, {3, 2, 2}, {0.5, 0.5, 0}};
    for (const Case &c : cases) {
        EXPECT_DOUBLE_EQ(makeEven(c.in), c.even) << c.in;
        EXPECT_DOUBLE_EQ(evenWhole(c.in), c.whole) << c.in;
    }
}

TEST(LocalGridLayout, SmallLayoutSplitsBelowTheTitleStripAndNumbersInReadingOrder) {
    // 801 wide: halves of 400.5, tiles 400 wide, the right column at 400.
    const GridLayout l = smallLayout(QSizeF(801, 627), false);
    // creation order: lower left, upper left, lower right, upper right
    EXPECT_EQ(l.tiles[0], QRectF(0, 0, 400, 300));
    EXPECT_EQ(l.tiles[1], QRectF(0, 300, 400, 300));
    EXPECT_EQ(l.tiles[2], QRectF(400, 0, 400, 300));
    EXPECT_EQ(l.tiles[3], QRectF(400, 300, 400, 300));
    EXPECT_EQ(l.boxes[0], QSizeF(400.5, 300));
    EXPECT_EQ(titleBarFrame(l, QSizeF(801, 627), true), QRectF(0, 600, 801, 27));
    const int indices[] = {2, 0, 3, 1};
    const int tags[] = {0, 1, 1000, 1001};
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(tileSlots()[i].idexNum, indices[i]);
        EXPECT_EQ(tileSlots()[i].tag, tags[i]);
        EXPECT_EQ(slotOfIndex(indices[i]), int(i));
    }
    // Full screen leaves no strip: the tiles take the whole height.
    const GridLayout full = smallLayout(QSizeF(801, 627), true);
    EXPECT_EQ(full.tiles[3], QRectF(400, 312, 400, 312));
    EXPECT_EQ(titleBarFrame(full, QSizeF(801, 627), false).height(), 0);
}

TEST(LocalGridLayout, BigLayoutGivesTheSelectedTileEverythingAndKeepsTheTitleOnIt) {
    const QSizeF grid(801, 627);
    const GridLayout upperLeft = bigLayout(grid, false, slotOfIndex(0));
    EXPECT_EQ(upperLeft.tiles[1], QRectF(0, 0, 800, 600));
    EXPECT_EQ(upperLeft.tiles[0], QRectF());
    EXPECT_EQ(upperLeft.tiles[2], QRectF());
    // The upper-right tile has no size and sits on the big tile's top edge.
    EXPECT_EQ(upperLeft.tiles[3], QRectF(0, 600, 0, 0));
    EXPECT_EQ(titleBarFrame(upperLeft, grid, true), QRectF(0, 600, 801, 27));
    const GridLayout upperRight = bigLayout(grid, false, slotOfIndex(1));
    EXPECT_EQ(upperRight.tiles[3], QRectF(0, 0, 800, 600));
    EXPECT_EQ(bigLayout(grid, true, 0).tiles[0], QRectF(0, 0, 800, 626));
}

TEST(LocalGridLayout, AClickHitsATileOnlyStrictlyInside) {
    const GridLayout l = smallLayout(QSizeF(801, 627), false);
    struct Case {
        QPointF at;
        int slot;
    } cases[] = {
        {{10, 10}, 0},    {{10, 310}, 1},  {{410, 10}, 2}, {{410, 310}, 3},
        {{400, 10}, -1},  // on the line between two tiles
        {{10, 300}, -1},  {{10, 610}, -1},  // the title bar
        {{0, 10}, -1},
    };
    for (const Case &c : cases) EXPECT_EQ(hitTile(l, c.at), c.slot) << c.at.x() << "," << c.at.y();
}

TEST(LocalGridLayout, LetterboxTable) {
    struct Case {
        QSizeF box;
        uint32_t vw, vh;
        bool autoAdjust;
        QRectF frame;
    } cases[] = {
        {{400, 300}, 1920, 1080, true, {0, 37, 400, 225}},    // wider: full width, centred up and down
        {{400, 300}, 1920, 1080, false, {0, 0, 400, 300}},    // stretched
        {{400, 300}, 640, 1280, true, {125, 0, 150, 300}},    // taller: full height
        {{400.5, 300}, 160, 120, true, {0, 0, 400, 300}},     // same proportions, whole points
        {{400, 300}, 0, 0, true, {0, 0, 400, 300}},           // size not known yet: the whole tile
        {{801, 600}, 1280, 720, true, {0, 74, 801, 450}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(fitPicture(c.box, c.vw, c.vh, c.autoAdjust), c.frame) << c.vw << "x" << c.vh << " " << c.autoAdjust;
}

TEST(LocalBarLayout, TheRowFollowsTheHeight) {
    const BarLayout l = barLayout(QSizeF(1000, 25));
    EXPECT_NEAR(l.play.x(), 10, 1e-4);
    EXPECT_NEAR(l.play.y(), 2.5, 1e-4);
    EXPECT_NEAR(l.play.width(), 35, 1e-4);
    EXPECT_NEAR(l.play.height(), 20, 1e-4);
    EXPECT_NEAR(l.stop.x(), 50, 1e-4);
    // Next frame and scale take no room.
    EXPECT_EQ(l.nextFrame.size(), QSizeF(0, 0));
    EXPECT_NEAR(l.snapshot.x(), 90, 1e-4);
    EXPECT_NEAR(l.fullScreen.x(), 130, 1e-4);
    EXPECT_NEAR(l.speed.x(), 170, 1e-4);
    EXPECT_NEAR(l.speed.y(), -2.5, 1e-4);
    EXPECT_NEAR(l.sound.width(), 17.5, 1e-4);
    EXPECT_NEAR(l.volume.x(), l.sound.right(), 1e-9);
    EXPECT_NEAR(l.volume.width(), 75, 1e-4);
    EXPECT_NEAR(l.time.right(), 995, 1e-4);
    EXPECT_NEAR(l.time.width(), 114.5833, 1e-3);
    EXPECT_NEAR(l.progress.x(), l.volume.right() + 41.6667, 1e-3);
    EXPECT_NEAR(l.progress.right(), l.time.x() - 5, 1e-4);
}

TEST(LocalPageLayout, PaneButtonAndFullScreenMoveTheRightArea) {
    const QSizeF page(1824, 899);
    // Normal: pane 200, button 6.25, the grid above the bar, made even.
    PageFrames f = pageFrames(page, PageConstraints{}, 200);
    EXPECT_EQ(f.bottomV, QRectF(0, 0, 200, kSearchPanelHeight));
    EXPECT_EQ(f.closeBtn.x(), 200);
    EXPECT_EQ(f.rightV.x(), 206.25);
    EXPECT_EQ(f.grid, QRectF(0, 25, 1616, 874));
    EXPECT_EQ(f.leftV.width(), 200);
    // Pane hidden: the grid gets the page less the button, rounded down to even.
    f = pageFrames(page, PageConstraints{}, 0);
    EXPECT_EQ(f.rightV.x(), 6.25);
    EXPECT_EQ(f.grid.width(), 1816);
    // Full screen: nothing beside the grid, which covers the bar's strip.
    f = pageFrames(page, PageConstraints{false, false, false, false}, 0);
    EXPECT_EQ(f.rightV, QRectF(0, 0, 1824, 899));
    EXPECT_EQ(f.grid, QRectF(0, 0, 1824, 898));
    EXPECT_EQ(f.closeBtn.width(), 0);
    EXPECT_EQ(f.leftV.width(), 0);
}

TEST(LocalPlayTexts, RowTextsTitleAndLengths) {
    struct Case {
        int kind;
        bool download;
        const char *type;
        const char *text;
    } cases[] = {
        {1, true, "mp4", "[D]A20240101_120000_120500.mp4"},
        {2, true, "h264", "[D]P20240101_120000_120500.h264"},
        {0, false, "mp4", "N20240101_120000_120500.mp4"},
        {7, false, "avi", "N20240101_120000_120500.avi"},
    };
    for (const Case &c : cases) {
        const auto item = LocalVideoItem::initWithUidStr("ABCD-123456-EFGHI", "20240101", "120000", "120500", c.kind,
                                                         c.type, c.download);
        EXPECT_EQ(rowText(*item).toStdString(), c.text);
    }
    EXPECT_EQ(titleText(3, nullptr, nullptr), QStringLiteral("[本地回放] [通道 03]"));
    const QString uid = "ABCD-123456-EFGHI", file = "N20240101_120000_120500.mp4";
    EXPECT_EQ(titleText(1, &uid, &file),
              QStringLiteral("[本地回放] [通道 01] [设备：ABCD-123456-EFGHI] [文件：N20240101_120000_120500.mp4]"));
    EXPECT_EQ(lengthText(300), "00:05:00");
    EXPECT_EQ(lengthText(86399), "23:59:59");
    EXPECT_EQ(timeLabelText(0, 1, 2, "00:05:00"), "00:01:02/00:05:00");
    EXPECT_EQ(idleTimeText(), "00:00:00/00:00:00");
}

TEST(LocalPlayTexts, ARecordingOverMidnightHasAPositiveLength) {
    const auto over = LocalVideoItem::initWithUidStr("U", "20240101", "235959", "000009", 0, "mp4", false);
    EXPECT_EQ(recordingLength(*over), 10);
    const auto normal = LocalVideoItem::initWithUidStr("U", "20240101", "120000", "120500", 0, "mp4", false);
    EXPECT_EQ(recordingLength(*normal), 300);
    const auto broken = LocalVideoItem::initWithUidStr("U", "20240101", "120000", "", 0, "mp4", false);
    EXPECT_LE(recordingLength(*broken), 0);
}

TEST(LocalPlayTexts, SpeedCodes) {
    struct Case {
        int item, code, interval;
    } cases[] = {{0, 0, 15}, {1, 3, 30}, {2, 4, 15}, {3, 12, 15}};
    for (const Case &c : cases) {
        const auto s = speedForItem(c.item);
        ASSERT_TRUE(s) << c.item;
        EXPECT_EQ(s->code, c.code);
        EXPECT_EQ(s->intervalMs, c.interval);
    }
    EXPECT_FALSE(speedForItem(4));
    EXPECT_FALSE(speedForItem(-1));
}

TEST(LocalPlayTexts, ElapsedProgressAndSeek) {
    const Elapsed e = elapsedSince(5000 + 3723000, 5000);
    EXPECT_EQ(e.hours, 1);
    EXPECT_EQ(e.minutes, 2);
    EXPECT_EQ(e.seconds, 3);
    // A stamp that wrapped past 32 bits still counts on.
    EXPECT_EQ(elapsedSince(0x100000000ull + 1000, 0xFFFFFC18ll).total(), 2);
    // 960 ms steps: 96 % of the length already shows 100.
    EXPECT_DOUBLE_EQ(*progressValue(5000 + 96000, 5000, 100), 100.0);
    EXPECT_DOUBLE_EQ(*progressValue(5000, 5000, 100), 0.0);
    EXPECT_FALSE(progressValue(9000, 5000, 0));
    EXPECT_FALSE(progressValue(9000, 5000, -5));
    EXPECT_DOUBLE_EQ(*seekTarget(50, 0, 100, 4), 2.0);
    EXPECT_FALSE(seekTarget(0.5, 0, 0, 4));
}

// Which picture after a seek is the first from the new place: the player
// shows its queued pictures of the old place first, 40 ms apart here.
TEST(LocalPlayTexts, ASeekLandsWhereThePicturesBreakOffOrReachTheTarget) {
    const SeekOnItsWay toSecond30{30, 10000};
    const struct {
        const char *what;
        SeekOnItsWay seek;
        std::optional<int32_t> previous;
        int32_t shown;
        bool landed;
    } cases[] = {
        {"a queued picture", toSecond30, 10040, 10080, false},
        {"a gap a 1-fps file has", toSecond30, 10040, 11040, false},
        {"the target's key frame", toSecond30, 10080, 30000, true},
        {"a key frame before the target", SeekOnItsWay{5, 10000}, 10080, 4000, true},
        {"a picture within a second of the target", SeekOnItsWay{11, 10000}, 10400, 10440, true},
        {"no picture before it", SeekOnItsWay{30, std::nullopt}, std::nullopt, 12000, true},
        {"still the old place, within the queue's time", toSecond30, 12960, 13000, false},
        {"the old place long after: never made", toSecond30, 13000, 13040, true},
    };
    for (const auto &c : cases)
        EXPECT_EQ(seekHasLanded(c.seek, c.previous, c.shown), c.landed) << c.what;
}

}  // namespace
