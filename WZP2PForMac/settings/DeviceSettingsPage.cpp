/*
 * Connects a camera's callback threads to a page that is touched only on the main thread. Both
 * sides share a Link that holds the installed reply handler and an appearance number. Replies are
 * parsed on the camera's thread by a copy of the handler taken under the lock. The step that
 * results is posted to the main thread and dropped if the appearance number has changed or the
 * page is gone. viewWillAppear bumps the number, registers observers, installs the handler and
 * only then runs the page's own appearance. Wait time-outs and delayed steps travel through the
 * same numbered posting, so a disappearance cancels them.
 */
#include "WZP2PForMac/settings/DeviceSettingsPage.h"

#include "WZP2PForMac/settings/PageNotices.h"
#include "WZP2PForMac/settings/SettingsCamera.h"
#include "WZP2PForMac/settings/SettingsWidgets.h"
#include "WZP2PForMac/shell/DefineSettings.h"
#include "WZP2PForMac/shell/MessageWindowHost.h"
#include "WZP2PForMac/shell/ShellStyle.h"
#include "glviews/WzClientVariant.h"
#include "platform/foundation/Dispatch.h"
#include "platform/foundation/NotificationCenter.h"

#include <QPointer>

#include <mutex>

using wz::shell::localizedString;

namespace {

// Delay between applying the factory-password lock and showing its warning.
constexpr std::chrono::milliseconds kWarningDelay{50};
// Delay before the login-page notification is posted after the warning closes.
constexpr std::chrono::milliseconds kPostDelay{50};

// A function-local static, so setWaitTimeout changes the time-out for every page in the process;
// it defaults to 15000 ms.
std::chrono::milliseconds &waitTimeoutValue() {
    static std::chrono::milliseconds t{15000};
    return t;
}

}  // namespace

// What the camera's threads share with the page: the installed handler and
// the number of the appearance it belongs to. The page itself is reached
// only on the main thread.
struct DeviceSettingsPage::Link {
    // Guards handler and appearance, which the main thread writes and camera threads read.
    std::mutex lock;
    ReplyHandler handler;
    // Increased on each appearance, each disappearance and in the destructor, so any step posted
    // earlier carries a stale number.
    uint64_t appearance = 0;
    // Becomes null when the page is destroyed, even if the Link itself lives on in a camera
    // observer.
    QPointer<DeviceSettingsPage> page;

    uint64_t current() {
        std::lock_guard<std::mutex> g(lock);
        return appearance;
    }
    // Parses a reply with the installed handler and posts its step.
    static void deliver(const std::shared_ptr<Link> &link, const Reply &reply) {
        // The handler and the number are copied together under the lock, so each step is tied to
        // the appearance whose handler made it. The handler then runs outside the lock, so parsing
        // never holds up the main thread.
        ReplyHandler handler;
        uint64_t number = 0;
        {
            std::lock_guard<std::mutex> g(link->lock);
            handler = link->handler;
            number = link->appearance;
        }
        // No handler is installed before setUpBlock or after a disappearance, so such a reply is
        // dropped.
        if (!handler) return;
        if (PageStep step = handler(reply)) post(link, number, std::move(step));
    }
    // Runs `step` on the main thread if the page is still in appearance `number`.
    static void post(const std::weak_ptr<Link> &weak, uint64_t number, std::function<void(DeviceSettingsPage &)> step,
                     std::chrono::milliseconds delay = std::chrono::milliseconds(0)) {
        // Captures only a weak pointer, so queued steps do not keep the Link alive. The number is
        // checked again on the main thread because a disappearance may happen between posting and
        // running.
        auto run = [weak, number, step = std::move(step)] {
            const std::shared_ptr<Link> link = weak.lock();
            if (!link || link->current() != number) return;
            if (DeviceSettingsPage *page = link->page) step(*page);
        };
        if (delay.count() > 0) wz::dispatchMainAfter(delay, std::move(run));
        else wz::dispatchMain(std::move(run));
    }
};

// The Link is shared so that observer lambdas can hold it independently of the page's lifetime.
DeviceSettingsPage::DeviceSettingsPage(QWidget *parent)
    : CameraSettingsPage(parent), link_(std::make_shared<Link>()), messages_(std::make_unique<MessageWindowHost>(this)) {
    link_->page = this;
}

// Clearing the handler and bumping the number means replies still arriving through the reply
// observer's strong Link find no handler, and steps already queued are dropped.
DeviceSettingsPage::~DeviceSettingsPage() {
    unregisterFromCamera();
    std::lock_guard<std::mutex> g(link_->lock);
    link_->handler = nullptr;
    ++link_->appearance;
}

