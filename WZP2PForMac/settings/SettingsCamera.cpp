/*
 * Adapts a client camera to the narrower SettingsCamera interface used by the settings pages. The
 * shared request helpers pick the extended form of a command only when the camera's capability
 * bitmap holds both that command and WZ_P2P_FUNC_EXT256, otherwise the short form.
 * ClientSettingsCamera forwards every call to a shared MyDefCamera, and settingsCameraOf wraps
 * one.
 */
#include "WZP2PForMac/settings/SettingsCamera.h"

#include "WzP2PSDK/control/MyDefCamera.h"
#include "WzP2PSDK/control/RecordsUser.h"
#include "WzP2PSDK/control/WzCommandTable.h"

#include <algorithm>

void SettingsCamera::requestCurrentWifiParam() {
    // Before the capability bitmap arrives both checks are false, so the short form is sent.
    const bool longForm = getCommandFunction(WZ_P2P_GET_WIFI_PARAM_EXT) && getCommandFunction(WZ_P2P_FUNC_EXT256);
    sendIOCtrl(longForm ? WZ_P2P_GET_WIFI_PARAM_EXT : WZ_P2P_GET_WIFI_PARAM, nullptr, 0);
}

namespace {

// The camera's current user name and password are passed in alongside the new one, so the request
// is built from both the current and the new credentials.
PasswordChangeRequest changeRequest(const SettingsCamera &camera, const QString &userName, const QString &newPassword) {
    const bool longForm =
        camera.getCommandFunction(WZ_P2P_SET_USER_PARAM_EXT) && camera.getCommandFunction(WZ_P2P_FUNC_EXT256);
    return passwordChangeRequest(longForm, userName, newPassword, camera.username(), camera.password());
}

}  // namespace

// Builds the same request as requestChangePassword but never sends it: an empty payload means the
// names or password do not fit the chosen command form.
bool SettingsCamera::changePasswordFits(const QString &userName, const QString &newPassword) const {
    PasswordChangeRequest request = changeRequest(*this, userName, newPassword);
    // The payload holds password bytes, so it is zeroed before it is dropped.
    std::fill(request.payload.begin(), request.payload.end(), 0);
    return !request.payload.empty();
}

uint32_t SettingsCamera::requestChangePassword(const QString &userName, const QString &newPassword) {
    PasswordChangeRequest request = changeRequest(*this, userName, newPassword);
    // Returns 0 without sending when the request does not fit; otherwise the returned code tells
    // the caller which reply to wait for.
    if (request.payload.empty()) return 0;
    sendIOCtrl(request.code, request.payload.data(), int(request.payload.size()));
    std::fill(request.payload.begin(), request.payload.end(), 0);
    return request.code;
}

void SettingsCamera::requestWifiList() {
    const bool longForm = getCommandFunction(WZ_P2P_GET_WIFI_LIST_EXT) && getCommandFunction(WZ_P2P_FUNC_EXT256);
    sendIOCtrl(longForm ? WZ_P2P_GET_WIFI_LIST_EXT : WZ_P2P_GET_WIFI_LIST, nullptr, 0);
}

namespace {

// Every override forwards to the wrapped camera; the wrapper shares ownership, so the camera lives
// at least as long as any page holding the wrapper.
class ClientSettingsCamera : public SettingsCamera {
public:
    explicit ClientSettingsCamera(std::shared_ptr<MyDefCamera> camera) : camera_(std::move(camera)) {}

    QString uid() const override { return camera_->uid(); }
    QString username() const override { return camera_->username(); }
    int getConnectState() const override { return camera_->getConnectState(); }
    bool getCommandFunction(uint32_t code) const override { return camera_->getCommandFunction(code); }
    // The interface's unsigned command code is cast to the int the client camera takes.
    void sendIOCtrl(uint32_t code, const uint8_t *data, int size) override {
        camera_->sendIOCtrl(int(code), data, size);
    }
    // A page reads the records the camera parsed from a reply: it observes
    // replies as a delegate, after the camera's own handling.
    int addReplyObserver(ReplyObserver observer) override { return camera_->observeReplies(std::move(observer)); }
    int addSessionStateObserver(StateObserver observer) override {
        // Session-state callbacks also receive the camera pointer; the wrapper drops it and passes
        // on only the state.
        return camera_->addCamerarecSessionStateBlock(
            [observer = std::move(observer)](MyDefCamera *, int state) { observer(state); });
    }
    void removeObserver(int token) override {
        // The token may come from either the session-state or the reply registration, so both
        // lists are asked to drop it.
        camera_->removeCamerarecBlock(token);
        camera_->removeObserver(token);
    }
    bool getIfNowUserIsAdminNeedStateLogin(bool onlyWhileLoggedIn) const override {
        return camera_->getIfNowUserIsAdminNeedStateLogin(onlyWhileLoggedIn);
    }
    void setIsAlertState(int state) override { camera_->isAlertState = state; }
    void setReconnectTimes(int seconds) override { camera_->setReconnectTimes(seconds); }
    // The flag is atomic and is read here with an explicit load.
    bool isFishDevice() const override { return camera_->isFishDevice.load(); }
    QString password() const override { return camera_->password(); }
    void setPassword(const QString &password) override { camera_->setPassword(password); }
    void requestCurrentWifiParam() override { camera_->requestCurrentWifiParam(); }
    void requestWifiList() override { camera_->requestWifiList(); }
    std::shared_ptr<MyDefCamera> clientCamera() const override { return camera_; }

private:
    std::shared_ptr<MyDefCamera> camera_;
};

}  // namespace

std::shared_ptr<SettingsCamera> settingsCameraOf(const std::shared_ptr<MyDefCamera> &camera) {
    // A null camera gives a null settings camera rather than a wrapper around nothing.
    return camera ? std::make_shared<ClientSettingsCamera>(camera) : nullptr;
}
