#pragma once
// Files the client writes where the user keeps them (snapshots, recordings,
// downloads): a name that comes from outside forms a path component only
// through checkedPathComponent; a file is written as a ".part" file in its
// final folder, created exclusively and never through a link, and renamed
// into place only once it is complete.
#include <QByteArray>
#include <QString>

#include <optional>

namespace FilesBeingWritten {

// The name itself when it may name one folder or file: not empty, not "."
// or "..", and without "/" or NUL. Nothing otherwise.
std::optional<QString> checkedPathComponent(const QString &name);

// A hidden ".part" name in the folder of `finalPath` that nothing else uses
// now: "." + the final name's base + a random part + ".part". The caller
// creates it exclusively (createExclusively, or a writer that does).
QString partPathFor(const QString &finalPath);

// Creates the file exclusively with mode 0644, refusing an existing file and
// a link; the open descriptor, or -1 with errno set.
int createExclusively(const QString &path);

// Writes the bytes to a fresh ".part" file beside `finalPath` and renames it
// over `finalPath`; the part is removed on any failure. False with a reason.
bool writeFileAtomically(const QString &finalPath, const QByteArray &bytes, QString *error = nullptr);

enum class MoveResult { Moved, TargetExists, Failed };
// Renames `from` to `to` unless something exists at `to`, in one step.
MoveResult moveWithoutReplacing(const QString &from, const QString &to);

}  // namespace FilesBeingWritten
