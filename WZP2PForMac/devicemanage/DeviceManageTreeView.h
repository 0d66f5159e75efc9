#pragma once
// What the device page's tree shows: an item model over the built tree (a
// node under two regions of one name is shown under both) and the row cell,
// a tick button, the node's icon and its text on the highlight colour when
// the node is the highlighted one.
#include "WZP2PForMac/devicemanage/DeviceManageTree.h"
#include "WZP2PForMac/shell/ElidingWidgets.h"

#include <QAbstractItemModel>
#include <QColor>
#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

class QLabel;
class QPushButton;

namespace wz::devmanage {

// The highlighted node's cell colour.
inline QColor highlightColor() { return QColor(68, 107, 177); }
constexpr int kTreeRowHeight = 20;

// A node's text: a region's name through the translation table (the root
// once more); a device's "UID (name)", or its UID alone.
QString treeCellText(const DevItem &node);

class DevManageTreeModel : public QAbstractItemModel {
    Q_OBJECT
public:
    using QAbstractItemModel::QAbstractItemModel;

    // Shows the tree below `root` (the root is the one top row). A node
    // that is its own ancestor is left out, so bad rows cannot loop.
    void setRoot(const Node &root);
    Node nodeAt(const QModelIndex &index) const;

    QModelIndex index(int row, int column, const QModelIndex &parent = {}) const override;
    QModelIndex parent(const QModelIndex &child) const override;
    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    struct Slot {
        Node node;
        Slot *parent = nullptr;
        int row = 0;
        std::vector<std::unique_ptr<Slot>> children;
    };
    Slot *slotAt(const QModelIndex &index) const;
    std::unique_ptr<Slot> top_;
};

}  // namespace wz::devmanage

// One row of the tree: the tick (a round switch button), the icon ("zone"
// for a region, "dev_ForDevMange" for a device) and the text. Clicks that
// miss the tick go on to the tree.
class DevMangeListItemCellView : public QWidget {
    Q_OBJECT
public:
    explicit DevMangeListItemCellView(QWidget *parent = nullptr);

    QLabel *imgV() const { return imgV_; }
    QLabel *label() const { return label_; }
    QPushButton *selectBtn() const { return selectBtn_; }
    const wz::devmanage::Node &devItem() const { return devItem_; }
    // Shows the node: its text and icon.
    void setDevItem(wz::devmanage::Node node);

    void setIsSelected(bool selected);
    bool isSelected() const { return selected_; }
    void setHighlighted(bool on);
    bool isHighlighted() const { return highlighted_; }

    // The tick's action: flips it, shows the matching face, then runs the block.
    void clickSelectBoutton();
    std::function<void(DevMangeListItemCellView *)> clickSelectButtonBlock;

protected:
    void resizeEvent(QResizeEvent *e) override;

private:
    QLabel *imgV_;
    ElidingLabel *label_;
    QPushButton *selectBtn_;
    wz::devmanage::Node devItem_;
    bool selected_ = false;
    bool highlighted_ = false;
};
