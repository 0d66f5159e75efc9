#pragma once
// How the page's context menus are shown: a nested run until the menu
// closes. Tests replace the shared presenter to read the menu and choose an
// item without blocking.
#include <QPoint>

class QMenu;

class LocalMenuPresenter {
public:
    virtual ~LocalMenuPresenter() = default;
    // Shows the menu at a global position; returns when it has closed (an
    // item's action has run by then).
    virtual void popUp(QMenu &menu, const QPoint &globalPos) = 0;

    static LocalMenuPresenter &shared();
    // Replaces the shared presenter (null restores the nested run).
    static void setShared(LocalMenuPresenter *presenter);
};
