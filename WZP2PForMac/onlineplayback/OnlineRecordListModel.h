#pragma once
// The list of a camera's SD-card recordings as the page's table shows it:
// one column "列表", each row the recording's short event letter followed by
// its title, white, with the title as tool tip.
#include "WZP2PForMac/onlineplayback/OnlineRecords.h"
#include "WZP2PForMac/onlineplayback/OnlineVideoItem.h"

#include <QAbstractTableModel>

#include <memory>
#include <vector>

using OnlineVideoItems = std::vector<std::shared_ptr<OnlineVideoItem>>;

// The records one list packet adds, in the camera's order: every entry, or
// with `alarmOnly` those of event type 2. An end before the start is taken
// as the next day's; an entry whose start or end is no real date is left out.
OnlineVideoItems onlineVideoItemsOf(const ListResp &packet, bool alarmOnly);
// Whether a search keeps a record: 1 to 1000 seconds long.
bool keepsOnlineVideoItem(const OnlineVideoItem &item);

class OnlineRecordListModel : public QAbstractTableModel {
    Q_OBJECT
public:
    static constexpr int kRowHeight = 20;

    using QAbstractTableModel::QAbstractTableModel;

    const OnlineVideoItems &items() const { return items_; }
    // Replaces the records and reloads the table.
    void setItems(OnlineVideoItems items);

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

private:
    OnlineVideoItems items_;
};
