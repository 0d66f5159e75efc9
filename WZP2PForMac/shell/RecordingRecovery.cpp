/*
 * Picks up what an interrupted run left under the media folder. recoverInterruptedRecordings takes
 * each ".part" file in path order and lets finishPartRecording judge it, then renames a finished
 * one to its name without ".part", never over an existing file. A finished file whose path fits
 * the kind/uid/day/file layout gets a local-video row unless one is there already; any other is
 * renamed aside as ".damaged". The staging removers clear half-written download folders, and each
 * step is logged to stderr.
 */
#include "WZP2PForMac/shell/RecordingRecovery.h"

#include "WZP2PForMac/database/DataBase.h"
#include "WZP2PForMac/database/UserInfoModel.h"
#include "WzP2PSDK/video/wz_rec_mp4old.h"
#include "platform/foundation/Paths.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTime>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace wz::shell {

// These are the top folders under the media folder: recordingRowFor requires the first path
// component to be one of them, and removeAbandonedDownloads walks the second.
QString liveRecordingsFolderName() { return QStringLiteral("Folder_RecordVideo_LiveShow"); }
QString downloadsFolderName() { return QStringLiteral("Folder_Download_OnlineVideo"); }

namespace {

const QString kPart = QStringLiteral(".part");
const QString kJournal = QStringLiteral(".journal");
const QString kDamaged = QStringLiteral(".damaged");

void runLog(const QString &line) {
    std::fprintf(stderr, "recording recovery: %s\n", line.toLocal8Bit().constData());
    std::fflush(stderr);
}

// Renames without ever replacing a file; false with errno set otherwise.
bool renameNoReplace(const QString &from, const QString &to) {
    const QByteArray f = QFile::encodeName(from), t = QFile::encodeName(to);
    // RENAME_NOREPLACE makes the rename fail with EEXIST rather than replace, in one step.
    if (::renameat2(AT_FDCWD, f.constData(), AT_FDCWD, t.constData(), RENAME_NOREPLACE) == 0) return true;
    // EINVAL or ENOSYS mean the flag is unsupported; any other errno, EEXIST included, is a
    // refusal left for the caller.
    if (errno != EINVAL && errno != ENOSYS) return false;
    // A file system without the flag: a link fails where a file exists.
    if (::link(f.constData(), t.constData()) != 0) return false;
    ::unlink(f.constData());
    return true;
}

// The ".part" files under the folder, never through a link, in path order.
QStringList partFiles(const QString &folder) {
    QStringList out;
    QDirIterator it(folder, {QStringLiteral("*.part")}, QDir::Files | QDir::Hidden | QDir::NoSymLinks,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) out.append(it.next());
    out.sort();
    return out;
}

// "<name>.damaged", or "<name>.damaged.2" and on when that is taken.
bool keepAside(const QString &part, const QString &finalPath, QString *aside) {
    // At most 99 names are tried: finalPath "a.mp4" gives "a.mp4.damaged", then "a.mp4.damaged.2"
    // and so on; any error but EEXIST stops at once with errno kept.
    for (int n = 1; n < 100; ++n) {
        *aside = finalPath + kDamaged + (n > 1 ? QStringLiteral(".%1").arg(n) : QString());
        if (renameNoReplace(part, *aside)) {
            if (QFileInfo::exists(part + kJournal)) renameNoReplace(part + kJournal, *aside + kJournal);
            return true;
        }
        if (errno != EEXIST) return false;
    }
    return false;
}

// The staging folders of downloads: QTemporaryDir's six random letters and digits.
bool isDownloadStaging(const QString &name) {
    static const QRegularExpression form(QStringLiteral("^\\.part-[A-Za-z0-9]{6}$"));
    return form.match(name).hasMatch();
}

bool addRow(DataBase &db, const LocalVideoFields &row) {
    // A row with the same date-and-start string and uid means the file is listed already, so a
    // repeated recovery adds no second row and reports false.
    if (!db.showOneLocalVideoWithTimeStrAndUIDStr(row.dateAndStartTimeStr, row.uidStr).isEmpty()) return false;
    return db.insertIntoLocalVideosListWithAnlocalVideo(row);
}

}  // namespace

