/*
 * Builds and runs a weekly schedule grid: an hour strip, a day column, 7 by 48 HalfHourView cells
 * and a translucent drag overlay, all laid out from the editor's size. Mouse positions are flipped
 * into bottom-left points. A press stores the point and click count, a move redraws the overlay
 * over the cells between the start cell and the current one, and a release toggles either one cell
 * after a short delay or the whole rectangle. mouseDownPoint_, firstInfo_, nowInfo_ and
 * selectZoneFrame_ carry a gesture from press to release. Cells are loaded from and written back
 * to the held QuantumTime grid, whose rows are days (Sunday first), the reverse of cells_.
 */
#include "WZP2PForMac/settings/OneWeekRecSelectHalfAnHourView.h"

#include "WZP2PForMac/settings/SettingsWidgets.h"
#include "WZP2PForMac/shell/Geometry.h"
#include "WZP2PForMac/shell/ShellStyle.h"
#include "WzP2PSDK/control/RecordsStorage.h"
#include "platform/foundation/Dispatch.h"

#include <QLabel>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>

using wz::settings::fromBottom;
using wz::settings::place;
using wz::shell::localizedString;

namespace {

// How long a click's single-cell overlay stays before the cell toggles.
constexpr std::chrono::milliseconds kClickDelay{100};
const QColor kBoxBorder(46, 74, 93);
const QColor kHourLine(34, 74, 183);
const QColor kDayLine(81, 117, 141);
const QColor kLabelText(139, 69, 19);

// A plain box: a ground and a 1-point border, drawn by the box alone (a
// style sheet would hand both down to the labels in it, each drawn as a
// small box of its own).
class Box : public QWidget {
public:
    // Transparent to the mouse, so presses on strips and lines reach the editor itself.
    Box(QWidget *parent, const QColor &ground, const QColor &border) : QWidget(parent), ground_(ground), border_(border) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter p(this);
        p.fillRect(rect(), ground_);
        p.setPen(border_);
        // The rectangle is shrunk by one so the 1-point pen's right and bottom edges fall inside
        // the widget.
        p.drawRect(rect().adjusted(0, 0, -1, -1));
    }

private:
    QColor ground_, border_;
};

QWidget *makeBox(QWidget *parent, const QRectF &frame, const QColor &ground, const QColor &border) {
    auto *w = new Box(parent, ground, border);
    place(w, frame);
    return w;
}

// Labels ignore the mouse for the same reason as boxes, and plain text keeps digits and day names
// from being read as markup.
QLabel *makeLabel(QWidget *parent, const QString &text, const QRectF &frame, double points, Qt::Alignment align) {
    auto *l = new QLabel(text, parent);
    l->setTextFormat(Qt::PlainText);
    l->setAttribute(Qt::WA_TransparentForMouseEvents);
    l->setFont(wz::shell::systemFont(points, true));
    l->setAlignment(align);
    QPalette p = l->palette();
    p.setColor(QPalette::WindowText, kLabelText);
    l->setPalette(p);
    place(l, frame);
    return l;
}

}  // namespace

// ---------------------------------------------------------------- cell

HalfHourView::HalfHourView(QWidget *parent) : QWidget(parent) { setAttribute(Qt::WA_TransparentForMouseEvents); }

QColor HalfHourView::selectedColor() { return QColor(75, 200, 50); }

void HalfHourView::setIsSelect(bool select) {
    isSelect_ = select;
    // The flag is stored first; update() only schedules the repaint that shows it.
    update();
}

void HalfHourView::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.fillRect(rect(), isSelect_ ? selectedColor() : QColor(Qt::white));
    p.setPen(QColor(211, 211, 211));
    p.drawRect(rect().adjusted(0, 0, -1, -1));
}

// ---------------------------------------------------------------- editor

OneWeekRecSelectHalfAnHourView::OneWeekRecSelectHalfAnHourView(const QSizeF &frame, QWidget *parent)
    : QWidget(parent) {
    resize(qRound(frame.width()), qRound(frame.height()));
    // No ground of its own: its boxes and cells cover the grid, and the
    // strip the grid leaves at the right (the hour strip's height wide)
    // shows the page rather than a white column.
    setUpTopOneDayHoursViewWithFrame(frame);
}

OneWeekRecSelectHalfAnHourView::~OneWeekRecSelectHalfAnHourView() = default;

