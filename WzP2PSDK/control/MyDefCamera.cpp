#include "WzP2PSDK/control/MyDefCamera.h"

std::shared_ptr<MyDefCamera> MyDefCamera::initWithUid(const QString &uid, const QString &user,
                                                      const QString &password)
{
    std::shared_ptr<MyDefCamera> camera(new MyDefCamera(uid, user, password));
    camera->registerIOSessionDelegate(std::shared_ptr<CameraIOSessionProtocol>(camera, camera.get()));
    return camera;
}

MyDefCamera::MyDefCamera(const QString &uid, const QString &user, const QString &password)
    : WzCamera(uid, user, password)
{
}

MyDefCamera::~MyDefCamera() { stopWorkersAndJoin(); }
