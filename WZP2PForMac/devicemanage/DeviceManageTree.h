#pragma once
// The device page's tree of regions and devices, rebuilt from the store's
// rows after every change: one root region "区域" (never stored), each row
// under every region whose name its fatherRegion names. Nodes are new
// objects at each build; ticks and the highlight are carried across builds
// by the four keys (dev_uid, regionName, fatherRegion, isTheRegion).
#include "WZP2PForMac/database/DevItem.h"
#include "WZP2PForMac/database/QMRLockItemMutableSet.h"
#include "WZP2PForMac/database/SqliteTool.h"

#include <QList>

#include <memory>

namespace wz::devmanage {

using Node = std::shared_ptr<DevItem>;
// The ticked nodes: membership is by object; the build swaps in the new
// object of each member.
using TickSet = QMRLockItemMutableSet<Node>;

inline const QString kRootRegion = QStringLiteral("区域");

// The same node across builds: equal four keys. False when either is null.
bool sameNode(const DevItem *a, const DevItem *b);
inline bool sameNode(const Node &a, const Node &b) { return sameNode(a.get(), b.get()); }
// Whether a member of the set has the node's four keys.
bool holdsSameNode(TickSet &ticks, const DevItem *node);

// A region row of the device table as the page stores it.
DevItem regionRow(const QString &name, const QString &fatherRegion);

class DeviceManageTree {
public:
    // Builds the tree from the device table's rows (region rows first, then
    // device rows) and carries the ticks over to the new nodes.
    void getDatasFirstTime(const SqlRows &rows, TickSet &ticks);

    const Node &root() const { return root_; }
    const QList<Node> &items() const { return items_; }  // the root alone
    // Every placed node; a node placed under two regions of one name is in
    // it twice.
    const QList<Node> &totalItemArr() const { return totalItemArr_; }
    // The root and every placed region, in the order of totalItemArr.
    const QList<Node> &regionsArr() const { return regionsArr_; }

    // The first region of regionsArr with that name, or null.
    Node regionNamed(const QString &name) const;
    // Whether a placed device has that UID.
    bool holdsDevice(const QString &uid) const;

    // Every node below `node`, in pre-order; each node once, so a loop of
    // regions in the stored rows cannot run forever.
    static QList<Node> getLeftMouseDevItemListArrForSelectOneRegionWithDevItem(const Node &node);

    // A click on a node's tick, now `on`: the node becomes the highlight
    // (its object in totalItemArr) and it and everything below it are
    // ticked or unticked; nodes above it keep their ticks.
    void tickClicked(const Node &clicked, bool on, Node &nowHighLightItem, TickSet &ticks) const;

private:
    Node root_;
    QList<Node> items_, totalItemArr_, regionsArr_;
};

}  // namespace wz::devmanage
