#pragma once
// The local playback page: the recordings kept on this machine listed by
// camera, day and kind in a left pane over the search panel, and up to four
// of them played at once in the 2 x 2 grid on the right with its control bar.
// This class is the page the main window knows; each concern lives in a part
// of its own (the list, starting a file, the players' states and the bar,
// the right area and its tiles, full screen and snapshots), and the methods
// here hand over to them. Main thread only.
#include "WZP2PForMac/localplayback/LocalPlayLayout.h"
#include "WZP2PForMac/shell/PageNavigation.h"
#include "platform/foundation/NotificationCenter.h"

#include <QObject>
#include <QPointer>

#include <memory>
#include <vector>

class DataBase;
class LocalPlayAreaPart;
class LocalPlayBackControlBarView;
class LocalPlayFullScreenPart;
class LocalPlayListPart;
class LocalPlayStartPart;
class LocalPlayStatePart;
class LocalSearchBottomView;
class LocalVideoItem;
class LocalVideoPlayBackView;
class MessageWindowHost;
class QPushButton;
class VideoListTableView;
class WzPlayer;

namespace wz {
class UserDefaults;
}
namespace wzplayer {
class WzPlayerClock;
}

// The page's views, shared by its parts.
struct LocalPlayViews {
    QWidget *view = nullptr;
    LocalSearchBottomView *bottomV = nullptr;
    QWidget *leftV = nullptr;  // the left pane: the list's home
    QPushButton *closeShowLeftV_Btn = nullptr;
    bool closeShowLeftVHidden = false;  // the button's flag: the pane is hidden
    QWidget *rightV = nullptr;
    LocalPlayBackControlBarView *localPlayBackContBarV = nullptr;
    QWidget *border_localVideoPlayBackV = nullptr;
    LocalVideoPlayBackView *localVideoPlayBackV = nullptr;  // made on first use
    VideoListTableView *tableV = nullptr;                   // while the page is shown
    wz::localplay::PageConstraints constraints;
    double bottomVWidth = wz::localplay::kLeftPaneWidth;
};

class LocalPlayBackViewController : public QObject, public LocalPlayBackPage {
    Q_OBJECT
public:
    // `db` may be null (no store): the page then lists nothing. `playerClock`
    // paces the four players (the monotonic clock when empty).
    LocalPlayBackViewController(QWidget *parent, wz::UserDefaults &defaults, DataBase *db,
                                std::shared_ptr<wzplayer::WzPlayerClock> playerClock = {});
    ~LocalPlayBackViewController() override;

    // ---- what the main window asks ----
    QWidget *pageView() override;
    bool isDealingFullScreenBlock() const override;
    void setIsDealingFullScreenBlock(bool v) override;
    bool isFullScreenItemState() const override;
    void setIsFullScreenItemState(bool v) override;
    void setClickTheItemFullScreen(std::function<void()> request) override;
    void showOrHideViewsOfLiveShowForFullScreenIsShow(bool show) override;
    void pauseLocalPlayForIntoBackGround() override;
    void resumePlayLocalPlayForBecomeActive() override;

    // ---- the page's life ----
    void viewDidLoad();
    void viewWillAppear();
    void viewWillDisappear();
    void appDidChangeOcclusionState() {}
    void appWillBecomeActive() { resumePlayLocalPlayForBecomeActive(); }
    void appWillResignActive() { pauseLocalPlayForIntoBackGround(); }

    // ---- left pane, list and search ----
    void setUpLeftTotalViews();
    void setUpLeftViews();
    void removeLeftViewsSubViews();
    void setUpCloseShowLeftViewsButton();
    void clickToCloseOrShowLeftTotalV();
    void hideLeftTotalView();
    void showLeftTotalView();
    void showNoticeForWrongWithNoticeString(const QString &text);
    void showLongLongNoticeForWrongWithNoticeString(const QString &text);
    // A right mouse-down that reached the page.
    void rightMouseDown(const QPoint &globalPos);
    void openFolderWithFilePath(const QString &path);
    const std::vector<std::shared_ptr<LocalVideoItem>> &localVideoArr() const;
    const QStringList &realVideoArr() const;
    bool isInSearchState() const;

    // ---- starting a recording ----
    void tableViewDoubleClick(int row);
    void startPlayLocalVideoWithLocalVideoItem(const std::shared_ptr<LocalVideoItem> &item, const QString &path);
    bool nowIsDealingDoubleClick() const;

    // ---- players and the bar ----
    void setUpBlock();
    void checkTheStatesForLocalBarV();
    void stopJustOneLocalVideoPlay();
    void stopAllLocalVideoPlay();
    void stopAllLocalVideoPlayAndCloseTheVoice(bool closeVoice);
    void stopThePlayBackWithWzplayer(const std::shared_ptr<WzPlayer> &player);

    // ---- right area ----
    void setUpRightTotalViews();
    void setUpRightViews();
    LocalVideoPlayBackView *localVideoPlayBackV();
    void autoSizeForJustOneLocalVideoPlay();

    // ---- full screen and snapshot ----
    void resToFullScreenIsBecomeToFullScreen(bool become);
    void showTheOrignalStateForListOutlineVAndCloseShowLeftVBtn();
    void clickFullScreenForLocalVideoPlay();
    void clickFullScreenItem() override { clickFullScreenForLocalVideoPlay(); }
    void takePhoto();
    QString getTheTakePhotoSavePicturePath();

    // ---- for the parts ----
    LocalPlayViews &views() { return views_; }
    LocalSearchBottomView *bottomV() const { return views_.bottomV; }
    LocalPlayBackControlBarView *localPlayBackContBarV() const { return views_.localPlayBackContBarV; }
    VideoListTableView *tableV() const { return views_.tableV; }
    wz::UserDefaults &defaults() { return defaults_; }
    DataBase *dataBase() const { return db_; }
    const std::shared_ptr<wzplayer::WzPlayerClock> &playerClock() const { return playerClock_; }
    MessageWindowHost &messageHost() { return *messageHost_; }
    // Where timed notices and the wait box go: the page's window.
    QWidget *noticeView() const;
    LocalPlayListPart &listPart() { return *list_; }
    LocalPlayStatePart &statePart() { return *state_; }
    LocalPlayAreaPart &areaPart() { return *area_; }
    // Lays the page out from its constraints and the panel's width.
    void layoutPage();

private:
    void observeApplication(bool observe);

    wz::UserDefaults &defaults_;
    DataBase *db_;
    std::shared_ptr<wzplayer::WzPlayerClock> playerClock_;
    LocalPlayViews views_;
    MessageWindowHost *messageHost_ = nullptr;  // owned by the page's view
    std::unique_ptr<LocalPlayListPart> list_;
    std::unique_ptr<LocalPlayStartPart> start_;
    std::unique_ptr<LocalPlayStatePart> state_;
    std::unique_ptr<LocalPlayAreaPart> area_;
    std::unique_ptr<LocalPlayFullScreenPart> fullScreen_;
    std::vector<wz::NotificationCenter::Token> observers_;
    // The shell and the page's own view both tell of a showing: it is acted
    // on once, so a second list is never laid over the first.
    bool appeared_ = false;
};
