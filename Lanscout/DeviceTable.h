#pragma once
// Step two's device table: the list rules (one row per UID, the address
// order), its model, header and cell drawing.
#include "LanscoutSDK/sendBrocast/WzSearchResult.h"

#include <QAbstractTableModel>
#include <QHeaderView>
#include <QStyledItemDelegate>

namespace lanscout::ui {

using DeviceList = QList<WzSearchResultPtr>;

// Whether the list already holds the record's UID (exact text).
bool listsUid(const DeviceList &list, const QString &uid);
// The sort key of an address of four "."-separated parts: each part's
// leading integer (0 without one) as "%03d", joined; empty otherwise.
QString addressKey(const QString &ip);
// The list in ascending address order, stable; entries whose address does
// not have four parts keep their order after the others.
DeviceList sortedByAddress(const DeviceList &list);

// The columns: "NO", "IP Address", "Name", "MAC Address", "UID", "Version", "Port".
QStringList deviceColumns();
// Column widths for a page of width W (A = W − 92): 50, 4A/30, 4A/30,
// 6A/30, 6A/30, 6A/30, 3.5A/30.
QList<qreal> deviceColumnWidths(qreal pageWidth);

class DeviceTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    using QAbstractTableModel::QAbstractTableModel;
    const DeviceList &dataSource() const { return dataSource_; }
    void setDataSource(DeviceList list);
    void append(const WzSearchResultPtr &record);

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    // The cell text of a row and column, as shown.
    QString cellText(int row, int column) const;

private:
    DeviceList dataSource_;
};

// The header: a dark blue band with the column titles in bold white.
class pwheee : public QHeaderView {
    Q_OBJECT
public:
    explicit pwheee(QWidget *parent = nullptr);

protected:
    void paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const override;
    void paintEvent(QPaintEvent *event) override;
};

// Rows and cells: the row colour, a light grey selection, white bold text
// centred in the row, wrapped by characters and cut when too long.
class CustomTableCellView : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
};

inline QColor rowColor() { return QColor(46, 42, 44); }
inline QColor headerColor() { return QColor(57, 74, 93); }

}  // namespace lanscout::ui
