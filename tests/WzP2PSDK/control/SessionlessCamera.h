#pragma once
// A client camera without a session, for page tests: it keeps every record
// and rule of the client camera, what a page sends stays queued for the test
// to read back (nothing leaves), and the test answers as the camera's
// receive thread would (the camera parses first, then every observer).
#include "WzP2PSDK/control/MyDefCamera.h"
#include "WzP2PSDK/control/WzCommandQueue.h"

#include <memory>
#include <vector>

class SessionlessCamera : public MyDefCamera {
public:
    struct Queued {
        uint32_t code;
        std::vector<uint8_t> payload;
    };

    // Made as the client makes its cameras: its own session delegate.
    template <class Camera, class... Args>
    static std::shared_ptr<Camera> make(Args &&...args)
    {
        std::shared_ptr<Camera> c(new Camera(std::forward<Args>(args)...));
        c->registerIOSessionDelegate(std::shared_ptr<CameraIOSessionProtocol>(c, c.get()));
        return c;
    }

    // The commands queued for the wire since the last call, in order.
    std::vector<Queued> takeQueued()
    {
        std::vector<Queued> out;
        std::vector<uint8_t> buffer(WzCommandQueue::kSize);
        int code = 0, length = 0;
        while (queueSendIOCtrl->getLast(&code, buffer.data(), int(buffer.size()), &length) == 0)
            out.push_back({uint32_t(code), std::vector<uint8_t>(buffer.begin(), buffer.begin() + length)});
        return out;
    }
    // The reply as the receive thread hands it on (here on the caller's).
    void reply(uint32_t code, const std::vector<uint8_t> &payload, int status = 0)
    {
        callbackIOCtrl(int(code), payload.data(), int(payload.size()), status);
    }
    // A reply that could not be read: a negative length.
    void fail(uint32_t code) { callbackIOCtrl(int(code), nullptr, -1000, -1); }

protected:
    SessionlessCamera(const QString &uid, const QString &password)
        : MyDefCamera(uid, QStringLiteral("admin"), password)
    {
    }
};