const QString &DeviceSettingsPage::loginInfosNotificationName() {
    static const QString name = QStringLiteral("delayToLoginInfosVCForSetPwd");
    return name;
}

QString DeviceSettingsPage::notConnectedText() { return localizedString("设备未连接!"); }
QString DeviceSettingsPage::factoryPasswordWarningText() { return localizedString("为了隐私安全，请修改摄像机密码"); }

std::chrono::milliseconds DeviceSettingsPage::waitTimeout() { return waitTimeoutValue(); }
void DeviceSettingsPage::setWaitTimeout(std::chrono::milliseconds timeout) { waitTimeoutValue() = timeout; }

void DeviceSettingsPage::setMyCamera(std::shared_ptr<SettingsCamera> camera) {
    if (camera == camera_) return;
    // Read before unregisterFromCamera zeroes replyToken_; a page that is not shown is not
    // observing, so it is not re-registered. A null new camera leaves nothing registered.
    const bool wasObserving = replyToken_ != 0;
    unregisterFromCamera();
    camera_ = std::move(camera);
    if (wasObserving) registerWithCamera();
}

// ---------------------------------------------------------------- lifecycle

void DeviceSettingsPage::viewWillAppear() {
    // The shown_ guards make a repeated appear or disappear call a no-op.
    if ((checksMiniaturizedWindow() && isInMiniaturizeState()) || shown_) return;
    {
        std::lock_guard<std::mutex> g(link_->lock);
        // Bumped before the new handler goes in, so steps left over from the previous appearance
        // cannot run against the new views.
        ++link_->appearance;
    }
    shown_ = true;
    factoryLocked_ = false;
    // Observers and handler come before pageWillAppear sends its first requests; in the reverse
    // order a fast reply would reach deliver with an empty handler.
    registerWithCamera();
    setUpBlock();
    pageWillAppear();
    // Without the lock the controls stay as the page built them.
    if (usesFactoryPasswordLock() && clientVariant().factoryPasswordLock) applyFactoryPasswordLock();
}

void DeviceSettingsPage::viewWillDisappear() {
    if ((checksMiniaturizedWindow() && isInMiniaturizeState()) || !shown_) return;
    unregisterFromCamera();
    // Ends a running wait without calling waitFail_, which is cleared first, so leaving a page is
    // never reported as a failure.
    if (waiting_) {
        waiting_ = false;
        waitFail_ = nullptr;
        PageNotices::shared().endWait(this);
    }
    {
        std::lock_guard<std::mutex> g(link_->lock);
        link_->handler = nullptr;
        ++link_->appearance;
    }
    pageWillDisappear();
    // Runs after pageWillDisappear, so the page can still read its controls there.
    wz::settings::removeAllSubviews(this);
    shown_ = false;
}

void DeviceSettingsPage::registerWithCamera() {
    // A nonzero replyToken_ marks an existing registration, so a second call does not add
    // duplicate observers.
    if (!camera_ || replyToken_ != 0) return;
    const std::shared_ptr<Link> link = link_;
    // Holds the Link strongly; a reply that arrives after the page is destroyed is still dropped
    // at the handler check.
    replyToken_ = camera_->addReplyObserver([link](int code, const uint8_t *data, int size, int status) {
        Link::deliver(link, Reply{code, data, size, status});
    });
    const std::weak_ptr<Link> weak = link_;
    stateToken_ = camera_->addSessionStateObserver([weak](int state) {
        const std::shared_ptr<Link> link = weak.lock();
        if (!link) return;
        // The number is taken when the state arrives, so a disappearance before the step runs
        // drops it.
        Link::post(link, link->current(), [state](DeviceSettingsPage &page) { page.onCameraState(state); });
    });
}

void DeviceSettingsPage::unregisterFromCamera() {
    if (!camera_) return;
    if (replyToken_) camera_->removeObserver(replyToken_);
    if (stateToken_) camera_->removeObserver(stateToken_);
    // Both tokens are reset so that registerWithCamera can register again later.
    replyToken_ = stateToken_ = 0;
}

void DeviceSettingsPage::setUpBlock() {
    // replyHandler() runs on the main thread outside the lock; only the store into link_ is
    // locked.
    ReplyHandler handler = replyHandler();
    std::lock_guard<std::mutex> g(link_->lock);
    link_->handler = std::move(handler);
}

void DeviceSettingsPage::receiveIOCtrl(int code, const uint8_t *data, int size, int status) {
    Link::deliver(link_, Reply{code, data, size, status});
}

