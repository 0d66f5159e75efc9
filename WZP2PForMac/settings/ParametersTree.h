#pragma once
// The device tree of the parameters page: the root region "区域" with every
// stored region and device hung under each region that bears its parent's
// name (so a device under a name two regions share shows under both), and
// under the root when its parent is "区域". A node whose parent names no
// region is left out. The item model shows each placement as its own row.
#include "WZP2PForMac/database/DevItem.h"
#include "WZP2PForMac/database/SqliteTool.h"

#include <QHash>
#include <QList>
#include <QStandardItemModel>

#include <memory>

struct ParametersTree {
    std::shared_ptr<DevItem> root;
    QList<std::shared_ptr<DevItem>> regionsArr;    // the root and every region
    QList<std::shared_ptr<DevItem>> totalItemArr;  // every node after its parent
    QList<std::shared_ptr<DevItem>> items;         // the top level: the root
};

// From the device table's rows (regions first, then devices).
ParametersTree buildParametersTree(const SqlRows &rows);

// Whether two nodes name the same place: equal UID, region name, parent and kind.
bool isSameTreeNode(const DevItem &a, const DevItem &b);

// The rows of the tree view. Each row carries its node (NodeRole, a DevItem*)
// and shows the region's name (the root's through the translation table) or
// the device's name, its UID when the name is empty; "zone" or
// "dev_ForDevMange" as its icon; and the highlight colour when it names the
// same place as `highlighted`. A node met again below itself is not repeated.
class ParametersTreeModel : public QStandardItemModel {
    Q_OBJECT
public:
    static constexpr int NodeRole = Qt::UserRole + 1;

    explicit ParametersTreeModel(QObject *parent = nullptr);
    void setTree(const ParametersTree &tree);
    void setHighlighted(const std::shared_ptr<DevItem> &node);
    std::shared_ptr<DevItem> nodeAt(const QModelIndex &index) const;

    static QColor highlightColor() { return QColor(68, 107, 177); }

private:
    void addRows(QStandardItem *parent, const std::shared_ptr<DevItem> &node, QList<const DevItem *> &path);
    void paintHighlight(QStandardItem *item);

    ParametersTree tree_;
    std::shared_ptr<DevItem> highlighted_;
    QHash<const DevItem *, std::shared_ptr<DevItem>> nodes_;
};
