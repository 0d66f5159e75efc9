/*
 * Draws tree rows on the list colour with white text and no highlight. paint strips the selected,
 * focus and hover states before the default delegate draws. helpEvent shows a cell's full text as
 * a tool tip only when the text is wider than the room the style gives it. Anything else goes to
 * the default handling.
 */
#include "WZP2PForMac/shell/CustomTableRowView.h"

#include "WZP2PForMac/shell/ShellStyle.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QHelpEvent>
#include <QPainter>
#include <QToolTip>

void CustomTableRowView::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const {
    painter->fillRect(option.rect, wz::shell::listBackgroundColor());
    QStyleOptionViewItem opt(option);
    // With these states cleared, the default painter draws no selection fill, focus rect or hover
    // effect.
    opt.state &= ~(QStyle::State_Selected | QStyle::State_HasFocus | QStyle::State_MouseOver);
    opt.palette.setColor(QPalette::Text, Qt::white);
    QStyledItemDelegate::paint(painter, opt, index);
}

bool CustomTableRowView::helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                                   const QModelIndex &index) {
    if (event && view && event->type() == QEvent::ToolTip && index.isValid()) {
        QStyleOptionViewItem opt(option);
        // Fills opt.text and opt.fontMetrics from the model, so the width test measures what is
        // actually drawn.
        initStyleOption(&opt, index);
        const QStyle *style = opt.widget ? opt.widget->style() : QApplication::style();
        // the room the style gives the text, less the margins it draws it within
        const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, opt.widget) + 1;
        const QRect text = style->subElementRect(QStyle::SE_ItemViewItemText, &opt, opt.widget);
        // For example, text 180 wide in a 170-wide text rect with a margin of 3 gives 180 > 164,
        // so the tool tip shows. Passing option.rect hides the tip once the pointer leaves the
        // cell.
        if (!opt.text.isEmpty() && opt.fontMetrics.horizontalAdvance(opt.text) > text.width() - 2 * margin) {
            QToolTip::showText(event->globalPos(), opt.text, view->viewport(), option.rect);
            return true;
        }
    }
    // Text that fits, and every other event, falls through to the default handling.
    return QStyledItemDelegate::helpEvent(event, view, option, index);
}
