#pragma once
// The right-click rule the client's lists share: a right mouse press on a
// row selects that row alone and tells the list's delegate before the page
// builds its menu; a press below the last row, or a menu asked for any other
// way, changes no selection and tells no one.
#include <QList>
#include <QModelIndex>

class QAbstractItemView;

namespace wz::shell {

// Rows of a list, in increasing order.
using IndexSet = QList<int>;

// Selects `index`'s row alone (no modifier extends it) and makes it current.
void selectRowAlone(QAbstractItemView *view, const QModelIndex &index);

}  // namespace wz::shell
