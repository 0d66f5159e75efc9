// The older store's cameras: the legacy camera class behind the interface
// the store walks. The session keeps the UID and password it was made with;
// the store's corrections (a dashed UID, an empty password for a missing
// one) go to its rows and take effect when the cameras are made again.
#include "WZP2PForMac/database/GBase.h"

#include "WzP2PSDK/control/Camera.h"

namespace {

class LegacyCamera : public GBaseCamera {
public:
    LegacyCamera(std::shared_ptr<Camera> camera, QString uid, QString password)
        : camera_(std::move(camera)), uid_(std::move(uid)), password_(std::move(password)) {}

    QString uid() const override { return uid_; }
    void setUid(const QString &uid) override { uid_ = uid; }
    QString name() const override { return camera_->name; }
    QString userName() const override { return camera_->username(); }
    QString password() const override { return password_; }
    void setPassword(const QString &password) override { password_ = password; }
    int videoQuality() const override { return camera_->videoQuality; }
    void setVideoQuality(int quality) override { camera_->videoQuality = quality; }
    bool isSelected() const override { return camera_->select; }
    void setSelected(bool selected) override { camera_->select = selected; }
    bool shouldConnect() const override { return camera_->shouldConnect(); }
    int getConnectState() const override { return camera_->getConnectState(); }
    bool getThreadState() const override { return camera_->getThreadState(); }
    void connect() override { camera_->connect(); }
    void disconnect_session() override { camera_->disconnect_session(); }
    void delete_camera() override { camera_->delete_camera(); }

private:
    std::shared_ptr<Camera> camera_;
    QString uid_, password_;
};

}  // namespace

GBase::CameraFactory GBase::legacyCameraFactory() {
    return [](const QString &uid, const QString &name, const QString &userName,
              const QString &password) -> std::shared_ptr<GBaseCamera> {
        auto camera = Camera::initWithUid(uid, name, userName, password.isNull() ? QString() : password);
        if (!camera) return nullptr;
        camera->name = name;
        return std::make_shared<LegacyCamera>(std::move(camera), uid, password);
    };
}
