// The live grid's geometry and the support rules, in the interface's own
// points (origin bottom-left), against the numbers the layouts are defined by.
#include "WZP2PForMac/liveview/LiveGridGeometry.h"
#include "WZP2PForMac/liveview/LiveSupportRules.h"

#include <gtest/gtest.h>

namespace G = wz::livegrid;
namespace R = wz::livesupport;

namespace {

// Shorthand so each expected frame reads as x, y, width, height in the grid's bottom-left-origin
// points.
QRectF r(double x, double y, double w, double h) { return QRectF(x, y, w, h); }

// windowNumber takes style, row, column; row 0 is the bottom row, so the highest row holds windows
// 0 and 1 in the 2 x 2 style.
TEST(LiveGridGeometry, WindowNumbersRunRowByRowFromTheTopLeft) {
    // Style 1 (2 x 2): row 1 is the top row.
    EXPECT_EQ(G::windowNumber(1, 1, 0), 0);
    EXPECT_EQ(G::windowNumber(1, 1, 1), 1);
    EXPECT_EQ(G::windowNumber(1, 0, 0), 2);
    EXPECT_EQ(G::windowNumber(1, 0, 1), 3);
    // For an n-per-row style the top-left cell is 0 and the bottom-right is n * n - 1, e.g. 8 for
    // a 3 x 3 grid.
    for (int style : {4, 5, 6, 7}) {
        const int n = G::windowsPerRowOfStyle(style);
        EXPECT_EQ(G::windowNumber(style, n - 1, 0), 0) << style;
        EXPECT_EQ(G::windowNumber(style, n - 1, n - 1), n - 1) << style;
        EXPECT_EQ(G::windowNumber(style, 0, n - 1), n * n - 1) << style;
    }
    // Styles without a regular grid, and styles outside 0 to 7, number every cell 0.
    for (int style : {0, 2, 3, -1, 8}) EXPECT_EQ(G::windowNumber(style, 1, 1), 0) << style;
}

TEST(LiveGridGeometry, StoredStyleAndLayoutCounts) {
    struct Case {
        qint64 stored;
        int style;
    } cases[] = {{0, 0}, {1, 1}, {2, 4}, {3, 4}, {4, 4}, {5, 5}, {7, 7}, {8, 4}, {-1, 4}, {1LL << 40, 4}};
    for (const auto &c : cases) EXPECT_EQ(G::styleFromStored(c.stored), c.style) << c.stored;
    // Layout modes 0 to 7 hold these window counts; any other mode falls back to 9.
    const int windows[] = {1, 4, 6, 8, 9, 16, 25, 36};
    for (int mode = 0; mode < 8; ++mode) EXPECT_EQ(G::windowsOfLayout(mode), windows[mode]);
    EXPECT_EQ(G::windowsOfLayout(9), 9);
    EXPECT_EQ(G::windowsOfLayout(-3), 9);
    // Mode 2 has no regular row length, which marks it as irregular, while mode 7 has 6 per row.
    EXPECT_EQ(G::regularPerRow(2), 0);
    EXPECT_EQ(G::regularPerRow(7), 6);
}

// The OpenGL build's square layouts: 0 one window, 1, 2, 3, 6 and 7 grids of
// 2, 3, 4, 5 and 6 a row, 4 and 5 none; its grid holds the widest layout its
// chooser offers (layouts 0 to the style).
TEST(LiveGridGeometry, TheSquareNumberingOfTheOpenGLBuild) {
    const auto sq = G::LayoutNumbering::squareOnly;
    const int perRow[] = {1, 2, 3, 4, 0, 0, 5, 6};
    for (int layout = 0; layout < 8; ++layout) {
        EXPECT_EQ(G::regularPerRow(layout, sq), perRow[layout]) << layout;
        EXPECT_EQ(G::windowsOfLayout(layout, sq), perRow[layout] * perRow[layout]) << layout;
        EXPECT_FALSE(G::isIrregular(layout, sq)) << layout;
    }
    // Past layout 7 the square numbering has no windows at all, unlike the default numbering's
    // fallback of 9.
    EXPECT_EQ(G::windowsOfLayout(8, sq), 0);
    // Under the default numbering, layouts 2 and 3 are the irregular ones.
    EXPECT_TRUE(G::isIrregular(2) && G::isIrregular(3) && !G::isIrregular(4));
    // Styles 4 and 5 have no square layout of their own, so their grid stays at 4 a row.
    const int gridPerRow[] = {1, 2, 3, 4, 4, 4, 5, 6};
    for (int style = 0; style < 8; ++style) EXPECT_EQ(G::windowsPerRowOfStyle(style, sq), gridPerRow[style]) << style;
    // 2 and 3 are styles of their own here; out of range still reads as 4.
    EXPECT_EQ(G::styleFromStored(2, sq), 2);
    EXPECT_EQ(G::styleFromStored(3, sq), 3);
    EXPECT_EQ(G::styleFromStored(9, sq), 4);
    // The default style makes a 4 x 4 grid, numbered from the top-left.
    EXPECT_EQ(G::windowNumber(4, 3, 0, sq), 0);
    EXPECT_EQ(G::windowNumber(4, 3, 3, sq), 3);
    EXPECT_EQ(G::windowNumber(4, 0, 3, sq), 15);
    // Style 2 is 3 a row here: row 0 is the bottom row, so (3 - 1 - 0) * 3 + 2 gives 8.
    EXPECT_EQ(G::windowNumber(2, 0, 2, sq), 8);
}

TEST(LiveGridGeometry, EvenDropsOneFromOddIntegerParts) {
    // 266 is even, so the value stays; 533 is odd, so 533.33 becomes 532.33, and 7.5 becomes 6.5.
    EXPECT_DOUBLE_EQ(G::even(266.67), 266.67);
    EXPECT_DOUBLE_EQ(G::even(533.33), 532.33);
    EXPECT_DOUBLE_EQ(G::even(200), 200);
    EXPECT_DOUBLE_EQ(G::even(7.5), 6.5);
}

TEST(LiveGridGeometry, RegularLayoutsAtTheDefiningSizes) {
    const QSizeF grid(800, 600);
    // Layout 4 (3 x 3).
    EXPECT_EQ(G::regularFrame(0, 3, grid), r(0, 400, 266, 200));
    EXPECT_EQ(G::regularFrame(5, 3, grid), r(533, 200, 266, 200));
    EXPECT_EQ(G::regularFrame(8, 3, grid), r(533, 0, 266, 200));
    // An index past the last window of the layout yields an empty frame.
    EXPECT_TRUE(G::regularFrame(9, 3, grid).isEmpty());
    // Layout 0, 1 and 7.
    EXPECT_EQ(G::regularFrame(0, 1, grid), r(0, 0, 800, 600));
    EXPECT_EQ(G::regularFrame(3, 2, grid), r(400, 0, 400, 300));
    // Window 35 of the 6 x 6 grid is the bottom-right cell, with y 0.
    EXPECT_EQ(G::regularFrame(35, 6, grid), r(661, 0, 132, 100));
    // An odd size: every size is even and no window leaves the grid.
    const QSizeF odd(1001, 703);
    for (int n : {1, 2, 3, 4, 5, 6}) {
        for (int i = 0; i < n * n; ++i) {
            const QRectF f = G::regularFrame(i, n, odd);
            EXPECT_EQ(int(f.width()) % 2, 0);
            EXPECT_EQ(int(f.height()) % 2, 0);
            EXPECT_LE(f.right(), odd.width());
            EXPECT_LE(f.bottom(), odd.height());
        }
    }
    // 1001 / 5 = 200.2 and 703 / 5 = 140.6, so the top-left window is 200 x 140 and starts at y
    // 562.
    EXPECT_EQ(G::regularFrame(0, 5, odd), r(0, 562, 200, 140));
}

TEST(LiveGridGeometry, IrregularLayoutsAtTheDefiningSize) {
    const QSizeF grid(800, 600);
    // In the six-window layout, window 0 spans 2 x 2 cells at the top left, windows 1 and 2 fill
    // the right column, and windows 3 to 5 run along the bottom.
    EXPECT_EQ(G::irregularFrame(0, 6, grid), r(0, 200, 532, 400));
    EXPECT_EQ(G::irregularFrame(1, 6, grid), r(533, 400, 266, 200));
    EXPECT_EQ(G::irregularFrame(2, 6, grid), r(533, 200, 266, 200));
    EXPECT_EQ(G::irregularFrame(3, 6, grid), r(0, 0, 266, 200));
    EXPECT_EQ(G::irregularFrame(4, 6, grid), r(266, 0, 266, 200));
    EXPECT_EQ(G::irregularFrame(5, 6, grid), r(533, 0, 266, 200));
    EXPECT_TRUE(G::irregularFrame(6, 6, grid).isEmpty());
    // Eight: window 0 covers 3 x 3 cells of 200 x 150.
    EXPECT_EQ(G::irregularFrame(0, 8, grid), r(0, 150, 600, 450));
    // Windows 1 to 3 run down the right column, and window 7 ends the bottom row at the right.
    EXPECT_EQ(G::irregularFrame(1, 8, grid), r(600, 450, 200, 150));
    EXPECT_EQ(G::irregularFrame(3, 8, grid), r(600, 150, 200, 150));
    EXPECT_EQ(G::irregularFrame(7, 8, grid), r(600, 0, 200, 150));
    EXPECT_TRUE(G::irregularFrame(8, 8, grid).isEmpty());
    // The single window drops one point from each odd side so that both sides are even.
    EXPECT_EQ(G::singleFrame(QSizeF(1001, 703)), r(0, 0, 1000, 702));
}

TEST(LiveGridGeometry, HostLeavesRoomForTheStatusBar) {
    // With the status bar the height loses 20 points; without it, odd sides only drop to even, and
    // a zero size stays zero rather than going negative.
    EXPECT_EQ(G::hostFrame(QSizeF(266, 200), true), r(0, 0, 266, 180));
    EXPECT_EQ(G::hostFrame(QSizeF(266, 200), false), r(0, 0, 266, 200));
    EXPECT_EQ(G::hostFrame(QSizeF(267, 201), false), r(0, 0, 266, 200));
    EXPECT_EQ(G::hostFrame(QSizeF(0, 0), true), r(0, 0, 0, 0));
}

TEST(LiveGridGeometry, SeamsAndEdgesHitNothing) {
    const QRectF left = G::regularFrame(0, 2, QSizeF(800, 600)), right = G::regularFrame(1, 2, QSizeF(800, 600));
    // Only points strictly inside a frame hit it; left spans x 0 to 400 and y 300 to 600.
    EXPECT_TRUE(G::hits(left, QPointF(10, 590)));
    EXPECT_FALSE(G::hits(left, QPointF(400, 450)));   // on the seam
    EXPECT_FALSE(G::hits(right, QPointF(400, 450)));
    EXPECT_FALSE(G::hits(left, QPointF(0, 450)));     // on the edge
    EXPECT_FALSE(G::hits(QRectF(), QPointF(0, 0)));   // a window outside the layout
}

TEST(LiveGridGeometry, SelectionOutsideTheLayoutGoesToWindowZero) {
    // A selection at or past the new window count moves to window 0; one that still fits gives -1.
    EXPECT_EQ(G::selectionAfterLayout(5, 4), 0);
    EXPECT_EQ(G::selectionAfterLayout(4, 4), 0);
    EXPECT_EQ(G::selectionAfterLayout(3, 4), -1);
    EXPECT_EQ(G::selectionAfterLayout(0, 1), -1);
}

TEST(LiveGridGeometry, ClickCountsTwoAndThree) {
    G::ClickCounter c;
    // A press within 400 of the previous one and near it raises the count; 650 later, or 29 points
    // away, starts again at 1.
    EXPECT_EQ(c.press(1000, QPointF(10, 10), 400), 1);
    EXPECT_EQ(c.press(1200, QPointF(11, 10), 400), 2);
    EXPECT_EQ(c.press(1350, QPointF(11, 11), 400), 3);
    EXPECT_EQ(c.press(2000, QPointF(11, 11), 400), 1);   // too late
    EXPECT_EQ(c.press(2100, QPointF(40, 11), 400), 1);   // too far
}

TEST(LiveSupportRules, VersionsAndModelNumbers) {
    struct V {
        const char *v;
        bool atLeast1011;
    } versions[] = {{"10.13.6", true}, {"10.11", true}, {"10.10.5", false}, {"11.0", false}, {"10", false}, {"12", false}};  // a larger first part does not end the test
    // A version passes only as 10.11 or later within major version 10; a bare "10" fails.
    for (const auto &c : versions)
        EXPECT_EQ(R::compareVersionStr(QString::fromLatin1(c.v), QStringLiteral("10.11")), c.atLeast1011) << c.v;
    // Equal model numbers pass, 10,0 does not pass against 9,1, and an empty model string fails.
    EXPECT_TRUE(R::biggerCompareTheDevTypeStr(QStringLiteral("9,1"), QStringLiteral("9,1")));
    EXPECT_FALSE(R::biggerCompareTheDevTypeStr(QStringLiteral("10,0"), QStringLiteral("9,1")));
    EXPECT_FALSE(R::biggerCompareTheDevTypeStr(QString(), QStringLiteral("9,1")));
}

TEST(LiveSupportRules, TheMetalAndRetinaTables) {
    struct M {
        const char *model, *version;
        bool metal;
    } metal[] = {{"MacBookPro9,1", "10.11", true}, {"MacBookPro8,2", "10.11", false}, {"iMacPro1,1", "10.13", true},
                 {"Unknown Mac", "10.13", false},  {"MacBook8,1", "10.10.5", false},  {"MacBook8,1", "10.12", true},
                 {"MacBookAir5,1", "10.12", true}, {"Macmini6,1", "10.12", true},     {"Macmini5,3", "10.12", false},
                 {"iMac13,1", "10.12", true},      {"iMac12,2", "10.12", false},     {"MacPro5,1", "10.12", true}};
    // Each model family has its own threshold, and the OS version gates it too: MacBook8,1 fails
    // on 10.10.5 but passes on 10.12; unknown models fail.
    for (const auto &c : metal)
        EXPECT_EQ(R::checkIsSupportTheMetalWithDevTypeStr(QString::fromLatin1(c.model), QString::fromLatin1(c.version)),
                  c.metal)
            << c.model << " " << c.version;
    struct Ret {
        const char *model;
        bool screen, retina;
    } retina[] = {{"iMac15,1", false, true},       {"iMac16,1", false, false},     {"iMac18,1", false, false},
                  {"iMac16,1", true, true},        {"MacBookAir7,2", false, false}, {"MacBookAir7,2", true, true},
                  {"iMacPro1,1", false, true},     {"MacBookPro10,1", false, true}, {"MacBook8,1", false, true},
                  {"Unknown Mac", false, false}};
    // Some models, such as iMac16,1 and MacBookAir7,2, count as retina only when the screen flag
    // is set; others, such as iMac15,1, count by model alone.
    for (const auto &c : retina)
        EXPECT_EQ(R::checkIsSupportRitinaWithDevTypeStr(QString::fromLatin1(c.model), c.screen), c.retina) << c.model;
    // A resolution of 144 on either axis counts as retina; 72 on both axes, or an empty size, does
    // not.
    EXPECT_FALSE(R::isRetinaDisplayOfScreen(QSizeF()));
    EXPECT_FALSE(R::isRetinaDisplayOfScreen(QSizeF(72, 72)));
    EXPECT_TRUE(R::isRetinaDisplayOfScreen(QSizeF(144, 72)));
    EXPECT_TRUE(R::isRetinaDisplayOfScreen(QSizeF(72, 144)));
    // A null screen gives an empty resolution instead of failing.
    EXPECT_TRUE(R::deviceResolutionOfScreen(nullptr).isEmpty());
}

}  // namespace
