#pragma once
// Finds the local recordings of one camera and day: the files in the
// camera's day folder of the live recordings or of the downloads whose start
// lies in a range of times, each listed only when tab_LocalVideos holds its
// row, and the rows of that camera, day and kind whose file has gone.
#include <QList>
#include <QString>

#include <memory>

class DataBase;
class LocalVideoItem;

namespace wz::localplay {

enum class RecordingKind { Live, Download };

// "Folder_RecordVideo_LiveShow" or "Folder_Download_OnlineVideo".
QString kindFolderName(RecordingKind kind);

struct FoundRecording {
    std::shared_ptr<LocalVideoItem> item;
    QString path;  // the file's full path
};

class LocalRecordingSearch {
public:
    // `mediaFolder`: the user's Movies folder with the application's folder.
    LocalRecordingSearch(DataBase &db, QString mediaFolder) : db_(db), mediaFolder_(std::move(mediaFolder)) {}

    // <media folder>/<kind folder>/<uid>/<day>; empty when the UID or the day
    // cannot be a folder name.
    QString dayFolder(RecordingKind kind, const QString &uid, const QString &day) const;

    // The recordings starting from `start` to `end` ("HHmmss", both
    // included), in start order. A missing folder lists nothing.
    QList<FoundRecording> scanFolder(RecordingKind kind, const QString &uid, const QString &day, const QString &start,
                                     const QString &end) const;

    // Deletes the rows of that camera, day and kind whose file is not in the
    // day folder, each by its camera, day, start, extension and kind, so no
    // other row goes with it. Returns the number of rows removed.
    int dropStaleRows(RecordingKind kind, const QString &uid, const QString &day) const;

private:
    DataBase &db_;
    const QString mediaFolder_;
};

}  // namespace wz::localplay
