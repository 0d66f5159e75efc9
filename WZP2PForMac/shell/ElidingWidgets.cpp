/*
 * Two widgets that show their text cut with an ellipsis when it is wider than their room, and put
 * the whole text in the tool tip. The tip is refreshed on setText, on resize and on paint; the
 * combo box also refreshes it on a change of current text. Both use the base class's own drawing
 * whenever the text fits, so only the cut case is painted here.
 */
#include "WZP2PForMac/shell/ElidingWidgets.h"

#include <QPainter>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QStylePainter>

ElidingLabel::ElidingLabel(QWidget *parent, Qt::TextElideMode mode) : QLabel(parent), mode_(mode) {
    setTextFormat(Qt::PlainText);
    // for anything that measures the label's text (the text-fit walk)
    setProperty("wzElidesText", true);
}

void ElidingLabel::setText(const QString &text) {
    QLabel::setText(text);
    updateTip();
}

bool ElidingLabel::isElided() const {
    // The one-line text width is compared with the contents width less a margin on each side. For
    // example, 120 px of text in a 110 px box with margin 5 has 100 px of room, so it is elided.
    return fontMetrics().horizontalAdvance(text()) > contentsRect().width() - 2 * margin();
}

void ElidingLabel::updateTip() { setToolTip(isElided() ? text() : QString()); }

void ElidingLabel::resizeEvent(QResizeEvent *e) {
    QLabel::resizeEvent(e);
    updateTip();
}

void ElidingLabel::paintEvent(QPaintEvent *e) {
    if (!isElided()) {
        QLabel::paintEvent(e);
        return;
    }
    updateTip();  // the text may have been set through QLabel
    QPainter p(this);
    // The box is shrunk by the margin on all four sides, which matches the room isElided()
    // measures.
    const QRect box = contentsRect().adjusted(margin(), margin(), -margin(), -margin());
    // The alignment is mirrored for right-to-left layouts before drawing, and the text is cut to
    // the box width at the label's mode.
    style()->drawItemText(&p, box, int(QStyle::visualAlignment(layoutDirection(), alignment())), palette(),
                          isEnabled(), fontMetrics().elidedText(text(), mode_, box.width()), foregroundRole());
}

ElidingComboBox::ElidingComboBox(QWidget *parent) : QComboBox(parent) {
    setProperty("wzElidesText", true);
    // currentTextChanged also covers selections and item changes that never pass through this
    // class.
    connect(this, &QComboBox::currentTextChanged, this, [this] { updateTip(); });
}

QRect ElidingComboBox::titleBox() const {
    QStyleOptionComboBox opt;
    initStyleOption(&opt);
    // the title is drawn a point in from each side of the edit field
    return style()->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxEditField, this).adjusted(1, 0, -1, 0);
}

bool ElidingComboBox::isElided() const {
    // An editable box shows its text in a line edit, so it is never treated as elided here.
    return !isEditable() && fontMetrics().horizontalAdvance(currentText()) > titleBox().width();
}

void ElidingComboBox::updateTip() { setToolTip(isElided() ? currentText() : QString()); }

void ElidingComboBox::resizeEvent(QResizeEvent *e) {
    QComboBox::resizeEvent(e);
    updateTip();
}

void ElidingComboBox::paintEvent(QPaintEvent *e) {
    if (!isElided()) {
        QComboBox::paintEvent(e);
        return;
    }
    // QComboBox's own drawing, with the title cut to its room
    QStylePainter p(this);
    QStyleOptionComboBox opt;
    initStyleOption(&opt);
    p.drawComplexControl(QStyle::CC_ComboBox, opt);
    // The frame, arrow and field are drawn first; then only the label is drawn, from the same
    // options with currentText replaced.
    opt.currentText = fontMetrics().elidedText(opt.currentText, Qt::ElideRight, titleBox().width());
    p.drawControl(QStyle::CE_ComboBoxLabel, opt);
}
