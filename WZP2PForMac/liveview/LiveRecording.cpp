/*
 * Records live video in segments and saves live snapshots. startRecordWithTheCameraAndSingleView
 * picks a free name in a per-camera dated folder, has the camera write "<name>.part", and stores
 * on the camera a time-out block that stops the segment and starts the next one 10 ms later. A
 * stop moves the camera's paths and item into a pending Segment under its UID and clears them from
 * the camera. The segment is decided once, by the first of the camera's file-end report
 * (recordingFileEnded) or kFileEndTimeout: keepOrDelete deletes it, or finishes it, renames it
 * into place and adds its local-video row. Failures are told over the main window.
 */
#include "WZP2PForMac/liveview/LiveRecording.h"

#include "WZP2PForMac/liveview/LiveLookups.h"
#include "WZP2PForMac/liveview/LiveShowViewController.h"
#include "WZP2PForMac/shell/AddProgressView.h"
#include "WZP2PForMac/shell/RecordingRecovery.h"
#include "WZP2PForMac/shell/ShellStyle.h"
#include "WzP2PSDK/control/LocalVideoItem.h"
#include "WzP2PSDK/control/MyDefCamera.h"
#include "platform/foundation/UserDefaults.h"
#include "WzP2PSDK/tools/WzNSLog.h"
#include "platform/foundation/Paths.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageWriter>
#include <QPointer>
#include <QStorageInfo>

#include <cstdio>

using namespace wz::liveview;
using namespace std::chrono_literals;

namespace {

// Each kind is a folder under the movies or pictures folder; the same string is shown in the
// first-time notice.
const QString kRecordKind = QStringLiteral("Folder_RecordVideo_LiveShow");
const QString kSnapshotKind = QStringLiteral("Folder_TakePhoto_LiveShow");
// The camera writes to the final path plus this suffix; only keepOrDelete renames it to the final
// path.
const QString kPart = QStringLiteral(".part");
// A journal may sit beside a ".part"; it is deleted with the segment and marks a file that can
// still be finished later.
const QString kJournal = QStringLiteral(".journal");

// The final path of a new segment: the wanted one, or with "_1", "_2" …
// when a file or a ".part" of that name is there already (the camera then
// creates the ".part" afresh, never through a link). Empty when none is free.
QString freeSegmentPath(const QString &wanted) {
    // The wanted path always ends in ".mp4" here, since getTheRecordSaveVideoPathWithUIDStr builds
    // it that way; "…/a.mp4" gives the stem "…/a".
    const QString stem = wanted.chopped(4);  // without ".mp4"
    // Ten candidates at most: "…/a.mp4", then "…/a_1.mp4" up to "…/a_9.mp4".
    for (int n = 0; n < 10; ++n) {
        const QString candidate = n == 0 ? wanted : stem + QStringLiteral("_%1.mp4").arg(n);
        // A name counts as taken when its final file or its ".part" exists, so a segment still
        // pending or left for the next start also blocks its name.
        if (!QFileInfo::exists(candidate) && !QFileInfo::exists(candidate + kPart)) return candidate;
    }
    return QString();
}

// A segment and the sample journal its writer may have left beside it.
void deleteSegmentFile(const QString &path) {
    // With an empty path there is no segment; it also keeps a bare ".journal" name from being
    // tried.
    if (path.isEmpty()) return;
    // Only regular files are removed; a missing path or a folder of that name is skipped.
    for (const QString &f : {path, path + kJournal})
        if (QFileInfo(f).isFile()) QFile::remove(f);
}

}  // namespace

// ------------------------------------------------------------------ paths

QString LiveRecording::datedFolder(const QString &base, const QString &kind, const QString &uid, const QDateTime &now) {
    // The UID becomes a folder name; one that fails the check yields no folder, and nothing is
    // created.
    if (!wz::isSafePathComponent(uid)) return QString();
    // One folder per kind, camera and day: base/kind/uid/yyyyMMdd.
    const QString folder = base + QLatin1Char('/') + kind + QLatin1Char('/') + uid + QLatin1Char('/') +
                           now.toString(QStringLiteral("yyyyMMdd"));
    QString error;
    // On failure the error is logged and the empty result tells callers there is no file to write.
    if (!wz::createFolder(folder, {}, &error)) {
        WZ_CLIENT_NSLOG(Wz_NSLogE, QStringLiteral("live media folder: ") + error, 1, 1);
        return QString();
    }
    return folder;
}