void DeviceSettingsPage::onCameraState(int state) {
    // Connect state 4 is the logged-in state, and any other state fails a running wait (timedOut
    // false) before the page hears of the change.
    if (waiting_ && state != 4) failWait(false);
    cameraStateChanged(state);
}

// ---------------------------------------------------------------- commands

int DeviceSettingsPage::connectState() const { return camera_ ? camera_->getConnectState() : 0; }

bool DeviceSettingsPage::supports(uint32_t code) const { return camera_ && camera_->getCommandFunction(code); }

bool DeviceSettingsPage::loggedInOrToast() {
    if (isLoggedIn()) return true;
    toast(notConnectedText());
    return false;
}

void DeviceSettingsPage::send(uint32_t code) {
    if (camera_) camera_->sendIOCtrl(code, nullptr, 0);
}

bool DeviceSettingsPage::sendRecord(uint32_t code, const std::vector<uint8_t> &payload) {
    // An empty payload stands for a record that could not be packed, so nothing is sent and false
    // is returned.
    if (!camera_ || payload.empty()) return false;
    camera_->sendIOCtrl(code, payload.data(), int(payload.size()));
    return true;
}

// ---------------------------------------------------------------- feedback

void DeviceSettingsPage::toast(const QString &text, double seconds) { PageNotices::shared().toast(this, text, seconds); }

void DeviceSettingsPage::beginWait(const QString &text, std::function<void(bool)> onFail) {
    // Each wait gets a new number. If wait 1 ends at 3 s and wait 2 starts at 5 s, wait 1's 15 s
    // time-out sees waitNumber_ 2 and does nothing.
    const uint64_t mine = ++waitNumber_;
    waiting_ = true;
    waitFail_ = std::move(onFail);
    // The page's time-out is armed before the notice's own, so it ends first.
    Link::post(link_, link_->current(),
               [mine](DeviceSettingsPage &page) {
                   if (page.waiting_ && page.waitNumber_ == mine) page.failWait(true);
               },
               waitTimeout());
    PageNotices::shared().showWait(this, text);
}

void DeviceSettingsPage::endWait() {
    // Clearing waitFail_ here keeps a later failWait from running a stale failure step.
    if (!waiting_) return;
    waiting_ = false;
    waitFail_ = nullptr;
    PageNotices::shared().endWait(this);
}

void DeviceSettingsPage::failWait(bool timedOut) {
    // Moved out before endWait clears it, so the callback runs after the notice is gone. A
    // callback that calls beginWait keeps its new failure step.
    std::function<void(bool)> fail = std::move(waitFail_);
    endWait();
    if (fail) fail(timedOut);
}

void DeviceSettingsPage::after(std::chrono::milliseconds delay, std::function<void()> step) {
    // Bound to the current appearance, so a disappearance before the delay ends drops the step.
    Link::post(link_, link_->current(), [step = std::move(step)](DeviceSettingsPage &) { step(); }, delay);
}

void DeviceSettingsPage::setAllControlsEnabled(bool enabled) {
    // Acts on the page's direct children only; the boxes and controls are passed to
    // DefineSettings, not searched here.
    DefineSettings::setAllSubViewsUserEnable(enabled, findChildren<QWidget *>(Qt::FindDirectChildrenOnly));
}

// ---------------------------------------------------------------- factory-password lock

void DeviceSettingsPage::applyFactoryPasswordLock() {
    // Locked only when there is a camera and getIfNowUserIsAdminNeedStateLogin(true) returns true;
    // otherwise every control is enabled again.
    factoryLocked_ = camera_ && camera_->getIfNowUserIsAdminNeedStateLogin(true);
    setAllControlsEnabled(!factoryLocked_);
    factoryPasswordLockApplied(factoryLocked_);
    if (!factoryLocked_) return;
    // Sent through after(), so a disappearance within the 50 ms suppresses the warning.
    after(kWarningDelay, [this] { showLongWarningForWrongWithNoticeString(factoryPasswordWarningText()); });
}

void DeviceSettingsPage::showLongWarningForWrongWithNoticeString(const QString &text) {
    messages_->showLongWarningForWrongWithNoticeString(text, [this] { clickToLoginInfosVC(); });
}

void DeviceSettingsPage::clickToLoginInfosVC() {
    // The warning has closed; the controls stay disabled.
    wz::dispatchMainAfter(kPostDelay, [] {
        wz::NotificationCenter::defaultCenter().post(loginInfosNotificationName());
    });
}
