#pragma once
// Lookups every part of the live page makes the same way: a camera of a set
// by UID, the window that shows a UID, a UID's assignment row. Sets are read
// through snapshots taken under their lock.
#include <QList>
#include <QString>
#include <QVariantMap>

#include <memory>

#include "WZP2PForMac/database/DataBase.h"
#include "WZP2PForMac/database/DbSchema.h"
#include "WZP2PForMac/liveview/LiveShowSingleView.h"
#include "WZP2PForMac/liveview/LiveTotalView.h"
#include "WzP2PSDK/control/MyDefCamera.h"

namespace wz::liveview {

inline QString uidOf(const std::shared_ptr<MyDefCamera> &c) { return c ? c->uid() : QString(); }
inline bool sameUid(const std::shared_ptr<MyDefCamera> &a, const QString &uid) { return a && a->uid() == uid; }

inline std::shared_ptr<MyDefCamera> cameraWithUid(const CameraQmrSet &set, const QString &uid) {
    for (const auto &c : set.snapshot())
        if (sameUid(c, uid)) return c;
    return nullptr;
}

inline bool setHolds(const CameraQmrSet &set, const MyDefCamera *camera) {
    for (const auto &c : set.snapshot())
        if (c.get() == camera) return true;
    return false;
}

// The first window, by number, whose camera has the UID.
inline LiveShowSingleView *windowOfUid(const LiveTotalView *grid, const QString &uid) {
    if (!grid) return nullptr;
    for (auto *w : grid->allLiveShowV_Arr())
        if (sameUid(w->camera(), uid)) return w;
    return nullptr;
}

inline bool rowsHoldUid(const SqlRows &rows, const QString &uid) {
    for (const auto &r : rows)
        if (r.value(DbSchema::dev_uid).toString() == uid) return true;
    return false;
}

}  // namespace wz::liveview
