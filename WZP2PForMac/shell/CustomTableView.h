#pragma once
// The client's tables: the coloured header and corner on the lists' look;
// the recordings table also selects the row under a right click and tells
// its delegate, which remembers what the page's menu will act on.
#include "WZP2PForMac/shell/RowRightClick.h"

#include <QPointer>
#include <QTableView>

#include <QMenu>
class VideoListTableView;

class CustomTableView : public QTableView {
    Q_OBJECT
public:
    explicit CustomTableView(QWidget *parent = nullptr);
};

class TableMouseRightClidkDelegate {
public:
    virtual ~TableMouseRightClidkDelegate() = default;
    // Called on the main thread before the page's menu opens; `rows` holds
    // the clicked row. A delegate that leaves it out still gets the menu.
    virtual void tableView(VideoListTableView *table, const wz::shell::IndexSet &rows) {
        (void)table;
        (void)rows;
    }
};

class VideoListTableView : public CustomTableView {
    Q_OBJECT
public:
    explicit VideoListTableView(QWidget *parent = nullptr);

    // Not owned: clear it before the delegate goes.
    TableMouseRightClidkDelegate *mouseRightDelegate() const { return mouseRightDelegate_; }
    void setMouseRightDelegate(TableMouseRightClidkDelegate *d) { mouseRightDelegate_ = d; }
    // The file the page's menu acts on, set by the delegate; cleared on every
    // menu request.
    const QString &selectFilePath() const { return selectFilePath_; }
    void setSelectFilePath(const QString &path) { selectFilePath_ = path; }

    // The table's own menu (the pages set none).
    QMenu *tableMenu() const { return tableMenu_.data(); }
    void setTableMenu(QMenu *menu) { tableMenu_ = menu; }

    // A menu request at a viewport position: `rightMouseDown` for a right
    // press, false for any other request (the menu key). Answers the table's
    // own menu.
    QMenu *menuForEvent(const QPoint &viewportPos, bool rightMouseDown);

protected:
    void mousePressEvent(QMouseEvent *e) override;
    // A menu asked for by mouse was handled at the press; any other request
    // goes through menuForEvent. Without a menu of its own the event goes on
    // to the page.
    void contextMenuEvent(QContextMenuEvent *e) override;

private:
    TableMouseRightClidkDelegate *mouseRightDelegate_ = nullptr;
    QString selectFilePath_;
    QPointer<QMenu> tableMenu_;
};
