#pragma once
// File and folder checks the pages use for their snapshot, recording and
// download folders. Failures show only in the results; nothing throws or logs.
#include <QString>
#include <QUrl>

#include <cstdint>

namespace FileDeal {

// True when anything exists at the path; else creates the folder with its
// missing parents and answers whether that worked.
bool creatDirectoryWithPath(const QString &path);
bool fileIsExistOfPath(const QString &path);
// The item's own size attribute (a link's, not its target's); 0 when it is
// missing or cannot be read.
int64_t getFileSizeAtPath(const QString &path);
// The item's own size (not its contents') in units of 1000 bytes; 0 when missing.
double folderGetKBSizeAtPath(const QString &path);
// Megabytes (1048576 bytes) of every entry below the path, folders included,
// at all depths; 0 when the path is missing.
double folderSizeAtPath(const QString &path);
// True when nothing exists at the URL's path; else whether removing the item
// (a folder with its contents) worked. Only file URLs name a path.
bool removeFileOfURL(const QUrl &url);

}  // namespace FileDeal
