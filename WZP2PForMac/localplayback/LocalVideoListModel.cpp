/*
 * Exposes the page's list of local recordings to a Qt view without copying it. The model holds a
 * reference to the page's vector, so it keeps no rows of its own. The page changes that vector and
 * then calls reloadData. Every other method reads the vector at the moment the view asks.
 */
#include "WZP2PForMac/localplayback/LocalVideoListModel.h"

#include "WZP2PForMac/localplayback/LocalPlayTexts.h"
#include "WZP2PForMac/shell/ShellStyle.h"
#include "WzP2PSDK/control/LocalVideoItem.h"

#include <QBrush>

// Nothing sits between begin and end because the data already changed in the shared vector; the
// reset only makes attached views drop cached rows and query everything again.
void LocalVideoListModel::reloadData() {
    beginResetModel();
    endResetModel();
}

int LocalVideoListModel::rowCount(const QModelIndex &parent) const {
    return parent.isValid() ? 0 : int(items_.size());
}

int LocalVideoListModel::columnCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : 1; }

QVariant LocalVideoListModel::data(const QModelIndex &index, int role) const {
    // Rejects rows past the vector's end, which a view can still ask for between the vector
    // shrinking and reloadData.
    if (!index.isValid() || index.row() < 0 || size_t(index.row()) >= items_.size()) return {};
    // The row is edited through its shared pointer even though data() is const; only the item
    // changes, not the model.
    LocalVideoItem &item = *items_[size_t(index.row())];
    switch (role) {
    case Qt::DisplayRole:
    case Qt::ToolTipRole: {
        const QString text = wz::localplay::rowText(item);
        // Every display or tooltip request rewrites the stored text, so it always matches what the
        // view last drew.
        item.setShowStr(text);
        return text;
    }
    case Qt::ForegroundRole: return QBrush(Qt::white);
    case Qt::TextAlignmentRole: return int(Qt::AlignLeft | Qt::AlignVCenter);
    default: return {};
    }
}

QVariant LocalVideoListModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation == Qt::Horizontal && section == 0 && role == Qt::DisplayRole)
        return wz::shell::localizedString("列表");
    return {};
}

Qt::ItemFlags LocalVideoListModel::flags(const QModelIndex &index) const {
    if (!index.isValid()) return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
}
