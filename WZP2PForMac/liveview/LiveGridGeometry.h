#pragma once
// The live grid's geometry as pure functions: window numbers, the frames of
// the eight layouts, the video host inside a window, the picture fit, hits
// and the selection hand-over. Frames are in points with the origin at the
// bottom-left of the grid (or of the window for the host and the video); the
// views convert them once, at the widget boundary.
#include <QList>
#include <QPointF>
#include <QRectF>
#include <QSizeF>

#include <cstdint>

namespace wz::livegrid {

// Height of a window's status bar.
inline constexpr double kStatusBarHeight = 20;
// Layout numbers run 0-7; the options page stores the largest as a style.
inline constexpr int kLayoutCount = 8;
inline constexpr int kDefaultStyle = 4;

// v - 1 when the integer part of v is odd, else v: int(even(v)) is even.
double even(double v);

// The two builds number their layouts apart. The newer build's eight
// layouts are 1, 4, 6, 8, 9, 16, 25 and 36 windows, 2 and 3 the irregular
// ones; the OpenGL build has square layouts only: 0 one window, 1, 2, 3, 6
// and 7 grids of 2, 3, 4, 5 and 6 windows a row, and 4 and 5 no windows.
enum class LayoutNumbering { newer, squareOnly };

// The style "Total_Picture_Number_Mode" gives the grid: anything outside 0-7
// reads as 4; in the newer numbering so do 2 and 3, whose irregular shapes
// have no N x N creation grid of their own (every window would get the
// number 0).
int styleFromStored(qint64 stored, LayoutNumbering numbering = LayoutNumbering::newer);
// Windows per row of the creation grid for a style: in the newer numbering
// 1, 2, 3, 4, 3, 4, 5, 6; in the square one the widest layout the style's
// chooser offers (layouts 0 to the style), so that each shows whole.
int windowsPerRowOfStyle(int style, LayoutNumbering numbering = LayoutNumbering::newer);
// Window number from the creation row (0 at the bottom) and column:
// row by row from the top-left window (0) to the bottom-right (n^2 - 1).
int windowNumber(int style, int row, int column, LayoutNumbering numbering = LayoutNumbering::newer);
// Windows of a layout number: 1, 4, 6, 8, 9, 16, 25, 36, and 9 outside 0-7;
// in the square numbering 1, 4, 9, 16, 0, 0, 25, 36, and 0 outside.
int windowsOfLayout(int layout, LayoutNumbering numbering = LayoutNumbering::newer);
// Windows per row of a regular layout; 0 for the irregular ones, for those
// without windows and for numbers outside 0-7, which lay nothing out.
int regularPerRow(int layout, LayoutNumbering numbering = LayoutNumbering::newer);
// The irregular layouts of 6 and 8 windows (2 and 3 in the newer numbering).
bool isIrregular(int layout, LayoutNumbering numbering = LayoutNumbering::newer);

// A window's frame when the grid is created at `frame`'s size.
QRectF creationFrame(int row, int column, int perRow, const QSizeF &grid);
// Frame of window `number` in the regular layout of n x n windows; the
// empty frame when the number lies outside it.
QRectF regularFrame(int number, int perRow, const QSizeF &grid);
// Frame of window `number` in the irregular layout of 6 or 8 windows.
QRectF irregularFrame(int number, int count, const QSizeF &grid);
// The one window of single-window mode.
QRectF singleFrame(const QSizeF &grid);

// The video host inside a window of `window` size: the window less its
// status bar when the bar shows. (The picture fit inside the host is the
// video views' own WzVideoFitFrame.)
QRectF hostFrame(const QSizeF &window, bool showStatusBar);

// A point hits a frame strictly inside its edges (a seam hits nothing).
bool hits(const QRectF &frame, const QPointF &point);

// After a layout of `count` windows: the number of the window to select when
// the selected one falls outside (0), or -1 when the selection stays.
int selectionAfterLayout(int selectedNumber, int count);

// Mouse presses counted as an outline view counts clicks: a press close in
// time and place to the previous one adds to the count.
class ClickCounter {
public:
    int press(qint64 timestampMs, const QPointF &position, int doubleClickIntervalMs);

private:
    qint64 lastTime_ = -1;
    QPointF lastPosition_;
    int count_ = 0;
};

}  // namespace wz::livegrid
