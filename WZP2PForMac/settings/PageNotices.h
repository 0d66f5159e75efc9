#pragma once
// The short notices of the settings pages: a timed toast over the page's
// window and a wait notice that stays until it is ended. The pages reach them
// through one shared object, which tests replace to see every notice in
// order. Main thread only.
#include <QString>

class QWidget;

class PageNotices {
public:
    virtual ~PageNotices() = default;

    // A notice for `seconds`; the window takes no clicks meanwhile.
    virtual void toast(QWidget *page, const QString &text, double seconds = 1.0);
    // A notice without a time limit over a blocked window, until endWait.
    virtual void showWait(QWidget *page, const QString &text);
    virtual void endWait(QWidget *page);

    static PageNotices &shared();
    // Replaces the shared object (null restores the window notices).
    static void setShared(PageNotices *notices);
};
