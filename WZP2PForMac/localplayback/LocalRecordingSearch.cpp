/*
 * Finds the local recording files of one camera and day and keeps tab_LocalVideos in step with
 * them. dayFolder builds the folder path and refuses an unsafe UID or day text; both other methods
 * start from it and do nothing on an empty path. scanFolder walks the folder, reads each start
 * time from the file name, keeps the in-range ones that have a row, and sorts them. dropStaleRows
 * goes the other way, from every row to its expected file.
 */
#include "WZP2PForMac/localplayback/LocalRecordingSearch.h"

#include "WZP2PForMac/database/DataBase.h"
#include "WZP2PForMac/database/DbSchema.h"
#include "WZP2PForMac/shell/FileDeal.h"
#include "WZP2PForMac/shell/RecordingRecovery.h"
#include "WzP2PSDK/control/LocalVideoItem.h"
#include "platform/foundation/Paths.h"

#include <QDir>
#include <QDirIterator>

#include <algorithm>

namespace wz::localplay {

namespace S = DbSchema;

QString kindFolderName(RecordingKind kind) {
    return kind == RecordingKind::Live ? wz::shell::liveRecordingsFolderName() : wz::shell::downloadsFolderName();
}

QString LocalRecordingSearch::dayFolder(RecordingKind kind, const QString &uid, const QString &day) const {
    if (!wz::isSafePathComponent(uid) || !wz::isSafePathComponent(day)) return {};
    return mediaFolder_ + QLatin1Char('/') + kindFolderName(kind) + QLatin1Char('/') + uid + QLatin1Char('/') + day;
}

namespace {

// Every path below `folder`, folders included, relative to it, in text order.
QStringList subpaths(const QString &folder) {
    QStringList out;
    const QDir base(folder);
    // Folders and hidden or system entries are listed too, and each goes through the same name
    // test and row lookup. QDirIterator gives no fixed order, hence the sort.
    QDirIterator it(folder, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) out.append(base.relativeFilePath(it.next()));
    out.sort();
    return out;
}

// The start time a file's name carries: the text after the last "<day>_"
// of its name without the extension.
QString startTimeOf(RecordingKind kind, const QString &subpath, const QString &day) {
    QString name = subpath;
    // Example for a live file "<day>_120000.mp4": the name loses ".mp4", and the part after the
    // last "<day>_" is "120000". Other kinds keep only the text before the first dot. A name
    // without the marker is used whole as the start.
    if (kind == RecordingKind::Live) name.remove(QStringLiteral(".mp4"));
    else name = name.section(QLatin1Char('.'), 0, 0);
    const QString marker = day + QLatin1Char('_');
    const qsizetype at = name.lastIndexOf(marker);
    return at < 0 ? name : name.mid(at + marker.size());
}

}  // namespace

QList<FoundRecording> LocalRecordingSearch::scanFolder(RecordingKind kind, const QString &uid, const QString &day,
                                                       const QString &start, const QString &end) const {
    QList<FoundRecording> found;
    const QString folder = dayFolder(kind, uid, day);
    if (folder.isEmpty()) return found;
    for (const QString &subpath : subpaths(folder)) {
        const QString t = startTimeOf(kind, subpath, day);
        // Plain text comparison, which orders the fixed-width "HHmmss" texts by time: "083000"
        // lies between "000000" and "235959".
        if (t < start || t > end) continue;
        // The row's key text is the day followed by the start. Only the first row found is used.
        const SqlRows rows = db_.showOneLocalVideoWithTimeStrAndUIDStr(day + t, uid);
        if (rows.isEmpty()) continue;  // a file without its row is not listed
        found.append({LocalVideoItem::initWithDict(rows.first()), folder + QLatin1Char('/') + subpath});
    }
    // Recording and path sort together, so each row keeps its own file.
    std::stable_sort(found.begin(), found.end(), [](const FoundRecording &a, const FoundRecording &b) {
        if (a.item->dateAndStartTimeStr() != b.item->dateAndStartTimeStr())
            return a.item->dateAndStartTimeStr() < b.item->dateAndStartTimeStr();
        return a.path < b.path;
    });
    return found;
}

int LocalRecordingSearch::dropStaleRows(RecordingKind kind, const QString &uid, const QString &day) const {
    const QString folder = dayFolder(kind, uid, day);
    if (folder.isEmpty()) return 0;
    const bool downloads = kind == RecordingKind::Download;
    int dropped = 0;
    for (const QVariantMap &row : db_.showAllLocalVideoItemModel()) {
        const auto item = LocalVideoItem::initWithDict(row);
        if (item->dateStr() != day || item->uidStr() != uid || item->isDownLoad() != downloads) continue;
        // The file is looked for directly in the day folder, as <day>_<start>.<type>.
        const QString file = item->dateStr() + QLatin1Char('_') + item->startTimeStr() + QLatin1Char('.') + item->typeStr();
        if (FileDeal::fileIsExistOfPath(folder + QLatin1Char('/') + file)) continue;
        // Only this recording's row: other cameras and the other kind may
        // share its start time.
        const SqlKeyValues one{{S::dev_uid, row.value(S::dev_uid)},     {S::dateTime, row.value(S::dateTime)},
                               {S::startTime, row.value(S::startTime)}, {S::videoType, row.value(S::videoType)},
                               {S::isDownLoad, row.value(S::isDownLoad)}};
        // Counted only when the database reports the delete as done.
        if (db_.deleteOneUserOfOurLocalVideosListWithDeleteConditionDict(one)) ++dropped;
    }
    return dropped;
}

}  // namespace wz::localplay
