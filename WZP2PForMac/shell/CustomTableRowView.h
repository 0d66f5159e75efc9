#pragma once
// How the rows of the device trees are drawn: on the list background colour,
// with no selection highlight (the cells and pages show the selection).
#include <QStyledItemDelegate>

class CustomTableRowView : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
};
