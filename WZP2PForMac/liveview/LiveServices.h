#pragma once
// What the live page is given: the data store, the user defaults, the camera
// calls, the machine probes, the shell's windows and the clock of its timed
// steps. The program gives the real ones; tests give temporary stores, fake
// camera calls and a clock they drive.
#include <QString>

#include <chrono>
#include <functional>
#include <memory>

#include "WZP2PForMac/liveview/LiveCameraCalls.h"
#include "platform/corevideo/CVPixelBuffer.h"

class DataBase;
class MyDefCamera;
class QWidget;

namespace wz {
class UserDefaults;
}

// The page's timed steps (the delayed starts, the alarm periods). A step
// scheduled here runs on the main thread unless cancelled first.
class LiveTimers {
public:
    class Handle {
    public:
        virtual ~Handle() = default;
        virtual void cancel() = 0;
    };
    virtual ~LiveTimers() = default;
    virtual std::shared_ptr<Handle> after(std::chrono::milliseconds delay, std::function<void()> step) = 0;
    // The main event loop's own timers.
    static std::shared_ptr<LiveTimers> mainLoop();
};

struct LiveShowServices {
    DataBase *store = nullptr;
    wz::UserDefaults *defaults = nullptr;
    LiveCameraCalls calls = LiveCameraCalls::real();
    std::shared_ptr<LiveTimers> timers = LiveTimers::mainLoop();

    // "IsSupportMetal": the video views get their OpenGL 3.3 core context.
    std::function<bool()> supportsVideo;
    // "IsSupportRetina": the screen has more than one pixel per point.
    std::function<bool()> retinaScreen;

    // The shell's client-login window and message windows, over `parent`.
    std::function<void()> prensentToWindowForUserLogin;
    std::function<void(const QString &text)> showNotice, showLongNotice;
    std::function<void(const QString &text, std::function<void()> onSure)> showLongWarning;

    // Draws a picture in the camera's video view (main thread); by default
    // the view's own draw with the shared render objects.
    std::function<void(MyDefCamera &camera, const CVPixelBufferRef &buffer)> draw;
};
