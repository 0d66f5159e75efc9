#pragma once
// The remote playback page: a left column with the list of a camera's
// SD-card recordings over the search panel, and the picture of the
// recording being played over its control bar. This class is the page as
// the shell and the cameras see it; its concerns live in parts of their
// own: the search and list (OnlineSearch), playing (OnlinePlayback).
//
// Threads: everything here runs on the main thread. Cameras report on
// their own threads through the page's delegate, whose blocks copy what
// they need and hand it to the main thread (postToPage).
#include "WZP2PForMac/onlineplayback/OnlinePlayBackControlBarView.h"
#include "WZP2PForMac/onlineplayback/OnlinePlayBackShowImageView.h"
#include "WZP2PForMac/onlineplayback/OnlineRecordListModel.h"
#include "WZP2PForMac/onlineplayback/OnlineSearchBottomView.h"
#include "WZP2PForMac/shell/CustomTableView.h"
#include "WZP2PForMac/shell/MessageWindowHost.h"
#include "WZP2PForMac/shell/PageNavigation.h"
#include "platform/foundation/NotificationCenter.h"

#include <QLabel>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QPushButton>
#include <QSplitter>

#include <functional>
#include <memory>

class DataBase;
class DevItem;
class MyDefCamera;
class OnlineDownload;
class OnlinePageDelegate;
class OnlinePasswordChange;
class OnlinePlayback;
class QMenu;
class TitledDialog;
class OnlineSearch;
class WzCamera;

namespace wz {
class UserDefaults;
}

class OnlinePlayBackViewController : public QObject, public OnlinePlayBackPage, public TableMouseRightClidkDelegate {
    Q_OBJECT
public:
    static constexpr double kLeftWidth = 200;
    static constexpr double kSearchPanelHeight = 182.29166;
    static constexpr double kBarHeight = 25;
    static constexpr double kRightGap = 6;

    OnlinePlayBackViewController(QWidget *parent, wz::UserDefaults &defaults, DataBase *store);
    ~OnlinePlayBackViewController() override;

    // ---- what the shell asks
    QWidget *pageView() override;
    void pauseLocalPlayForIntoBackGround() override;
    void resumePlayLocalPlayForBecomeActive() override;
    bool searchedArrIsEmpty() const override { return searchedArr_.isEmpty(); }
    void setAllCameraIfIsOnLinePlayingBack() override;
    void setCanRightMouseDown(bool v) override { canRightMouseDown_ = v; }
    void startAllDevicesLiveShow() override;
    void stopNowDevicePlayBack() override;

    // ---- the page's life
    void viewDidLoad();
    void viewWillAppear() override;
    void viewWillDisappear() override;
    void getDatasFirstTime();
    void setUpBlocks();
    void deleteBlocks();

    // ---- views, built on every appearance
    void setUpLeftTotalViews();
    void setUpLeftViews();
    void setUpCloseShowLeftViewsButton();
    void setUpRightTotalViews();
    void setUpRightViews();
    void clickToCloseOrShowLeftTotalV();
    void hideLeftTotalView();
    void showLeftTotalView();
    // Lays the columns out in the page's present size.
    void layoutColumns();

    // ---- notices: each returns once its window has closed
    void showNoticeForWrongWithNoticeString(const QString &text);
    void showLongLongNoticeForWrongWithNoticeString(const QString &text);
    void showLongWarningForWrongWithNoticeString(const QString &text);
    MessageWindowHost &messageHost() { return *messageHost_; }

    // ---- services of the page
    // Ends the camera's live recording before a search: the file is kept (a
    // row written) when it holds 1000 bytes or more and lasted over a second.
    void stopRecordingForTheCamera(const std::shared_ptr<MyDefCamera> &camera);
    bool shouldSaveRecordWithTheCamera(const std::shared_ptr<MyDefCamera> &camera) const;
    // Saves the played picture under the search panel's day.
    void takePhoto();
    // The snapshot's path (its folder made); empty when none can be made.
    QString getTheTakePhotoSavePicturePath();
    // The long warning's OK: the way to a new camera password.
    void clickToChangePassword();
    // Runs one of the page's own modal windows (the download window, the
    // password form): centred on the page's window under the film, until it
    // closes; `willClose` runs first as it closes.
    void presentModal(TitledDialog *window, std::function<void()> willClose);
    // Shows a context menu until it closes; tests replace menuPresenter.
    void popUpMenu(QMenu &menu, const QPoint &globalPos);
    std::function<void(QMenu &, const QPoint &)> menuPresenter;
    // The record list's right-click on a row, before the page's menu.
    void tableView(VideoListTableView *table, const wz::shell::IndexSet &rows) override;
    void rightMouseDown(const QPoint &globalPos);
    // Takes the camera's remote-playback video view out of the tile; the
    // camera keeps it for its next playback.
    void detachVideoView(const std::shared_ptr<MyDefCamera> &camera);

