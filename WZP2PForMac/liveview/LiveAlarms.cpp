/*
 * Alarm handling for the live page. An alarm for a camera that is both in the device list and
 * among the live-shown rows sets its alarm state, redraws the tree, lights its window's icon and
 * restarts a per-camera timer kept in periods_. When the timer fires, endPeriod clears the state
 * and the icon. The event table model is fixed: 36 rows, four columns and placeholder texts.
 */
#include "WZP2PForMac/liveview/LiveAlarms.h"

#include "WZP2PForMac/liveview/LiveLookups.h"
#include "WZP2PForMac/liveview/LiveShowViewController.h"
#include "WZP2PForMac/shell/ShellStyle.h"
#include "WzP2PSDK/control/MyDefCamera.h"

#include <QBrush>
#include <QSize>

using namespace wz::liveview;

void LiveAlarms::dealAlarmEventWithData(const QByteArray &, const std::shared_ptr<MyDefCamera> &c) {
    std::shared_ptr<DevItem> item;
    // Linear lookup by UID; the first match wins.
    for (const auto &n : page_.allDeviceListArr())
        if (n->dev_uid == c->uid()) {
            item = n;
            break;
        }
    // An event is dropped unless the camera is both listed and shown live.
    if (!item || !rowsHoldUid(page_.needLiveShowDev_Arr(), c->uid())) return;
    const std::shared_ptr<MyDefCamera> d = item->myDefCam;
    if (!d) return;
    d->isDeviceAlarmMessageState = true;
    page_.reloadTree();
    makeTheAlarmMessageForLiveShowViewToShowAlert(true, c->uid());
    restartPeriod(d);
}

void LiveAlarms::restartPeriod(const std::shared_ptr<MyDefCamera> &d) {
    // One step on the main thread: the running period ends and a new one
    // starts, so two events close together leave one timer, from the later.
    if (auto running = periods_.take(d->uid())) running->cancel();
    // The timer holds only a weak reference, so it does not keep the camera alive, and it does
    // nothing if the camera is gone.
    std::weak_ptr<MyDefCamera> weak = d;
    periods_.insert(d->uid(), page_.services().timers->after(kAlarmPeriod, [this, weak] {
        if (auto cam = weak.lock()) endPeriod(cam);
    }));
}

void LiveAlarms::endPeriod(const std::shared_ptr<MyDefCamera> &d) {
    // The entry is removed first, so periodRuns turns false before the tree is redrawn.
    periods_.remove(d->uid());
    d->isDeviceAlarmMessageState = false;
    page_.reloadTree();
    makeTheAlarmMessageForLiveShowViewToShowAlert(false, d->uid());
}

void LiveAlarms::makeTheAlarmMessageForLiveShowViewToShowAlert(bool show, const QString &uid) {
    LiveShowSingleView *w = windowOfUid(page_.liveTotal_V(), uid);
    if (!w) return;
    // Turning the alert off always resets the icon.
    if (!show) {
        w->alertImgV()->setImageNamed(QStringLiteral("alarm_nor"));
        return;
    }
    const auto cam = w->camera();
    // Lighting is skipped when this call returns true.
    if (cam && cam->getIfNowUserIsAdminNeedStateLogin(true)) return;
    w->alertImgV()->setImageNamed(QStringLiteral("alarm_isAlarm"));
}

// ------------------------------------------------------------------ the event table

int LiveEventTableModel::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : kRows; }

int LiveEventTableModel::columnCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : 4; }

QVariant LiveEventTableModel::data(const QModelIndex &index, int role) const {
    if (!index.isValid()) return {};
    switch (role) {
    // Rows are numbered from 0 in the text.
    case Qt::DisplayRole: return QStringLiteral("第%1行").arg(index.row());
    case Qt::ForegroundRole: return QBrush(Qt::white);
    case Qt::SizeHintRole: return QSize(-1, 20);
    case Qt::ToolTipRole:
        return QStringLiteral("事件列表\n来源、时间与事件\n按时间先后排列");
    default: return {};
    }
}

QVariant LiveEventTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    static const char *const kTitles[] = {"", "来源", "时间", "事件"};
    // Sections outside 0–3 get no header, and section 0's title is empty.
    if (orientation != Qt::Horizontal || section < 0 || section > 3) return {};
    if (role == Qt::DisplayRole || role == Qt::ToolTipRole) return wz::shell::localizedString(kTitles[section]);
    return {};
}

Qt::ItemFlags LiveEventTableModel::flags(const QModelIndex &index) const {
    // The columns are not editable, so no cell is edited.
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}
