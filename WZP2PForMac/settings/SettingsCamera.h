#pragma once
// The camera as a device page of the settings area sees it: its identity and
// connect state, its capability bitmap, the command channel, and the
// observation of its replies and session states. A page observes through the
// camera's multi-subscriber observation (one token per observer), so opening
// a settings page never cuts another page off its camera. Tests put a fake
// camera behind this interface; the client's cameras are `MyDefCamera`.
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class MyDefCamera;

class SettingsCamera {
public:
    using ReplyObserver = std::function<void(int code, const uint8_t *data, int size, int status)>;
    using StateObserver = std::function<void(int state)>;

    virtual ~SettingsCamera() = default;

    virtual QString uid() const = 0;
    virtual QString username() const = 0;
    // 0 offline, 1 connecting, 3 wrong password, 4 logged in, 5 lost, -7, -8.
    virtual int getConnectState() const = 0;
    // Whether the capability bitmap holds the code (false before it arrives).
    virtual bool getCommandFunction(uint32_t code) const = 0;
    // Queues one command; the payload is copied.
    virtual void sendIOCtrl(uint32_t code, const uint8_t *data, int size) = 0;

    // Observers run on the camera's threads; each returns a token for
    // removeObserver, after which no new call starts.
    virtual int addReplyObserver(ReplyObserver observer) = 0;
    virtual int addSessionStateObserver(StateObserver observer) = 0;
    virtual void removeObserver(int token) = 0;

    // YES while the login password is the factory default (with the
    // argument YES: only while logged in).
    virtual bool getIfNowUserIsAdminNeedStateLogin(bool onlyWhileLoggedIn) const = 0;
    // The alert marker the live view reads: 101 restart, 102 reset.
    virtual void setIsAlertState(int state) = 0;
    virtual void setReconnectTimes(int seconds) = 0;
    virtual bool isFishDevice() const = 0;

    // The client camera behind this one, for pages that need more of it.
    virtual std::shared_ptr<MyDefCamera> clientCamera() const { return nullptr; }
};

// The client camera as a settings camera; null for null.
std::shared_ptr<SettingsCamera> settingsCameraOf(const std::shared_ptr<MyDefCamera> &camera);
