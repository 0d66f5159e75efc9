#include "WZP2PForMac/settings/SettingsCamera.h"

#include "WzP2PSDK/control/MyDefCamera.h"

namespace {

class ClientSettingsCamera : public SettingsCamera {
public:
    explicit ClientSettingsCamera(std::shared_ptr<MyDefCamera> camera) : camera_(std::move(camera)) {}

    QString uid() const override { return camera_->uid(); }
    QString username() const override { return camera_->username(); }
    int getConnectState() const override { return camera_->getConnectState(); }
    bool getCommandFunction(uint32_t code) const override { return camera_->getCommandFunction(code); }
    void sendIOCtrl(uint32_t code, const uint8_t *data, int size) override {
        camera_->sendIOCtrl(int(code), data, size);
    }
    int addReplyObserver(ReplyObserver observer) override {
        return camera_->addCamerarecIOCtrlBlock(
            [observer = std::move(observer)](MyDefCamera *, int code, const uint8_t *data, int size, int status) {
                observer(code, data, size, status);
            });
    }
    int addSessionStateObserver(StateObserver observer) override {
        return camera_->addCamerarecSessionStateBlock(
            [observer = std::move(observer)](MyDefCamera *, int state) { observer(state); });
    }
    void removeObserver(int token) override { camera_->removeCamerarecBlock(token); }
    bool getIfNowUserIsAdminNeedStateLogin(bool onlyWhileLoggedIn) const override {
        return camera_->getIfNowUserIsAdminNeedStateLogin(onlyWhileLoggedIn);
    }
    void setIsAlertState(int state) override { camera_->isAlertState = state; }
    void setReconnectTimes(int seconds) override { camera_->setReconnectTimes(seconds); }
    bool isFishDevice() const override { return camera_->isFishDevice.load(); }
    std::shared_ptr<MyDefCamera> clientCamera() const override { return camera_; }

private:
    std::shared_ptr<MyDefCamera> camera_;
};

}  // namespace

std::shared_ptr<SettingsCamera> settingsCameraOf(const std::shared_ptr<MyDefCamera> &camera) {
    return camera ? std::make_shared<ClientSettingsCamera>(camera) : nullptr;
}
