/*
 * Builds the region and device tree from stored rows and serves it to Qt views. buildTree makes a
 * fresh root, turns each row into a node, and attaches the node under its region in two passes.
 * setRoot then walks the finished tree once into places_, recording each node's parent, row and
 * kept children. Every index carries a raw DevItem pointer, and index, parent, rowCount and data
 * answer from places_ alone. So the tree's shape must not change after setRoot unless setRoot is
 * called again; itemChanged only signals field changes on nodes already indexed.
 */
#include "WZP2PForMac/database/DeviceTreeModel.h"

#include <QSet>

namespace DeviceTree {

std::shared_ptr<DevItem> makeRootRegion() {
    // The region flag 1 makes isNodeAsRegion true for the root. All texts are empty apart from the
    // region name.
    return DevItem::initWithdev_uid({}, {}, {}, {}, {}, {}, {}, 1, kRootRegionName, 1, {}, 0);
}

std::shared_ptr<DevItem> buildTree(const SqlRows &rows, bool withStateLines) {
    auto root = makeRootRegion();
    QList<std::shared_ptr<DevItem>> nodes;
    QHash<QString, QList<int>> byParent;  // fatherRegion -> node positions, in row order
    for (const QVariantMap &row : rows) {
        auto node = DevItem::initWithNSDictionary(row);
        // The position is recorded before the append, so it equals the node's slot in nodes.
        byParent[node->fatherRegion].append(int(nodes.size()));
        nodes.append(std::move(node));
    }
    // The region that owns each name: the first of that name.
    QHash<QString, const DevItem *> owner;
    for (const auto &n : nodes) {
        // A later region with a taken name gets no owner, so drain gives it no children. For
        // example, with two regions named "A", every child of "A" goes under the first one.
        if (n->isNodeAsRegion() && !owner.contains(n->regionName)) owner.insert(n->regionName, n.get());
    }

    // One flag per node, set once, so no node is attached twice across the root pass and the
    // leftover pass.
    QList<bool> placed(nodes.size(), false);
    // Walks down from a placed region, breadth first, placing every node
    // once, so a loop of regions can never recurse.
    const auto drain = [&](DevItem *start) {
        QList<DevItem *> queue{start};
        while (!queue.isEmpty()) {
            DevItem *region = queue.takeFirst();
            const bool isRoot = region == root.get();
            if (!isRoot && owner.value(region->regionName) != region) continue;  // a duplicate name
            // The root looks up rows whose fatherRegion is the root name. If a stored region is
            // also named that way, the root runs first and takes those rows, and the stored region
            // finds them already placed.
            for (int i : byParent.value(isRoot ? kRootRegionName : region->regionName)) {
                if (placed[i]) continue;
                placed[i] = true;
                region->addSonItem(nodes[i]);
                if (nodes[i]->isNodeAsRegion()) queue.append(nodes[i].get());
            }
        }
    };
    // The first pass places everything reachable from the root through owned region names.
    drain(root.get());
    // Leftovers are handled in row order, and a leftover region pulls its own subtree with it. For
    // example, regions X (father Y) and Y (father X) are unreached: X comes first in row order, so
    // it goes under the root, and drain places Y under X.
    for (qsizetype i = 0; i < nodes.size(); ++i) {
        if (placed[i]) continue;
        placed[i] = true;
        root->addSonItem(nodes[i]);
        if (nodes[i]->isNodeAsRegion()) drain(nodes[i].get());
    }
    // State lines are added only after placement, so they never enter byParent or the passes
    // above.
    if (withStateLines) {
        for (const auto &n : nodes) {
            if (!n->isNodeAsRegion()) n->addSonItem(DevItem::initAsOneDeviceDeStateItem());
        }
    }
    return root;
}

}  // namespace DeviceTree

DeviceTreeModel::DeviceTreeModel(QObject *parent) : QAbstractItemModel(parent) {}

void DeviceTreeModel::setRoot(std::shared_ptr<DevItem> root) {
    // The reset brackets the swap so views drop every old index, whose internal pointers refer
    // into the tree being released.
    beginResetModel();
    root_ = std::move(root);
    places_.clear();
    if (root_) indexTree(root_.get());
    endResetModel();
}

void DeviceTreeModel::indexTree(DevItem *top) {
    // Iterative, so a long chain of nested regions cannot exhaust the stack.
    places_.insert(top, Place{});
    QList<DevItem *> pending{top};
    while (!pending.isEmpty()) {
        // takeLast makes this walk depth first. A node listed under two parents stays under
        // whichever parent is visited first.
        DevItem *node = pending.takeLast();
        for (const auto &child : node->getBelowSonArray()) {
            if (places_.contains(child.get())) continue;  // a node added twice is shown once
            // The row is the count of children kept so far, so skipped duplicates leave no gap in
            // the row numbers.
            const int row = int(places_[node].children.size());
            places_[node].children.append(child);
            places_.insert(child.get(), Place{node, row, {}});
            pending.append(child.get());
        }
    }
}

DevItem *DeviceTreeModel::itemAt(const QModelIndex &index) const {
    return index.isValid() ? static_cast<DevItem *>(index.internalPointer()) : nullptr;
}

QModelIndex DeviceTreeModel::indexOf(const DevItem *item) const {
    auto it = places_.constFind(item);
    if (it == places_.cend()) return {};
    return createIndex(it->row, 0, const_cast<DevItem *>(item));
}

void DeviceTreeModel::itemChanged(const DevItem *item) {
    const QModelIndex i = indexOf(item);
    // Nodes missing from places_, such as nodes added after setRoot, produce no signal.
    if (i.isValid()) emit dataChanged(i, i);
}

QModelIndex DeviceTreeModel::index(int row, int column, const QModelIndex &parent) const {
    if (column != 0 || row < 0 || !root_) return {};
    // With no valid parent, only row 0 exists, and it is the root.
    if (!parent.isValid()) return row == 0 ? createIndex(0, 0, root_.get()) : QModelIndex();
    const auto it = places_.constFind(itemAt(parent));
    if (it == places_.cend() || row >= it->children.size()) return {};
    return createIndex(row, 0, it->children.at(row).get());
}

QModelIndex DeviceTreeModel::parent(const QModelIndex &child) const {
    const auto it = places_.constFind(itemAt(child));
    // The root's Place has a null parent, so the root reports no parent, as unknown nodes do.
    if (it == places_.cend() || !it->parent) return {};
    return indexOf(it->parent);
}

int DeviceTreeModel::rowCount(const QModelIndex &parent) const {
    if (!root_) return 0;
    if (!parent.isValid()) return 1;
    if (parent.column() != 0) return 0;
    const auto it = places_.constFind(itemAt(parent));
    return it == places_.cend() ? 0 : int(it->children.size());
}

int DeviceTreeModel::columnCount(const QModelIndex &) const { return 1; }

QVariant DeviceTreeModel::data(const QModelIndex &index, int role) const {
    const DevItem *item = itemAt(index);
    if (!item) return {};
    switch (role) {
    case Qt::DisplayRole:
        if (item->isDevConctStateItem) return {};  // the live view draws the state line itself
        return item->isNodeAsRegion() ? item->regionName : item->dev_name;
    // This pointer stays usable only while root_ still holds the tree it points into.
    case DevItemRole: return QVariant::fromValue(static_cast<void *>(const_cast<DevItem *>(item)));
    case IsRegionRole: return item->isNodeAsRegion();
    case ConnectStateRole: return item->isDevConctStateItem ? QVariant(item->devConctState) : QVariant();
    default: return {};
    }
}
