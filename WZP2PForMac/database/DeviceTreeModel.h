#pragma once
// The tree of regions and devices as an item model, for the outline views
// of the live view, the device page and the settings pages. The root is the
// in-memory region "区域"; every stored row hangs under the region its
// fatherRegion names.
#include "WZP2PForMac/database/DbSchema.h"
#include "WZP2PForMac/database/DevItem.h"

#include <QAbstractItemModel>
#include <QHash>

namespace DeviceTree {

inline const QString kRootRegionName = QStringLiteral("区域");

// The root region node: isTheRegion "1", video_quality "1", isAutoSize "0".
std::shared_ptr<DevItem> makeRootRegion();

// Builds the tree from device-table rows (regions and devices, in the order
// given). A row hangs under the first region bearing its fatherRegion, in row
// order. Rows whose parent cannot be reached from the root (no such region,
// a region naming itself, or a loop of regions) hang directly under the root
// so they stay visible. With `withStateLines` every device gets one
// connection-state line as its only child.
std::shared_ptr<DevItem> buildTree(const SqlRows &rows, bool withStateLines = false);

}  // namespace DeviceTree

class DeviceTreeModel : public QAbstractItemModel {
    Q_OBJECT
public:
    enum Role {
        DevItemRole = Qt::UserRole + 1,  // the node itself (DevItem*)
        IsRegionRole,
        ConnectStateRole,  // a connection-state line's devConctState
    };

    explicit DeviceTreeModel(QObject *parent = nullptr);

    // Shows the tree under `root` (the root itself is the single top row).
    void setRoot(std::shared_ptr<DevItem> root);
    std::shared_ptr<DevItem> root() const { return root_; }

    DevItem *itemAt(const QModelIndex &index) const;
    QModelIndex indexOf(const DevItem *item) const;
    // Tells the views that a node's fields changed (a connection state, a name).
    void itemChanged(const DevItem *item);

    QModelIndex index(int row, int column, const QModelIndex &parent = {}) const override;
    QModelIndex parent(const QModelIndex &child) const override;
    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

private:
    struct Place {
        DevItem *parent = nullptr;
        int row = 0;
        QList<std::shared_ptr<DevItem>> children;
    };
    void indexTree(DevItem *top);

    std::shared_ptr<DevItem> root_;
    // Where each node sits and its children, fixed at setRoot so lookups
    // never walk the tree.
    QHash<const DevItem *, Place> places_;
};
