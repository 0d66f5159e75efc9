#pragma once
// Live recordings and snapshots. A recording runs in segments of at most
// 300 s that never span midnight: each segment is written as "<name>.part"
// in its dated folder, and once the camera has finished the file it is
// either renamed into place and given its tab_LocalVideos row, or deleted.
// Snapshots are JPEG files written the same way. Main thread; the camera's
// own writing runs on its recording thread.
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>

#include <chrono>
#include <memory>

class LiveShowSingleView;
class LiveShowViewController;
class LocalVideoItem;
class MyDefCamera;

class LiveRecording {
public:
    explicit LiveRecording(LiveShowViewController &page) : page_(page) {}
    QString getTheRecordSaveVideoPathWithUIDStr(const QString &uid);
    QString getTheTakePhotoSavePicturePath();
    bool shouldSaveRecordWithTheCamera(const std::shared_ptr<MyDefCamera> &camera);
    void startRecordWithTheCameraAndSingleView(const std::shared_ptr<MyDefCamera> &camera, LiveShowSingleView *window);
    void stopRecordingForTheCamera(const std::shared_ptr<MyDefCamera> &camera);
    void stopRecordToSaveVideoItemInfoWithCamera(const std::shared_ptr<MyDefCamera> &camera);
    void showNoticeForRecordingForTheFirstTime();
    void recordVideoForLiveShowView();
    void startRecordVideoWithTheDeviceItemUID(const QString &uid);
    void stopRecordVideoWithTheDeviceItemUID(const QString &uid);
    void startRecordTheVideo();
    void stopRecordTheVideo();
    void takePhoto();
    void getSnapshotForLiveShowView();

    // Whether a stopped segment is kept, and the end time its row gets. A
    // segment is big from 1000 bytes; it is long when its end is more than
    // 1 s after its start. With the midnight rule, a segment stopped at or
    // after the midnight that closed its day is kept when big, ending
    // "235959".
    struct SegmentEnd {
        bool keep = false;
        QString endTime;
    };
    static SegmentEnd segmentEnd(qint64 bytes, const LocalVideoItem &item, const QDateTime &now,
                                 const QDateTime &todayLastDate, bool midnightRule);
    static constexpr qint64 kBigSegmentBytes = 1000;
    // How long a stopped segment waits for the camera to report its file's
    // end before it is decided all the same.
    static constexpr std::chrono::milliseconds kFileEndTimeout{15000};
    // How long the notice of a failed recording or snapshot stays.
    static constexpr double kFailureNoticeSeconds = 3.5;

    // The camera has finished the recording file at `partPath` (empty: its
    // oldest stopped segment), or could not write it (`failed`: a full disk).
    // A failed running segment ends here. The segment is decided now: only a
    // file that plays is renamed into place and listed; one its writer could
    // not end is finished from its sample journal, or left for the next
    // start to finish. After a failure the user is told what became of it.
    void recordingFileEnded(const std::shared_ptr<MyDefCamera> &camera, const QString &partPath, bool failed);

    // What became of a decided segment's file. A file that does not play
    // and has no journal stays as it is; the next start keeps it aside.
    enum class SegmentFile { Deleted, Listed, LeftForNextStart, Unplayable };
    // The notice after a recording that could not be written, or a snapshot
    // that could not be saved; `diskFull` when the folder has no room left.
    static QString recordingFailedText(SegmentFile file, bool diskFull);
    static QString snapshotFailedText(bool diskFull);
    // Whether the folder's file system has no room left for media.
    static bool diskFullAt(const QString &folder);
    static constexpr qint64 kDiskFullBytes = 8 * 1024 * 1024;

private:
    // What a stopped segment needs once its file is finished.
    struct Segment {
        QString partPath, finalPath;
        std::shared_ptr<LocalVideoItem> item;
        QDateTime stoppedAt, todayLastDate;
        bool midnightRule = false;
        quint64 id = 0;
    };
    QString datedFolder(const QString &base, const QString &kind, const QString &uid, const QDateTime &now);
    // The new pending segment's id, or 0 when the camera had none running.
    quint64 endSegment(const std::shared_ptr<MyDefCamera> &camera, bool midnightRule);
    SegmentFile keepOrDelete(const Segment &segment);
    void tellUser(const QString &text);
    void stopByHand(const std::shared_ptr<MyDefCamera> &camera);
    void showFirstTimeNotice(const QString &key, const QString &text, const QString &folder);

    LiveShowViewController &page_;
    QHash<QString, QList<Segment>> pending_;  // by UID, oldest first
    quint64 lastSegment_ = 0;
};