FinishedPart finishPartRecording(const QString &part) {
    FinishedPart f;
    const QByteArray path = QFile::encodeName(part);
    // With a journal beside it, the outcome rests on MP4_RecoverFile alone: nonzero fails with the
    // code in hex, zero gives the duration and any count of samples left out.
    if (QFileInfo::exists(part + kJournal)) {
        MP4RecoveryReport rep;
        const int rc = MP4_RecoverFile(path.constData(), &rep);
        if (rc != 0) {
            f.note = QStringLiteral("its journal does not rebuild it (code 0x%1)").arg(rc, 0, 16);
            return f;
        }
        f.ok = true;
        f.durationMs = rep.durationMs;
        if (rep.samplesLeftOut)
            f.note = QStringLiteral("%1 samples cut short left out").arg(rep.samplesLeftOut);
        return f;
    }
    // Without a journal only an MP4 can be judged: "x.mp4.part" goes on to be opened, while
    // "x.avi.part" is given up.
    if (!part.chopped(kPart.size()).endsWith(QStringLiteral(".mp4"))) {
        f.note = QStringLiteral("a download cut short, which cannot be finished");
        return f;
    }
    MP4Reader *reader = nullptr;
    if (MP4_CreateReader(&reader, path.constData(), 0) != 0 || !reader) {
        f.note = QStringLiteral("incomplete and without its journal");
        return f;
    }
    // The file counts as finished only if the reader reports at least one video or audio count;
    // the reader is freed either way.
    f.ok = reader->videoCount + reader->audioCount > 0;
    f.durationMs = reader->duration;
    MP4_DestroyReader(reader);
    if (!f.ok) f.note = QStringLiteral("it holds no sample");
    return f;
}

std::optional<LocalVideoFields> recordingRowFor(const QString &mediaFolder, const QString &path, int64_t durationMs) {
    // The path relative to the media folder must be exactly kind/uid/day/file. The file name must
    // be the day folder's name, an underscore, six digits for HHmmss and an extension.
    const QStringList parts = QDir(mediaFolder).relativeFilePath(path).split(QLatin1Char('/'));
    if (parts.size() != 4) return std::nullopt;
    const QString &kind = parts[0], &uid = parts[1], &day = parts[2], &file = parts[3];
    const bool download = kind == downloadsFolderName();
    if ((!download && kind != liveRecordingsFolderName()) || !wz::isSafePathComponent(uid)) return std::nullopt;
    static const QRegularExpression dayForm(QStringLiteral("^\\d{8}$"));
    const QRegularExpressionMatch name =
        QRegularExpression(QStringLiteral("^%1_(\\d{6})\\.(\\w+)$").arg(QRegularExpression::escape(day))).match(file);
    const QTime start = QTime::fromString(name.captured(1), QStringLiteral("HHmmss"));
    // A name that does not match leaves an empty capture and so an invalid start. The three checks
    // together reject it, as they reject a start such as "256000".
    if (!dayForm.match(day).hasMatch() || !name.hasMatch() || !start.isValid()) return std::nullopt;

    // Recordings are cut at midnight: the end stays on the start's day.
    const int lasted = int((durationMs + 500) / 1000);
    // The duration rounds to whole seconds and the end is capped at 235959. For example, a start
    // of 23:59:00 (86340 s) lasting 125400 ms gives 125 s, so 86465, capped to 86399.
    const int endSecond = std::min(start.msecsSinceStartOfDay() / 1000 + lasted, 24 * 3600 - 1);
    LocalVideoFields row;
    row.uidStr = uid;
    row.dateStr = day;
    row.startTimeStr = name.captured(1);
    row.endTimeStr = QTime(0, 0).addSecs(endSecond).toString(QStringLiteral("HHmmss"));
    row.dateAndStartTimeStr = day + row.startTimeStr;
    row.vidRecType = download ? 2 : 0;  // a download's own kind is not in its path: a plan recording
    row.typeStr = name.captured(2);
    row.isDownLoad = download;
    return row;
}