void OneWeekRecSelectHalfAnHourView::setUpTopOneDayHoursViewWithFrame(const QSizeF &frame) {
    const double W = frame.width(), H = frame.height();
    line_Width_ = 1;
    // With the page's 512 x 240: T = 30, L = 60, E = 512 - 60 - 30 = 422 and R = 210 / 7 = 30, so
    // a half-hour cell is 422 / 48 ≈ 8.79 wide.
    top_H_ = W * 0.05859375;
    const double T = top_H_;
    const double L = W * 0.1171875;
    const double E = W - L - T;
    leftOneWeek_V_W_ = L;
    leftOneWeek_V_H_ = H - T;
    const double R = leftOneWeek_V_H_ / kRows;
    // The grid in bottom-left points; insideGrid and cellFrame both work from it.
    drawRectFrame_ = QRectF(L, 0, E, H - T);

    // Hour strip across the top, with a corner box and the 24 hours.
    QWidget *strip = makeBox(this, fromBottom(this, QRectF(0, H - T, L + E, T)), Qt::white, kBoxBorder);
    makeBox(strip, QRectF(0, 0, L, T), Qt::white, kBoxBorder);
    for (int h = 0; h < 24; ++h) {
        const double x = L + 1 + h * E / 24;
        // Two-digit hours get a smaller font and justified alignment to fit an hour column of
        // about 17.6 points.
        const bool small = h >= 10;
        makeLabel(strip, QString::number(h), wz::geo::toQt(QRectF(x, 0, E / 24 - 2, 0.7 * T), T), small ? 8.2 : 10,
                  small ? Qt::AlignJustify | Qt::AlignBottom : Qt::AlignHCenter | Qt::AlignBottom);
        // A 1-point line along the right edge of each hour column.
        makeBox(strip, wz::geo::toQt(QRectF(x - 1 + E / 24, 0, 1, T), T), kHourLine, kHourLine);
    }

    // Day column, Sunday at the top.
    QWidget *days = makeBox(this, fromBottom(this, QRectF(0, 0, L, H - T)), Qt::white, kBoxBorder);
    static constexpr const char *kDays[kRows] = {"日", "一", "二", "三", "四", "五", "六"};
    for (int a = 0; a < kRows; ++a) {
        // Rows count from the bottom, so a = 0 (Sunday) goes to row 6, the top.
        const int row = 6 - a;
        makeLabel(days, localizedString(kDays[a]), wz::geo::toQt(QRectF(0, row * R + 1, L, 0.76 * R), H - T), 13,
                  Qt::AlignCenter);
        // A 2-point line centred on the row's lower edge; for row 0 it starts at -1, half outside
        // the column.
        makeBox(days, wz::geo::toQt(QRectF(0, row * R - 1, L, 2), H - T), kDayLine, kDayLine);
    }

    // The cells, each tagged by its place.
    for (int hour = 0; hour < 24; ++hour) {
        for (int half = 0; half < 2; ++half) {
            for (int row = 0; row < kRows; ++row) {
                auto *c = new HalfHourView(this);
                wz::settings::setTag(c, cellTag(hour, half, row));
                place(c, fromBottom(this, cellFrame({hour, half, row})));
                // cells_ is indexed [row from bottom][2 * hour + half].
                cells_[size_t(row)][size_t(2 * hour + half)] = c;
            }
        }
        makeBox(this, fromBottom(this, QRectF(L + (hour + 1) * E / 24 - 1, 0, 1, H - T)), kHourLine, kHourLine);
    }

    // The drag overlay lies above the cells.
    auto *overlay = new QWidget(this);
    overlay->setAttribute(Qt::WA_TransparentForMouseEvents);
    overlay->setStyleSheet(QStringLiteral("background-color: rgba(34, 74, 183, 128);"));
    // The overlay starts empty and hidden; drawSelectZoneViewWithFrame sizes and shows it.
    overlay->setGeometry(QRect());
    overlay->hide();
    drawSelectZoneView_ = overlay;
}

// ---------------------------------------------------------------- cells and geometry

HalfHourView *OneWeekRecSelectHalfAnHourView::cell(int day, int slot) const {
    // Days outside 0-6 and slots outside 0-47 give null; day d lives in row 6 - d.
    if (day < 0 || day >= kRows || slot < 0 || slot >= kColumns) return nullptr;
    return cells_[size_t(6 - day)][size_t(slot)];
}

HalfHourView *OneWeekRecSelectHalfAnHourView::viewWithTag(int tag) const {
    // Tags are 100000000 + row * 1000000 + hour * 20000 + half * 10000; hour 5, half 1, row 3
    // gives 103110000, decoded to row 3 and column 11.
    const int v = tag - 100000000;
    if (v < 0) return nullptr;
    const int row = v / 1000000, column = (v % 1000000) / 10000;
    // Re-encoding rejects tags with stray lower digits, which would otherwise decode to a real
    // cell.
    if (row >= kRows || column >= kColumns || cellTag(column / 2, column % 2, row) != tag) return nullptr;
    return cells_[size_t(row)][size_t(column)];
}

