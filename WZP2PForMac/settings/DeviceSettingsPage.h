#pragma once
// ===========================================================================
// The device page contract: the base class of every settings page that talks
// to one camera (system, SD card, Wi-Fi, camera login, alarms).
//
// Life of a page
//  - The host (the parameters page) makes a page, gives it its camera with
//    setMyCamera (none is allowed) and shows it; it runs viewWillAppear before
//    the view shows and viewWillDisappear when it goes. A page object serves
//    one camera for its life; the host makes new ones for another camera.
//  - Appearance (skipped while the main window is miniaturised): the page
//    starts observing its camera's replies and session states, installs its
//    reply handler, runs pageWillAppear() (build the views, send the first
//    requests, in the page's own order) and then applies the factory-password
//    lock. The handler is in place before the first request goes out, so no
//    reply to it is lost.
//  - Disappearance (skipped while miniaturised): the observation ends, the
//    handler goes, a wait notice still up ends, pageWillDisappear() runs and
//    every subview is removed. Nothing typed survives leaving a page.
//
// Replies
//  - replyHandler() gives the function the camera calls on its receive thread
//    for every reply it gets, including replies to commands that other parts
//    of the client sent. It must not touch the page: it reads the bytes (valid
//    only during the call, never more than `size` of them; a negative size or
//    status is a failed read) into values, and returns the step that applies
//    them on the main thread (onPage<Page>(...)) or nothing. A step runs only
//    while the page is still shown in the same appearance.
//
// Actions and feedback
//  - Command actions call loggedInOrToast() first: unless the camera is in
//    connect state 4 it shows "设备未连接!" and the action sends nothing.
//  - send()/sendRecord() queue commands; toast() shows a 1.0 s notice that
//    blocks clicks; beginWait() puts up a wait notice that ends by endWait(),
//    by a time-out (waitTimeout(), 15 s) or when the camera leaves connect
//    state 4, and then runs the page's failure step; after() runs a step later
//    within the same appearance; messageHost() shows message windows.
//  - Factory-password lock (not in the OpenGL build, whose pages leave their
//    controls as built): while the camera is logged in with its factory
//    password every control of the page is disabled and, 0.05 s later, the
//    warning "为了隐私安全，请修改摄像机密码" asks for a change; its "确定"
//    posts "delayToLoginInfosVCForSetPwd", and the parameters page shows the
//    camera login page. Pages that need more than the controls disabled
//    override factoryPasswordLockApplied().
//  - No camera: nothing is observed or sent, the connect state reads 0 (every
//    action answers "设备未连接!") and the lock is off.
//
// Adding a page: derive from this class, implement pageWillAppear() and
// replyHandler(), and put the page's maker into the parameters page's slot
// table (DevicePageSlots.cpp).
// ===========================================================================
#include "WZP2PForMac/settings/SettingsChildPage.h"

#include <QString>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class MessageWindowHost;
class MyDefCamera;
class SettingsCamera;

class DeviceSettingsPage : public CameraSettingsPage {
    Q_OBJECT
public:
    explicit DeviceSettingsPage(QWidget *parent = nullptr);
    ~DeviceSettingsPage() override;

    // The camera, set by the host before the page is shown; may be none.
    // Given while the page is shown, the observation moves to it.
    void setMyCamera(std::shared_ptr<SettingsCamera> camera) override;
    using CameraSettingsPage::setMyCamera;

    void viewWillAppear() final;
    void viewWillDisappear() final;
    // Between an appearance and the disappearance that ends it.
    bool isShown() const { return shown_; }
    // Whether this appearance found the camera on its factory password.
    bool isFactoryLocked() const { return factoryLocked_; }

    MessageWindowHost &messageHost() { return *messages_; }

    // The name of the notification that asks for the camera login page.
    static const QString &loginInfosNotificationName();
    static QString notConnectedText();           // "设备未连接!"
    static QString factoryPasswordWarningText();  // "为了隐私安全，请修改摄像机密码"

    // How long a wait notice stays when nothing ends it (15 s).
    static std::chrono::milliseconds waitTimeout();
    static void setWaitTimeout(std::chrono::milliseconds timeout);

    // ---- reply handling
    struct Reply {
        int code;
        const uint8_t *data;
        int size;
        int status;
        bool failed() const { return size < 0 || status < 0; }
    };
    // A parsed reply's effect, run on the main thread with the page.
    using PageStep = std::function<void(DeviceSettingsPage &)>;
    using ReplyHandler = std::function<PageStep(const Reply &)>;

    template <class Page, class F>
    static PageStep onPage(F f) {
        return [f = std::move(f)](DeviceSettingsPage &page) { f(static_cast<Page &>(page)); };
    }

    // The camera calls this for every reply (on its receive thread); the
    // installed handler decides what the page makes of it.
    void receiveIOCtrl(int code, const uint8_t *data, int size, int status);

protected:
    // The page's own steps of the appearance and disappearance.
    virtual void pageWillAppear() = 0;
    virtual void pageWillDisappear() {}
    // The page's reply handler (see above); it must not capture the page.
    virtual ReplyHandler replyHandler() const = 0;
    // The camera's connect state changed (main thread, while shown).
    virtual void cameraStateChanged(int state) { (void)state; }

    // The factory-password lock (where the build has it); the camera login
    // page has none.
    virtual bool usesFactoryPasswordLock() const { return true; }
    // Whether appearance and disappearance wait out a miniaturised window.
    virtual bool checksMiniaturizedWindow() const { return true; }
    // Called after the lock decided, with its outcome.
    virtual void factoryPasswordLockApplied(bool locked) { (void)locked; }

    // Connect state; 0 without a camera.
    int connectState() const;
    bool isLoggedIn() const { return connectState() == 4; }
    bool supports(uint32_t code) const;
    // Shows "设备未连接!" unless the camera is logged in.
    bool loggedInOrToast();

    // Commands: a bare command, or a packed record (nothing when the record
    // could not be packed). Nothing without a camera.
    void send(uint32_t code);
    bool sendRecord(uint32_t code, const std::vector<uint8_t> &payload);

    void toast(const QString &text, double seconds = 1.0);
    // A wait notice; `onFail` runs when it ends by the time-out (true) or by
    // the camera leaving connect state 4 (false), after the notice went.
    void beginWait(const QString &text, std::function<void(bool timedOut)> onFail);
    void endWait();
    bool isWaiting() const { return waiting_; }

    // Runs `step` after `delay` on the main thread, if the page is still
    // shown in this appearance.
    void after(std::chrono::milliseconds delay, std::function<void()> step);

    // Enables or disables every control of the page.
    void setAllControlsEnabled(bool enabled);

private:
    struct Link;
    void registerWithCamera();
    void unregisterFromCamera();
    void setUpBlock();
    void applyFactoryPasswordLock();
    void showLongWarningForWrongWithNoticeString(const QString &text);
    void clickToLoginInfosVC();
    void onCameraState(int state);
    void failWait(bool timedOut);

    std::shared_ptr<Link> link_;
    std::unique_ptr<MessageWindowHost> messages_;
    int replyToken_ = 0;
    int stateToken_ = 0;
    bool shown_ = false;
    bool factoryLocked_ = false;
    bool waiting_ = false;
    uint64_t waitNumber_ = 0;
    std::function<void(bool)> waitFail_;
};
