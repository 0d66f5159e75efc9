#include "WZP2PForMac/shell/RowRightClick.h"

#include <QAbstractItemView>
#include <QItemSelectionModel>

namespace wz::shell {

void selectRowAlone(QAbstractItemView *view, const QModelIndex &index) {
    if (!view->selectionModel() || !index.isValid()) return;
    view->selectionModel()->setCurrentIndex(
        index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

}  // namespace wz::shell
