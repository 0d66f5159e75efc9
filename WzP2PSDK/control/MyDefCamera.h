#pragma once
// The client's camera: the session plus the state the interface keeps per
// camera (flags the pages share, the last replies' records, page blocks,
// the recording-cut and alarm-message timers) and one request method per
// camera setting. The data store makes one per stored device and owns it.
#include <QString>

#include <memory>

#include "WzP2PSDK/control/CameraIOSessionProtocol.h"
#include "WzP2PSDK/control/WzCamera.h"

class MyDefCamera : public WzCamera, public CameraIOSessionProtocol {
public:
    // Makes the camera and registers it as the first delegate of its own
    // session, so its handlers run before any page's.
    static std::shared_ptr<MyDefCamera> initWithUid(const QString &uid, const QString &user,
                                                    const QString &password);
    ~MyDefCamera() override;

protected:
    MyDefCamera(const QString &uid, const QString &user, const QString &password);
};
