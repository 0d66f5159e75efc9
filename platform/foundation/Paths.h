#pragma once
// Where the application keeps its files on Linux. The user's Library folder
// is $XDG_DATA_HOME/<display name>; Pictures, Videos (the Movies folder) and
// Downloads are the XDG user folders, each with a folder named after the
// application's display name.
#include <QFileDevice>
#include <QString>

namespace wz {

// The application's display name: set by the program at start, else the
// application object's display name or name.
QString displayName();
void setDisplayName(const QString &name);

enum class UserFolder { Pictures, Movies, Downloads };

// The XDG user folder itself (no display name), without a trailing slash.
QString userFolder(UserFolder which);

// The folders the application writes into, without a trailing slash.
QString libraryFolder();
QString picturesFolder();
QString moviesFolder();
QString downloadsFolder();

// Creates the folder with its missing parents. When `permissions` is not 0
// the folder itself gets exactly them (also when it existed). Returns false
// with a reason in `error` when the path cannot be made a folder.
bool createFolder(const QString &path, QFileDevice::Permissions permissions = {}, QString *error = nullptr);

// Whether a text from outside (a UID, a device name) may be one component of
// a path: not empty, not "." or "..", and without "/" or NUL.
bool isSafePathComponent(const QString &name);

// Writes `data` as the file at `path` so that no one ever sees a part of it:
// into "<path>.part" in the same folder (created afresh, never through a
// link), flushed to disk, then renamed over `path`. False with a reason in
// `error` when any step fails; the ".part" file is then removed.
bool writeFileAtomically(const QString &path, const QByteArray &data, QString *error = nullptr);

// Renames `from` to `to` in one step unless something exists at `to`
// already: a finished download or recording never replaces a file.
enum class MoveResult { Moved, TargetExists, Failed };
MoveResult moveFileWithoutReplacing(const QString &from, const QString &to);

}  // namespace wz
