#pragma once
// Local playback snapshots: the folder and file names they take, and the
// picture written as JPEG (quality 0.9) under a ".png" name, whole or not
// at all.
#include <QDateTime>
#include <QString>

struct RgbImage;

namespace wz::localplay {

// "Folder_TakePhoto_LocalVideo" under the application's Pictures folder.
QString snapshotRootFolder();
// <root>/<uid>/<yyyyMMdd>; empty when the UID cannot be a folder name.
QString snapshotFolder(const QString &uid, const QDate &day);
// "<folder>/PIC_yyyyMMdd_HHmmss.png".
QString snapshotFilePath(const QString &folder, const QDateTime &now);
// The notice shown with the first snapshot: "本地回放抓拍路径:" and the root.
QString snapshotNoticeText();

// Encodes the picture as JPEG at quality 90 and writes it atomically.
bool writeSnapshot(const RgbImage &picture, const QString &path);

}  // namespace wz::localplay