QString LiveRecording::getTheRecordSaveVideoPathWithUIDStr(const QString &uid) {
    const QDateTime now = QDateTime::currentDateTime();
    // The camera's clock names the file when the UID is among the need-connect cameras; otherwise
    // the local time is used.
    const auto cam = cameraWithUid(page_.needConnectCameras(), uid);
    const QDateTime t = cam ? cam->now() : now;
    const QString folder = datedFolder(wz::moviesFolder(), kRecordKind, uid, t);
    if (folder.isEmpty()) return QString();
    // Names are precise to the second, so two segments begun in the same second share a wanted
    // name; freeSegmentPath then appends "_1".
    return QStringLiteral("%1/%2.mp4").arg(folder, t.toString(QStringLiteral("yyyyMMdd_HHmmss")));
}

QString LiveRecording::getTheTakePhotoSavePicturePath() {
    LiveTotalView *grid = page_.liveTotal_V();
    // The selected window's camera; with no grid, no selection or no camera the path is empty.
    const auto cam = grid && grid->selectLiveShowV() ? grid->selectLiveShowV()->camera() : nullptr;
    if (!cam) return QString();
    const QDateTime t = cam->now();
    const QString folder = datedFolder(wz::picturesFolder(), kSnapshotKind, cam->uid(), t);
    if (folder.isEmpty()) return QString();
    return QStringLiteral("%1/%2%3.png")
        .arg(folder, QStringLiteral("SnapAt_"), t.toString(QStringLiteral("yyyyMMdd_HHmmss")));
}

bool LiveRecording::shouldSaveRecordWithTheCamera(const std::shared_ptr<MyDefCamera> &camera) {
    // Same threshold that segmentEnd uses for "big"; a missing file reads as size 0, which is
    // never enough.
    return camera && QFileInfo(camera->tempRecordPath).size() >= kBigSegmentBytes;
}

// ------------------------------------------------------------------ segments

void LiveRecording::startRecordWithTheCameraAndSingleView(const std::shared_ptr<MyDefCamera> &c,
                                                          LiveShowSingleView *window) {
    if (!c) return;
    // An empty wanted path (bad UID or no folder) skips the search.
    const QString wanted = getTheRecordSaveVideoPathWithUIDStr(c->uid());
    const QString finalPath = wanted.isEmpty() ? QString() : freeSegmentPath(wanted);
    // No free name: the camera is left as it was, with isRecording unchanged and no block set.
    if (finalPath.isEmpty()) {
        WZ_CLIENT_NSLOG(Wz_NSLogE, QStringLiteral("live recording: no file for ") + c->uid(), 1, 1);
        return;
    }
    // endSegment later copies both paths from the camera, so they must be set before any stop.
    c->recordPathStr = finalPath;
    c->tempRecordPath = finalPath + kPart;
    page_.calls().startRecording(c, c->tempRecordPath);
    const QDateTime now = c->now();
    c->startRecDate = now;
    // The midnight that closes the start day on the camera's clock; a start at 23:58 gives next
    // day 00:00, which segmentEnd compares with the stop time.
    c->todayLastDate = QDateTime(now.date().addDays(1), QTime(0, 0));
    c->setTimeRecTimer();
    // The block is stored on the camera itself, so it holds the camera weakly; capturing the
    // shared_ptr would make the camera own itself.
    std::weak_ptr<MyDefCamera> weak = c;
    QPointer<LiveShowSingleView> w(window);
    // When run, the block ends this segment with the midnight rule and schedules a fresh start; a
    // camera gone or already stopped by hand is skipped. The restart gets w.data(), which is null
    // once the window is gone, and then starts without touching any window.
    c->finishRecordCauseTimeOutBlock = [this, weak, w](MyDefCamera *) {
        const auto cam = weak.lock();
        if (!cam || !cam->isRecording) return;
        stopRecordingForTheCamera(cam);
        // The next segment goes on in its own file.
        page_.afterMain(10ms, [this, cam, w] { startRecordWithTheCameraAndSingleView(cam, w.data()); });
    };
    // Set only once a file was chosen and the camera asked to record.
    c->isRecording = true;
    if (window) {
        // Deferred to the main queue; the QPointer turns a window destroyed meanwhile into a
        // no-op.
        page_.onMain([this, w] {
            if (!w) return;
            w->recordImgV()->setImageNamed(QStringLiteral("videoRec_sel"));
            page_.checkAndRefrenshTheViewsOfBarV();
        });
    }
    // Start and end times begin equal; the real end time is written by keepOrDelete from
    // segmentEnd.
    c->localVidIntem.set(LocalVideoItem::initWithUidStr(c->uid(), now.toString(QStringLiteral("yyyyMMdd")),
                                                        now.toString(QStringLiteral("HHmmss")),
                                                        now.toString(QStringLiteral("HHmmss")), 0,
                                                        QStringLiteral("mp4"), false));
}