QRectF OneWeekRecSelectHalfAnHourView::cellFrame(const HalfHourZoneInfo &info) const {
    const double C = drawRectFrame_.width() / kColumns, R = leftOneWeek_V_H_ / kRows;
    return QRectF(leftOneWeek_V_W_ + info.column() * C, info.idx_Y_j * R, C, R);
}

QPoint OneWeekRecSelectHalfAnHourView::cellCentre(int day, int slot) const {
    const QRectF f = cellFrame({slot / 2, slot % 2, 6 - day});
    return QPoint(int(f.center().x()), int(height() - f.center().y()));
}

// The inequalities are strict, so a point exactly on a cell border (x = L + C, say) is in neither
// neighbour and gives nullopt.
std::optional<HalfHourZoneInfo> OneWeekRecSelectHalfAnHourView::cellAt(const QPointF &p) const {
    const double C = drawRectFrame_.width() / kColumns, R = leftOneWeek_V_H_ / kRows;
    for (int hour = 0; hour < 24; ++hour)
        for (int half = 0; half < 2; ++half) {
            const double x0 = leftOneWeek_V_W_ + (2 * hour + half) * C;
            if (!(x0 < p.x() && p.x() < x0 + C)) continue;
            for (int row = 0; row < kRows; ++row)
                if (row * R < p.y() && p.y() < (row + 1) * R) return HalfHourZoneInfo{hour, half, row};
        }
    return std::nullopt;
}

// ---------------------------------------------------------------- record

void OneWeekRecSelectHalfAnHourView::setOneWeekQuantumTime(std::shared_ptr<QuantumTime> record) {
    oneWeekQuantumTime_ = std::move(record);
    // With no record every cell is cleared.
    QuantumTime::Grid *grid = oneWeekQuantumTime_ ? &oneWeekQuantumTime_->quanTimeArray() : nullptr;
    for (int row = 0; row < kRows; ++row)
        for (int column = 0; column < kColumns; ++column)
            cells_[size_t(row)][size_t(column)]->setIsSelect(grid && (*(*grid)[size_t(6 - row)])[size_t(column)] == 1);
}

void OneWeekRecSelectHalfAnHourView::getTheSelectHourOfOneWeek() {
    // With no record nothing is written.
    if (!oneWeekQuantumTime_) return;
    QuantumTime::Grid &grid = oneWeekQuantumTime_->quanTimeArray();
    for (int row = 0; row < kRows; ++row)
        for (int column = 0; column < kColumns; ++column)
            (*grid[size_t(6 - row)])[size_t(column)] = cells_[size_t(row)][size_t(column)]->isSelect() ? 1 : 0;
}

void OneWeekRecSelectHalfAnHourView::selectAllTimeRegionSelectZones() {
    for (auto &row : cells_)
        for (HalfHourView *c : row) c->setIsSelect(true);
}

void OneWeekRecSelectHalfAnHourView::clearAllTimeRegionSelectZones() {
    for (auto &row : cells_)
        for (HalfHourView *c : row) c->setIsSelect(false);
}

// ---------------------------------------------------------------- mouse

QPointF OneWeekRecSelectHalfAnHourView::partPoint(const QPointF &widgetPos) const {
    // Only y flips; x is the same in both systems.
    return QPointF(widgetPos.x(), height() - widgetPos.y());
}

bool OneWeekRecSelectHalfAnHourView::insideGrid(const QPointF &p) const {
    const QRectF &g = drawRectFrame_;
    // Strict bounds: a point on the grid's outer edge counts as outside.
    return g.left() < p.x() && p.x() < g.right() && g.top() < p.y() && p.y() < g.bottom();
}

void OneWeekRecSelectHalfAnHourView::mouseDown(const QPointF &p, int clickCount) {
    // While locked the press is not stored, and the release returns early too.
    if (subViewsUserCanNotTouch_) return;
    mouseDownPoint_ = p;
    // A count of 2 makes the matching release be skipped, and it stays 2 until the next single
    // press.
    clickCount_ = clickCount;
}

void OneWeekRecSelectHalfAnHourView::mousePressEvent(QMouseEvent *e) {
    if (e->button() == Qt::LeftButton) mouseDown(partPoint(e->position()), 1);
}

