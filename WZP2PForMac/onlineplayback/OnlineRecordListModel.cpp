/*
 * Turns a list packet's entries into playback records and serves them to the page's table as a
 * flat, one-column Qt model. onlineVideoItemsOf converts and filters a packet's entries, and
 * keepsOnlineVideoItem is the length filter applied once a search has all its packets. setItems
 * swaps the whole record list in one reset, so views never see a half-filled list.
 */
#include "WZP2PForMac/onlineplayback/OnlineRecordListModel.h"

#include "WZP2PForMac/shell/ShellStyle.h"

#include <QColor>

OnlineVideoItems onlineVideoItemsOf(const ListResp &packet, bool alarmOnly)
{
    constexpr int64_t kDay = 86400;
    constexpr int32_t kAlarm = 2;
    OnlineVideoItems out;
    for (const ListRespItem &e : packet.items) {
        if (alarmOnly && e.eventType != kAlarm)
            continue;
        const auto start = secondsOfTimeDay(e.start), end = secondsOfTimeDay(e.end);
        if (!start || !end)
            continue;
        // A recording that runs past midnight may carry the start's day.
        const int64_t stop = *end < *start ? *end + kDay : *end;
        out.push_back(OnlineVideoItem::initWithEventType(e.eventType, *start, stop, 0, e.size));
    }
    return out;
}

bool keepsOnlineVideoItem(const OnlineVideoItem &item)
{
    // Both bounds are inclusive, so a record of 0 seconds or of 1001 seconds is dropped.
    return item.duration() >= 1 && item.duration() <= 1000;
}

void OnlineRecordListModel::setItems(OnlineVideoItems items)
{
    beginResetModel();
    items_ = std::move(items);
    endResetModel();
}

int OnlineRecordListModel::rowCount(const QModelIndex &parent) const
{
    // A valid parent would be a row's child, and this list is flat, so it has no children.
    return parent.isValid() ? 0 : int(items_.size());
}

int OnlineRecordListModel::columnCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : 1; }

QVariant OnlineRecordListModel::data(const QModelIndex &index, int role) const
{
    // An index outside the held records gets an empty variant instead of reaching into items_.
    if (!index.isValid() || index.row() < 0 || size_t(index.row()) >= items_.size())
        return {};
    const OnlineVideoItem &item = *items_[size_t(index.row())];
    switch (role) {
    case Qt::DisplayRole:
        // The short event-type name and the title are joined with no separator.
        return OnlineVideoItem::getShortStrOfEventTypeName(item.eventType()) + item.titleStr();
    case Qt::ToolTipRole:
        return item.titleStr();
    case Qt::ForegroundRole:
        return QColor(Qt::white);
    case Qt::TextAlignmentRole:
        return int(Qt::AlignLeft | Qt::AlignVCenter);
    default:
        return {};
    }
}

QVariant OnlineRecordListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && section == 0 && role == Qt::DisplayRole)
        return wz::shell::localizedString("列表");
    return {};
}

Qt::ItemFlags OnlineRecordListModel::flags(const QModelIndex &index) const
{
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}
