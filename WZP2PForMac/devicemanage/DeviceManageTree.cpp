#include "WZP2PForMac/devicemanage/DeviceManageTree.h"

#include "WZP2PForMac/database/DeviceTreeModel.h"

#include <QSet>

namespace wz::devmanage {

bool sameNode(const DevItem *a, const DevItem *b) {
    return a && b && a->dev_uid == b->dev_uid && a->regionName == b->regionName &&
           a->fatherRegion == b->fatherRegion && a->isTheRegion == b->isTheRegion;
}

bool holdsSameNode(TickSet &ticks, const DevItem *node) {
    for (const Node &t : ticks.snapshot())
        if (sameNode(t.get(), node)) return true;
    return false;
}

DevItem regionRow(const QString &name, const QString &fatherRegion) {
    return *DevItem::initWithdev_uid({}, {}, {}, {}, {}, {}, {}, 1, name, 1, fatherRegion, 0);
}

namespace {

// Replaces, under the set's lock, every member with the node's four keys by
// the node (`firstOnly`: the first such member).
void carryTick(TickSet &ticks, const Node &node, bool firstOnly) {
    std::lock_guard<std::mutex> lock(ticks.itemLock());
    QList<Node> &members = ticks.itemArray();
    for (Node &m : members) {
        if (!sameNode(m, node)) continue;
        m = node;
        if (firstOnly) return;
    }
}

// Whether `target` is `top` or lies below it.
bool reaches(const Node &top, const DevItem *target) {
    QSet<const DevItem *> seen;
    QList<const DevItem *> pending{top.get()};
    while (!pending.isEmpty()) {
        const DevItem *n = pending.takeLast();
        if (n == target) return true;
        if (seen.contains(n)) continue;
        seen.insert(n);
        for (const Node &child : n->getBelowSonArray()) pending.append(child.get());
    }
    return false;
}

void insertClamped(QList<Node> &list, qsizetype at, const Node &node) {
    list.insert(std::clamp<qsizetype>(at, 0, list.size()), node);
}

}  // namespace

void DeviceManageTree::getDatasFirstTime(const SqlRows &rows, TickSet &ticks) {
    root_ = DeviceTree::makeRootRegion();
    // the root's tick: its stored keys never change
    {
        std::lock_guard<std::mutex> lock(ticks.itemLock());
        for (Node &m : ticks.itemArray()) {
            if (m && m->regionName == kRootRegion && m->isNodeAsRegion() && m->fatherRegion.isEmpty()) {
                m = root_;
                break;
            }
        }
    }
    regionsArr_ = {root_};
    QList<Node> work;
    work.reserve(rows.size());
    for (const QVariantMap &row : rows) {
        Node node = DevItem::initWithNSDictionary(row);
        work.append(node);
        carryTick(ticks, node, false);
    }
    items_ = {root_};
    totalItemArr_ = {root_};

    // Each node goes after its parent and the children the parent already
    // has. Region rows come first, so while regions are placed both lists
    // hold the same regions in the same order and one index serves both.
    for (const Node &u : work) {
        for (const Node &v : work) {
            if (!v->isNodeAsRegion() || u->fatherRegion != v->regionName) continue;
            // rows naming each other as parents would make an endless tree
            if (u->isNodeAsRegion() && reaches(u, v.get())) continue;
            v->addSonItem(u);
            const qsizetype p = totalItemArr_.indexOf(v);
            // a parent stored after its child is not placed yet: go last
            const qsizetype at = p < 0 ? totalItemArr_.size() : p + v->getBelowSonArrayNumbers();
            insertClamped(totalItemArr_, at, u);
            if (u->isNodeAsRegion()) insertClamped(regionsArr_, p < 0 ? regionsArr_.size() : at, u);
        }
        if (u->fatherRegion == kRootRegion) {
            root_->addSonItem(u);
            totalItemArr_.append(u);
            if (u->isNodeAsRegion()) regionsArr_.append(u);
        }
    }
}

Node DeviceManageTree::regionNamed(const QString &name) const {
    for (const Node &r : regionsArr_)
        if (r->regionName == name) return r;
    return nullptr;
}

bool DeviceManageTree::holdsDevice(const QString &uid) const {
    for (const Node &n : totalItemArr_)
        if (n->dev_uid == uid) return true;
    return false;
}

QList<Node> DeviceManageTree::getLeftMouseDevItemListArrForSelectOneRegionWithDevItem(const Node &node) {
    QList<Node> below;
    if (!node) return below;
    QSet<const DevItem *> seen{node.get()};
    // depth first with an explicit stack, children in order
    QList<Node> stack;
    const QList<Node> top = node->getBelowSonArray();
    for (auto it = top.rbegin(); it != top.rend(); ++it) stack.append(*it);
    while (!stack.isEmpty()) {
        Node n = stack.takeLast();
        if (seen.contains(n.get())) continue;
        seen.insert(n.get());
        below.append(n);
        const QList<Node> children = n->getBelowSonArray();
        for (auto it = children.rbegin(); it != children.rend(); ++it) stack.append(*it);
    }
    return below;
}

void DeviceManageTree::tickClicked(const Node &clicked, bool on, Node &nowHighLightItem, TickSet &ticks) const {
    for (const Node &n : totalItemArr_)
        if (sameNode(n, clicked)) nowHighLightItem = n;
    if (!nowHighLightItem) return;
    const QList<Node> below = getLeftMouseDevItemListArrForSelectOneRegionWithDevItem(nowHighLightItem);
    if (on) {
        for (const Node &d : below)
            if (!holdsSameNode(ticks, d.get())) ticks.addObjectForItemArrayObject(d);
        if (!holdsSameNode(ticks, nowHighLightItem.get())) ticks.addObjectForItemArrayObject(nowHighLightItem);
        return;
    }
    for (const Node &d : below) ticks.removeObjectForItemArrayObject(d);
    ticks.removeObjectForItemArrayObject(nowHighLightItem);
    for (const Node &m : ticks.snapshot()) {
        if (m->dev_uid == clicked->dev_uid && m->regionName == nowHighLightItem->regionName &&
            m->fatherRegion == nowHighLightItem->fatherRegion && m->isTheRegion == nowHighLightItem->isTheRegion)
            ticks.removeObjectForItemArrayObject(m);
    }
}

}  // namespace wz::devmanage
