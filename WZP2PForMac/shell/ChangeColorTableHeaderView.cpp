/*
 * Paints the list header and its corner widget in the header colour rather than in the platform
 * style. paintEvent fills the whole dirty area and then walks the sections in visual order. It
 * skips hidden sections and any that miss the dirty rect, and hands each remaining one to
 * paintSection between save and restore, so one section's pen and font never reach the next.
 * paintSection draws the padded white title and the white separator lines. The corner view fills
 * itself with the same colour.
 */
#include "WZP2PForMac/shell/ChangeColorTableHeaderView.h"

#include "WZP2PForMac/shell/ShellStyle.h"

#include <QPainter>
#include <QPaintEvent>

ChangeColorTableHeaderView::ChangeColorTableHeaderView(Qt::Orientation orientation, QWidget *parent)
    : QHeaderView(orientation, parent) {
    setFont(wz::shell::inOneFaceForBothScripts(wz::shell::systemFont(kTitlePoints)));
    // Keeps the section of a selected row from being drawn as highlighted, so selecting rows never
    // changes the header.
    setHighlightSections(false);
}

void ChangeColorTableHeaderView::paintEvent(QPaintEvent *e) {
    // Drawn entirely here, the area past the last column included, so no
    // platform header shows through.
    QPainter painter(viewport());
    // The dirty rect is filled first, so space past the last column, which no section covers, is
    // still header colour.
    painter.fillRect(e->rect(), wz::shell::listHeaderColor());
    for (int visual = 0; visual < count(); ++visual) {
        // Sections are visited in visual order and mapped back to logical ones, so columns the
        // user moved are drawn where they now sit.
        const int logical = logicalIndex(visual);
        if (isSectionHidden(logical)) continue;
        const int pos = sectionViewportPosition(logical);
        const int size = sectionSize(logical);
        const QRect rect = orientation() == Qt::Horizontal ? QRect(pos, 0, size, viewport()->height())
                                                           : QRect(0, pos, viewport()->width(), size);
        if (!rect.intersects(e->rect())) continue;
        painter.save();
        paintSection(&painter, rect, logical);
        painter.restore();
    }
}

void ChangeColorTableHeaderView::paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const {
    painter->fillRect(rect, wz::shell::listHeaderColor());
    // One blank on each side of the title. With no model the title is just those two blanks.
    const QString title =
        QStringLiteral(" %1 ").arg(model() ? model()->headerData(logicalIndex, orientation(), Qt::DisplayRole).toString()
                                           : QString());
    painter->setFont(font());
    painter->setPen(Qt::white);
    const int textHeight = painter->fontMetrics().height();
    // The text band is centred by hand. For example, a 24-high section with a 16-high font starts
    // the text at top + 4.
    const QRectF textRect(rect.left(), rect.top() + (rect.height() - textHeight) / 2.0, rect.width(), textHeight);
    painter->drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, title);

    // The separator lines: at the left edge of every column, and just inside
    // the right edge of the last one.
    QPen pen(Qt::white);
    pen.setWidthF(kSeparatorWidth);
    painter->setPen(pen);
    const QRectF r(rect);
    // The line is offset by half its width, so the 0.5-wide stroke lies inside the section at left
    // + 0.25. bottom() + 1 is used because QRect's bottom is top + height - 1.
    painter->drawLine(QPointF(r.left() + kSeparatorWidth / 2, r.top()), QPointF(r.left() + kSeparatorWidth / 2, r.bottom() + 1));
    int lastVisible = count() - 1;
    while (lastVisible > 0 && isSectionHidden(this->logicalIndex(lastVisible))) --lastVisible;
    if (visualIndex(logicalIndex) == lastVisible) {
        // Only the last visible column gets a right-edge line. A section at left 200 and 100 wide
        // puts it at x = 299.75.
        const qreal x = r.left() + r.width() - kSeparatorWidth / 2;
        painter->drawLine(QPointF(x, r.top()), QPointF(x, r.bottom() + 1));
    }
}

ChangeColorCornerView::ChangeColorCornerView(QWidget *parent) : QWidget(parent) {}

void ChangeColorCornerView::paintEvent(QPaintEvent *e) {
    QPainter painter(this);
    painter.fillRect(e->rect(), wz::shell::listHeaderColor());
    painter.setPen(QPen(wz::shell::listHeaderColor(), 1));
    painter.drawLine(0, 0, width(), 0);
    painter.drawLine(0, height() - 1, width(), height() - 1);
}
