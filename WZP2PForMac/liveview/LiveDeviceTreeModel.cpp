/*
 * Answers the outline view for each row by finding the row's DevItem and asking the LiveDeviceTree
 * it was built with for the text, icon and highlight. Connection-state rows get their own text and
 * icon and are enabled but cannot be selected.
 */
#include "WZP2PForMac/liveview/LiveDeviceTreeModel.h"

#include "WZP2PForMac/liveview/LiveArt.h"
#include "WZP2PForMac/liveview/LiveDeviceTree.h"
#include "WZP2PForMac/shell/ShellStyle.h"

#include <QBrush>
#include <QSize>

// Display and tooltip share one text. A row with no item gets an empty QVariant. Roles not handled
// here go to the base model.
QVariant LiveDeviceTreeModel::data(const QModelIndex &index, int role) const {
    const DevItem *item = itemAt(index);
    if (!item) return {};
    switch (role) {
    case Qt::DisplayRole:
    case Qt::ToolTipRole:
        return item->isDevConctStateItem ? LiveDeviceTree::stateRowText(item->devConctState)
                                         : LiveDeviceTree::rowText(*item);
    case Qt::DecorationRole: {
        const QString name = item->isDevConctStateItem ? QStringLiteral("devStateForStateCell")
                             : item->isNodeAsRegion()  ? QStringLiteral("zone")
                                                       : LiveDeviceTree::deviceIcon(*item);
        // When deviceIcon gives an empty name, the row has no decoration rather than a null image.
        return name.isEmpty() ? QVariant() : QVariant(wz::liveart::imageNamed(name));
    }
    case Qt::BackgroundRole:
        // Only the row the tree reports as highlighted gets a background; every other row leaves
        // it to the view.
        return tree_.isHighlighted(*item) ? QVariant(QBrush(QColor(68, 107, 177))) : QVariant();
    case Qt::ForegroundRole: return QBrush(Qt::white);
    // A width of -1 leaves the width to the view, so only the 20-point height is fixed.
    case Qt::SizeHintRole: return QSize(-1, 20);
    default: return DeviceTreeModel::data(index, role);
    }
}

Qt::ItemFlags LiveDeviceTreeModel::flags(const QModelIndex &index) const {
    const DevItem *item = itemAt(index);
    if (!item) return Qt::NoItemFlags;
    if (item->isDevConctStateItem) return Qt::ItemIsEnabled;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
}

// The section is ignored, so every horizontal column shows the same localized title and vertical
// headers show none.
QVariant LiveDeviceTreeModel::headerData(int, Qt::Orientation orientation, int role) const {
    if (orientation == Qt::Horizontal && (role == Qt::DisplayRole || role == Qt::ToolTipRole))
        return wz::shell::localizedString("列表");
    return {};
}
