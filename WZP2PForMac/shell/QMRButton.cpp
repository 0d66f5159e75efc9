#include "WZP2PForMac/shell/QMRButton.h"

#include <QEnterEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>

QMRButton::QMRButton(QWidget *parent) : QPushButton(parent) {}
QMRButton::QMRButton(const QString &title, QWidget *parent) : QPushButton(title, parent) {}
QMRButton::~QMRButton() { delete showInfos_TF_.data(); }

void QMRButton::openMouseOverflowEvent() {
    mTrackingArea_.emplace(QRectF(rect()));
    setMouseTracking(true);
}

void QMRButton::openMouseOverflowEventAndAlwaysShowNotice() {
    openMouseOverflowEvent();
    alwaysShowNotice_ = true;
}

void QMRButton::closeMouseOverflowEvent() {
    mTrackingArea_.reset();
    setMouseTracking(false);
}

void QMRButton::mouseEntered() {
    delete showInfos_TF_.data();
    showInfos_TF_ = wz::shell::showHoverLabel(this, wz::shell::HoverControl::Button, alwaysShowNotice_, text(), font());
}

void QMRButton::mouseExited() {
    delete showInfos_TF_.data();
    showInfos_TF_ = nullptr;
}

void QMRButton::track(std::optional<QPointF> pos) {
    if (!mTrackingArea_) return;
    using E = wz::shell::MouseTrackingArea::Event;
    switch (mTrackingArea_->update(pos, isActiveWindow())) {
    case E::Entered: mouseEntered(); break;
    case E::Exited: mouseExited(); break;
    case E::None: break;
    }
}

bool QMRButton::event(QEvent *e) {
    const bool handled = QPushButton::event(e);  // the platform's handling first
    switch (e->type()) {
    case QEvent::Enter: track(static_cast<QEnterEvent *>(e)->position()); break;
    case QEvent::MouseMove: track(static_cast<QMouseEvent *>(e)->position()); break;
    case QEvent::Leave:
    case QEvent::Hide: track(std::nullopt); break;
    default: break;
    }
    return handled;
}

void QMRButton::setImage(const QPixmap &image) {
    image_ = image;
    update();
}

void QMRButton::setAlternateImage(const QPixmap &image) {
    alternateImage_ = image;
    update();
}

void QMRButton::paintEvent(QPaintEvent *e) {
    if (image_.isNull()) {
        QPushButton::paintEvent(e);
        return;
    }
    QPainter p(this);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    const bool pressed = isDown() || isChecked();
    p.drawPixmap(rect(), pressed && !alternateImage_.isNull() ? alternateImage_ : image_);
    p.setFont(font());
    p.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::ButtonText));
    p.drawText(rect(), Qt::AlignCenter | Qt::TextWordWrap, text());
}

void BlueGrayBackButton::paintEvent(QPaintEvent *e) {
    QPushButton::paintEvent(e);
    if (text().isEmpty()) return;
    QPainter p(this);
    p.setFont(font());
    p.setPen(Qt::white);
    p.drawText(QRect(0, 0, width(), height()), Qt::AlignCenter, text());
}
