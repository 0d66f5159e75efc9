/*
 * Works out the live grid's window counts, window numbers and frames for each layout style under
 * two numbering schemes, plus hit tests and double-click counting. A style is an index below
 * kLayoutCount. Outside squareOnly, styles 2 and 3 are the irregular 6- and 8-window layouts;
 * under squareOnly every regular style is an n×n grid. Frames are made even and cut to whole
 * points.
 */
#include "WZP2PForMac/liveview/LiveGridGeometry.h"

#include <algorithm>
#include <cmath>

namespace wz::livegrid {

namespace {

double trunc(double v) { return std::trunc(v); }

bool square(LayoutNumbering numbering) { return numbering == LayoutNumbering::squareOnly; }

}  // namespace

// Lowers the value by one when its integer part is odd. Example: 7.6 gives 6.6, while 8.4 stays
// 8.4.
double even(double v) { return (static_cast<long long>(v) % 2 != 0) ? v - 1 : v; }

int styleFromStored(qint64 stored, LayoutNumbering numbering) {
    if (stored < 0 || stored >= kLayoutCount) return kDefaultStyle;
    // Outside squareOnly, the irregular styles are never taken from storage and fall back to the
    // default.
    if (!square(numbering) && (stored == 2 || stored == 3)) return kDefaultStyle;
    return int(stored);
}

int windowsPerRowOfStyle(int style, LayoutNumbering numbering) {
    if (style < 0 || style >= kLayoutCount) return 3;
    if (!square(numbering)) {
        static const int kPerRow[kLayoutCount] = {1, 2, 3, 4, 3, 4, 5, 6};
        return kPerRow[style];
    }
    // Under squareOnly, this takes the widest regular row of this layout and every lower one. So
    // layouts 4 and 5, which have 0 per row, take layout 3's 4.
    int widest = 1;
    for (int layout = 0; layout <= style; ++layout) widest = std::max(widest, regularPerRow(layout, numbering));
    return widest;
}

int windowNumber(int style, int row, int column, LayoutNumbering numbering) {
    if (style < 0 || style >= kLayoutCount) return 0;
    // The single and irregular layouts have no row-and-column numbering here.
    if (!square(numbering) && (style == 0 || style == 2 || style == 3)) return 0;
    const int n = windowsPerRowOfStyle(style, numbering);
    // Numbers start from the bottom row. Example: with 3 per row, row 0, column 1 gives 1 + 3×2 =
    // 7.
    return column + n * (n - 1 - row);
}

int windowsOfLayout(int layout, LayoutNumbering numbering) {
    if (square(numbering)) {
        const int n = regularPerRow(layout, numbering);
        return n * n;
    }
    static const int kCount[kLayoutCount] = {1, 4, 6, 8, 9, 16, 25, 36};
    return layout >= 0 && layout < kLayoutCount ? kCount[layout] : 9;
}

int regularPerRow(int layout, LayoutNumbering numbering) {
    static const int kNewer[kLayoutCount] = {1, 2, 0, 0, 3, 4, 5, 6};
    static const int kSquare[kLayoutCount] = {1, 2, 3, 4, 0, 0, 5, 6};
    if (layout < 0 || layout >= kLayoutCount) return 0;
    return square(numbering) ? kSquare[layout] : kNewer[layout];
}

bool isIrregular(int layout, LayoutNumbering numbering) { return !square(numbering) && (layout == 2 || layout == 3); }

QRectF creationFrame(int row, int column, int perRow, const QSizeF &grid) {
    if (perRow <= 0) return {};
    const double w = even(grid.width() / perRow), h = even(grid.height() / perRow);
    return QRectF(trunc(column * w), trunc(row * h), trunc(w), trunc(h));
}

QRectF regularFrame(int number, int perRow, const QSizeF &grid) {
    const int total = perRow * perRow;
    if (perRow <= 0 || number < 0 || number >= total) return {};
    const double w = even(grid.width() / perRow), h = even(grid.height() / perRow);
    // Window 0 sits at the bottom left. Example: 9 windows on a 300×300 grid put number 7 at
    // column 1, row (8−7)/3 = 0, which is (100,0,100,100).
    return QRectF(trunc((number % perRow) * w), trunc(((total - 1 - number) / perRow) * h), trunc(w), trunc(h));
}

QRectF irregularFrame(int number, int count, const QSizeF &grid) {
    const int k = count / 2;
    if ((count != 6 && count != 8) || number < 0 || number >= count) return {};
    const double cw = grid.width() / k, ch = grid.height() / k;
    // Window 0 fills (k−1)×(k−1) cells at the bottom left. Windows 1 to k−1 run down the right
    // column, and the rest run along the top row. Example: 6 windows on 300×300 give k = 3 and
    // window 0 at (0,100,200,200).
    if (number == 0)
        return QRectF(0, trunc(grid.height() - ch * (k - 1)), trunc(even(cw * (k - 1))), trunc(even(ch * (k - 1))));
    if (number < k) return QRectF(trunc(cw * (k - 1)), trunc((k - number) * ch), trunc(even(cw)), trunc(even(ch)));
    return QRectF(trunc(cw * (number - k)), 0, trunc(even(cw)), trunc(even(ch)));
}

QRectF singleFrame(const QSizeF &grid) { return QRectF(0, 0, trunc(even(grid.width())), trunc(even(grid.height()))); }

QRectF hostFrame(const QSizeF &window, bool showStatusBar) {
    const double h = showStatusBar ? window.height() - kStatusBarHeight : window.height();
    return QRectF(0, 0, std::max(0.0, trunc(even(window.width()))), std::max(0.0, trunc(even(h))));
}

bool hits(const QRectF &frame, const QPointF &p) {
    // The comparisons are strict, so a point on a border hits no frame.
    return frame.left() < p.x() && p.x() < frame.right() && frame.top() < p.y() && p.y() < frame.bottom();
}

// Returns 0 when the selected number no longer exists in a layout of `count` windows; otherwise
// returns -1.
int selectionAfterLayout(int selectedNumber, int count) { return selectedNumber >= count ? 0 : -1; }

int ClickCounter::press(qint64 timestampMs, const QPointF &position, int doubleClickIntervalMs) {
    const QPointF d = position - lastPosition_;
    const bool near = std::abs(d.x()) <= 4 && std::abs(d.y()) <= 4;
    // A press within the interval and within 4 points of the last one adds to the count; anything
    // else starts again at 1. A negative lastTime_ always starts again.
    if (lastTime_ >= 0 && timestampMs - lastTime_ <= doubleClickIntervalMs && near) ++count_;
    else count_ = 1;
    lastTime_ = timestampMs;
    lastPosition_ = position;
    return count_;
}

}  // namespace wz::livegrid
