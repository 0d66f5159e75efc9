#include "WZP2PForMac/liveview/LiveCameraCalls.h"

#include "WzP2PSDK/control/MyDefCamera.h"
#include "platform/foundation/Dispatch.h"

#include <mutex>

namespace {

// One serial queue per camera, for the life of the process: few cameras, and
// a queue that outlived its camera only holds its label.
std::shared_ptr<wz::SerialQueue> queueOf(const MyDefCamera &camera) {
    static std::mutex lock;
    static QHash<const MyDefCamera *, std::weak_ptr<wz::SerialQueue>> queues;
    std::lock_guard<std::mutex> g(lock);
    std::shared_ptr<wz::SerialQueue> q = queues.value(&camera).lock();
    if (!q) {
        q = wz::SerialQueue::create("net.qmr.liveview");
        queues.insert(&camera, q);
    }
    return q;
}

// Runs `f` on the camera's queue, holding the camera only weakly meanwhile.
LiveCameraCalls::Call queued(std::function<void(MyDefCamera &)> f) {
    return [f = std::move(f)](const std::shared_ptr<MyDefCamera> &cam) {
        if (!cam) return;
        std::weak_ptr<MyDefCamera> weak = cam;
        // The queue itself is kept by its pending task.
        queueOf(*cam)->async([weak, f] {
            if (auto c = weak.lock()) f(*c);
        });
    };
}

LiveCameraCalls::FlagCall queuedFlag(std::function<void(MyDefCamera &, int)> f) {
    return [f = std::move(f)](const std::shared_ptr<MyDefCamera> &cam, int v) {
        queued([f, v](MyDefCamera &c) { f(c, v); })(cam);
    };
}

}  // namespace

LiveCameraCalls LiveCameraCalls::real() {
    LiveCameraCalls c;
    // Starting or waking the connect thread returns at once.
    c.connect = [](const std::shared_ptr<MyDefCamera> &cam) {
        if (cam) cam->connect();
    };
    c.disconnect = queued([](MyDefCamera &cam) { cam.disconnect_session(); });
    c.startLiveShow = queuedFlag([](MyDefCamera &cam, int stream) { cam.startLiveShow(stream); });
    c.stopLiveShow = queued([](MyDefCamera &cam) { cam.stopLiveShow(); });
    c.setDecode = queuedFlag([](MyDefCamera &cam, int on) { cam.SetDecode_Ing(on); });
    c.enableFrames = [](const std::shared_ptr<MyDefCamera> &cam) {
        if (cam) cam->SetEnable2CVPBR();
    };
    c.disableFrames = [](const std::shared_ptr<MyDefCamera> &cam) {
        if (cam) cam->SetDisable2CVPBR();
    };
    c.startTalk = queued([](MyDefCamera &cam) { cam.startTalk(); });
    c.stopTalk = queued([](MyDefCamera &cam) { cam.stopTalk(); });
    c.startListening = queued([](MyDefCamera &cam) { cam.startListening(); });
    c.stopListening = queued([](MyDefCamera &cam) { cam.stopListening(); });
    c.pauseAudio = queued([](MyDefCamera &cam) { cam.PausePlayAudio(); });
    c.resumeAudio = queued([](MyDefCamera &cam) { cam.ResumePlayAudio(); });
    c.stopRecording = queued([](MyDefCamera &cam) { cam.stopRecording(); });
    // Both only queue a command on the camera's command channel.
    c.moveDirection = [](const std::shared_ptr<MyDefCamera> &cam, int direction, int runMode) {
        if (cam) cam->moveDirection(direction, runMode);
    };
    c.presetWithNumber = [](const std::shared_ptr<MyDefCamera> &cam, int number, int action) {
        if (cam) cam->presetWithNumber(number, action);
    };
    c.reconnect = queued([](MyDefCamera &cam) { cam.connect(); });
    c.startRecording = [](const std::shared_ptr<MyDefCamera> &cam, const QString &path) {
        queued([path](MyDefCamera &c) { c.startRecording(path); })(cam);
    };
    c.changePassword = [](const std::shared_ptr<MyDefCamera> &cam, const QString &user, const QString &password) {
        queued([user, password](MyDefCamera &c) { c.requestChangePassword(user, password); })(cam);
    };
    return c;
}
