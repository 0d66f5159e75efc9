/*
 * Sets up the device tree with the shared header, list look and row delegate, and single whole-row
 * selection. Row numbers are worked out by walking the shown nodes from the first top-level node
 * with indexBelow. Each conversion is therefore a pass over the visible rows, and nodes under
 * collapsed branches are never counted. Right clicks are routed as in the recordings table:
 * menuForEvent tells the delegate the row number before the menu opens.
 */
#include "WZP2PForMac/shell/DeviceListOutlineView.h"

#include "WZP2PForMac/shell/ChangeColorScrollView.h"
#include "WZP2PForMac/shell/ChangeColorTableHeaderView.h"
#include "WZP2PForMac/shell/CustomTableRowView.h"
#include "WZP2PForMac/shell/ShellStyle.h"

#include <QContextMenuEvent>
#include <QMenu>
#include <QMouseEvent>

DeviceListOutlineView::DeviceListOutlineView(QWidget *parent) : QTreeView(parent) {
    setHeader(new ChangeColorTableHeaderView(Qt::Horizontal, this));
    setFont(wz::shell::inOneFaceForBothScripts(font()));
    ChangeColorScrollView::applyListLook(this);
    setItemDelegate(new CustomTableRowView(this));
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
}

QModelIndex DeviceListOutlineView::itemAtRow(int row) const {
    // No model or a negative row gives an invalid index.
    if (!model() || row < 0) return {};
    QModelIndex index = model()->index(0, 0, rootIndex());
    // Past the last shown row indexBelow turns invalid, and that invalid index is returned. With 3
    // shown rows, itemAtRow(5) is invalid.
    for (int i = 0; index.isValid() && i < row; ++i) index = indexBelow(index);
    return index;
}

int DeviceListOutlineView::rowForItem(const QModelIndex &index) const {
    if (!model() || !index.isValid()) return -1;
    // Matching on column 0 lets an index from any column find its row.
    const QModelIndex target = index.siblingAtColumn(0);
    int row = 0;
    for (QModelIndex i = model()->index(0, 0, rootIndex()); i.isValid(); i = indexBelow(i), ++row)
        if (i == target) return row;
    return -1;
}

int DeviceListOutlineView::numberOfRows() const {
    if (!model()) return 0;
    int rows = 0;
    // A model with no rows gives 0.
    for (QModelIndex i = model()->index(0, 0, rootIndex()); i.isValid(); i = indexBelow(i)) ++rows;
    return rows;
}

QMenu *DeviceListOutlineView::menuForEvent(const QPoint &viewportPos, bool rightMouseDown) {
    const QModelIndex index = wz::shell::rightClickedIndex(this, viewportPos, rightMouseDown);
    // The delegate gets the row in shown order, which it can turn back into a node with itemAtRow.
    if (index.isValid() && mouseRightDelegate_) mouseRightDelegate_->outlineView(this, {rowForItem(index)});
    return outlineMenu_.data();
}

void DeviceListOutlineView::mousePressEvent(QMouseEvent *e) {
    if (e->button() != Qt::RightButton) {
        // Any button other than the right one keeps the tree's normal press handling.
        QTreeView::mousePressEvent(e);
        return;
    }
    // The returned menu is not used here. The menu is opened by contextMenuEvent.
    menuForEvent(e->position().toPoint(), true);
    e->accept();
}

void DeviceListOutlineView::contextMenuEvent(QContextMenuEvent *e) {
    // A mouse request was handled at the press, so only the outline menu is wanted. A keyboard
    // request goes through menuForEvent.
    wz::shell::openMenuOrPassOn(e, e->reason() == QContextMenuEvent::Mouse ? outlineMenu_.data()
                                                                           : menuForEvent(e->pos(), false));
}
