/*
 * Sends each page notice to AddProgressView over the page's top-level window, or over no widget
 * when the page is null. The shared object is the one installed through setShared if there is one,
 * else a function-local default that uses these window notices.
 */
#include "WZP2PForMac/settings/PageNotices.h"

#include "WZP2PForMac/shell/AddProgressView.h"

#include <QWidget>

namespace {

// Keeps the replacement in one function-local static, so setShared writes and shared reads the
// same slot; null means none is installed.
PageNotices *&installed() {
    static PageNotices *p = nullptr;
    return p;
}

// Notices go over the content of the page's window.
QWidget *contentOf(QWidget *page) { return page ? page->window() : nullptr; }

}  // namespace

void PageNotices::toast(QWidget *page, const QString &text, double seconds) {
    AddProgressView::addProgressViewWithTime(contentOf(page), seconds, false, text);
}

void PageNotices::showWait(QWidget *page, const QString &text) {
    AddProgressView::addProgressViewIsCanTouch(contentOf(page), false, text);
}

void PageNotices::endWait(QWidget *page) { AddProgressView::deleteProgressViewIsCanTouch(contentOf(page), false); }

PageNotices &PageNotices::shared() {
    static PageNotices windowNotices;
    PageNotices *p = installed();
    return p ? *p : windowNotices;
}

void PageNotices::setShared(PageNotices *notices) { installed() = notices; }
