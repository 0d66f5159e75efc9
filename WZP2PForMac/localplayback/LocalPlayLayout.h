#pragma once
// Where the local playback page puts things, as pure functions over sizes:
// the 2 x 2 grid in its small and big layouts, the picture inside a tile,
// the control bar's row, the search panel and the page's split between the
// left pane and the right area. Frames are points with the origin at the
// bottom-left of the parent, as the page was designed; the widgets convert
// them once (wz::geo).
#include <QPointF>
#include <QRectF>
#include <QSizeF>

#include <array>
#include <cstdint>

namespace wz::localplay {

inline constexpr double kTitleBarHeight = 27;  // the grid's title bar
inline constexpr double kBarHeight = 25;       // the control bar along the right area's foot
inline constexpr double kLeftPaneWidth = 200;
inline constexpr double kSearchPanelHeight = double(182.29166f);
inline constexpr double kCloseShowWidth = 6.25;  // the pane button, between the pane and the right area
inline constexpr double kCloseShowHeight = 45;

// The whole part of `v` (cut toward zero) made even by taking 1 off `v`
// when it is odd; a fractional part stays.
double makeEven(double v);
// makeEven, then cut to whole points.
double evenWhole(double v);

// ---- the grid --------------------------------------------------------------

// The four tiles in creation order: column 0 rows 0 and 1, then column 1.
struct TileSlot {
    int column;
    int row;      // 0 the lower row
    int tag;      // 1000 * column + row
    int idexNum;  // reading order: 0 upper left, 1 upper right, 2 lower left, 3 lower right
};
const std::array<TileSlot, 4> &tileSlots();
// The creation index of the tile with that idexNum (-1 for none).
int slotOfIndex(int idexNum);

struct GridLayout {
    std::array<QRectF, 4> tiles;  // by creation index
    std::array<QSizeF, 4> boxes;  // the box each tile's picture is fitted into
};

// All four tiles (`fullScreen` leaves no strip for the title bar).
GridLayout smallLayout(const QSizeF &grid, bool fullScreen);
// The selected tile (creation index) alone; the others without size, the
// upper-right one kept at the big tile's top edge so the title bar stays on it.
GridLayout bigLayout(const QSizeF &grid, bool fullScreen, int selected);
// The title bar: the grid's width, its foot on the upper-right tile's top.
QRectF titleBarFrame(const GridLayout &layout, const QSizeF &grid, bool shown);
// The tile hit at `p` (strictly inside), by creation index; -1 when none.
int hitTile(const GridLayout &layout, const QPointF &p);

// A picture of vw x vh in a box: letter-boxed to its proportions when
// `autoAdjust`, else over the whole box; whole points. A picture size not
// known yet (0) takes the whole box.
QRectF fitPicture(const QSizeF &box, uint32_t vw, uint32_t vh, bool autoAdjust);

// ---- the control bar ---------------------------------------------------------

struct BarLayout {
    QRectF play, stop, nextFrame, snapshot, scale, fullScreen, speed, sound, volume, time, progress;
};
BarLayout barLayout(const QSizeF &bar);

// ---- the search panel --------------------------------------------------------

struct SearchPanelLayout {
    QRectF kindPopUp, channelLabel, devicePopUp, dateLabel, dateButton, startLabel, startPicker, endLabel, endPicker,
        searchButton;
};
SearchPanelLayout searchPanelLayout(const QSizeF &panel);

// ---- the page ----------------------------------------------------------------

// Which of each pair of alternative constraints is installed.
struct PageConstraints {
    bool leftVShown = true;     // _show_leftV_RightToLeft_Cons (200) or _hide_… (0)
    bool closeShowWide = true;  // _show_closeShow_Width (6.25) or _hide_… (0)
    bool rightLeftWide = true;  // _left_Cons (+6.25) or _left_Cons_For_Narrow (+0)
    bool gridAboveBar = true;   // the grid's and border's foot 25 above the area's, or on it
};

struct PageFrames {
    QRectF leftV, bottomV, closeBtn, rightV;  // in the page
    QRectF bar, grid;                         // in the right area
};
// `bottomVWidth`: the search panel's width as the page last set it (200 or 0).
PageFrames pageFrames(const QSizeF &page, const PageConstraints &c, double bottomVWidth);

}  // namespace wz::localplay
