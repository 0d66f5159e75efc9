#pragma once
// "Show in Finder" on Linux: the folder opens in the desktop's file manager
// (org.freedesktop.FileManager1 over D-Bus, else the desktop's opener for
// folders). No path ever passes through a shell.
#include <QString>

#include <functional>

namespace wz::settings {

// False, and nothing opens, when the folder does not exist.
bool showFolderInFileManager(const QString &folder);

// Replaces how an existing folder is opened (tests; null restores).
using FolderOpener = std::function<bool(const QString &folder)>;
void setFolderOpener(FolderOpener opener);

}  // namespace wz::settings
