#pragma once
// The live page's device tree as the outline view shows it: each row's text,
// icon and highlight, 20-point rows, state rows that cannot be selected. The
// rules live in LiveDeviceTree; this model only asks them.
#include "WZP2PForMac/database/DeviceTreeModel.h"

class LiveDeviceTree;

class LiveDeviceTreeModel : public DeviceTreeModel {
    Q_OBJECT
public:
    LiveDeviceTreeModel(const LiveDeviceTree &tree, QObject *parent = nullptr)
        : DeviceTreeModel(parent), tree_(tree) {}

    QVariant data(const QModelIndex &index, int role) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    const LiveDeviceTree &tree_;
};
