#pragma once
// What the live page asks of a camera, in one place. The page runs on the
// main thread, but a live start drains the media channel and a stop joins
// the camera's workers, so the real calls go to one serial queue per camera:
// a camera's calls keep their order and the main thread never waits on a
// camera. Tests replace the whole set to see what the page asks.
#include <QHash>
#include <QString>

#include <functional>
#include <memory>

class MyDefCamera;
class CameraIOSessionProtocol;

namespace wz {
class SerialQueue;
}

struct LiveCameraCalls {
    using Call = std::function<void(const std::shared_ptr<MyDefCamera> &)>;
    using FlagCall = std::function<void(const std::shared_ptr<MyDefCamera> &, int)>;
    using PairCall = std::function<void(const std::shared_ptr<MyDefCamera> &, int, int)>;
    using PathCall = std::function<void(const std::shared_ptr<MyDefCamera> &, const QString &)>;
    using LoginCall = std::function<void(const std::shared_ptr<MyDefCamera> &, const QString &user, const QString &password)>;

    Call connect;
    Call disconnect;
    // Stream 0 is the main (high definition) stream, 1 the sub stream.
    FlagCall startLiveShow;
    Call stopLiveShow;
    FlagCall setDecode;
    Call enableFrames;   // the camera's frame bridge on (SetEnable2CVPBR)
    Call disableFrames;  // and released (SetDisable2CVPBR)
    Call startTalk, stopTalk, startListening, stopListening, pauseAudio, resumeAudio, stopRecording;
    // Pan-tilt (direction, run mode) and presets (number, action).
    PairCall moveDirection, presetWithNumber;
    // A connect queued behind the camera's pending calls (a reconnect after
    // a close).
    Call reconnect;
    PathCall startRecording;  // into the file at the path
    LoginCall changePassword;  // the camera's login change command

    // The session's own calls, each on the camera's own serial queue.
    static LiveCameraCalls real();
};