LiveRecording::SegmentEnd LiveRecording::segmentEnd(qint64 bytes, const LocalVideoItem &item, const QDateTime &now,
                                                    const QDateTime &todayLastDate, bool midnightRule) {
    // A copy, so only the result carries the end time and the caller's item is not changed.
    LocalVideoItem ended = item;
    SegmentEnd r;
    r.endTime = now.toString(QStringLiteral("HHmmss"));
    ended.setEndTimeStr(r.endTime);
    const bool big = bytes >= kBigSegmentBytes;
    const bool long_ = ended.endTime() - ended.startTime() > 1;
    // Big and long: kept with the real stop time. Example: 5000 bytes stopped 10 s after start
    // gives keep true.
    if (big && long_) {
        r.keep = true;
    } else if (midnightRule && todayLastDate.isValid() && now >= todayLastDate) {
        r.endTime = QStringLiteral("235959");
        r.keep = big;
    }
    return r;
}

void LiveRecording::stopRecordingForTheCamera(const std::shared_ptr<MyDefCamera> &c) {
    if (!c) return;
    // The camera is asked to stop first; the segment is only decided after its file-end report or
    // the time-out.
    page_.calls().stopRecording(c);
    c->isRecording = false;
    page_.onMain([this] { page_.checkAndRefrenshTheViewsOfBarV(); });
    // The midnight rule applies to stops from the time-out block; a stop by hand goes through
    // stopRecordToSaveVideoItemInfoWithCamera without it.
    endSegment(c, true);
}

void LiveRecording::stopRecordToSaveVideoItemInfoWithCamera(const std::shared_ptr<MyDefCamera> &c) {
    // Assumes the camera was already asked to stop, as stopByHand does.
    if (c) endSegment(c, false);
}

// The caller has asked the camera to stop. The camera reports the end of
// its file (play state 4, or 5 when it failed); only then is the segment
// kept or deleted. Each recording of a camera ends before its next one
// starts, so any such report means every segment stopped before it is
// finished; one never reported is decided after a time-out.
quint64 LiveRecording::endSegment(const std::shared_ptr<MyDefCamera> &c, bool midnightRule) {
    Segment s;
    s.partPath = c->tempRecordPath;
    s.finalPath = c->recordPathStr;
    s.item = c->localVidIntem();
    s.stoppedAt = c->now();
    s.todayLastDate = c->todayLastDate;
    s.midnightRule = midnightRule;
    // Ids start at 1 and only grow, so 0 can mean "no segment" and each time-out finds only its
    // own segment.
    s.id = ++lastSegment_;
    // Cleared before any next start, so a new segment's paths and item never mix with this one;
    // the Segment keeps its own copies.
    c->recordPathStr.clear();
    c->tempRecordPath.clear();
    c->localVidIntem.set(nullptr);
    // Nothing was running (for example, a second stop): nothing goes pending.
    if (s.partPath.isEmpty()) return 0;
    const QString uid = c->uid();
    // Appended, so each UID's list stays oldest first; an empty path in recordingFileEnded picks
    // the first entry.
    pending_[uid].append(s);
    const quint64 id = s.id;
    // If a file-end report already took the segment, the id is not found and nothing happens;
    // otherwise it is decided now, after 15 s.
    page_.afterMain(kFileEndTimeout, [this, uid, id] {
        auto it = pending_.find(uid);
        if (it == pending_.end()) return;
        for (int i = 0; i < it->size(); ++i) {
            if (it->at(i).id != id) continue;
            const Segment late = it->takeAt(i);
            keepOrDelete(late);
            return;
        }
    });
    return id;
}

