/*
 * Runs the logout and quit confirmations. Each presents a MessageWindowHost window whose confirm
 * callback runs the matching click handler, which then drives the main window through Host
 * callbacks that may each be empty. Quit runs its later steps through the scheduler, by default
 * the main queue's delayed dispatch. The splash change comes first with no delay; then, after a
 * delay that depends on whether any camera is logged in, every listed camera finishes its
 * recordings and the host terminates.
 */
#include "WZP2PForMac/shell/LogoutQuit.h"

#include "WZP2PForMac/shell/ShellStyle.h"
#include "platform/foundation/Dispatch.h"
#include "platform/foundation/UserDefaults.h"

namespace {

const QString kUserHasLogined = QStringLiteral("UserHasLogined");

// Calls an optional Host callback only when it is set.
template <typename F>
void call(const F &f) {
    if (f) f();
}

}  // namespace

LogoutQuitController::LogoutQuitController(QWidget *mainWindow, wz::UserDefaults &defaults, Host host,
                                           Scheduler scheduler)
    : defaults_(defaults),
      host_(std::move(host)),
      scheduler_(scheduler ? std::move(scheduler)
                           : Scheduler([](std::chrono::milliseconds delay, std::function<void()> task) {
                                 wz::dispatchMainAfter(delay, std::move(task));
                             })),
      messages_(new MessageWindowHost(mainWindow)) {}

// The QPointer reads null if the main window has already deleted the host, and deleting null does
// nothing.
LogoutQuitController::~LogoutQuitController() { delete messages_.data(); }

void LogoutQuitController::closeWindow(MessageWindowKind kind) {
    if (!messages_) return;
    if (MessageWindowController *w = messages_->window(kind)) w->close();
}

void LogoutQuitController::prensentToWindowForUserLogout() {
    if (messages_) messages_->present(MessageWindowKind::UserLogout, QString(), [this] { clickForUserToLogout(); });
}

void LogoutQuitController::clickForUserToLogout() {
    closeWindow(MessageWindowKind::UserLogout);
    // The stored login flag is set to false before any host action runs.
    defaults_.setBool(false, kUserHasLogined);
    call(host_.prensentToLiveShowVC);
    if (host_.setUserNameText)
        host_.setUserNameText(wz::shell::localizedString("用户：") + wz::shell::localizedString("无"));
    if (host_.selectTopBarButton) host_.selectTopBarButton(kLiveViewButtonTag);
}

void LogoutQuitController::prensentToWindowForQuitApp() {
    call(host_.resignAllSettingVCTextFieldToBecomeInValid);
    if (messages_) messages_->present(MessageWindowKind::QuitAppNoitce, QString(), [this] { clickForQuitApp(); });
}

void LogoutQuitController::clickForQuitApp() {
    closeWindow(MessageWindowKind::QuitAppNoitce);
    // A missing isLiveViewCurrent counts as not current, so the switch is made.
    if (!(host_.isLiveViewCurrent && host_.isLiveViewCurrent())) call(host_.switchStraightToLiveView);
    // A zero delay defers the splash change to a later pass of the main queue, after the switch
    // above.
    scheduler_(std::chrono::milliseconds(0), [this] {
        if (host_.showLaunchImgVIfIsStart) host_.showLaunchImgVIfIsStart(false);
    });
    // The list is read now and copied into the later task, so the cameras finished are the ones
    // present at the click.
    const QuitCameras cameras = host_.cameras ? host_.cameras() : QuitCameras();
    // For example, two cameras in states 2 and 4 include a logged-in one and give 50 ms; with none
    // logged in, the delay is 1500 ms.
    const auto delay = checkIfAllCameraIsNotInLogWinithCamerasArray(cameras) ? kQuitDelayNoneLoggedIn
                                                                             : kQuitDelaySomeLoggedIn;
    scheduler_(delay, [this, cameras] {
        // Recording files get their trailers before the sessions go.
        for (const auto &camera : cameras)
            if (camera) camera->finishRecordings(kRecordingFinishTimeout);
        call(host_.terminate);
    });
}

bool LogoutQuitController::checkIfAllCameraIsNotInLogWinithCamerasArray(const QuitCameras &cameras) {
    return getCountLoginCameraNumWithCamerasArray(cameras) == 0;
}

int LogoutQuitController::getCountLoginCameraNumWithCamerasArray(const QuitCameras &cameras) {
    for (const auto &camera : cameras)
        if (camera && camera->getConnectState() == kConnectStateLoggedIn) return 1;
    return 0;
}
