#pragma once
// The client's button: an optional face image (and a second one while it is
// pressed) under its title, and a hover label with its whole title when the
// title does not fit.
#include "WZP2PForMac/shell/HoverLabel.h"

#include <QPixmap>
#include <QLabel>
#include <QPointer>
#include <QPushButton>

#include <optional>



class QMRButton : public QPushButton {
    Q_OBJECT
public:
    explicit QMRButton(QWidget *parent = nullptr);
    explicit QMRButton(const QString &title, QWidget *parent = nullptr);
    ~QMRButton() override;

    // Starts reporting entry and exit over the button's present bounds.
    void openMouseOverflowEvent();
    // The same, and shows the label whenever the title is not empty.
    void openMouseOverflowEventAndAlwaysShowNotice();
    void closeMouseOverflowEvent();

    void mouseEntered();
    void mouseExited();

    QLabel *showInfos_TF() const { return showInfos_TF_.data(); }
    bool alwaysShowNotice() const { return alwaysShowNotice_; }
    const std::optional<wz::shell::MouseTrackingArea> &mTrackingArea() const { return mTrackingArea_; }

    // Face images, scaled to fill the button, the title drawn over them; the
    // default button (the one Return presses) has a ring round its face.
    void setImage(const QPixmap &image);
    void setAlternateImage(const QPixmap &image);

protected:
    bool event(QEvent *e) override;
    void paintEvent(QPaintEvent *e) override;

private:
    QPointer<QLabel> showInfos_TF_;
    bool alwaysShowNotice_ = false;
    std::optional<wz::shell::MouseTrackingArea> mTrackingArea_;
    QPixmap image_, alternateImage_;
};

// A button whose title is drawn again in white, centred, over the platform's
// drawing.
class BlueGrayBackButton : public QPushButton {
    Q_OBJECT
public:
    using QPushButton::QPushButton;

protected:
    void paintEvent(QPaintEvent *e) override;
};
