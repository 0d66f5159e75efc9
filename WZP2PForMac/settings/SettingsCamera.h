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
    // The password the camera object logs in with (none by default).
    virtual QString password() const { return QString(); }
    virtual void setPassword(const QString &password) { (void)password; }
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

    // The Wi-Fi queries: the long forms when the capability bitmap holds the
    // long command and 0x417D, else the plain ones. The client camera also
    // forgets its current setting, or its gathered extended scan.
    virtual void requestCurrentWifiParam();
    virtual void requestWifiList();

    // The camera login change (the form by the capability bitmap); the code
    // sent, or 0 when a text does not fit its field and nothing went out.
    virtual uint32_t requestChangePassword(const QString &userName, const QString &newPassword);
    // Whether that request can carry the login (each text fits its field).
    bool changePasswordFits(const QString &userName, const QString &newPassword) const;

    // The client camera behind this one, for pages that need more of it.
    virtual std::shared_ptr<MyDefCamera> clientCamera() const { return nullptr; }
};

// The client camera as a settings camera; null for null.
std::shared_ptr<SettingsCamera> settingsCameraOf(const std::shared_ptr<MyDefCamera> &camera);
