#pragma once
// The top bar's logout and quit, and the title bar's close: a confirmation
// window over the main window, then the logout (login dropped, live view,
// "用户：无", button 1000) or the quit (live view, exit splash, termination
// 1.5 s later with no camera logged in, 0.05 s with some). Before the
// application ends every camera finishes its recordings and downloads, so
// that their files are complete. Main thread only.
#include "WZP2PForMac/shell/MessageWindowHost.h"

#include <QList>
#include <QPointer>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>

namespace wz {
class UserDefaults;
}

// A camera as logout and quit see it; the camera class implements it.
class QuitCamera {
public:
    virtual ~QuitCamera() = default;
    // The session's connect state; 4 is logged in.
    virtual int getConnectState() const = 0;
    // Ends local recordings and downloads, waiting at most `timeout` for
    // their files to be closed.
    virtual void finishRecordings(std::chrono::milliseconds timeout) = 0;
};

using QuitCameras = QList<std::shared_ptr<QuitCamera>>;

class LogoutQuitController {
public:
    // What the main window does for the two flows.
    struct Host {
        std::function<void()> resignAllSettingVCTextFieldToBecomeInValid;
        std::function<bool()> isLiveViewCurrent;
        // With the remote playback page's hand-over.
        std::function<void()> prensentToLiveShowVC;
        // A plain switch, without the hand-over.
        std::function<void()> switchStraightToLiveView;
        std::function<void(const QString &)> setUserNameText;
        // Turns the highlighted top-bar button off and the one of this tag on.
        std::function<void(int)> selectTopBarButton;
        std::function<void(bool)> showLaunchImgVIfIsStart;
        // The data store's cameras (cameras_QmrSet).
        std::function<QuitCameras()> cameras;
        std::function<void()> terminate;
    };
    // Runs a task on the main queue after a delay (tests run them by hand).
    using Scheduler = std::function<void(std::chrono::milliseconds, std::function<void()>)>;

    static constexpr int kConnectStateLoggedIn = 4;
    static constexpr int kLiveViewButtonTag = 1000;
    static constexpr std::chrono::milliseconds kQuitDelayNoneLoggedIn{1500};
    static constexpr std::chrono::milliseconds kQuitDelaySomeLoggedIn{50};
    // The longest wait for one camera's recording files before the end.
    static constexpr std::chrono::milliseconds kRecordingFinishTimeout{5000};

    // `mainWindow` is the view the confirmations sit over.
    LogoutQuitController(QWidget *mainWindow, wz::UserDefaults &defaults, Host host, Scheduler scheduler = {});
    ~LogoutQuitController();
    LogoutQuitController(const LogoutQuitController &) = delete;
    LogoutQuitController &operator=(const LogoutQuitController &) = delete;

    void prensentToWindowForUserLogout();
    void clickForUserToLogout();
    void prensentToWindowForQuitApp();
    void clickForQuitApp();

    MessageWindowController *userLogoutWindowC() const { return messages_ ? messages_->window(MessageWindowKind::UserLogout) : nullptr; }
    MessageWindowController *quitAppNoticWindowC() const {
        return messages_ ? messages_->window(MessageWindowKind::QuitAppNoitce) : nullptr;
    }

    // YES when no camera is logged in, also for none at all.
    static bool checkIfAllCameraIsNotInLogWinithCamerasArray(const QuitCameras &cameras);
    // 1 as soon as one camera is logged in, else 0.
    static int getCountLoginCameraNumWithCamerasArray(const QuitCameras &cameras);

private:
    void closeWindow(MessageWindowKind kind);

    wz::UserDefaults &defaults_;
    Host host_;
    Scheduler scheduler_;
    // A child of the main window as well: gone with it if it goes first.
    QPointer<MessageWindowHost> messages_;
};