QList<RecoveredRecording> recoverInterruptedRecordings(DataBase *db, const QString &mediaFolder) {
    QList<RecoveredRecording> out;
    if (mediaFolder.isEmpty() || !QFileInfo(mediaFolder).isDir()) return out;
    for (const QString &part : partFiles(mediaFolder)) {
        const QString finalPath = part.chopped(kPart.size());
        RecoveredRecording rec;
        const FinishedPart f = finishPartRecording(part);
        rec.note = f.note;
        // Only a finished file is renamed. If its final name is taken or the rename fails,
        // rec.finished stays false and it is moved aside as damaged, like an unfinished one.
        if (f.ok && !renameNoReplace(part, finalPath)) {
            rec.note = errno == EEXIST ? QStringLiteral("a file named %1 is there already").arg(finalPath)
                                       : QStringLiteral("it cannot be renamed: %1").arg(QString::fromLocal8Bit(std::strerror(errno)));
        } else if (f.ok) {
            rec.finished = true;
            rec.path = finalPath;
            rec.durationMs = f.durationMs;
        }
        if (rec.finished) {
            // With no database, or a path outside the kind/uid/day/file layout, the file is still
            // finished but rowAdded stays false.
            if (db) {
                if (const auto row = recordingRowFor(mediaFolder, finalPath, f.durationMs)) rec.rowAdded = addRow(*db, *row);
            }
            runLog(QStringLiteral("finished %1 (%2 s%3%4)")
                       .arg(finalPath)
                       .arg(double(rec.durationMs) / 1000.0, 0, 'f', 1)
                       .arg(rec.rowAdded ? QStringLiteral(", listed") : QString())
                       .arg(rec.note.isEmpty() ? QString() : QStringLiteral(", ") + rec.note));
        } else if (keepAside(part, finalPath, &rec.path)) {
            runLog(QStringLiteral("kept aside %1: %2").arg(rec.path, rec.note));
        } else {
            // When no ".damaged" name can be taken, the part file stays where it was, and errno
            // from keepAside's last try goes into the log.
            rec.path = part;
            runLog(QStringLiteral("left %1 as it is (%2); it cannot be moved aside: %3")
                       .arg(part, rec.note, QString::fromLocal8Bit(std::strerror(errno))));
        }
        out.append(rec);
    }
    if (!out.isEmpty()) {
        // The second count is every entry not finished, so files left in place are counted as kept
        // aside too.
        const auto finished = std::count_if(out.begin(), out.end(), [](const RecoveredRecording &r) { return r.finished; });
        runLog(QStringLiteral("%1 recordings left unfinished by the last run: %2 finished, %3 kept aside")
                   .arg(out.size())
                   .arg(finished)
                   .arg(out.size() - finished));
    }
    return out;
}

int removeDownloadStagingIn(const QString &dayFolder, const QString &keep) {
    int removed = 0;
    // The keep path is compared as an absolute path, so a relative keep still matches; an empty
    // keep spares nothing.
    const QString kept = keep.isEmpty() ? QString() : QFileInfo(keep).absoluteFilePath();
    const QFileInfoList found =
        QDir(dayFolder).entryInfoList(QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot | QDir::NoSymLinks);
    for (const QFileInfo &f : found) {
        if (!isDownloadStaging(f.fileName()) || f.absoluteFilePath() == kept) continue;
        // QDir::removeRecursively never follows a link out of the folder.
        if (QDir(f.absoluteFilePath()).removeRecursively()) {
            ++removed;
            runLog(QStringLiteral("removed %1, a download cut short").arg(f.absoluteFilePath()));
        } else {
            runLog(QStringLiteral("cannot remove %1, a download cut short").arg(f.absoluteFilePath()));
        }
    }
    return removed;
}

int removeAbandonedDownloads(const QString &mediaFolder) {
    int removed = 0;
    const QDir downloads(mediaFolder + QLatin1Char('/') + downloadsFolderName());
    const auto subfolders = [](const QDir &d) {
        return d.entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks, QDir::Name);
    };
    // The walk goes through downloads/<camera>/<day> in name order and passes no folder to keep,
    // so every staging folder found is removed, including one a download is still writing.
    for (const QFileInfo &camera : subfolders(downloads))
        for (const QFileInfo &day : subfolders(QDir(camera.absoluteFilePath())))
            removed += removeDownloadStagingIn(day.absoluteFilePath());
    return removed;
}

}  // namespace wz::shell
