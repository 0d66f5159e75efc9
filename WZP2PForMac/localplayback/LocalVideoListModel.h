#pragma once
// The local recordings list as a table model: one column "列表", one row per
// listed recording showing (and, as its tooltip, repeating) its row text in
// white. Building a row's text also stores it in the recording, where the
// player's title reads it.
#include <QAbstractTableModel>

#include <memory>
#include <vector>

class LocalVideoItem;

class LocalVideoListModel : public QAbstractTableModel {
    Q_OBJECT
public:
    using Items = std::vector<std::shared_ptr<LocalVideoItem>>;

    // `items` is the page's list; it outlives the model.
    explicit LocalVideoListModel(const Items &items, QObject *parent = nullptr)
        : QAbstractTableModel(parent), items_(items) {}

    // The list changed as a whole.
    void reloadData();

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

private:
    const Items &items_;
};