    // ---- state the parts share
    const std::shared_ptr<MyDefCamera> &wzCamera() const { return wzCamera_; }
    void setWzCamera(std::shared_ptr<MyDefCamera> camera) { wzCamera_ = std::move(camera); }
    const QList<std::shared_ptr<MyDefCamera>> &searchedArr() const { return searchedArr_; }
    QList<std::shared_ptr<MyDefCamera>> &searchedArr() { return searchedArr_; }
    // Removes the camera (by UID) from searchedArr and stops listening to it.
    void releaseSearchedCamera(const QString &uid);
    OnlineRecordListModel &listModel() { return *listModel_; }
    const OnlineVideoItems &items() const { return listModel_->items(); }
    bool canRightMouseDown() const { return canRightMouseDown_; }
    bool nowIsInTHeActive() const { return nowIsInTHeActive_; }
    wz::UserDefaults &defaults() { return defaults_; }
    DataBase *store() const { return store_; }
    // The cameras of the data store (a copy); empty without a store.
    QList<std::shared_ptr<MyDefCamera>> storeCameras() const;
    QList<std::shared_ptr<DevItem>> storedDevices() const;

    OnlineSearch &search() { return *search_; }
    OnlinePlayback &playback() { return *playback_; }
    OnlineDownload &download() { return *download_; }
    OnlinePasswordChange &passwordChange() { return *passwordChange_; }

    // The page's camera delegate; registering it makes the page listen.
    const std::shared_ptr<OnlinePageDelegate> &delegate() const { return delegate_; }
    void listenTo(const std::shared_ptr<MyDefCamera> &camera);
    void stopListeningTo(const std::shared_ptr<MyDefCamera> &camera);

    // Views of the present appearance (null while the page is hidden).
    QSplitter *leftV() const { return leftV_; }
    VideoListTableView *tableV() const { return tableV_; }
    OnlineSearchBottomView *bottomV() const { return bottomV_; }
    QPushButton *closeShowLeftV_Btn() const { return closeShowLeftV_Btn_; }
    QWidget *rightV() const { return rightV_; }
    QLabel *border_play_ImgV() const { return border_play_ImgV_; }
    OnlinePlayBackShowImageView *play_ImgV() const { return play_ImgV_; }
    OnlinePlayBackControlBarView *onlinePlayBackContBarV() const { return bar_; }
    bool leftColumnShown() const { return leftShown_; }

    // Runs `task` on the main thread while the page exists; any thread.
    using PageTask = std::function<void(OnlinePlayBackViewController &)>;
    std::function<void(PageTask)> poster() const;
    void postToPage(PageTask task) const { poster()(std::move(task)); }

private:
    class PageView;
    friend class PageView;

    void onSessionState(const std::shared_ptr<MyDefCamera> &camera, int state);
    // Removes the views of one appearance (the cameras' video views first).
    void clearViews(const QList<QPointer<QWidget>> &views);

    // Cameras' video views rest here, hidden, between playbacks.
    QWidget *parking_;
    QList<std::shared_ptr<DevItem>> devItems_;
    bool pausedForBackground_ = false;
    // Between an appearance and the next disappearance: the shell's calls and
    // the view's own show and hide may both announce one change.
    bool appeared_ = false;

    wz::UserDefaults &defaults_;
    DataBase *store_;
    std::shared_ptr<int> life_ = std::make_shared<int>(0);
    QPointer<QWidget> view_;  // a PageView; the page deletes it
    QPointer<MessageWindowHost> messageHost_;  // a child of the view
    std::unique_ptr<OnlineRecordListModel> listModel_;
    std::shared_ptr<OnlinePageDelegate> delegate_;
    std::unique_ptr<OnlineSearch> search_;
    std::unique_ptr<OnlinePlayback> playback_;
    std::unique_ptr<OnlineDownload> download_;
    std::unique_ptr<OnlinePasswordChange> passwordChange_;

    std::shared_ptr<MyDefCamera> wzCamera_;
    QList<std::shared_ptr<MyDefCamera>> searchedArr_;
    bool canRightMouseDown_ = false;
    bool nowIsInTHeActive_ = true;
    bool leftShown_ = true;
    std::vector<wz::NotificationCenter::Token> observers_;

    QPointer<QSplitter> leftV_;
    QPointer<VideoListTableView> tableV_;
    QPointer<OnlineSearchBottomView> bottomV_;
    QPointer<QPushButton> closeShowLeftV_Btn_;
    QPointer<QWidget> rightV_;
    QPointer<QLabel> border_play_ImgV_;
    QPointer<OnlinePlayBackShowImageView> play_ImgV_;
    QPointer<OnlinePlayBackControlBarView> bar_;
};
