#pragma once
// A scroll bar whose track is a flat colour, with the platform's knob on top.
#include <QScrollBar>

class QMRHideBarScroller : public QScrollBar {
    Q_OBJECT
public:
    explicit QMRHideBarScroller(Qt::Orientation orientation, QWidget *parent = nullptr)
        : QScrollBar(orientation, parent) {}
    static QColor trackColor() { return QColor(123, 151, 180); }

protected:
    void paintEvent(QPaintEvent *e) override;
};
