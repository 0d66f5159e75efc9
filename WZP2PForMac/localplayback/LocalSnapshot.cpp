/*
 * Builds where local-playback snapshots go and writes one picture to disk. snapshotFolder and
 * snapshotFilePath are meant to be used in turn, the first giving the per-camera, per-day folder
 * and the second a time-stamped file in it. writeSnapshot encodes the RGB picture into an
 * in-memory buffer before anything touches the file, so an encoding failure leaves no file behind.
 */
#include "WZP2PForMac/localplayback/LocalSnapshot.h"

#include "WZP2PForMac/shell/ShellStyle.h"
#include "WzP2PSDK/data/Rgb565ToUIImage.h"
#include "platform/foundation/Paths.h"

#include <QBuffer>
#include <QImage>

namespace wz::localplay {

QString snapshotRootFolder() { return wz::picturesFolder() + QStringLiteral("/Folder_TakePhoto_LocalVideo"); }

QString snapshotFolder(const QString &uid, const QDate &day) {
    // An empty result tells the caller not to build a path at all; the UID is the only part that
    // comes from outside.
    if (!wz::isSafePathComponent(uid)) return {};
    return snapshotRootFolder() + QLatin1Char('/') + uid + QLatin1Char('/') + day.toString(QStringLiteral("yyyyMMdd"));
}

QString snapshotFilePath(const QString &folder, const QDateTime &now) {
    return QStringLiteral("%1/%2%3.png").arg(folder, QStringLiteral("PIC_"), now.toString(QStringLiteral("yyyyMMdd_HHmmss")));
}

QString snapshotNoticeText() {
    // There is no sandbox container here: the path is the user's own.
    return wz::shell::localizedString("本地回放抓拍路径:") + snapshotRootFolder();
}

bool writeSnapshot(const RgbImage &picture, const QString &path) {
    if (picture.isNull() || path.isEmpty()) return false;
    // Wraps the caller's bytes in place as packed 3-byte RGB rows (stride width * 3), so `picture`
    // must stay alive until the save below finishes.
    const QImage image(picture.rgb.data(), picture.width, picture.height, picture.width * 3, QImage::Format_RGB888);
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    // Returns false before any write if encoding fails, so the target path is untouched.
    if (!image.save(&buffer, "JPG", 90)) return false;
    return wz::writeFileAtomically(path, jpeg);
}

}  // namespace wz::localplay
