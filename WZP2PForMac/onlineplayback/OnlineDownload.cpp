/*
 * Drives the download of one SD-card recording from the online playback page. A right-click picks
 * the row in tableViewMouseRightToMenuForRows and offers a menu in rightMouseDown. The menu opens
 * the download window. Start asks the camera to write into a temporary staging folder inside the
 * day folder. The camera's reports arrive through onDownloadState. A finished file is moved into
 * the day folder without replacing anything and recorded in the database, then the window closes
 * after a delay. item_, saveItem_, staging_ and window_ hold the state of the one download.
 * windowWillClose clears them and stops the camera's transfer.
 */
#include "WZP2PForMac/onlineplayback/OnlineDownload.h"

#include "WZP2PForMac/database/DataBase.h"
#include "WZP2PForMac/onlineplayback/DownloadWindowController.h"
#include "WZP2PForMac/onlineplayback/OnlinePlayBackViewController.h"
#include "WZP2PForMac/onlineplayback/OnlinePlayback.h"
#include "WZP2PForMac/onlineplayback/PictureButton.h"
#include "WZP2PForMac/shell/QMRButton.h"
#include "WZP2PForMac/shell/QMRTextField.h"
#include "WZP2PForMac/shell/RecordingRecovery.h"
#include "WZP2PForMac/shell/ShellStyle.h"
#include "WzP2PSDK/control/CameraIOSessionProtocol.h"
#include "WzP2PSDK/control/LocalVideoItem.h"
#include "WzP2PSDK/control/MyDefCamera.h"
#include "platform/foundation/Dispatch.h"
#include "platform/foundation/Paths.h"

#include <QComboBox>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QTemporaryDir>

using wz::shell::localizedString;

namespace {

// The third failure state (after the file and stream errors).
constexpr int kDownloadStateFailed = 5;
// The online item's event type that marks an alarm recording.
constexpr int32_t kAlarmEvent = 2;
// Recording types stored with the local record: alarm or any other.
constexpr int32_t kAlarmRecording = 1, kOtherRecording = 2;

// Seconds since the epoch, formatted in local time.
QString localText(int64_t seconds, const char *format)
{
    return QDateTime::fromSecsSinceEpoch(seconds).toString(QString::fromLatin1(format));
}

}  // namespace

OnlineDownload::OnlineDownload(OnlinePlayBackViewController &page) : page_(page) {}

OnlineDownload::~OnlineDownload()
{
    // Expires the token that pending delayed closes check, so none of them runs after this object
    // is gone.
    life_.reset();
    if (window_) {
        // Cut before deleting, so the window's close cannot call back into this half-destroyed
        // object.
        QObject::disconnect(window_, nullptr, nullptr, nullptr);
        delete window_.data();
    }
}

QString OnlineDownload::cameraFolder(const QString &uid)
{
    // Empty when the UID cannot be a folder name; the caller treats that as a failed download.
    if (!wz::isSafePathComponent(uid))
        return {};
    return QDir(wz::moviesFolder()).filePath(QStringLiteral("Folder_Download_OnlineVideo/") + uid);
}

double OnlineDownload::progressFor(int total, int curSize, double maximum)
{
    if (total <= 0)
        return 0;
    // A not-yet-finished transfer never reaches the maximum: total 100 with curSize 100 or more
    // counts as 99, giving 0.99 of it; only complete() sets the full value.
    const double s = curSize < total ? double(curSize) : double(total) - 1;
    return maximum * std::max(0.0, s) / double(total);
}

QString OnlineDownload::extensionOf(const QString &path, const QString &startTime)
{
    // The extension is searched after the last occurrence of the start time, so dots before it
    // don't count: path "x/ch1_120000_130000.h265" with start "120000" leaves "_130000.h265",
    // giving "h265". No dot gives an empty extension.
    const qsizetype at = startTime.isEmpty() ? -1 : path.lastIndexOf(startTime);
    const QString tail = at < 0 ? path : path.mid(at + startTime.size());
    const qsizetype dot = tail.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? QString() : tail.mid(dot + 1);
}

// The trailing slash lets a file name be appended directly; empty when no staging folder exists.
QString OnlineDownload::tempDownloadStr() const { return staging_ ? staging_->path() + QLatin1Char('/') : QString(); }

// ------------------------------------------------------------ the menu

void OnlineDownload::tableViewMouseRightToMenuForRows(int row)
{
    const OnlineVideoItems &items = page_.items();
    if (items.empty())
        return;
    // An out-of-range row falls back to the first recording; an empty list leaves the previous
    // candidate.
    candidate_ = row >= 0 && size_t(row) < items.size() ? items[size_t(row)] : items.front();
}

void OnlineDownload::rightMouseDown(const QPoint &globalPos)
{
    // menuOpen_ keeps a second menu from opening while one is up.
    if (page_.canRightMouseDown() && candidate_ && !menuOpen_)
        creatAnMenuForDeviceListWithEvent(globalPos);
    // The candidate lasts one right-click; the menu action must use it before this line runs.
    candidate_.reset();
}

