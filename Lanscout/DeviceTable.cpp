/*
 * Builds the device table of the list page: helpers that check a list for a UID, order devices by
 * their dotted address and give the column titles and widths, a model exposing a shared list of
 * search results as rows of text, a header drawn as a coloured band, and a delegate that draws
 * each cell with wrapped, centred text. The model's rows follow the list order exactly, so sorting
 * with sortedByAddress and then setDataSource is what puts the table in address order. The header
 * and delegate read their text only through the model's headerData and data.
 */
#include "Lanscout/DeviceTable.h"

#include "Lanscout/LanscoutStyle.h"

#include <QPainter>
#include <QTextLayout>

#include <algorithm>

namespace lanscout::ui {

bool listsUid(const DeviceList &list, const QString &uid)
{
    // Compares the UID text exactly, case included; an empty list gives false.
    return std::any_of(list.begin(), list.end(), [&uid](const WzSearchResultPtr &r) { return r->uid == uid; });
}

QString addressKey(const QString &ip)
{
    const QStringList parts = ip.split(QLatin1Char('.'));
    // Any other part count, including an empty string or an IPv6 text, yields the empty key that
    // sortedByAddress treats as unsortable.
    if (parts.size() != 4)
        return {};
    QString key;
    for (const QString &part : parts) {
        // The integer the part begins with, as the comparison reads it.
        qsizetype digits = 0;
        // Only ASCII digits count, so "1a" reads as 1 and a part starting with a letter reads as
        // 0.
        while (digits < part.size() && part[digits].isDigit() && part[digits].unicode() < 128)
            ++digits;
        // At most nine digits are read so the value always fits an int.
        const int v = digits == 0 ? 0 : part.left(qMin<qsizetype>(digits, 9)).toInt();
        key += QStringLiteral("%1").arg(v, 3, 10, QLatin1Char('0'));
    }
    return key;
}

DeviceList sortedByAddress(const DeviceList &list)
{
    DeviceList sorted = list;
    std::stable_sort(sorted.begin(), sorted.end(), [](const WzSearchResultPtr &a, const WzSearchResultPtr &b) {
        const QString ka = addressKey(a->ip), kb = addressKey(b->ip);
        // An empty key sorts after every non-empty one, and two empty keys compare equal, so the
        // stable sort keeps their relative order.
        if (ka.isEmpty() || kb.isEmpty())
            return !ka.isEmpty() && kb.isEmpty();
        return ka < kb;
    });
    return sorted;
}

QStringList deviceColumns()
{
    return {QStringLiteral("NO"),          QStringLiteral("IP Address"), QStringLiteral("Name"),
            QStringLiteral("MAC Address"), QStringLiteral("UID"),        QStringLiteral("Version"),
            QStringLiteral("Port")};
}

QList<qreal> deviceColumnWidths(qreal pageWidth)
{
    // 92 points are set aside; the other columns share the rest in thirtieths, 29.5 of them in
    // all. For a page of 392: a = 300, giving 50, 40, 40, 60, 60, 60, 35.
    const qreal a = pageWidth - 92;
    return {50, 4 * a / 30, 4 * a / 30, 6 * a / 30, 6 * a / 30, 6 * a / 30, 3.5 * a / 30};
}

void DeviceTableModel::setDataSource(DeviceList list)
{
    // A full reset, so views drop any selection and re-read every row.
    beginResetModel();
    dataSource_ = std::move(list);
    endResetModel();
}

void DeviceTableModel::append(const WzSearchResultPtr &record)
{
    // The new record always becomes the last row; nothing here checks for a duplicate UID or keeps
    // address order.
    const int row = int(dataSource_.size());
    beginInsertRows({}, row, row);
    dataSource_.append(record);
    endInsertRows();
}

int DeviceTableModel::rowCount(const QModelIndex &parent) const
{
    // A flat table: only the invalid root index has children.
    return parent.isValid() ? 0 : int(dataSource_.size());
}

int DeviceTableModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(deviceColumns().size());
}

