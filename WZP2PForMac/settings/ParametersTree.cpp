/*
 * Builds the parameters page's device tree from the device table's rows and shows it in a
 * QStandardItemModel. buildParametersTree makes a DevItem for each row. It hangs each one under
 * every region whose name matches its parent name, and under the root when the parent is the
 * root's name. Alongside, it keeps a flat list with each node after its parent. The model walks
 * down from the root into rows, storing each row's raw DevItem pointer. A hash maps that pointer
 * back to the shared node for nodeAt. Highlighting repaints every row, comparing nodes with
 * isSameTreeNode.
 */
#include "WZP2PForMac/settings/ParametersTree.h"

#include "WZP2PForMac/database/DeviceTreeModel.h"
#include "WZP2PForMac/settings/SettingsArt.h"
#include "WZP2PForMac/shell/ShellStyle.h"

ParametersTree buildParametersTree(const SqlRows &rows) {
    ParametersTree t;
    t.root = DeviceTree::makeRootRegion();
    t.regionsArr << t.root;
    QList<std::shared_ptr<DevItem>> nodes;
    for (const QVariantMap &row : rows) {
        auto node = DevItem::initWithNSDictionary(row);
        nodes << node;
        if (node->isNodeAsRegion()) t.regionsArr << node;
    }
    t.items << t.root;
    t.totalItemArr << t.root;
    // Each node is checked against every node, so it is added once per matching region and also
    // under the root. A node whose parent names nothing gets no placement and no totalItemArr
    // entry.
    for (const auto &n : nodes) {
        for (const auto &p : nodes) {
            // A region is never its own child.
            if (p == n || !p->isNodeAsRegion() || n->fatherRegion != p->regionName) continue;
            p->addSonItem(n);
            const int at = t.totalItemArr.indexOf(p);
            // Places the node getBelowSonArrayNumbers entries after its parent, clamped to the
            // list's end. For example, a parent at 2 with a count of 3 puts it at 5, but in a
            // 4-entry list it goes at 4. A parent not listed yet sends it to the end.
            if (at >= 0) t.totalItemArr.insert(qMin(at + p->getBelowSonArrayNumbers(), t.totalItemArr.size()), n);
            else t.totalItemArr << n;
        }
        if (n->fatherRegion == DeviceTree::kRootRegionName) {
            t.root->addSonItem(n);
            t.totalItemArr << n;
        }
    }
    return t;
}

bool isSameTreeNode(const DevItem &a, const DevItem &b) {
    return a.dev_uid == b.dev_uid && a.regionName == b.regionName && a.fatherRegion == b.fatherRegion &&
           a.isTheRegion == b.isTheRegion;
}

ParametersTreeModel::ParametersTreeModel(QObject *parent) : QStandardItemModel(parent) {
    setHorizontalHeaderLabels({wz::shell::localizedString("列表")});
}

void ParametersTreeModel::setTree(const ParametersTree &tree) {
    tree_ = tree;
    // tree_ is copied first because addRows compares against tree_.root. The old rows and the
    // pointer map go before any new row is added.
    removeRows(0, rowCount());
    nodes_.clear();
    QList<const DevItem *> path;
    for (const auto &top : tree_.items) addRows(invisibleRootItem(), top, path);
}

// path holds the nodes from the top down to this call. It is pushed before the children and popped
// after them, so only ancestors block a node and siblings may repeat it.
void ParametersTreeModel::addRows(QStandardItem *parent, const std::shared_ptr<DevItem> &node,
                                  QList<const DevItem *> &path) {
    if (path.contains(node.get())) return;  // regions that name each other in a ring
    const bool region = node->isNodeAsRegion();
    QString text;
    if (region) text = node.get() == tree_.root.get() ? wz::shell::localizedString("区域") : node->regionName;
    else text = node->dev_name.isEmpty() ? node->dev_uid : node->dev_name;
    auto *item = new QStandardItem(text);
    item->setEditable(false);
    item->setIcon(QIcon(wz::settings::imageNamed(region ? QStringLiteral("zone") : QStringLiteral("dev_ForDevMange"))));
    // The item holds only a raw pointer. nodes_ keeps the shared owner, so the pointer stays valid
    // until the next setTree clears both.
    item->setData(QVariant::fromValue<void *>(node.get()), NodeRole);
    nodes_.insert(node.get(), node);
    paintHighlight(item);
    parent->appendRow(item);
    path << node.get();
    for (const auto &child : node->getBelowSonArray()) addRows(item, child, path);
    path.removeLast();
}

void ParametersTreeModel::paintHighlight(QStandardItem *item) {
    const auto *node = static_cast<const DevItem *>(item->data(NodeRole).value<void *>());
    const bool on = highlighted_ && node && isSameTreeNode(*node, *highlighted_);
    item->setData(on ? QVariant(highlightColor()) : QVariant(), Qt::BackgroundRole);
}

void ParametersTreeModel::setHighlighted(const std::shared_ptr<DevItem> &node) {
    highlighted_ = node;
    // Recurses through every row at every depth. Nodes shown in several places are all repainted
    // by value comparison, not only the row that was clicked.
    std::function<void(QStandardItem *)> walk = [&](QStandardItem *parent) {
        for (int r = 0; r < parent->rowCount(); ++r) {
            QStandardItem *item = parent->child(r);
            paintHighlight(item);
            walk(item);
        }
    };
    walk(invisibleRootItem());
}

std::shared_ptr<DevItem> ParametersTreeModel::nodeAt(const QModelIndex &index) const {
    if (!index.isValid()) return nullptr;
    return nodes_.value(static_cast<const DevItem *>(index.data(NodeRole).value<void *>()));
}
