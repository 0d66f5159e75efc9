/*
 * Implements the shared playback pieces: borderless, transparent picture buttons, image views that
 * keep their picture's name in the "imageName" property, and a slider that maps reals onto a
 * QSlider range of 0 to kSteps.
 */
#include "WZP2PForMac/onlineplayback/PictureButton.h"

#include "WZP2PForMac/onlineplayback/OnlineImages.h"

#include <algorithm>
#include <cmath>

namespace wz::online {

PictureButton::PictureButton(int tag, QWidget *parent) : QPushButton(parent), tag_(tag)
{
    setFlat(true);
    setFocusPolicy(Qt::NoFocus);
    setStyleSheet(QStringLiteral("QPushButton { border: none; background: transparent; }"));
}

void setPicture(QLabel *view, const QString &name)
{
    view->setScaledContents(true);
    view->setPixmap(imageNamed(name));
    view->setProperty("imageName", name);
}

// Empty when setPicture never set a name on this view.
QString pictureOf(const QLabel *view) { return view->property("imageName").toString(); }

RealSlider::RealSlider(int tag, QWidget *parent) : JumpSlider(Qt::Horizontal, parent), tag_(tag)
{
    QSlider::setRange(0, kSteps);
    setFocusPolicy(Qt::NoFocus);
    // setting_ is true only inside setValue, so a programmatic move emits no userMoved.
    connect(this, &QSlider::valueChanged, this, [this] {
        if (!setting_)
            emit userMoved(this);
    });
}

void RealSlider::setRange(double minimum, double maximum)
{
    // The real value is kept across the new range. For example, 30 on 0–60 (step 5000) becomes
    // step 2500 on 0–120, and it is clamped if it falls outside.
    const double v = value();
    min_ = minimum;
    max_ = std::max(minimum, maximum);
    setValue(v);
}

double RealSlider::value() const
{
    return min_ + (max_ - min_) * double(QSlider::value()) / kSteps;
}

void RealSlider::setValue(double v)
{
    const double span = max_ - min_;
    // When the span is empty (min equals max), the handle goes to step 0.
    const double f = span > 0 ? (std::clamp(v, min_, max_) - min_) / span : 0;
    setting_ = true;
    QSlider::setValue(int(std::lround(f * kSteps)));
    setting_ = false;
}

}  // namespace wz::online
