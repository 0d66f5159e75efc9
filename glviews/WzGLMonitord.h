#pragma once
// The OpenGL build's fish-eye view: one camera stream from a fish-eye lens,
// drawn plainly or through one of five dewarping modes. A producer hands
// the newest picture over from any thread; the view's render thread has it
// drawn every 0.01 s in the fish-eye type (so moves toward the targets run
// smoothly) and on each new picture, at least every 0.3 s, in the plain
// type. Nothing in the client creates one.
#include <QColor>
#include <QOpenGLExtraFunctions>
#include <QOpenGLWidget>

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "glviews/WzFishEyeState.h"

class WzThread;

class WzGLMonitord : public QOpenGLWidget, protected QOpenGLExtraFunctions {
public:
    explicit WzGLMonitord(QWidget *parent = nullptr);
    ~WzGLMonitord() override;

    // Frame intake, any thread: the YuvFrameBuffer (Y, V, U) of `len`
    // bytes. Refused (-1): a size outside 2..8192 or too few bytes.
    int setYuvFrame(const uint8_t *data, size_t len, int width, int height);

    // Dewarping state; main thread. The view reads it as it draws.
    bool setFishShowMode(int mode, int screen);
    bool setFishGesture(int code, int screen);
    bool setFishDoubleClicked(int flag, int area);
    bool setFishZoomIn();
    bool setFishZoomOut();
    void setFishCruise(int flag, int speed);
    void SetCircle(float x, float y, float r);
    void SetFlenType(int type);
    float getFishLager() const { return state_.getFishLager(); }
    int startFishView(int, int);
    const WzFishEyeState &state() const { return state_; }

    // Ends the render loop; the view draws no picture afterwards.
    void clearFrame();
    // Shows a plain colour until the next picture.
    void cleanWithR(float red, float green, float blue);

    // Whether a picture has been drawn (main thread), for tests and pages.
    int drawnPictures() const { return drawn_; }

protected:
    void initializeGL() override;
    void paintGL() override;

private:
    void doRenderProc(WzThread &t);
    void uploadPlanes();
    void render();

    WzFishEyeState state_;
    std::atomic<int> viewType_{0};  // the state's view type, for the render thread
    std::mutex frameLock_;           // _myRenderLock: the picture and its size
    std::vector<uint8_t> yuvBuff;
    int video_width = 0, video_height = 0;
    uint64_t serial_ = 0, uploaded_ = 0;
    std::atomic<bool> isRunningRenderThread{true};
    std::atomic<bool> drawQueued_{false};
    std::shared_ptr<WzThread> threadRender;
    std::optional<QColor> cleanColour_;

    GLuint _program = 0, vao_ = 0, vbo_ = 0;
    std::array<GLuint, 3> _textureYUV{};
    int _videoW = 0, _videoH = 0;
    GLint showModeUniform_ = -1;
    bool glReady_ = false;
    int drawn_ = 0;
};
