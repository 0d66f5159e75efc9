#include "WZP2PForMac/shell/QMRTextField.h"

#include "WZP2PForMac/shell/ShellStyle.h"

#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QPainter>
#include <QProxyStyle>
#include <QStyleHints>
#include <QStyleOptionFrame>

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

void QMRTextField::setElideMode(Qt::TextElideMode mode) {
    elideMode_ = mode;
    // for anything that measures the field's text (the text-fit walk)
    setProperty("wzElidesText", mode != Qt::ElideNone ? QVariant(true) : QVariant());
    disconnect(this, &QLineEdit::textChanged, this, &QMRTextField::updateWholeTextTip);
    if (mode != Qt::ElideNone) connect(this, &QLineEdit::textChanged, this, &QMRTextField::updateWholeTextTip);
    updateWholeTextTip();
    update();
}

void QMRTextField::setPlaceholderFont(const QFont &font) {
    placeholderFont_ = font;
    setProperty("wzPlaceholderFont", font);  // for anything that measures the placeholder
    update();
}

void QMRTextField::setSmallBluePlaceholder(const QString &text) {
    setPlaceholderText(text);
    // Half-transparent, as hints are drawn: full blue is how the forms draw
    // typed text.
    QPalette pal = palette();
    pal.setColor(QPalette::PlaceholderText, QColor(0, 0, 255, 128));
    setPalette(pal);
    setPlaceholderFont(wz::shell::systemFont(10));
}

QRect QMRTextField::textBox() const {
    QStyleOptionFrame opt;
    initStyleOption(&opt);
    // QLineEdit's own margins round its text: 2 across, 1 up and down
    return style()
        ->subElementRect(QStyle::SE_LineEditContents, &opt, this)
        .marginsRemoved(textMargins())
        .adjusted(2, 1, -2, -1);
}

bool QMRTextField::isElided() const {
    return elideMode_ != Qt::ElideNone && isReadOnly() && !isSecure() &&
           fontMetrics().horizontalAdvance(text()) > textBox().width();
}

void QMRTextField::updateWholeTextTip() {
    if (elideMode_ != Qt::ElideNone) setToolTip(isElided() ? text() : QString());
}

void QMRTextField::resizeEvent(QResizeEvent *e) {
    QLineEdit::resizeEvent(e);
    updateWholeTextTip();
}

void QMRTextField::paintEvent(QPaintEvent *e) {
    const bool ownPlaceholder = placeholderFont_ && text().isEmpty() && !placeholderText().isEmpty();
    const bool elided = !ownPlaceholder && isElided();
    if (!ownPlaceholder && !elided) {
        QLineEdit::paintEvent(e);
        return;
    }
    // The field's ground and frame as the style draws them, then the text.
    QPainter p(this);
    QStyleOptionFrame opt;
    initStyleOption(&opt);
    style()->drawPrimitive(QStyle::PE_PanelLineEdit, &opt, &p, this);
    const QRect box = textBox();
    const Qt::Alignment align = QStyle::visualAlignment(layoutDirection(), alignment());
    if (ownPlaceholder) {
        p.setFont(*placeholderFont_);
        p.setPen(palette().color(QPalette::PlaceholderText));
        p.drawText(box, int(align), QFontMetrics(*placeholderFont_).elidedText(placeholderText(), Qt::ElideRight, box.width()));
    } else {
        p.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::Text));
        p.drawText(box, int(align), fontMetrics().elidedText(text(), elideMode_, box.width()));
    }
}

bool QMRTextField::event(QEvent *e) {
    // The hover label shows the whole text; the tool tip would show it twice.
    if (e->type() == QEvent::ToolTip && mTrackingArea_) return true;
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
