#pragma once
// The outline view of the device trees (live view, device page, settings
// pages): coloured header and corner, flat rows on the list colour, and a
// right click that selects the row under the pointer and tells the delegate,
// so the page knows which node its menu acts on.
#include "WZP2PForMac/shell/RowRightClick.h"

#include <QPointer>
#include <QTreeView>

#include <QMenu>
class DeviceListOutlineView;

class OutlineViewMouseRightClickDelegate {
public:
    virtual ~OutlineViewMouseRightClickDelegate() = default;
    // Called on the main thread before the page's menu opens; `rows` holds
    // the clicked row (its place among the rows shown, as itemAtRow counts).
    virtual void outlineView(DeviceListOutlineView *outline, const wz::shell::IndexSet &rows) {
        (void)outline;
        (void)rows;
    }
};

class DeviceListOutlineView : public QTreeView {
    Q_OBJECT
public:
    explicit DeviceListOutlineView(QWidget *parent = nullptr);

    // Not owned: clear it before the delegate goes.
    OutlineViewMouseRightClickDelegate *mouseRightDelegate() const { return mouseRightDelegate_; }
    void setMouseRightDelegate(OutlineViewMouseRightClickDelegate *d) { mouseRightDelegate_ = d; }

    // Rows are counted over the nodes shown, top to bottom, as an outline
    // view counts them. An invalid index / -1 when there is no such row.
    QModelIndex itemAtRow(int row) const;
    int rowForItem(const QModelIndex &index) const;
    int numberOfRows() const;

    QMenu *outlineMenu() const { return outlineMenu_.data(); }
    void setOutlineMenu(QMenu *menu) { outlineMenu_ = menu; }

    // A menu request at a viewport position (see VideoListTableView).
    QMenu *menuForEvent(const QPoint &viewportPos, bool rightMouseDown);

protected:
    void mousePressEvent(QMouseEvent *e) override;
    void contextMenuEvent(QContextMenuEvent *e) override;

private:
    OutlineViewMouseRightClickDelegate *mouseRightDelegate_ = nullptr;
    QPointer<QMenu> outlineMenu_;
};
