/*
 * Table model of cameras found on the LAN. appendUnlessListed collects cameras into
 * deviceListArr_, and reload copies that list into shown_, the only list that rowCount, data and
 * cameraAt read. Appends and clear therefore reach the view only at the next reload, which resets
 * the model. Column widths and titles come from a static table indexed by the Column enum.
 */
#include "WZP2PForMac/devicemanage/SearchDeviceList.h"

#include "WZP2PForMac/shell/ShellStyle.h"

#include <QSize>

namespace wz::devmanage {

const SearchDeviceTableModel::ColumnSpec &SearchDeviceTableModel::column(int c) {
    static const ColumnSpec specs[kColumnCount] = {
        {"test1", "", 30, 30, 30},     {"test2", "序号", 50, 50, 100}, {"test3", "UID", 200, 200, 200},
        {"test4", "IP", 200, 200, 200}, {"test5", "PORT", 50, 50, 50},
    };
    // Out-of-range indexes are clamped: column(-1) gives the tick column, and column(9) gives the
    // port column.
    return specs[std::clamp(c, 0, kColumnCount - 1)];
}

QString SearchDeviceTableModel::columnTitle(int c) {
    const char *title = column(c).title;
    // An empty title (the tick column) yields an empty string without a translation lookup.
    return *title ? wz::shell::localizedString(title) : QString();
}

bool SearchDeviceTableModel::appendUnlessListed(const SearchDeviceItem &item) {
    // Linear search by UID; the first arrival of a UID is kept, and later duplicates are dropped.
    for (const FoundCamera &known : deviceListArr_)
        if (known->uid == item.uid) return false;
    deviceListArr_.append(std::make_shared<SearchDeviceItem>(item));
    return true;
}

void SearchDeviceTableModel::reload() {
    beginResetModel();
    shown_ = deviceListArr_;
    endResetModel();
}

FoundCamera SearchDeviceTableModel::cameraAt(int row) const {
    if (shown_.isEmpty()) return nullptr;
    // With 3 shown rows, row 7 gives the third camera and row -2 gives the first.
    return shown_.at(std::clamp<qsizetype>(row, 0, shown_.size() - 1));
}

QString SearchDeviceTableModel::cellText(const SearchDeviceItem &item, int row, int column) {
    switch (column) {
    case kNumber: return QString::number(row + 1);
    case kUid: return item.uid;
    case kIp: return item.ip;
    case kPort: return QString::number(item.port);
    default: return {};
    }
}

int SearchDeviceTableModel::rowCount(const QModelIndex &parent) const {
    return parent.isValid() ? 0 : int(shown_.size());
}

int SearchDeviceTableModel::columnCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : kColumnCount; }

QVariant SearchDeviceTableModel::data(const QModelIndex &index, int role) const {
    if (!index.isValid() || shown_.isEmpty()) return {};
    switch (role) {
    // the cell widgets show the texts; the model offers them to readers
    case Qt::AccessibleTextRole: return cellText(*cameraAt(index.row()), index.row(), index.column());
    // Width from the column's spec, with a fixed row height of 20.
    case Qt::SizeHintRole: return QSize(column(index.column()).width, 20);
    default: return {};
    }
}

QVariant SearchDeviceTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || section < 0 || section >= kColumnCount) return {};
    switch (role) {
    case Qt::DisplayRole: return columnTitle(section);
    // The tick column gets a header title but no tooltip.
    case Qt::ToolTipRole: return section == kTick ? QVariant() : QVariant(columnTitle(section));
    default: return {};
    }
}

}  // namespace wz::devmanage
