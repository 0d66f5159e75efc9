#pragma once
// The list header and corner in the client's header colour: each column's
// title in white with a blank on either side, a thin white line at the left
// of every column and one at the right end.
#include <QHeaderView>
#include <QWidget>

class ChangeColorTableHeaderView : public QHeaderView {
    Q_OBJECT
public:
    explicit ChangeColorTableHeaderView(Qt::Orientation orientation = Qt::Horizontal, QWidget *parent = nullptr);

    static constexpr double kTitlePoints = 12;
    static constexpr double kSeparatorWidth = 0.5;

protected:
    void paintEvent(QPaintEvent *e) override;
    void paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const override;
};

class ChangeColorCornerView : public QWidget {
    Q_OBJECT
public:
    explicit ChangeColorCornerView(QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *e) override;
};

// The platform's header left as it is (its clear overlay changes nothing);
// nothing in the client creates it.
class CustomTableHeaderView : public QHeaderView {
    Q_OBJECT
public:
    using QHeaderView::QHeaderView;
};