void LiveRecording::recordingFileEnded(const std::shared_ptr<MyDefCamera> &c, const QString &partPath, bool failed) {
    if (!c) return;
    // An unknown UID gets an empty list, and then nothing matches.
    QList<Segment> &segments = pending_[c->uid()];
    const auto pendingAt = [&] {
        for (int i = 0; i < segments.size(); ++i)
            if (partPath.isEmpty() || segments.at(i).partPath == partPath) return i;
        return -1;
    };
    int at = pendingAt();
    // The running segment failed: it ends here, like a stop.
    if (at < 0 && failed && !c->tempRecordPath.isEmpty() && (partPath.isEmpty() || partPath == c->tempRecordPath)) {
        const quint64 id = endSegment(c, true);
        for (int i = 0; i < segments.size() && at < 0; ++i)
            if (segments.at(i).id == id) at = i;
    }
    // A done report for a segment already decided by the time-out is dropped silently; a failure
    // is still told, with no saved part mentioned, and the disk judged at the movies folder.
    if (at < 0) {
        if (failed) tellUser(recordingFailedText(SegmentFile::Deleted, diskFullAt(wz::moviesFolder())));
        return;
    }
    // Taken out of the list before deciding, so a later time-out for the same id finds nothing.
    const Segment s = segments.takeAt(at);
    const SegmentFile kept = keepOrDelete(s);
    if (failed) tellUser(recordingFailedText(kept, diskFullAt(QFileInfo(s.partPath).absolutePath())));
}

LiveRecording::SegmentFile LiveRecording::keepOrDelete(const Segment &s) {
    // A missing file reads as 0 bytes and is deleted below.
    const qint64 bytes = QFileInfo(s.partPath).size();
    // A segment without an item gets the default result, keep false, and is deleted.
    const SegmentEnd end =
        s.item ? segmentEnd(bytes, *s.item, s.stoppedAt, s.todayLastDate, s.midnightRule) : SegmentEnd{};
    if (!end.keep) {
        deleteSegmentFile(s.partPath);
        return SegmentFile::Deleted;
    }
    // A file its writer could not end (a full disk) is finished from its
    // journal; one that still does not play waits for the next start.
    const wz::shell::FinishedPart finished = wz::shell::finishPartRecording(s.partPath);
    if (!finished.ok) {
        WZ_CLIENT_NSLOG(Wz_NSLogE,
                        QStringLiteral("live recording: %1 left for the next start: %2").arg(s.partPath, finished.note),
                        1, 1);
        // In both cases the file stays in place; only the result differs, for the notice text.
        return QFileInfo::exists(s.partPath + kJournal) ? SegmentFile::LeftForNextStart : SegmentFile::Unplayable;
    }
    QString target = s.finalPath;
    // Never replaces: when the target exists, tries "_1" to "_9" after the final stem, as
    // freeSegmentPath does; "…/a.mp4" taken gives "…/a_1.mp4".
    wz::MoveResult moved = wz::moveFileWithoutReplacing(s.partPath, target);
    for (int n = 1; moved == wz::MoveResult::TargetExists && n < 10; ++n) {
        target = s.finalPath.chopped(4) + QStringLiteral("_%1.mp4").arg(n);
        moved = wz::moveFileWithoutReplacing(s.partPath, target);
    }
    if (moved != wz::MoveResult::Moved) {
        // Left as ".part" (nothing lost): the next start renames and lists it.
        WZ_CLIENT_NSLOG(Wz_NSLogE, QStringLiteral("live recording: cannot move ") + s.partPath, 1, 1);
        return SegmentFile::LeftForNextStart;
    }
    // Only a file that was renamed gets a row, with the end time segmentEnd chose (the stop time,
    // or 235959 by the midnight rule).
    s.item->setEndTimeStr(end.endTime);
    page_.store().insertIntoLocalVideosListWithAnlocalVideo(DataBase::localVideoFieldsOf(*s.item));
    return SegmentFile::Listed;
}

