#pragma once
// Pieces the remote playback page's views share: a picture button that
// keeps its on/off state in its accessibility-selected flag, an image view
// that remembers which picture it shows, and a slider over a range of reals.
#include "WZP2PForMac/shell/JumpSlider.h"

#include <QLabel>
#include <QPushButton>
#include <QString>

namespace wz::online {

// A button whose on/off state is a flag of its own (not Qt's checked
// state, which a switch-type button uses for its alternate picture).
class PictureButton : public QPushButton {
    Q_OBJECT
public:
    explicit PictureButton(int tag, QWidget *parent = nullptr);
    int tag() const { return tag_; }
    bool isAccessibilitySelected() const { return selected_; }
    void setAccessibilitySelected(bool on) { selected_ = on; }

private:
    const int tag_;
    bool selected_ = false;
};

// Shows the picture of that name (scaled to fill) and keeps the name.
void setPicture(QLabel *view, const QString &name);
QString pictureOf(const QLabel *view);

// A slider over [minimum, maximum] in reals; a change that does not come
// from setValue is the user's (a drag, or a click that puts the handle
// there) and is reported by userMoved.
class RealSlider : public wz::shell::JumpSlider {
    Q_OBJECT
public:
    explicit RealSlider(int tag, QWidget *parent = nullptr);
    int tag() const { return tag_; }
    void setRange(double minimum, double maximum);
    double minimum() const { return min_; }
    double maximum() const { return max_; }
    double value() const;
    void setValue(double v);

signals:
    void userMoved(RealSlider *slider);

private:
    static constexpr int kSteps = 10000;
    const int tag_;
    double min_ = 0, max_ = 1;
    bool setting_ = false;
};

}  // namespace wz::online
