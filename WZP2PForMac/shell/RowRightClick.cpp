/*
 * Steps the client's lists share for a menu request: find the row under the press, select that row
 * alone, then open the list's own menu or hand the request on.
 */
#include "WZP2PForMac/shell/RowRightClick.h"

#include <QAbstractItemView>
#include <QContextMenuEvent>
#include <QItemSelectionModel>
#include <QMenu>

namespace wz::shell {

void selectRowAlone(QAbstractItemView *view, const QModelIndex &index) {
    if (!view->selectionModel() || !index.isValid()) return;
    view->selectionModel()->setCurrentIndex(
        index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

QModelIndex rightClickedIndex(QAbstractItemView *view, const QPoint &viewportPos, bool rightMouseDown) {
    const QModelIndex index = view->indexAt(viewportPos);
    // A press below the last row gives an invalid index, so the selection stays as it was.
    if (!index.isValid() || !rightMouseDown) return {};
    selectRowAlone(view, index);
    return index;
}

void openMenuOrPassOn(QContextMenuEvent *e, QMenu *menu) {
    if (menu) {
        menu->popup(e->globalPos());
        e->accept();
    } else {
        e->ignore();
    }
}

}  // namespace wz::shell
