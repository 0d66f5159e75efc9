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

    // The camera has finished (or failed) a recording file: the oldest
    // stopped segment of the camera is decided now.
    void recordingFileEnded(const std::shared_ptr<MyDefCamera> &camera);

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
    void endSegment(const std::shared_ptr<MyDefCamera> &camera, bool midnightRule);
    void keepOrDelete(const Segment &segment);
    void stopByHand(const std::shared_ptr<MyDefCamera> &camera);
    void showFirstTimeNotice(const QString &key, const QString &text, const QString &folder);

    LiveShowViewController &page_;
    QHash<QString, QList<Segment>> pending_;  // by UID, oldest first
    quint64 lastSegment_ = 0;
};
