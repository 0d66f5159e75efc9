// Services of the remote playback page: the snapshot of the picture being
// played, and ending a live recording of a camera about to be searched.
#include "WZP2PForMac/onlineplayback/OnlinePlayBackViewController.h"

#include "WZP2PForMac/database/DataBase.h"
#include "WZP2PForMac/onlineplayback/OnlineDownload.h"
#include "WZP2PForMac/onlineplayback/OnlinePasswordChange.h"
#include "WZP2PForMac/onlineplayback/OnlinePlayback.h"
#include "WZP2PForMac/onlineplayback/OnlineSearchBottomView.h"
#include "WZP2PForMac/shell/AddOrRemoveOneThinFilm.h"
#include "WZP2PForMac/shell/AddProgressView.h"
#include "WZP2PForMac/shell/ChoseDateButton.h"
#include "WZP2PForMac/shell/FileDeal.h"
#include "WZP2PForMac/shell/Geometry.h"
#include "WZP2PForMac/shell/MessageWindowHost.h"
#include "WZP2PForMac/shell/TitledDialog.h"
#include "WZP2PForMac/shell/ShellStyle.h"
#include "WZP2PForMac/shell/UserDefaultsKeys.h"
#include "WzP2PSDK/control/MyDefCamera.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/UserDefaults.h"

#include <QBuffer>
#include <QDateTimeEdit>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QMenu>

namespace {

// Snapshots go under the Pictures folder in this folder, then the camera UID, then the day.
const QString kSnapshotFolder = QStringLiteral("Folder_TakePhoto_OnlineVideo");
constexpr int kJpegQuality = 90;

QString snapshotRoot() { return QDir(wz::picturesFolder()).filePath(kSnapshotFolder); }

}  // namespace

QString OnlinePlayBackViewController::getTheTakePhotoSavePicturePath()
{
    // Returns empty when there is no camera or its UID cannot be used as a single path component.
    if (!wzCamera_ || !wz::isSafePathComponent(wzCamera_->uid()))
        return {};
    const QString uid = wzCamera_->uid();
    // The day chosen in the search panel names the folder; today's date is used only when the
    // panel is absent.
    const QDate day = bottomV_ ? bottomV_->choseDate_Btn()->datePicker()->date() : QDate::currentDate();
    const QString folder = QDir(snapshotRoot()).filePath(uid + QLatin1Char('/') + day.toString(QStringLiteral("yyyyMMdd")));
    // Empty when the folder cannot be created, so takePhoto then writes nothing.
    if (!FileDeal::creatDirectoryWithPath(folder))
        return {};
    // The name has one-second resolution, so two snapshots within the same second get the same
    // path.
    return QStringLiteral("%1/%2%3.png")
        .arg(folder, QStringLiteral("PIC_"), QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd_HHmmss")));
}

void OnlinePlayBackViewController::takePhoto()
{
    if (!playback_->isPlaying() || !wzCamera_)
        return;
    // Only the first snapshot shows the folder path, for 3.5 seconds; the stored flag suppresses
    // it afterwards.
    if (!defaults_.boolForKey(wz::keys::kNotFirstTime_SnapShot_OnlinePlay)) {
        AddProgressView::addProgressViewWithTime(
            view_, 3.5, true, wz::shell::localizedString("远程回放抓拍路径:") + QDir::toNativeSeparators(snapshotRoot()));
        defaults_.setBool(true, wz::keys::kNotFirstTime_SnapShot_OnlinePlay);
    }
    const QString path = getTheTakePhotoSavePicturePath();
    const QImage picture = wzCamera_->getSnapshot();
    if (path.isEmpty() || picture.isNull())
        return;
    // JPEG data, as every snapshot of the client is, under its ".png" name.
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    // The file is written only if JPEG encoding into the buffer succeeded.
    if (picture.save(&buffer, "JPEG", kJpegQuality))
        wz::writeFileAtomically(path, jpeg);
}

bool OnlinePlayBackViewController::shouldSaveRecordWithTheCamera(const std::shared_ptr<MyDefCamera> &camera) const
{
    // A recording is worth keeping only when its temporary file measures at least 1 KB.
    return camera && FileDeal::folderGetKBSizeAtPath(camera->tempRecordPath) >= 1;
}

void OnlinePlayBackViewController::stopRecordingForTheCamera(const std::shared_ptr<MyDefCamera> &camera)
{
    if (!camera)
        return;
    camera->stopRecording();
    camera->isRecording = false;
    // Measured after stopRecording, so the finished file is what gets sized.
    const bool keep = shouldSaveRecordWithTheCamera(camera);
    const std::shared_ptr<LocalVideoItem> item = camera->localVidIntem();
    if (item)
        item->setEndTimeStr(QDateTime::currentDateTime().toString(QStringLiteral("HHmmss")));
    bool kept = false;
    // Besides the size, this needs an item, an end minus start above 1 and a destination path.
    // Only a move that reports Moved lets the row be inserted.
    if (keep && item && item->endTime() - item->startTime() > 1 && !camera->recordPathStr.isEmpty()) {
        // The row follows the file: written only once it is at its final path.
        kept = wz::moveFileWithoutReplacing(camera->tempRecordPath, camera->recordPathStr) == wz::MoveResult::Moved;
        if (kept && store_)
            store_->insertIntoLocalVideosListWithAnlocalVideo(DataBase::localVideoFieldsOf(*item));
    }
    // Every other outcome deletes the temporary file: too small, too short, no item, no
    // destination, or a failed move.
    if (!kept && !camera->tempRecordPath.isEmpty())
        QFile::remove(camera->tempRecordPath);
    // Both paths and the item are cleared, so the next recording starts from nothing.
    camera->recordPathStr.clear();
    camera->tempRecordPath.clear();
    camera->localVidIntem.set(nullptr);
}

void OnlinePlayBackViewController::clickToChangePassword() { passwordChange_->clickToChangePassword(); }

void OnlinePlayBackViewController::presentModal(TitledDialog *window, std::function<void()> willClose)
{
    QWidget *own = view_->window();
    // On close, willClose runs first; the owner's film is removed only if that window still
    // exists; then the modal run ends.
    QObject::connect(window, &TitledDialog::dialogWillClose, window, [own = QPointer<QWidget>(own), willClose] {
        if (willClose)
            willClose();
        if (own)
            AddOrRemoveOneThinFilm::removeTheThinFilm(own);
        ModalSession::shared().stopModal();
    });
    // The dialog is centred on the owner window's frame, and the film goes on before the modal run
    // starts.
    const QRectF frame = wz::geo::centered(QRectF(own->geometry()), QSizeF(window->size()));
    window->move(wz::geo::toPixels(frame).topLeft());
    AddOrRemoveOneThinFilm::addOneThinFilm(own);
    ModalSession::shared().runModalForWindow(window);
}

void OnlinePlayBackViewController::popUpMenu(QMenu &menu, const QPoint &globalPos)
{
    // A set menuPresenter replaces the blocking exec.
    if (menuPresenter)
        menuPresenter(menu, globalPos);
    else
        menu.exec(globalPos);
}

void OnlinePlayBackViewController::tableView(VideoListTableView *, const wz::shell::IndexSet &rows)
{
    // Only the first of the selected rows is used.
    if (!rows.isEmpty())
        download_->tableViewMouseRightToMenuForRows(rows.first());
}

void OnlinePlayBackViewController::rightMouseDown(const QPoint &globalPos) { download_->rightMouseDown(globalPos); }
