#include "WZP2PForMac/localplayback/LocalBarControls.h"

#include <QMouseEvent>
#include <QStyle>
#include <QStyleOptionSlider>

#include <algorithm>
#include <cmath>

LocalFlagButton::LocalFlagButton(int tag, QWidget *parent) : QPushButton(parent), tag_(tag) {
    setFlat(true);
    setFocusPolicy(Qt::NoFocus);
    setStyleSheet(QStringLiteral("QPushButton { background: transparent; border: none; }"));
}

LocalBarSlider::LocalBarSlider(int tag, QWidget *parent) : QSlider(Qt::Horizontal, parent), tag_(tag) {
    setRange(0, kSteps);
    setFocusPolicy(Qt::NoFocus);
    connect(this, &QSlider::valueChanged, this, [this](int position) {
        if (!showing_) takeUserPosition(position);
    });
}

void LocalBarSlider::setMinValue(double v) {
    min_ = v;
    setDoubleValue(value_);
}

void LocalBarSlider::setMaxValue(double v) {
    max_ = v;
    setDoubleValue(value_);
}

void LocalBarSlider::setDoubleValue(double v) {
    value_ = std::clamp(v, std::min(min_, max_), std::max(min_, max_));
    if (std::isnan(v)) value_ = min_;
    showValue();
}

void LocalBarSlider::showValue() {
    const double span = max_ - min_;
    const int position = span > 0 ? int(std::lround((value_ - min_) / span * kSteps)) : 0;
    showing_ = true;
    setValue(position);
    showing_ = false;
}

void LocalBarSlider::takeUserPosition(int position) {
    value_ = min_ + (max_ - min_) * double(position) / kSteps;
    emit moved();
}

void LocalBarSlider::mousePressEvent(QMouseEvent *e) {
    if (e->button() == Qt::LeftButton) {
        QStyleOptionSlider opt;
        initStyleOption(&opt);
        const QRect handle = style()->subControlRect(QStyle::CC_Slider, &opt, QStyle::SC_SliderHandle, this);
        if (!handle.contains(e->position().toPoint())) {
            // A click on the track takes the value under the pointer, as the
            // bar's sliders always did; the handle then follows the drag.
            const int span = width() - handle.width();
            const int x = int(e->position().x()) - handle.width() / 2;
            const int position = QStyle::sliderValueFromPosition(0, kSteps, std::clamp(x, 0, span), span);
            if (position == value()) takeUserPosition(position);
            else setValue(position);
        }
    }
    QSlider::mousePressEvent(e);
}
