#pragma once
// The left panel of the live page: the device tree built from the data store
// (regions and devices under one root, each device followed by its
// connection-state row), its highlight, the collapse memory and row states,
// and the panel under it; rebuilt at every appearance. Main thread.
#include <QList>
#include <QPointer>
#include <QString>

#include <memory>

#include "WZP2PForMac/database/DevItem.h"
#include "WZP2PForMac/liveview/LiveShowTempTwoBottomView.h"
#include "WZP2PForMac/shell/DeviceListOutlineView.h"

class LiveDeviceTreeModel;
class LiveShowViewController;
class QModelIndex;
class QScrollArea;

using DevItemList = QList<std::shared_ptr<DevItem>>;

class LiveDeviceTree {
public:
    explicit LiveDeviceTree(LiveShowViewController &page);
    ~LiveDeviceTree();

    void getDatasFirstTime();
    void makeOutLineViewExpand();
    void deleteAllSonItemsWithTheItem(const std::shared_ptr<DevItem> &region, const DevItemList &all);
    void refrenshListOfOutlineVWithCamUIDAndShouldBeStatus(const QString &uid, int connectState);
    // The row state a camera connect state gives (-1: the row keeps its state).
    static int rowStateForConnectState(int connectState, bool hasAssignmentRow, bool hasCamera);
    // The shown state of a rebuilt row from its camera's connect state.
    static int shownStateForCameraState(int connectState);

    void setUpLeftTotalViews();
    void setUpLeftViews();
    void hideLeftTotalView();
    void showLeftTotalView();
    // The panel's place in the page's root view (left area 200 wide).
    void layoutLeftArea(const QSizeF &root);
    double leftAreaRight() const;
    // The page's full screen hides the left panel and the panel under it.
    void setSidePartsShown(bool shown) { sidePartsShown_ = shown; }

    // The row shown for a node: its text, its icon, whether highlighted.
    static QString rowText(const DevItem &item);
    static QString stateRowText(int state);
    static QString deviceIcon(const DevItem &item);
    bool isHighlighted(const DevItem &item) const;
    bool shouldSelectItem(const std::shared_ptr<DevItem> &item);
    void outlineViewItemDidExpand(const std::shared_ptr<DevItem> &item);
    void outlineViewItemDidCollapse(const std::shared_ptr<DevItem> &item);

    // The outline view reloads its rows (queued when asked off the main thread).
    void reloadData();
    // The node shown at a row of the outline view (rows counted over the
    // nodes shown), or null.
    std::shared_ptr<DevItem> nodeAtRow(int row) const;
    // The node of the outline view's selected row, or null.
    std::shared_ptr<DevItem> selectedItem() const;

    const DevItemList &items() const { return items_; }
    const DevItemList &allItemArr() const { return allItemArr_; }
    const DevItemList &allDeviceListArr() const { return allDeviceListArr_; }
    const DevItemList &savedAllDevListArr() const { return savedAllDevListArr_; }
    void saveDeviceList() { savedAllDevListArr_ = allDeviceListArr_; }
    const DevItemList &collapse_Arr() const { return collapse_Arr_; }
    std::shared_ptr<DevItem> nowHighLightItem() const { return nowHighLightItem_; }
    void setNowHighLightItem(std::shared_ptr<DevItem> item) { nowHighLightItem_ = std::move(item); }
    std::shared_ptr<DevItem> rightMouseClickItem() const { return rightMouseClickItem_; }
    void setRightMouseClickItem(std::shared_ptr<DevItem> item) { rightMouseClickItem_ = std::move(item); }
    DeviceListOutlineView *outLineV() const { return outLineV_; }
    LiveShowTempTwoBottomView *bottomV() const { return bottomV_; }
    QWidget *leftV() const { return leftV_; }
    LiveDeviceTreeModel *model() const { return model_; }
    // The device node of a UID (first in the flat list), or null.
    std::shared_ptr<DevItem> deviceItemOfUid(const QString &uid) const;

private:
    void linkCamera(DevItem &item);
    std::shared_ptr<DevItem> nodeAt(const QModelIndex &index) const;
    void applyExpansion(const std::shared_ptr<DevItem> &node);
    QModelIndex indexOf(const DevItem *item) const;

    LiveShowViewController &page_;
    DevItemList allItemArr_, items_, allDeviceListArr_, savedAllDevListArr_, collapse_Arr_;
    std::shared_ptr<DevItem> nowHighLightItem_, rightMouseClickItem_;
    LiveDeviceTreeModel *model_ = nullptr;
    QPointer<LiveShowTempTwoBottomView> bottomV_;
    QPointer<QWidget> leftV_;
    QPointer<QScrollArea> scroll_;
    QPointer<DeviceListOutlineView> outLineV_;
    bool leftShown_ = true;
    bool sidePartsShown_ = true;
};
