/*
 * Fills the whole bar with the flat track colour, then has the style draw only the slider knob
 * over it.
 */
#include "WZP2PForMac/shell/QMRHideBarScroller.h"

#include <QPainter>
#include <QStyleOptionSlider>

void QMRHideBarScroller::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.fillRect(rect(), trackColor());
    QStyleOptionSlider opt;
    initStyleOption(&opt);
    opt.subControls = QStyle::SC_ScrollBarSlider;
    style()->drawComplexControl(QStyle::CC_ScrollBar, &opt, &p, this);
}
