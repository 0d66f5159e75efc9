#pragma once
// The device page's list of cameras found on the LAN: the found cameras in
// arrival order (one per UID, each checked and in canonical form by
// SearchDeviceItem::checkedResult), the ticked ones, and the table model of
// the five columns. Main thread only: results from the search's receiver
// threads are handed over by the page.
#include "WZP2PForMac/database/QMRLockItemMutableSet.h"
#include "WZP2PForMac/shell/OneKeyLanAdd.h"

#include <QAbstractTableModel>
#include <QList>

#include <memory>

namespace wz::devmanage {

using FoundCamera = std::shared_ptr<SearchDeviceItem>;
using FoundTickSet = QMRLockItemMutableSet<FoundCamera>;

class SearchDeviceTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { kTick, kNumber, kUid, kIp, kPort, kColumnCount };
    struct ColumnSpec {
        const char *identifier;
        const char *title;  // translation key; empty for the tick column
        int width, minWidth, maxWidth;
    };
    static const ColumnSpec &column(int c);
    static QString columnTitle(int c);

    explicit SearchDeviceTableModel(QObject *parent = nullptr) : QAbstractTableModel(parent) {}

    // The found cameras. The table shows them as of the last reload, so an
    // emptied list keeps showing its rows until it is drawn again.
    const QList<FoundCamera> &deviceListArr() const { return deviceListArr_; }
    // Appends the camera unless one of its UID is listed; true when appended.
    bool appendUnlessListed(const SearchDeviceItem &item);
    void clear() { deviceListArr_.clear(); }
    // Shows the list as it is now.
    void reload();
    // The shown camera of a row, the row clamped to the rows; none when empty.
    FoundCamera cameraAt(int row) const;
    // A cell's text: the row number from 1, UID, IP or port.
    static QString cellText(const SearchDeviceItem &item, int row, int column);

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    QList<FoundCamera> deviceListArr_, shown_;
};

}  // namespace wz::devmanage