void OnlineDownload::creatAnMenuForDeviceListWithEvent(const QPoint &globalPos)
{
    QMenu menu(localizedString("处理远程文件"), page_.pageView());
    menu.setObjectName(QStringLiteral("onlineDownloadMenu"));
    QAction *item = menu.addAction(localizedString("下载文件"));
    QObject::connect(item, &QAction::triggered, &menu, [this] { creatWindowForDownloadOnlineVideo(); });
    // True only while popUpMenu runs.
    menuOpen_ = true;
    page_.popUpMenu(menu, globalPos);
    menuOpen_ = false;
}

// ------------------------------------------------------------ the window

void OnlineDownload::creatWindowForDownloadOnlineVideo()
{
    // The camera is not asked to download while an online recording is playing.
    if (page_.playback().playingOnlineVidItem()) {
        page_.showNoticeForWrongWithNoticeString(localizedString("请先停止回放！"));
        return;
    }
    const std::shared_ptr<MyDefCamera> camera = page_.wzCamera();
    // A window already open means one download is in progress; a second request is ignored.
    if (!camera || !candidate_ || window_)
        return;
    const QString folder = cameraFolder(camera->uid());
    if (folder.isEmpty() || !wz::createFolder(folder)) {
        page_.showNoticeForWrongWithNoticeString(localizedString("下载失败!"));
        return;
    }
    item_ = candidate_;
    // e.g. "yyyyMMdd_HHmmss" from the start time; its date part, before the underscore, names the
    // day folder that dir_ ends in.
    strDateStr_ = localText(item_->startTime(), "yyyyMMdd_HHmmss");
    dir_ = folder + QLatin1Char('/') + strDateStr_.section(QLatin1Char('_'), 0, 0) + QLatin1Char('/');
    nameStr_.clear();
    saveItem_.reset();

    auto *w = new DownloadWindowController(page_.pageView()->window());
    w->setObjectName(QStringLiteral("DownloadWindowController"));
    window_ = w;
    w->fileName_Label()->setText(item_->titleStr());
    w->filePath_Label()->setText(QDir::toNativeSeparators(dir_));
    w->filePath_Label()->setCursorPosition(0);  // a long path shows its start
    // Disabled and only informational: the STARTED report selects the format the camera actually
    // sends.
    w->fileFormat_PopBtn()->addItems(
        {QStringLiteral("h264"), QStringLiteral("h265"), QStringLiteral("mp4"), QStringLiteral("avi")});
    w->fileFormat_PopBtn()->setEnabled(false);
    QObject::connect(w->downloadStartBtn(), &QPushButton::clicked, w, [this] { clickToStartDownload(); });
    QObject::connect(w->downloadPauseBtn(), &QPushButton::clicked, w, [this] { clickToPauseOrContinueDownload(); });
    // Whatever closes the window, windowWillClose runs and stops the transfer.
    page_.presentModal(w, [this] { windowWillClose(); });
}

void OnlineDownload::setStateText(const QString &text)
{
    if (window_)
        window_->isDownloading_Label()->setText(text);
}

void OnlineDownload::clickToStartDownload()
{
    const std::shared_ptr<MyDefCamera> camera = page_.wzCamera();
    if (!window_ || !item_)
        return;
    // Start is unchecked so the user can try again once the camera is logged in.
    if (!camera || camera->getConnectState() != WZ_CONNECT_STATE_LOGGED_IN) {
        setStateText(localizedString("设备断线，下载失败!"));
        window_->downloadStartBtn()->setChecked(false);
        return;
    }
    isCanDownload_ = true;
    nameStr_.clear();
    progress_ = 0;
    // Drops the staging folder of any earlier attempt before a retry makes a new one.
    removeStaging();
    // A private folder of our own in the day folder takes the camera's file;
    // one that a killed run left there goes first.
    if (wz::createFolder(dir_)) {
        wz::shell::removeDownloadStagingIn(dir_);
        // dir_ ends in '/', so the unique staging folder is made inside the day folder, and the
        // temporary-directory object deletes it with its contents when released.
        staging_ = std::make_unique<QTemporaryDir>(dir_ + QStringLiteral(".part-XXXXXX"));
    }
    if (!staging_ || !staging_->isValid()) {
        staging_.reset();
        setStateText(localizedString("下载失败!"));
        window_->downloadStartBtn()->setChecked(false);
        return;
    }
    // The camera writes into the staging folder, under the start time as the file name.
    downloadOnlineVideoWithPathStrDir(tempDownloadStr(), strDateStr_);
    // The record is in place before the camera's first report is handled.
    saveItem_ = LocalVideoItem::initWithUidStr(camera->uid(), strDateStr_.section(QLatin1Char('_'), 0, 0),
                                               localText(item_->startTime(), "HHmmss"),
                                               localText(item_->endTime(), "HHmmss"),
                                               item_->eventType() == kAlarmEvent ? kAlarmRecording : kOtherRecording,
                                               QStringLiteral("h264"), true);
    // Start stays disabled for the rest of this window; retrying means reopening it.
    window_->downloadStartBtn()->setEnabled(false);
}

