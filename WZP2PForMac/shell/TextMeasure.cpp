/*
 * Measures wrapped text with Qt's text layout and sizes controls around it. The shared layoutLines
 * helper breaks a text into lines at a given width and reports each line's start, length, natural
 * width and height. sizeForLblContent folds those into a bounding box, and textLimitedToLines uses
 * the starts to cut the text after a line count. controlWidthForText asks the control's style what
 * it adds around its text.
 */
#include "WZP2PForMac/shell/TextMeasure.h"

#include "WZP2PForMac/shell/ShellStyle.h"

#include <QComboBox>
#include <QFontMetricsF>
#include <QLineEdit>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QStyleOptionFrame>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

namespace wz::shell {
namespace {

// Lays the text out at `width`; calls `line(start, length, naturalWidth,
// height)` for every line and returns the lines' total height.
template <typename F>
void layoutLines(const QString &text, double width, const QFont &font, F &&line) {
    // QTextLayout treats the whole string as one paragraph and does not break at '\n', so each
    // newline becomes a line separator. The swap is one character for one, so the reported offsets
    // still index the caller's text.
    QString body = text;
    body.replace(QLatin1Char('\n'), QChar::LineSeparator);
    QTextLayout layout(body, font);
    QTextOption option;
    // Words longer than the width are broken mid-word, so no line's natural width exceeds the
    // width passed in.
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.setCacheEnabled(true);
    layout.beginLayout();
    for (;;) {
        QTextLine l = layout.createLine();
        if (!l.isValid()) break;
        // Counts the font's leading in each line's height, so summed heights match stacked lines.
        l.setLeadingIncluded(true);
        l.setLineWidth(width);
        line(l.textStart(), l.textLength(), l.naturalTextWidth(), l.height());
    }
    layout.endLayout();
}

}  // namespace

QSizeF sizeForLblContent(const QString &text, double maxWidth, const QFont &font) {
    if (text.isEmpty()) return {0, 0};
    double w = 0, h = 0;
    // A zero or negative maxWidth is raised to 1, so each line holds at least one character and
    // the loop still ends.
    layoutLines(text, std::max(1.0, maxWidth), font, [&](int, int, double lineWidth, double lineHeight) {
        w = std::max(w, lineWidth);
        h += lineHeight;
    });
    return {std::ceil(w), std::ceil(h)};
}

QSizeF sizeForLblContentFondSize(const QString &text, double maxWidth, int fontSize) {
    return sizeForLblContent(text, maxWidth, systemFont(fontSize));
}

double controlWidthForText(const QWidget *control, double textWidth) {
    const int text = int(std::ceil(textWidth));
    const int height = control->height();
    if (auto *edit = qobject_cast<const QLineEdit *>(control)) {
        // what the field keeps round its text at its present width: the
        // style's frame, the text margins and 2 points each side
        QStyleOptionFrame opt;
        opt.initFrom(edit);
        // The floors give the style a usable rect for a field that has not been sized yet.
        opt.rect = QRect(0, 0, std::max(edit->width(), 100), std::max(height, 20));
        opt.lineWidth = edit->hasFrame() ? edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &opt, edit) : 0;
        opt.state |= QStyle::State_Sunken;
        const QMargins m = edit->textMargins();
        const int room = edit->style()->subElementRect(QStyle::SE_LineEditContents, &opt, edit).width() - m.left() -
                         m.right() - 4;
        // Everything the style keeps that is not text room is added to the text. For example, a
        // 100-wide field with 94 of contents and no margins leaves room 90, so the result is text
        // + 10.
        return text + (opt.rect.width() - room);
    }
    if (auto *popUp = qobject_cast<const QComboBox *>(control)) {
        QStyleOptionComboBox opt;
        opt.initFrom(popUp);
        opt.frame = popUp->hasFrame();
        opt.editable = popUp->isEditable();
        // the label is drawn a point in from each side of its field
        return popUp->style()->sizeFromContents(QStyle::CT_ComboBox, &opt, QSize(text + 2, height), popUp).width();
    }
    return text;
}

double longestNameWidth(const QFont &font, int characters) {
    // Uses `characters` copies of a single ideograph. Zero characters measure 0.
    return QFontMetricsF(font).horizontalAdvance(QString(characters, QChar(0x56FD)));
}

QString textLimitedToLines(const QString &text, double width, const QFont &font, int maxLines) {
    QList<QPair<int, int>> lines;
    layoutLines(text, std::max(1.0, width), font,
                [&](int start, int length, double, double) { lines.append({start, length}); });
    // A non-positive maxLines, or a text that already fits, comes back unchanged.
    if (lines.size() <= maxLines || maxLines <= 0) return text;
    // Keeps the lines before the last allowed one exactly as written.
    QString kept = text.left(lines[maxLines - 1].first);
    // Joins the remainder onto one line with its whitespace collapsed, then elides it at the
    // width. For example, five lines with maxLines 2 give line one plus an elided line two.
    const QString last = text.mid(lines[maxLines - 1].first).simplified();
    return kept + QFontMetricsF(font).elidedText(last, Qt::ElideRight, width);
}

}  // namespace wz::shell
