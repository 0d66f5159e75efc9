#include "WZP2PForMac/shell/CustomTableRowView.h"

#include "WZP2PForMac/shell/ShellStyle.h"

#include <QPainter>

void CustomTableRowView::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const {
    painter->fillRect(option.rect, wz::shell::listBackgroundColor());
    QStyleOptionViewItem opt(option);
    opt.state &= ~(QStyle::State_Selected | QStyle::State_HasFocus | QStyle::State_MouseOver);
    opt.palette.setColor(QPalette::Text, Qt::white);
    QStyledItemDelegate::paint(painter, opt, index);
}
