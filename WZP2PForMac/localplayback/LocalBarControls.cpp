/*
 * Keeps the slider's real value apart from its whole-number position: the setters clamp and store
 * the value and then show it with the user-move reaction muted, while a position the user makes is
 * turned back into a value and reported through moved.
 */
#include "WZP2PForMac/localplayback/LocalBarControls.h"

#include <algorithm>
#include <cmath>

LocalFlagButton::LocalFlagButton(int tag, QWidget *parent) : QPushButton(parent), tag_(tag) {
    setFlat(true);
    setFocusPolicy(Qt::NoFocus);
    setStyleSheet(QStringLiteral("QPushButton { background: transparent; border: none; }"));
}

LocalBarSlider::LocalBarSlider(int tag, QWidget *parent) : JumpSlider(Qt::Horizontal, parent), tag_(tag) {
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
    // Clamps between the smaller and the larger bound, so an inverted range still clamps; a NaN
    // comes through clamp unchanged, which the next line catches.
    value_ = std::clamp(v, std::min(min_, max_), std::max(min_, max_));
    if (std::isnan(v)) value_ = min_;
    showValue();
}

void LocalBarSlider::showValue() {
    const double span = max_ - min_;
    // E.g. range 0 to 2 and value 0.5: 0.5 / 2 × 10000 gives position 2500; an empty or inverted
    // range shows position 0.
    const int position = span > 0 ? int(std::lround((value_ - min_) / span * kSteps)) : 0;
    // The flag keeps this setValue from counting as a user move, so moved is never sent for values
    // the page sets.
    showing_ = true;
    setValue(position);
    showing_ = false;
}

void LocalBarSlider::takeUserPosition(int position) {
    // The reverse mapping: position 2500 in range 0 to 2 gives 0 + 2 × 2500 / 10000 = 0.5.
    value_ = min_ + (max_ - min_) * double(position) / kSteps;
    emit moved();
}
