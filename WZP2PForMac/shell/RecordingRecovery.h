#pragma once
// Recordings a crash or a power loss left unfinished. Recordings and
// downloads are written as "<name>.part" in their final folder and renamed
// into place when complete; at the next start every ".part" left in the
// media folder is finished from its sample journal (or, when its writer had
// ended it, taken as it is), renamed into place and given its
// tab_LocalVideos row. One that cannot be finished is kept aside as
// "<name>.damaged" (its journal beside it), never deleted. Every outcome goes
// to the run log.
#include <QList>
#include <QString>

#include <cstdint>
#include <optional>

class DataBase;
struct LocalVideoFields;

namespace wz::shell {

// The media folders' kinds, under the user's Movies folder and the
// application's display name.
QString liveRecordingsFolderName();  // "Folder_RecordVideo_LiveShow"
QString downloadsFolderName();       // "Folder_Download_OnlineVideo"

struct RecoveredRecording {
    QString path;           // where the recording is now
    bool finished = false;  // false: kept aside
    bool rowAdded = false;
    int64_t durationMs = 0;
    QString note;  // why it was kept aside, or what was left out
};

// Ends a ".part" recording in place, as the start-up does: from its sample
// journal when its writer left one (a crash, or a disk that was full at the
// end), else it must read as a whole MP4 already. The file is not renamed.
struct FinishedPart {
    bool ok = false;
    int64_t durationMs = 0;
    QString note;  // why it cannot be finished, or what was left out
};
FinishedPart finishPartRecording(const QString &part);

// Finishes every ".part" recording under `mediaFolder`; rows go into `db`
// when there is one. The outcomes, in path order.
QList<RecoveredRecording> recoverInterruptedRecordings(DataBase *db, const QString &mediaFolder);

// A download writes into a hidden staging folder ".part-XXXXXX" in its day
// folder; one that a killed run left holds only a cut-short stream, which
// cannot be finished. Removes those of one day folder (all but `keep`), or
// of every day folder of the downloads under `mediaFolder`; each removal
// goes to the run log. The number removed.
int removeDownloadStagingIn(const QString &dayFolder, const QString &keep = {});
int removeAbandonedDownloads(const QString &mediaFolder);

// The row of a recording at `path` (its final name) that lasted
// `durationMs`, read from where it lies: <media folder>/<kind
// folder>/<UID>/<yyyyMMdd>/<yyyyMMdd_HHmmss>.<extension>. None when the path
// is not laid out so.
std::optional<LocalVideoFields> recordingRowFor(const QString &mediaFolder, const QString &path, int64_t durationMs);

}  // namespace wz::shell
