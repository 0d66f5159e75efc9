/*
 * A green layout outline and a dark settings page that empties itself whenever it is hidden.
 */
#include "WZP2PForMac/shell/SimplePages.h"

#include "WZP2PForMac/shell/ShellStyle.h"

#include <QPainter>

void QMRDrawFrameView::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.setPen(QPen(Qt::green, 1));
    // The half-point inset keeps the one-pixel line inside the widget's edges.
    p.drawRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
}

EmptySettingsPage::EmptySettingsPage(QWidget *parent) : QWidget(parent) {
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, wz::shell::windowBackgroundColor());
    setPalette(p);
}

void EmptySettingsPage::hideEvent(QHideEvent *e) {
    QWidget::hideEvent(e);
    // Only direct children are queued; their own children go with them.
    for (QWidget *child : findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) child->deleteLater();
}
