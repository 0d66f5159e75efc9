/*
 * Implements a read-only label that draws white text wrapped across lines, with its own line
 * spacing, a limit on the number of lines and its own alignment. layoutLines computes the wrapped
 * lines and their offsets, and both paintEvent and visibleLineCount use it at the current width.
 */
#include "Lanscout/PWLabel.h"

#include <QPainter>
#include <QTextLayout>

namespace lanscout::ui {
namespace {
constexpr qreal kLineSpacing = 5;
constexpr qreal kParagraphSpacing = 3;
}  // namespace

PWLabel::PWLabel(QWidget *parent) : QWidget(parent)
{
    // The label paints only its text, so the parent shows through it, and it never takes the
    // focus.
    setAttribute(Qt::WA_TranslucentBackground);
    setFocusPolicy(Qt::NoFocus);
}

void PWLabel::setText(const QString &text)
{
    text_ = text;
    // The size hint depends on the text, so layouts are told to ask for it again.
    updateGeometry();
    update();
}

void PWLabel::setMaximumNumberOfLines(int lines)
{
    // Negative limits become 0, which means no limit.
    maxLines_ = qMax(0, lines);
    update();
}

void PWLabel::setAlignment(Qt::Alignment alignment)
{
    alignment_ = alignment;
    update();
}

QList<PWLabel::Line> PWLabel::layoutLines(qreal width) const
{
    QList<Line> lines;
    const QFontMetricsF metrics(font());
    const qreal lineHeight = metrics.height() + kLineSpacing;
    qreal y = 0;
    // Each "\n" starts a new paragraph laid out on its own; empty text gives no lines.
    const QStringList paragraphs = text_.isEmpty() ? QStringList() : text_.split(QLatin1Char('\n'));
    for (const QString &paragraph : paragraphs) {
        QTextLayout layout(paragraph, font());
        QTextOption option;
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout.setTextOption(option);
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            // Wraps at words where possible, otherwise anywhere, within a width of at least 1.
            line.setLineWidth(qMax<qreal>(1, width));
            // The limit counts lines across all paragraphs; the line beyond it is laid out but not
            // kept.
            if (maxLines_ > 0 && lines.size() >= maxLines_)
                break;
            lines.append({paragraph.mid(line.textStart(), line.textLength()), y});
            // Lines are font height plus 5 apart, and each paragraph adds 3 more. With a 16-high
            // font: 0 and 21, then the next paragraph starts at 45.
            y += lineHeight;
        }
        layout.endLayout();
        y += kParagraphSpacing;
    }
    return lines;
}

int PWLabel::visibleLineCount() const { return int(layoutLines(width()).size()); }

QSize PWLabel::sizeHint() const
{
    const QFontMetricsF metrics(font());
    // Sized for the whole text on a single line plus 2, whatever the wrapping.
    return QSize(int(metrics.horizontalAdvance(text_)) + 2, int(metrics.height() + kLineSpacing));
}

void PWLabel::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setFont(font());
    p.setPen(Qt::white);
    const QFontMetricsF metrics(font());
    const QList<Line> lines = layoutLines(width());
    // The height from the first line's top to the last line's bottom, without the trailing
    // spacing.
    const qreal total = lines.isEmpty() ? 0 : lines.last().y + metrics.height();
    qreal top = 0;
    if (alignment_ & Qt::AlignVCenter)
        top = (height() - total) / 2;
    else if (alignment_ & Qt::AlignBottom)
        top = height() - total;
    for (const Line &line : lines) {
        QString shown = line.text;
        // Trailing spaces left by wrapping are dropped, so they do not shift centred or
        // right-aligned lines.
        while (!shown.isEmpty() && shown.back().isSpace())
            shown.chop(1);
        const qreal w = metrics.horizontalAdvance(shown);
        qreal x = 0;
        if (alignment_ & Qt::AlignHCenter)
            x = (width() - w) / 2;
        else if (alignment_ & Qt::AlignRight)
            x = width() - w;
        // The text's baseline sits one ascent below the top of its line.
        p.drawText(QPointF(x, top + line.y + metrics.ascent()), shown);
    }
}

}  // namespace lanscout::ui
