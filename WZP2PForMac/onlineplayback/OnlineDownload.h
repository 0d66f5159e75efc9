#pragma once
// Downloading one recording of the camera's SD card into the local
// recordings: the right-click menu of the record list, the download window,
// the start, the camera's download reports (progress, completion, failure),
// the move into the day folder with its row in tab_LocalVideos, and the
// clean-up when the window closes. Main thread.
//
// While it downloads the camera writes into a private folder made afresh in
// the day folder (".part-" and a random suffix, mode 0700), never under a
// name others can guess in a shared temporary folder; the file is moved into
// the day folder only when complete, and the row is written only once it is
// there.
#include "WZP2PForMac/onlineplayback/DownloadWindowController.h"
#include "WZP2PForMac/onlineplayback/OnlineVideoItem.h"

#include <QPoint>
#include <QPointer>
#include <QString>

#include <memory>

class LocalVideoItem;
class MyDefCamera;
class OnlinePlayBackViewController;
class QMenu;
class QTemporaryDir;

class OnlineDownload {
public:
    static constexpr int kCloseAfterCompletionMs = 2500;
    static constexpr int kReconnectAfterMs = 500;

    explicit OnlineDownload(OnlinePlayBackViewController &page);
    ~OnlineDownload();

    // ---- the menu
    // The record list's right-click on `row` (already selected).
    void tableViewMouseRightToMenuForRows(int row);
    // A right mouse-down on the page: the menu, when there is a candidate.
    void rightMouseDown(const QPoint &globalPos);
    void creatAnMenuForDeviceListWithEvent(const QPoint &globalPos);
    // The menu's "下载文件".
    void creatWindowForDownloadOnlineVideo();

    // ---- the window
    void clickToStartDownload();
    void clickToPauseOrContinueDownload() {}
    void downloadOnlineVideoWithPathStrDir(const QString &dir, const QString &name);
    // The window is closing, whichever way.
    void windowWillClose();

    // ---- the camera's reports, on the main thread, in their order
    void onDownloadState(int total, int curSize, int state, const QString &path);
    // Session state 4 allows downloading again; 0 or 5 ends it.
    void onSessionState(int state);

    // ---- state
    const std::shared_ptr<OnlineVideoItem> &downloadOnlineVidItem() const { return candidate_; }
    void clearCandidate() { candidate_.reset(); }
    DownloadWindowController *downloadWindowC() const { return window_; }
    const QString &strDateStr() const { return strDateStr_; }
    const QString &dir() const { return dir_; }
    QString tempDownloadStr() const;
    const QString &nameStr() const { return nameStr_; }
    const std::shared_ptr<LocalVideoItem> &save_localVidItem() const { return saveItem_; }
    bool isCanDownload() const { return isCanDownload_; }
    // The progress last shown (the slider shows it in whole steps).
    double progress() const { return progress_; }

    // The folder of a camera's downloads: Movies / display name /
    // "Folder_Download_OnlineVideo" / UID; empty for a UID that cannot be a
    // folder name.
    static QString cameraFolder(const QString &uid);
    // The progress slider's value for a report: below the maximum until the
    // file is complete.
    static double progressFor(int total, int curSize, double maximum);
    // The extension the camera chose, from the path it writes and the
    // recording's start time "HHmmss".
    static QString extensionOf(const QString &path, const QString &startTime);

private:
    void setStateText(const QString &text);
    void complete();
    void removeStaging();

    OnlinePlayBackViewController &page_;
    std::shared_ptr<OnlineVideoItem> candidate_;
    // The recording of the open window.
    std::shared_ptr<OnlineVideoItem> item_;
    QPointer<DownloadWindowController> window_;
    QString strDateStr_, dir_, nameStr_;
    std::unique_ptr<QTemporaryDir> staging_;
    std::shared_ptr<LocalVideoItem> saveItem_;
    bool isCanDownload_ = false;
    double progress_ = 0;
    bool menuOpen_ = false;
    std::shared_ptr<int> life_ = std::make_shared<int>(0);
};
