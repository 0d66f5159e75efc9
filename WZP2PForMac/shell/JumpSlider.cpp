#include "WZP2PForMac/shell/JumpSlider.h"

#include <QMouseEvent>
#include <QStyle>
#include <QStyleOptionSlider>

#include <algorithm>

namespace wz::shell {

JumpSlider::JumpSlider(Qt::Orientation orientation, QWidget *parent) : QSlider(orientation, parent) {}

QRect JumpSlider::partRect(QStyle::SubControl part) const {
    QStyleOptionSlider opt;
    initStyleOption(&opt);
    return style()->subControlRect(QStyle::CC_Slider, &opt, part, this);
}

int JumpSlider::valueAt(const QPoint &pos) const {
    // The handle travels the groove less its own length, as a drag moves it.
    QStyleOptionSlider opt;
    initStyleOption(&opt);
    const QRect groove = partRect(QStyle::SC_SliderGroove);
    const QRect handle = partRect(QStyle::SC_SliderHandle);
    const bool horizontal = orientation() == Qt::Horizontal;
    const int length = horizontal ? handle.width() : handle.height();
    const int first = horizontal ? groove.x() : groove.y();
    const int last = (horizontal ? groove.right() : groove.bottom()) - length + 1;
    const int at = (horizontal ? pos.x() : pos.y()) - length / 2;
    return QStyle::sliderValueFromPosition(minimum(), maximum(), std::clamp(at, first, std::max(first, last)) - first,
                                           std::max(0, last - first), opt.upsideDown);
}

void JumpSlider::mousePressEvent(QMouseEvent *e) {
    // A slider with no room has no handle to put anywhere.
    if (e->button() != Qt::LeftButton || partRect(QStyle::SC_SliderHandle).isEmpty()) {
        QSlider::mousePressEvent(e);
        return;
    }
    const QPoint pos = e->position().toPoint();
    if (!partRect(QStyle::SC_SliderHandle).contains(pos)) setSliderPosition(valueAt(pos));
    // The press goes on to the handle, now under the pointer (within it
    // across the track too, should the handle be thinner than the slider),
    // so that it starts a drag and never a page step.
    const QRect handle = partRect(QStyle::SC_SliderHandle);
    const QPoint onHandle(std::clamp(pos.x(), handle.left(), handle.right()),
                          std::clamp(pos.y(), handle.top(), handle.bottom()));
    const QPointF shift(onHandle - pos);
    QMouseEvent press(e->type(), QPointF(onHandle), e->scenePosition() + shift, e->globalPosition() + shift,
                      e->button(), e->buttons(), e->modifiers(), e->pointingDevice());
    QSlider::mousePressEvent(&press);
    e->setAccepted(press.isAccepted());
}

}  // namespace wz::shell