QString DeviceTableModel::cellText(int row, int column) const
{
    // Out-of-range rows give empty text rather than touching the list.
    if (row < 0 || row >= dataSource_.size())
        return {};
    const WzSearchResult &r = *dataSource_[row];
    switch (column) {
    case 0:
        // The "NO" column is the 1-based row position, not a stored value, so it renumbers
        // whenever the list order changes.
        return QString::number(row + 1);
    case 1:
        return r.ip;
    case 2:
        return r.name;
    case 3:
        return r.mac;
    case 4:
        return r.uid;
    case 5:
        return r.version;
    case 6:
        return QString::number(int(r.port));
    default:
        return {};
    }
}

QVariant DeviceTableModel::data(const QModelIndex &index, int role) const
{
    // Only the display role carries data; every other role gets an invalid variant, so views fall
    // back to their defaults.
    if (role == Qt::DisplayRole && index.isValid())
        return cellText(index.row(), index.column());
    return {};
}

QVariant DeviceTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole)
        return deviceColumns().value(section);
    return {};
}

pwheee::pwheee(QWidget *parent) : QHeaderView(Qt::Horizontal, parent)
{
    setSectionsMovable(false);
    setHighlightSections(false);
    // A fixed 25-pixel band; sections cannot be dragged to reorder.
    setFixedHeight(25);
}

void pwheee::paintEvent(QPaintEvent *event)
{
    QPainter p(viewport());
    // Fills the whole viewport first so that space to the right of the last section shows the same
    // band, then lets the base class draw the sections over it.
    p.fillRect(viewport()->rect(), headerColor());
    p.end();
    QHeaderView::paintEvent(event);
}

void pwheee::paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const
{
    painter->save();
    painter->fillRect(rect, headerColor());
    painter->setPen(Qt::white);
    painter->setFont(systemFont(15, true));
    // Without a model the section is still filled but shows no title.
    const QString title = model() ? model()->headerData(logicalIndex, Qt::Horizontal).toString() : QString();
    painter->drawText(rect, Qt::AlignCenter | Qt::TextSingleLine,
                      painter->fontMetrics().elidedText(title, Qt::ElideRight, rect.width()));
    painter->restore();
}

void CustomTableCellView::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    painter->save();
    const bool selected = option.state & QStyle::State_Selected;
    // Every cell is filled with the row colour or the selection grey, so nothing of the view's own
    // background shows through.
    painter->fillRect(option.rect, selected ? QColor(200, 200, 200) : rowColor());
    if (selected) {
        painter->setPen(QColor(170, 170, 170));
        painter->drawRect(QRectF(option.rect).adjusted(0.5, 0.5, -0.5, -0.5));
    }
    const QString text = index.data(Qt::DisplayRole).toString();
    if (!text.isEmpty()) {
        const QFont font = systemFont(13.5, true);
        painter->setFont(font);
        painter->setPen(selected ? Qt::black : Qt::white);
        // Plain text, wrapped anywhere, as many lines as the row holds.
        QTextLayout layout(text, font);
        QTextOption to(Qt::AlignHCenter);
        to.setWrapMode(QTextOption::WrapAnywhere);
        layout.setTextOption(to);
        const qreal width = option.rect.width() - 4;
        const QFontMetricsF m(font);
        QList<QTextLine> lines;
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(width);
            if ((lines.size() + 1) * m.height() > option.rect.height() && !lines.isEmpty())
                break;
            lines.append(line);
        }
        layout.endLayout();
        const qreal total = lines.size() * m.height();
        // Centres the kept lines vertically: two 16-high lines in a 40-high row start 4 below the
        // top. A single line taller than the row starts above it.
        qreal y = option.rect.top() + (option.rect.height() - total) / 2;
        for (QTextLine &line : lines) {
            // Lines are positioned at the origin so the draw offset alone places them, 2 points in
            // from the left to match the width reduced by 4.
            line.setPosition(QPointF(0, 0));
            line.draw(painter, QPointF(option.rect.left() + 2, y));
            y += m.height();
        }
    }
    painter->restore();
}

}  // namespace lanscout::ui
