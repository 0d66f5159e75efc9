/*
 * Builds the older store's Camera as its own delegate and decides, from the deployment's
 * further-group prefixes, whether a UID may connect.
 */
#include "WzP2PSDK/control/Camera.h"

#include "WzP2PSDK/p2p/DirectoryDeployment.h"

std::shared_ptr<Camera> Camera::initWithUid(const QString &uid, const QString &name, const QString &username,
                                            const QString &password)
{
    (void)name;
    std::shared_ptr<Camera> camera(new Camera(uid, username, password));
    // The aliasing shared_ptr shares the camera's own ownership, so the delegate is the same
    // object seen through its protocol base.
    camera->registerIOSessionDelegate(std::shared_ptr<CameraIOSessionProtocol>(camera, camera.get()));
    return camera;
}

Camera::Camera(const QString &uid, const QString &username, const QString &password)
    : WzCamera(uid, username, password)
{
}

Camera::~Camera() { stopWorkersAndJoin(); }

QString Camera::refusedPrefix()
{
    for (const std::string &p : DirectoryDeployment_Get().furtherGroup.prefixes)
        if (p.size() == 4)
            return QString::fromStdString(p);
    return {};
}

bool Camera::shouldConnect() const
{
    if (uid().isNull() || uid().size() <= 4)
        return false;
    const QString refused = refusedPrefix();
    return refused.isEmpty() || !uid().left(5).startsWith(refused);
}
