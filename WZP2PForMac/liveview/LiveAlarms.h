#pragma once
// Alarm events on the live page: a camera with a window that reports an
// alarm is in alarm for 10 s after its last event (its window's icon lit,
// its tree row marked); and the rows of the event table. The period is one
// timer per camera, restarted in one step on the main thread.
#include <QAbstractTableModel>
#include <QByteArray>
#include <QHash>
#include <QString>

#include <chrono>
#include <memory>

#include "WZP2PForMac/liveview/LiveServices.h"

class LiveShowViewController;
class MyDefCamera;

class LiveAlarms {
public:
    static constexpr std::chrono::milliseconds kAlarmPeriod{10000};

    explicit LiveAlarms(LiveShowViewController &page) : page_(page) {}

    void dealAlarmEventWithData(const QByteArray &payload, const std::shared_ptr<MyDefCamera> &camera);
    void makeTheAlarmMessageForLiveShowViewToShowAlert(bool show, const QString &uid);
    // Whether a camera's period runs now.
    bool periodRuns(const QString &uid) const { return periods_.contains(uid); }

private:
    void restartPeriod(const std::shared_ptr<MyDefCamera> &camera);
    void endPeriod(const std::shared_ptr<MyDefCamera> &camera);

    LiveShowViewController &page_;
    QHash<QString, std::shared_ptr<LiveTimers::Handle>> periods_;
};

// The event table: 36 rows of 20 points, every cell "第%ld行" with its row.
class LiveEventTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    static constexpr int kRows = 36;
    using QAbstractTableModel::QAbstractTableModel;
    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
};
