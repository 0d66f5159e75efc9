#pragma once
// The right-click rule the client's lists share: a right mouse press on a
// row selects that row alone and tells the list's delegate before the page
// builds its menu; a press below the last row, or a menu asked for any other
// way, changes no selection and tells no one.
#include <QList>
#include <QModelIndex>
#include <QPoint>

class QAbstractItemView;
class QContextMenuEvent;
class QMenu;

namespace wz::shell {

// Rows of a list, in increasing order.
using IndexSet = QList<int>;

// Selects `index`'s row alone (no modifier extends it) and makes it current.
void selectRowAlone(QAbstractItemView *view, const QModelIndex &index);

// The first steps of a menu request at a viewport position: for a right
// press on a row, that row selected alone and its index answered; else an
// invalid index and no change.
QModelIndex rightClickedIndex(QAbstractItemView *view, const QPoint &viewportPos, bool rightMouseDown);

// Opens the list's own menu; without one the request goes on to the page.
void openMenuOrPassOn(QContextMenuEvent *e, QMenu *menu);

}  // namespace wz::shell
