/*
 * Helpers over QDir, QFileInfo, lstat and std::filesystem that report failure only through their
 * results: 0, false or nothing removed. Paths reach the system as the bytes QFile::encodeName
 * gives.
 */
#include "WZP2PForMac/shell/FileDeal.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <filesystem>
#include <system_error>

#include <sys/stat.h>

namespace FileDeal {
namespace {

// The path goes through QFile's local encoding, so std::filesystem sees the same bytes as lstat
// and Qt.
std::filesystem::path fsPath(const QString &path) { return std::filesystem::path(QFile::encodeName(path).toStdString()); }

}  // namespace

bool creatDirectoryWithPath(const QString &path) {
    if (path.isEmpty()) return false;
    // An existing plain file at the path also counts as success.
    if (fileIsExistOfPath(path)) return true;
    return QDir().mkpath(path);
}

bool fileIsExistOfPath(const QString &path) { return !path.isEmpty() && QFileInfo::exists(path); }

int64_t getFileSizeAtPath(const QString &path) {
    struct stat st {};
    // lstat gives a link's own size, not its target's. An empty path or any lstat error gives 0.
    if (path.isEmpty() || ::lstat(QFile::encodeName(path).constData(), &st) != 0) return 0;
    return int64_t(st.st_size);
}

// This divides by 1000, not 1024, so a 2048-byte file gives 2.048.
double folderGetKBSizeAtPath(const QString &path) { return double(getFileSizeAtPath(path)) / 1000.0; }

double folderSizeAtPath(const QString &path) {
    if (!fileIsExistOfPath(path)) return 0;
    std::error_code ec;
    int64_t total = 0;
    // Symbolic links are counted as themselves and not followed, so a link
    // back up the tree cannot loop.
    for (auto it = std::filesystem::recursive_directory_iterator(
             fsPath(path), std::filesystem::directory_options::skip_permission_denied, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
        // Each entry is sized by its own lstat, so folders add their directory entry size too.
        total += getFileSizeAtPath(QFile::decodeName(it->path().c_str()));
    }
    // For example, 3145728 bytes give 3.0. An error while opening gives 0, and an error while
    // stepping ends the walk with the total so far.
    return double(total) / 1048576.0;
}

bool removeFileOfURL(const QUrl &url) {
    if (!url.isLocalFile()) return false;
    const QString path = url.toLocalFile();
    // A path that is already missing counts as removed.
    if (!fileIsExistOfPath(path)) return true;
    std::error_code ec;
    std::filesystem::remove_all(fsPath(path), ec);
    return !ec;
}

}  // namespace FileDeal
