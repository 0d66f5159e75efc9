/*
 * CustomTableView sets up the coloured header, the font, the list look and whole-row selection.
 * VideoListTableView handles a right press at press time through menuForEvent. That call clears
 * selectFilePath_, finds the clicked index with rightClickedIndex, and tells the delegate the row,
 * so the delegate can set the path before the page's menu opens. contextMenuEvent then opens the
 * table's own menu or passes the event on.
 */
#include "WZP2PForMac/shell/CustomTableView.h"

#include "WZP2PForMac/shell/ChangeColorScrollView.h"
#include "WZP2PForMac/shell/ChangeColorTableHeaderView.h"
#include "WZP2PForMac/shell/ShellStyle.h"

#include <QContextMenuEvent>
#include <QHeaderView>
#include <QMenu>
#include <QMouseEvent>

CustomTableView::CustomTableView(QWidget *parent) : QTableView(parent) {
    setHorizontalHeader(new ChangeColorTableHeaderView(Qt::Horizontal, this));
    setFont(wz::shell::inOneFaceForBothScripts(font()));
    verticalHeader()->hide();
    // Rows are as high as the page makes them; the hidden row header would
    // hold them to that face's taller line.
    verticalHeader()->setMinimumSectionSize(0);
    ChangeColorScrollView::applyListLook(this);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setShowGrid(false);
}

VideoListTableView::VideoListTableView(QWidget *parent) : CustomTableView(parent) {}

QMenu *VideoListTableView::menuForEvent(const QPoint &viewportPos, bool rightMouseDown) {
    // Cleared before the delegate runs, so a click on empty space leaves no path from an earlier
    // row.
    selectFilePath_.clear();
    const QModelIndex index = wz::shell::rightClickedIndex(this, viewportPos, rightMouseDown);
    // The delegate is told only when a row was hit, and the set holds just that row.
    if (index.isValid() && mouseRightDelegate_) mouseRightDelegate_->tableView(this, {index.row()});
    return tableMenu_.data();
}

void VideoListTableView::mousePressEvent(QMouseEvent *e) {
    // Any button other than the right one keeps the table's normal press handling.
    if (e->button() != Qt::RightButton) {
        CustomTableView::mousePressEvent(e);
        return;
    }
    menuForEvent(e->position().toPoint(), true);
    // The right press stops here and never reaches QTableView's press handling.
    e->accept();
}

void VideoListTableView::contextMenuEvent(QContextMenuEvent *e) {
    // A mouse request was already handled at the press, so only the table's menu is wanted. A
    // keyboard request goes through menuForEvent without a mouse press.
    wz::shell::openMenuOrPassOn(e, e->reason() == QContextMenuEvent::Mouse ? tableMenu_.data()
                                                                           : menuForEvent(e->pos(), false));
}
