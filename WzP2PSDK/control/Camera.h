#pragma once
// The camera class of the older device store: a session with a name, a
// state text, a stream quality and a selection flag, which is its own
// (silent) delegate. Only that store makes it; the client's cameras are
// MyDefCamera.
#include <QString>

#include <memory>

#include "WzP2PSDK/control/CameraIOSessionProtocol.h"
#include "WzP2PSDK/control/WzCamera.h"

class Camera : public WzCamera, public CameraIOSessionProtocol {
public:
    // The name argument is not kept: the store sets `name` itself.
    static std::shared_ptr<Camera> initWithUid(const QString &uid, const QString &name, const QString &username,
                                               const QString &password);
    ~Camera() override;

    // NO for a missing UID, one of 4 characters or fewer, or one whose first
    // five characters begin with the refused prefix.
    bool shouldConnect() const;
    // The refused prefix: the first four-letter prefix of the built-in
    // directory's further group (deployment data), or empty.
    static QString refusedPrefix();

    QString name;
    QString state;
    int videoQuality = 0;
    bool select = false;

protected:
    Camera(const QString &uid, const QString &username, const QString &password);
};