// ------------------------------------------------------------------ failures

bool LiveRecording::diskFullAt(const QString &folder) {
    const QStorageInfo disk(folder);
    // An unknown size (invalid volume or negative free bytes) never counts as full; full means
    // under 8 MiB free.
    return disk.isValid() && disk.bytesAvailable() >= 0 && disk.bytesAvailable() < kDiskFullBytes;
}

QString LiveRecording::recordingFailedText(SegmentFile file, bool diskFull) {
    using wz::shell::localizedString;
    // The cause decides the base text; Listed and LeftForNextStart each add one sentence about the
    // recorded part, while Deleted and Unplayable add none.
    QString text = diskFull ? localizedString("磁盘空间不足，录像已停止。") : localizedString("录像文件写入失败，录像已停止。");
    if (file == SegmentFile::Listed) text += localizedString("已录制的部分已保存。");
    else if (file == SegmentFile::LeftForNextStart) text += localizedString("已录制的部分将在下次启动时恢复。");
    return text;
}

QString LiveRecording::snapshotFailedText(bool diskFull) {
    using wz::shell::localizedString;
    return diskFull ? localizedString("磁盘空间不足，抓拍的图片未能保存。") : localizedString("抓拍的图片未能保存。");
}

// Over the whole main window: the user may be on another page meanwhile.
void LiveRecording::tellUser(const QString &text) {
    // Also written to stderr, so the notice is kept even when no window can show it.
    std::fprintf(stderr, "live page notice: %s\n", text.toLocal8Bit().constData());
    std::fflush(stderr);
    QWidget *root = page_.rootView();
    // Placed over the root view's top-level window for kFailureNoticeSeconds.
    if (QWidget *window = root ? root->window() : nullptr) AddProgressView::addProgressViewWithTime(window, kFailureNoticeSeconds, true, text);
}

// ------------------------------------------------------------------ user start and stop

void LiveRecording::showFirstTimeNotice(const QString &key, const QString &text, const QString &folder) {
    // Shown once per key: the flag is set and synchronized even when there is no root view to show
    // it.
    if (page_.defaults().boolForKey(key)) return;
    // The text is followed directly by the folder path.
    if (QWidget *root = page_.rootView()) AddProgressView::addProgressViewWithTime(root, 3.5, true, text + folder);
    page_.defaults().setBool(true, key);
    page_.defaults().synchronize();
}

void LiveRecording::showNoticeForRecordingForTheFirstTime() {
    showFirstTimeNotice(QStringLiteral("NotFirstTime_Record_LiveShow"), wz::shell::localizedString("直播界面录制路径:"),
                        wz::moviesFolder() + QLatin1Char('/') + kRecordKind);
}

void LiveRecording::stopByHand(const std::shared_ptr<MyDefCamera> &c) {
    // Also clears the keep-recording marks, so the first picture of a later stream
    // (dealPlayStateStartWithCamera) does not restart recording; the segment itself is ended by
    // the caller.
    page_.calls().stopRecording(c);
    c->isRecording = false;
    c->isRecordToLiveShowRecording = false;
    c->isNeedToKeepCameraToRecordVideo = false;
}

void LiveRecording::recordVideoForLiveShowView() {
    LiveTotalView *grid = page_.liveTotal_V();
    LiveShowSingleView *w = grid ? grid->selectLiveShowV() : nullptr;
    const auto c = w ? w->camera() : nullptr;
    // Only a camera that is showing live video can record.
    if (!c || !c->isLiveShow) return;
    if (c->isRecording) {
        stopByHand(c);
        w->recordImgV()->setImageNamed(QStringLiteral("videoRec_nor"));
        page_.checkAndRefrenshTheViewsOfBarV();
        // Ended after the camera was told to stop, without the midnight rule.
        stopRecordToSaveVideoItemInfoWithCamera(c);
    } else {
        showNoticeForRecordingForTheFirstTime();
        startRecordWithTheCameraAndSingleView(c, w);
    }
    page_.reloadTree();
    page_.checkAndRefrenshTheViewsOfBarV();
}

