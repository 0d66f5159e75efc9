#include "WZP2PForMac/shell/QMRButton.h"

#include <QLabel>
#include <QPointer>
#include <QPainter>

#include <algorithm>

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

bool QMRButton::event(QEvent *e) {
    // The platform's handling first. It can end this control (a deferred
    // delete, a click whose action deletes it), so nothing of it is touched
    // afterwards unless it is still there.
    if (!wz::shell::isMouseTrackingEvent(e)) return QPushButton::event(e);
    const QPointer<QMRButton> alive(this);
    const bool handled = QPushButton::event(e);
    if (!alive) return handled;
    wz::shell::trackMouse(mTrackingArea_, this, e, [this] { mouseEntered(); }, [this] { mouseExited(); });
    return handled;
}

void QMRButton::setImage(const QPixmap &image) {
    image_ = image;
    // Tells whoever measures the title that it is laid out over the whole
    // button (see paintEvent), not in the style's contents box.
    setProperty("wzTitleOverImage", !image.isNull());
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
    if (!isDefault()) return;
    // The button Return presses: a ring round its face in the blue of a
    // pressed face.
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(58, 130, 205), 2));
    const QRectF ring = QRectF(rect()).adjusted(1, 1, -1, -1);
    const qreal radius = std::min(ring.width(), ring.height()) / 2;
    p.drawRoundedRect(ring, radius, radius);
}

void BlueGrayBackButton::paintEvent(QPaintEvent *e) {
    QPushButton::paintEvent(e);
    if (text().isEmpty()) return;
    QPainter p(this);
    p.setFont(font());
    p.setPen(Qt::white);
    p.drawText(QRect(0, 0, width(), height()), Qt::AlignCenter, text());
}
