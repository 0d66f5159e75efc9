#pragma once
// "Show in Finder" on this desktop: the file manager's ShowItems call over
// the session bus with the file's URL, or, when no file manager answers, the
// file's folder opened with the desktop's handler. Nothing goes through a
// shell.
#include <QString>

#include <functional>

namespace wz::localplay {

// The folder that holds `path`: the path without its last component.
QString folderOfFile(const QString &path);

// Asks the file manager to show the file selected; returns at once. The
// fallback runs when the call fails or gets no answer within 3 s.
void showFileInFileManager(const QString &path);

// The folder opener of the fallback (tests watch it).
using OpenFolderHook = std::function<void(const QString &folder)>;
void setOpenFolderHook(OpenFolderHook hook);

}  // namespace wz::localplay