void OnlineDownload::downloadOnlineVideoWithPathStrDir(const QString &dir, const QString &name)
{
    if (const std::shared_ptr<MyDefCamera> camera = page_.wzCamera())
        camera->startDownloadRecording3(OnlineVideoItem::getTimeDay(item_->startTime()), dir, name, 2);
}

void OnlineDownload::onDownloadState(int total, int curSize, int state, const QString &path)
{
    if (!saveItem_ || !staging_)
        return;  // a report of a download this page no longer runs
    switch (state) {
    case WZ_DOWNLOAD_STATE_STARTED: {
        // The extension is taken from the part of the path after the start time, as extensionOf
        // describes.
        const QString ext = extensionOf(path, saveItem_->startTimeStr());
        saveItem_->setTypeStr(ext);
        // Remembered so complete() can find the file in the staging folder.
        nameStr_ = QFileInfo(path).fileName();
        if (window_)
            window_->fileFormat_PopBtn()->setCurrentIndex(window_->fileFormat_PopBtn()->findText(ext));
        break;
    }
    case WZ_DOWNLOAD_STATE_PROGRESS:
        setStateText(localizedString("正在下载，请稍后…"));
        if (window_) {
            auto *slider = window_->downloadProgressSlider();
            progress_ = progressFor(total, curSize, slider->maximum());
            slider->setValue(progress_);
        }
        break;
    case WZ_DOWNLOAD_STATE_FINISHED:
        complete();
        break;
    case WZ_DOWNLOAD_STATE_FILE_ERROR:
    case WZ_DOWNLOAD_STATE_STREAM_ERROR:
    case kDownloadStateFailed:
        // A lost session has said so already; the broken stream follows from it.
        if (isCanDownload_)
            setStateText(localizedString("下载失败!"));
        removeStaging();
        break;
    default:
        break;
    }
}

void OnlineDownload::complete()
{
    if (!window_)
        return;
    window_->downloadCancelBtn()->setEnabled(false);
    auto *slider = window_->downloadProgressSlider();
    progress_ = slider->maximum();
    slider->setValue(progress_);
    // Moves only when the camera reported a file name; an existing file of that name in the day
    // folder blocks the move.
    const QString from = tempDownloadStr() + nameStr_;
    const bool moved = !nameStr_.isEmpty() &&
                       wz::moveFileWithoutReplacing(from, dir_ + nameStr_) == wz::MoveResult::Moved;
    // Released whether or not the move succeeded, so a failed move also deletes the downloaded
    // copy.
    removeStaging();
    if (!moved) {
        // The earlier file of the same name stays; this one is gone.
        setStateText(localizedString("下载失败!"));
        window_->downloadCancelBtn()->setEnabled(true);
        return;
    }
    if (DataBase *store = page_.store()) {
        const LocalVideoFields row = DataBase::localVideoFieldsOf(*saveItem_);
        // Inserts the record only if no matching row exists, so downloading the same recording
        // again adds no duplicate.
        if (!store->isExistObjectInLocalVideo_TableForTheCondition(row.rowValues()))
            store->insertIntoLocalVideosListWithAnlocalVideo(row);
    }
    setStateText(localizedString("录制文件下载完成!"));
    std::weak_ptr<int> life = life_;
    QPointer<DownloadWindowController> w = window_;
    // The delayed close runs only if this object and the window both still exist.
    wz::dispatchMainAfter(std::chrono::milliseconds(kCloseAfterCompletionMs), [life, w] {
        if (life.lock() && w)
            w->close();
    });
}

void OnlineDownload::onSessionState(int state)
{
    if (state == WZ_CONNECT_STATE_LOGGED_IN) {
        // Logging in again re-arms the failure message that a lost session turned off.
        isCanDownload_ = true;
    } else if (state == WZ_CONNECT_STATE_OFFLINE || state == WZ_CONNECT_STATE_SESSION_LOST) {
        setStateText(localizedString("设备断线，下载失败!"));
        isCanDownload_ = false;
    }
}

void OnlineDownload::removeStaging()
{
    // Removes the folder with the partial file in it.
    staging_.reset();
}

void OnlineDownload::windowWillClose()
{
    const std::shared_ptr<MyDefCamera> camera = page_.wzCamera();
    if (camera)
        camera->stopDownloadRecording();
    removeStaging();
    nameStr_.clear();
    saveItem_.reset();
    // A lost session is followed by a delayed reconnect; the weak pointer skips it if the camera
    // is gone.
    if (!isCanDownload_ && camera) {
        std::weak_ptr<MyDefCamera> weak = camera;
        wz::dispatchMainAfter(std::chrono::milliseconds(kReconnectAfterMs), [weak] {
            if (auto c = weak.lock())
                c->connect();
        });
    }
    // Playback running after the window closes is stopped without clearing the list.
    if (page_.playback().isPlaying())
        page_.playback().stopNowDeivcePlayBackAndIsNeedToCleanList(false, true);
    if (window_)
        window_->deleteLater();
    window_ = nullptr;
    item_.reset();
}
