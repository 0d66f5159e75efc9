#pragma once
// The small controls of the local playback bar: a picture button that keeps
// an on/off flag of its own (the state its icon follows), and a slider over a
// real-valued range that reports every move the user makes (a click on the
// track jumps there) but none of the values the page sets.
#include "WZP2PForMac/shell/JumpSlider.h"

#include <QPushButton>

class LocalFlagButton : public QPushButton {
    Q_OBJECT
public:
    LocalFlagButton(int tag, QWidget *parent);
    int tag() const { return tag_; }
    // The button's on/off flag (the accessibility-selected flag of the design).
    bool isAccessibilitySelected() const { return flag_; }
    void setAccessibilitySelected(bool v) { flag_ = v; }

private:
    const int tag_;
    bool flag_ = false;
};

class LocalBarSlider : public wz::shell::JumpSlider {
    Q_OBJECT
public:
    LocalBarSlider(int tag, QWidget *parent);
    int tag() const { return tag_; }

    double minValue() const { return min_; }
    double maxValue() const { return max_; }
    void setMinValue(double v);
    void setMaxValue(double v);
    // The value, within the range; setting it sends nothing.
    double doubleValue() const { return value_; }
    void setDoubleValue(double v);

signals:
    // A move by the user: a drag, a click on the track or a key.
    void moved();

private:
    static constexpr int kSteps = 10000;
    void showValue();
    void takeUserPosition(int position);

    const int tag_;
    double min_ = 0, max_ = 1, value_ = 0;
    bool showing_ = false;
};
