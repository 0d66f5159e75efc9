#include "WZP2PForMac/shell/QMRTextField.h"

#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QPainter>
#include <QProxyStyle>
#include <QStyleHints>

QMRTextField::QMRTextField(QWidget *parent) : QLineEdit(parent) {}
QMRTextField::QMRTextField(const QString &text, QWidget *parent) : QLineEdit(text, parent) {}
QMRTextField::~QMRTextField() { delete showInfos_TF_.data(); }

void QMRTextField::openMouseOverflowEvent() {
    mTrackingArea_.emplace(QRectF(rect()));
    setMouseTracking(true);
}

void QMRTextField::closeMouseOverflowEvent() { mTrackingArea_.reset(); }

void QMRTextField::mouseEntered() {
    removeNoticeLabel();
    if (isSecure()) return;  // a password never leaves its mask
    showInfos_TF_ = wz::shell::showHoverLabel(this, wz::shell::HoverControl::TextField, false, text(), font());
}

void QMRTextField::mouseExited() { removeNoticeLabel(); }

void QMRTextField::removeNoticeLabel() {
    delete showInfos_TF_.data();
    showInfos_TF_ = nullptr;
}

void QMRTextField::setSecure(bool secure) {
    setEchoMode(secure ? QLineEdit::Password : QLineEdit::Normal);
    if (secure) removeNoticeLabel();
}

bool QMRTextField::event(QEvent *e) {
    // The platform's handling first. It can end this control (a deferred
    // delete, a click whose action deletes it), so nothing of it is touched
    // afterwards unless it is still there.
    if (!wz::shell::isMouseTrackingEvent(e)) return QLineEdit::event(e);
    const QPointer<QMRTextField> alive(this);
    const bool handled = QLineEdit::event(e);
    if (!alive) return handled;
    wz::shell::trackMouse(mTrackingArea_, this, e, [this] { mouseEntered(); }, [this] { mouseExited(); });
    return handled;
}

namespace {

// Hides the platform's caret so that the field can draw its own colour.
class NoCaretStyle : public QProxyStyle {
public:
    int pixelMetric(PixelMetric metric, const QStyleOption *option, const QWidget *widget) const override {
        if (metric == PM_TextCursorWidth) return 0;
        return QProxyStyle::pixelMetric(metric, option, widget);
    }
};

}  // namespace

QMRColorTextField::QMRColorTextField(QWidget *parent) : QLineEdit(parent) {
    auto *style = new NoCaretStyle;
    style->setParent(this);
    setStyle(style);
}

void QMRColorTextField::paintEvent(QPaintEvent *e) {
    QLineEdit::paintEvent(e);
    if (!caretOn_ || hasSelectedText()) return;  // on only between focus in and out
    QPainter p(this);
    const QRect caret = cursorRect();
    p.fillRect(QRect(caret.center().x(), caret.top(), 1, caret.height()), insertionPointColor());
}

void QMRColorTextField::focusInEvent(QFocusEvent *e) {
    QLineEdit::focusInEvent(e);
    caretOn_ = true;
    const int flash = QApplication::styleHints()->cursorFlashTime();
    if (flash > 0 && !blinkTimer_) blinkTimer_ = startTimer(flash / 2);
    update();
}

void QMRColorTextField::focusOutEvent(QFocusEvent *e) {
    QLineEdit::focusOutEvent(e);
    if (blinkTimer_) killTimer(blinkTimer_);
    blinkTimer_ = 0;
    caretOn_ = false;
    update();
}

void QMRColorTextField::timerEvent(QTimerEvent *e) {
    if (e->timerId() != blinkTimer_) {
        QLineEdit::timerEvent(e);
        return;
    }
    caretOn_ = !caretOn_;
    update();
}
