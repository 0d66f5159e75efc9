#pragma once
// How the rows of the device trees are drawn: on the list background colour,
// with no selection highlight (the cells and pages show the selection). A
// row whose text is too long for it ends in "…" and shows the whole text as
// its tool tip.
#include <QStyledItemDelegate>

class CustomTableRowView : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    bool helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                   const QModelIndex &index) override;
};