// The second press of a double click: its release is not a click.
void OneWeekRecSelectHalfAnHourView::mouseDoubleClickEvent(QMouseEvent *e) {
    if (e->button() == Qt::LeftButton) mouseDown(partPoint(e->position()), 2);
}

void OneWeekRecSelectHalfAnHourView::mouseMoveEvent(QMouseEvent *e) {
    if (subViewsUserCanNotTouch_ || !(e->buttons() & Qt::LeftButton)) return;
    drawSelectRegionWithTheDrawingPoint(partPoint(e->position()));
}

void OneWeekRecSelectHalfAnHourView::mouseReleaseEvent(QMouseEvent *e) {
    // After a double click's second press its release does nothing, so the double click toggles
    // nothing itself.
    if (subViewsUserCanNotTouch_ || e->button() != Qt::LeftButton || clickCount_ == 2) return;
    // The overlay is cleared before any return below, so an aborted gesture leaves none showing.
    clearTheDrawSelectZoneView();
    const QPointF up = partPoint(e->position());
    if (!mouseDownPoint_ || !insideGrid(*mouseDownPoint_) || !insideGrid(up)) return;
    // Only an exactly unmoved release is a click; any movement makes it a drag.
    if (up == *mouseDownPoint_) {
        // A click: the cell shows under the overlay, then toggles.
        const QPointF down = *mouseDownPoint_;
        const auto first = cellAt(down);
        if (!first) return;
        // The overlay first marks the one cell, and the delayed block clears it and toggles that
        // cell.
        drawSelectRegionWithTheDrawingPoint(down);
        // alive_ dies with the editor, so a delayed toggle that fires after destruction does
        // nothing.
        const std::weak_ptr<int> alive = alive_;
        wz::dispatchMainAfter(kClickDelay, [this, alive, at = *first] {
            if (alive.expired()) return;
            clearTheDrawSelectZoneView();
            drawTheSelectZoneWithFirstInfoAndNowInfo(at, at);
        });
        return;
    }
    // A drag: the rectangle its last step drew. Ends on lines toggle nothing.
    const auto first = cellAt(*mouseDownPoint_), now = cellAt(up);
    if (!first || !now) return;
    firstInfo_ = *first;
    nowInfo_ = *now;
    drawTheSelectZoneWithFirstInfoAndNowInfo(firstInfo_, nowInfo_);
}

void OneWeekRecSelectHalfAnHourView::drawSelectRegionWithTheDrawingPoint(const QPointF &point) {
    if (!mouseDownPoint_ || !insideGrid(*mouseDownPoint_) || !insideGrid(point)) return;
    const auto first = cellAt(*mouseDownPoint_), now = cellAt(point);
    if (!first || !now) return;
    // Nothing is redrawn while the cells are unchanged and the overlay is showing; after a clear
    // the frame is empty, so the click's redraw always runs.
    if (*first == firstInfo_ && *now == nowInfo_ && !selectZoneFrame_.isEmpty()) return;
    firstInfo_ = *first;
    nowInfo_ = *now;
    // The union of the two corner cells' frames covers every cell between them.
    drawSelectZoneViewWithFrame(cellFrame(firstInfo_).united(cellFrame(nowInfo_)));
}

void OneWeekRecSelectHalfAnHourView::drawSelectZoneViewWithFrame(const QRectF &frame) {
    selectZoneFrame_ = frame;
    // The frame is recorded even when the overlay widget is gone.
    if (!drawSelectZoneView_) return;
    place(drawSelectZoneView_, fromBottom(this, frame));
    drawSelectZoneView_->setVisible(!frame.isEmpty());
    // Raised so the overlay stays above the cells.
    drawSelectZoneView_->raise();
}

void OneWeekRecSelectHalfAnHourView::clearTheDrawSelectZoneView() { drawSelectZoneViewWithFrame(QRectF()); }

void OneWeekRecSelectHalfAnHourView::drawTheSelectZoneWithFirstInfoAndNowInfo(const HalfHourZoneInfo &a,
                                                                              const HalfHourZoneInfo &b) {
    // Corners are normalised and each cell is inverted on its own: columns 3-5 by rows 1-2 flip
    // six cells, selected ones turning clear.
    const int c0 = std::min(a.column(), b.column()), c1 = std::max(a.column(), b.column());
    const int r0 = std::min(a.idx_Y_j, b.idx_Y_j), r1 = std::max(a.idx_Y_j, b.idx_Y_j);
    for (int column = c0; column <= c1; ++column)
        for (int row = r0; row <= r1; ++row) {
            HalfHourView *c = viewWithTag(cellTag(column / 2, column % 2, row));
            if (c) c->setIsSelect(!c->isSelect());
        }
}