void LiveRecording::startRecordVideoWithTheDeviceItemUID(const QString &uid) {
    // The UID must be in the live-show rows, its camera logged in, live and idle; anything else
    // returns without a change.
    if (!rowsHoldUid(page_.needLiveShowDev_Arr(), uid)) return;
    const auto c = cameraWithUid(page_.needConnectCameras(), uid);
    if (!c || !c->isLiveShow || c->getConnectState() != WZ_CONNECT_STATE_LOGGED_IN || c->isRecording) return;
    showNoticeForRecordingForTheFirstTime();
    // The window may be null; recording then starts without an icon update.
    startRecordWithTheCameraAndSingleView(c, windowOfUid(page_.liveTotal_V(), uid));
    page_.reloadTree();
}

void LiveRecording::stopRecordVideoWithTheDeviceItemUID(const QString &uid) {
    if (!rowsHoldUid(page_.needLiveShowDev_Arr(), uid)) return;
    const auto c = cameraWithUid(page_.needConnectCameras(), uid);
    // Mirror of the start check, but the camera must be recording.
    if (!c || !c->isLiveShow || c->getConnectState() != WZ_CONNECT_STATE_LOGGED_IN || !c->isRecording) return;
    stopByHand(c);
    page_.checkAndRefrenshTheViewsOfBarV();
    if (LiveShowSingleView *w = windowOfUid(page_.liveTotal_V(), uid))
        w->recordImgV()->setImageNamed(QStringLiteral("videoRec_nor"));
    stopRecordToSaveVideoItemInfoWithCamera(c);
    page_.reloadTree();
}

void LiveRecording::startRecordTheVideo() {
    // Acts on the tree's highlighted device; with none, only the bar is refreshed.
    if (const auto item = page_.tree().nowHighLightItem()) startRecordVideoWithTheDeviceItemUID(item->dev_uid);
    page_.checkAndRefrenshTheViewsOfBarV();
}

void LiveRecording::stopRecordTheVideo() {
    if (const auto item = page_.tree().nowHighLightItem()) stopRecordVideoWithTheDeviceItemUID(item->dev_uid);
    page_.checkAndRefrenshTheViewsOfBarV();
}

// ------------------------------------------------------------------ snapshots

void LiveRecording::takePhoto() {
    LiveTotalView *grid = page_.liveTotal_V();
    const auto c = grid && grid->selectLiveShowV() ? grid->selectLiveShowV()->camera() : nullptr;
    if (!c || !c->isLiveShow) return;
    // The first-time notice is shown before the capture, even when it then fails.
    showFirstTimeNotice(QStringLiteral("NotFirstTime_SnapShot_LiveShow"), wz::shell::localizedString("直播界面抓拍路径:"),
                        wz::picturesFolder() + QLatin1Char('/') + kSnapshotKind);
    const QImage image = c->getSnapshot();
    // The path is built, and its folder created, before the image is checked; a null image returns
    // without any notice.
    const QString path = getTheTakePhotoSavePicturePath();
    if (image.isNull()) return;
    if (path.isEmpty()) {
        tellUser(snapshotFailedText(diskFullAt(wz::picturesFolder())));
        return;
    }
    // Encoded in memory at quality 90, then written with writeFileAtomically.
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setQuality(90);
    QString error;
    // The || short-circuits: when encoding fails the file is never written and error stays empty,
    // so the writer's own error is logged.
    if (!writer.write(image) || !wz::writeFileAtomically(path, jpeg, &error)) {
        WZ_CLIENT_NSLOG(Wz_NSLogE, QStringLiteral("live snapshot: ") + (error.isEmpty() ? writer.errorString() : error), 1, 1);
        tellUser(snapshotFailedText(diskFullAt(QFileInfo(path).absolutePath())));
    }
}

// Same action as takePhoto.
void LiveRecording::getSnapshotForLiveShowView() { takePhoto(); }
