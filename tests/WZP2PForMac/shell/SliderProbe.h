#pragma once
// Clicks a slider's track as a user would and reads where its handle lies,
// from the style's own geometry for the slider's present position.
#include <QSlider>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>

namespace sliderprobe {

inline QRect handleOf(const QSlider *s) {
    QStyleOptionSlider opt;
    opt.initFrom(s);
    opt.orientation = s->orientation();
    if (s->orientation() == Qt::Horizontal) opt.state |= QStyle::State_Horizontal;
    opt.minimum = s->minimum();
    opt.maximum = s->maximum();
    opt.sliderPosition = s->sliderPosition();
    opt.sliderValue = s->value();
    opt.upsideDown = s->invertedAppearance();
    opt.subControls = QStyle::SC_None;
    return s->style()->subControlRect(QStyle::CC_Slider, &opt, QStyle::SC_SliderHandle, s);
}

// The point `fraction` of the way along a horizontal slider, half-way up.
inline QPoint pointAt(const QSlider *s, double fraction) {
    return QPoint(int(std::lround(fraction * (s->width() - 1))), s->height() / 2);
}

// A left click there; returns the point.
inline QPoint clickAt(QSlider *s, double fraction) {
    const QPoint at = pointAt(s, fraction);
    QTest::mouseClick(s, Qt::LeftButton, {}, at);
    return at;
}

// A left click there, after which the handle must lie under the pointer.
inline void clickPutsHandleThere(QSlider *s, double fraction) {
    const QPoint at = clickAt(s, fraction);
    EXPECT_TRUE(handleOf(s).contains(at)) << "clicked at " << at.x() << ", handle at " << handleOf(s).x();
}

}  // namespace sliderprobe
