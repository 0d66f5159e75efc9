/*
 * Works out the local playback page's frames as pure functions of sizes, with no state except the
 * fixed table of the four tile slots. Sizes go through `makeEven` so that halves and wholes stay
 * even. The grid's small and big layouts feed `titleBarFrame` and `hitTile` through `GridLayout`.
 * `pageFrames` turns the page's constraint flags into the pane, panel, button and right-area
 * frames. All y values grow upward from the parent's bottom edge, so rows are placed from the top
 * with decreasing y.
 */
#include "WZP2PForMac/localplayback/LocalPlayLayout.h"

#include "WzP2PSDK/metalview/WzVideoGeometry.h"

#include <cmath>

namespace wz::localplay {

// Only the whole part decides oddness. For example, 7.6 has the whole part 7, which is odd, so it
// gives 6.6; 8.4 stays 8.4; and -3.2 gives -4.2, because fmod(-3, 2) is -1.
double makeEven(double v) {
    const double whole = std::trunc(v);
    return std::fmod(whole, 2.0) != 0 ? v - 1 : v;
}

// For example, 7.6 becomes 6.6 and then 6; 793.75 becomes 792.75 and then 792.
double evenWhole(double v) { return std::trunc(makeEven(v)); }

// ---- the grid --------------------------------------------------------------

const std::array<TileSlot, 4> &tileSlots() {
    // The rows give tags 0, 1, 1000 and 1001, and idexNums 2, 0, 3 and 1. Row 0 is the lower row,
    // so creation index 3, with tag 1001, is the upper-right tile.
    static const std::array<TileSlot, 4> kSlots = {{
        {0, 0, 0, 2},
        {0, 1, 1, 0},
        {1, 0, 1000, 3},
        {1, 1, 1001, 1},
    }};
    return kSlots;
}

// The lookup is linear over the four slots. For example, idexNum 1, the upper right, gives
// creation index 3; an unknown idexNum gives -1.
int slotOfIndex(int idexNum) {
    for (int i = 0; i < 4; ++i) {
        if (tileSlots()[size_t(i)].idexNum == idexNum) return i;
    }
    return -1;
}

namespace {

// In full screen the title bar takes no strip, so the tiles share the grid's whole height.
double titleHeight(bool fullScreen) { return fullScreen ? 0 : kTitleBarHeight; }

}  // namespace

GridLayout smallLayout(const QSizeF &grid, bool fullScreen) {
    const double halfH = makeEven((grid.height() - titleHeight(fullScreen)) * 0.5);
    const double halfW = makeEven(grid.width() * 0.5);
    GridLayout out;
    for (size_t i = 0; i < 4; ++i) {
        const TileSlot &s = tileSlots()[i];
        out.tiles[i] = QRectF(std::trunc(s.column * halfW), std::trunc(s.row * halfH), std::trunc(halfW),
                              std::trunc(halfH));
        out.boxes[i] = QSizeF(halfW, halfH);
    }
    return out;
}

// `selected` is a creation index; when it matches no slot, every tile is left empty. The
// unselected tiles keep default boxes.
GridLayout bigLayout(const QSizeF &grid, bool fullScreen, int selected) {
    const double bw = makeEven(grid.width());
    const double bh = makeEven(grid.height() - titleHeight(fullScreen));
    GridLayout out;
    const QRectF big(0, 0, bw, bh);
    for (size_t i = 0; i < 4; ++i) {
        if (int(i) == selected) {
            out.tiles[i] = big;
            out.boxes[i] = big.size();
        } else if (tileSlots()[i].tag == 1001) {
            out.tiles[i] = QRectF(0, big.bottom(), 0, 0);  // QRectF's bottom is y + height
        } else {
            out.tiles[i] = QRectF();
        }
    }
    return out;
}

// Its foot sits on the upper-right tile's top. In the small example above that is 186 + 186 = 372;
// in the big layout it is the big tile's height.
QRectF titleBarFrame(const GridLayout &layout, const QSizeF &grid, bool shown) {
    const QRectF &upperRight = layout.tiles[3];
    return QRectF(0, upperRight.y() + upperRight.height(), grid.width(), shown ? kTitleBarHeight : 0);
}

// The comparisons are strict, so a point on an edge shared by two tiles hits neither. The
// zero-size tiles of the big layout never hit. When frames overlap, the higher index wins because
// the loop keeps going.
int hitTile(const GridLayout &layout, const QPointF &p) {
    int hit = -1;
    for (int i = 0; i < 4; ++i) {
        const QRectF &r = layout.tiles[size_t(i)];
        if (r.left() < p.x() && p.x() < r.left() + r.width() && r.top() < p.y() && p.y() < r.top() + r.height())
            hit = i;
    }
    return hit;
}

QRectF fitPicture(const QSizeF &box, uint32_t vw, uint32_t vh, bool autoAdjust) {
    return WzVideoFitFrame(box, int(vw), int(vh), autoAdjust);
}

// ---- the control bar ---------------------------------------------------------

BarLayout barLayout(const QSizeF &bar) {
    // For example, a bar 25 high gives buttons about 20 x 35 at y 2.5 with gaps of 5. Play is at x
    // 10, stop at 50, snapshot at 90, full screen at 130, speed at 170, sound at 272.5 and volume
    // from 290 to 365. The progress bar starts near 406.7, and its width is clamped at 0 when the
    // bar is too narrow.
    const double h = bar.height();
    // The factors are single-precision values in the design.
    const double btnH = double(0.8f) * h, btnY = double(0.1f) * h, gap = double(0.2f) * h;
    const double btnW = 1.75 * btnH;
    BarLayout l;
    l.play = QRectF(2 * gap, btnY, btnW, btnH);
    l.stop = QRectF(l.play.right() + gap, btnY, btnW, btnH);
    // Next-frame and scale get no size, and the following button reuses their x, so they take up
    // no room in the row.
    l.nextFrame = QRectF(l.stop.right() + gap, btnY, 0, 0);
    l.snapshot = QRectF(l.stop.right() + gap, btnY, btnW, btnH);
    l.scale = QRectF(l.snapshot.right() + gap, btnY, 0, 0);
    l.fullScreen = QRectF(l.snapshot.right() + gap, btnY, btnW, btnH);
    l.speed = QRectF(l.fullScreen.right() + gap, (h - 30) * 0.5, 100, 30);
    const double s = 0.7 * h;
    l.sound = QRectF(l.speed.right() + 0.5 * gap, (h - s) * 0.5, s, s);
    l.volume = QRectF(l.sound.right(), 0.25 * h, 3 * h, 0.5 * h);
    const double timeW = 55.0 / 12.0 * h, timeH = 7.0 / 12.0 * h;
    l.time = QRectF(bar.width() - gap - timeW, (h - timeH) * 0.5, timeW, timeH);
    const double progressX = l.volume.right() + 5.0 / 3.0 * h;
    l.progress = QRectF(progressX, 0.25 * h, std::max(0.0, l.time.left() - gap - progressX), 0.5 * h);
    return l;
}

// ---- the search panel --------------------------------------------------------

SearchPanelLayout searchPanelLayout(const QSizeF &panel) {
    // Rows are stacked from the top down: the kind pop-up is the top 30, then the channel label,
    // the device pop-up and the date, start and end rows, each below the one before. The search
    // button sits near the bottom edge. With a width of 200, labels start at about 11.5 and
    // controls at 75, 102 wide.
    const double w = panel.width(), h = panel.height();
    const double labelX = 11.0 / 192 * w, labelH = 17.0 / 192 * w, gap = 5.0 / 192 * w;
    const double controlX = 3.0 / 8 * w, controlW = 49.0 / 96 * w, controlH = 20;
    const double labelW = controlX - labelX;
    SearchPanelLayout l;
    l.kindPopUp = QRectF(0, h - 30, w, 30);
    l.channelLabel = QRectF(labelX, l.kindPopUp.y() - 20.0 / 192 * w, w - labelX, labelH);
    const double deviceW = 15.0 / 16 * w;
    l.devicePopUp = QRectF((w - deviceW) / 2, l.channelLabel.y() - 30, deviceW, 30);
    // A row: the label on the left, its control from 3/8 of the width.
    const auto row = [&](double controlY, QRectF &label, QRectF &control) {
        control = QRectF(controlX, controlY, controlW, controlH);
        label = QRectF(labelX, controlY + (controlH - labelH) / 2, labelW, labelH);
    };
    row(l.devicePopUp.y() - controlH, l.dateLabel, l.dateButton);
    row(l.dateButton.y() - gap - controlH, l.startLabel, l.startPicker);
    row(l.startPicker.y() - gap - controlH, l.endLabel, l.endPicker);
    l.searchButton = QRectF(0, w / 96, w, w / 8);
    return l;
}


// ---- the page ----------------------------------------------------------------

PageFrames pageFrames(const QSizeF &page, const PageConstraints &c, double bottomVWidth) {
    // For example, a 1000 x 600 page with every flag on and a panel width of 200 gives the panel
    // at the bottom left, 200 x 182.29, and the pane above it, 200 x 417.71. The button is at x
    // 200, y 277.5. The right area runs from 206.25, 793.75 wide, and its grid is 792 x 574
    // starting at y 25.
    PageFrames f;
    f.bottomV = QRectF(0, 0, bottomVWidth, kSearchPanelHeight);
    const double buttonW = c.closeShowWide ? kCloseShowWidth : 0;
    f.closeBtn = QRectF(f.bottomV.right(), (page.height() - kCloseShowHeight) / 2, buttonW, kCloseShowHeight);
    f.leftV = QRectF(0, f.bottomV.height(), c.leftVShown ? kLeftPaneWidth : 0,
                     std::max(0.0, page.height() - f.bottomV.height()));
    // The right area's x follows the panel's width, not `leftVShown`, so both must be switched
    // together, as the full-screen part does.
    const double rightX = f.bottomV.right() + (c.rightLeftWide ? kCloseShowWidth : 0);
    f.rightV = QRectF(rightX, 0, std::max(0.0, page.width() - rightX), page.height());
    f.bar = QRectF(0, 0, f.rightV.width(), kBarHeight);
    const double gridY = c.gridAboveBar ? kBarHeight : 0;
    f.grid = QRectF(0, gridY, evenWhole(f.rightV.width()), evenWhole(std::max(0.0, f.rightV.height() - gridY)));
    return f;
}

}  // namespace wz::localplay
