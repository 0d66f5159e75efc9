#pragma once
// The weekly recording schedule editor of the SD-card page: 7 rows (Sunday
// at the top) by 48 half-hour cells, an hour strip above and a day column to
// the left. A click toggles one cell 0.1 s after the release; a drag toggles
// every cell of the rectangle between the cell where it began and the cell
// under its last point, each cell by itself. The editor keeps no copy of the
// schedule: it loads its cells from the record's grid and writes them back
// into that grid just before the page packs the record.
//
// Geometry is in the page design's points with the origin at the editor's
// bottom-left corner; rows count from the bottom. A point on a line between
// cells hits no cell and is ignored. Main thread only.
#include <QPointF>
#include <QPointer>
#include <QRectF>
#include <QWidget>

#include <array>
#include <memory>
#include <optional>

class QuantumTime;

class HalfHourView : public QWidget {
    Q_OBJECT
public:
    explicit HalfHourView(QWidget *parent = nullptr);

    // The flag changes at once; the colour follows on the next paint.
    void setIsSelect(bool select);
    bool isSelect() const { return isSelect_; }

    static QColor selectedColor();  // RGB 75/200/50

    qint64 x_Coord_idx = 0, y_Coord_idx = 0;

protected:
    void paintEvent(QPaintEvent *e) override;

private:
    bool isSelect_ = false;
};

// The position of one cell.
struct HalfHourZoneInfo {
    int idx_X_i = 0;  // hour 0-23
    int idx_X_k = 0;  // 0 first half hour, 1 second
    int idx_Y_j = 0;  // row from the bottom, 0-6
    int column() const { return 2 * idx_X_i + idx_X_k; }
    int day() const { return 6 - idx_Y_j; }  // 0 Sunday
    bool operator==(const HalfHourZoneInfo &) const = default;
};

class OneWeekRecSelectHalfAnHourView : public QWidget {
    Q_OBJECT
public:
    static constexpr int kRows = 7, kColumns = 48;

    // `frame` is the editor's size in points (the page uses 512 x 240).
    explicit OneWeekRecSelectHalfAnHourView(const QSizeF &frame, QWidget *parent = nullptr);
    ~OneWeekRecSelectHalfAnHourView() override;

    // Kept for the creator; positions come from the widget's own events.
    void setSuperView_window_Offset_Min_X(double x) { superView_window_Offset_Min_X_ = x; }
    void setSuperView_window_Offset_Min_Y(double y) { superView_window_Offset_Min_Y_ = y; }

    // While set the mouse changes nothing; select and clear all still work.
    void setSubViewsUserCanNotTouch(bool locked) { subViewsUserCanNotTouch_ = locked; }
    bool subViewsUserCanNotTouch() const { return subViewsUserCanNotTouch_; }

    // Keeps the record and loads every cell from its grid (none: all clear).
    void setOneWeekQuantumTime(std::shared_ptr<QuantumTime> record);
    const std::shared_ptr<QuantumTime> &oneWeekQuantumTime() const { return oneWeekQuantumTime_; }

    void selectAllTimeRegionSelectZones();
    void clearAllTimeRegionSelectZones();
    // Writes every cell's state into the held record's grid (none: nothing).
    void getTheSelectHourOfOneWeek();

    // ---- cells and geometry
    // The cell of a day (0 Sunday) and slot (0-47).
    HalfHourView *cell(int day, int slot) const;
    static int cellTag(int hour, int half, int row) { return 100000000 + hour * 20000 + half * 10000 + row * 1000000; }
    HalfHourView *viewWithTag(int tag) const;
    double leftOneWeek_V_W() const { return leftOneWeek_V_W_; }
    double leftOneWeek_V_H() const { return leftOneWeek_V_H_; }
    QRectF drawRectFrame() const { return drawRectFrame_; }
    // A cell's frame, bottom-left points.
    QRectF cellFrame(const HalfHourZoneInfo &info) const;
    // The centre of a cell, as a widget position (top-left), for clicks.
    QPoint cellCentre(int day, int slot) const;
    // The cell strictly containing a bottom-left point, if any.
    std::optional<HalfHourZoneInfo> cellAt(const QPointF &point) const;
    // The drag overlay's frame, bottom-left points (empty when none).
    QRectF selectZoneFrame() const { return selectZoneFrame_; }

    // Inverts every cell of the rectangle between the two cells.
    void drawTheSelectZoneWithFirstInfoAndNowInfo(const HalfHourZoneInfo &a, const HalfHourZoneInfo &b);

protected:
    void mousePressEvent(QMouseEvent *e) override;
    void mouseDoubleClickEvent(QMouseEvent *e) override;
    void mouseMoveEvent(QMouseEvent *e) override;
    void mouseReleaseEvent(QMouseEvent *e) override;

private:
    void setUpTopOneDayHoursViewWithFrame(const QSizeF &frame);
    QPointF partPoint(const QPointF &widgetPos) const;
    bool insideGrid(const QPointF &p) const;
    void mouseDown(const QPointF &p, int clickCount);
    void drawSelectRegionWithTheDrawingPoint(const QPointF &point);
    void drawSelectZoneViewWithFrame(const QRectF &frame);
    void clearTheDrawSelectZoneView();

    double leftOneWeek_V_W_ = 0, leftOneWeek_V_H_ = 0, line_Width_ = 1, top_H_ = 0;
    double superView_window_Offset_Min_X_ = 0, superView_window_Offset_Min_Y_ = 0;
    HalfHourZoneInfo firstInfo_, nowInfo_;
    bool subViewsUserCanNotTouch_ = false;
    std::shared_ptr<QuantumTime> oneWeekQuantumTime_;
    QPointer<QWidget> drawSelectZoneView_;
    QRectF selectZoneFrame_;
    std::optional<QPointF> mouseDownPoint_;
    int clickCount_ = 0;
    QRectF drawRectFrame_;
    std::array<std::array<HalfHourView *, kColumns>, kRows> cells_{};  // [row from bottom][column]
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};
