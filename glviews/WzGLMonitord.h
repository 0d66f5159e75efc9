#pragma once
// The OpenGL build's fish-eye view: one camera stream from a fish-eye lens,
// drawn plainly or through one of five dewarping modes. A producer hands
// the newest picture over from any thread; the view's render thread has it
// drawn every 0.01 s in the fish-eye type (so moves toward the targets run
// smoothly) and on each new picture, at least every 0.3 s, in the plain
// type. Nothing in the client creates one.
#include <QColor>
#include <QElapsedTimer>
#include <QOpenGLExtraFunctions>
#include <QOpenGLWidget>
#include <QPointer>

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "glviews/WzFishEyeMesh.h"
#include "glviews/WzFishEyeState.h"

class WzThread;

class WzGLMonitord : public QOpenGLWidget, protected QOpenGLExtraFunctions {
public:
    explicit WzGLMonitord(QWidget *parent = nullptr);
    ~WzGLMonitord() override;
    // A view over `frame` (points, in the parent's top-left coordinates),
    // owned by `parent` or the caller; null, with "No OpenGL pixel format"
    // logged, when this machine cannot give it its OpenGL 3.3 core context.
    static WzGLMonitord *initWithFrame(const QRect &frame, QWidget *parent = nullptr);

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

    // Ends the render loop and forgets the textures' size; the view draws no
    // picture afterwards.
    void clearFrame();
    // Shows a plain colour until the next picture.
    void cleanWithR(float red, float green, float blue);

    // Whether a picture has been drawn (main thread), for tests and pages.
    int drawnPictures() const { return drawn_; }
    // Whether the view has reached its targets and stands still.
    bool isSettled() const { return motion_.settled(state_); }

    // Defines the plane textures at a size, zero-filled, until a picture
    // of that size arrives.
    void setVideoSize(int width, int height);
    QSize videoSize() const { return QSize(_videoW, _videoH); }

    // The caller's drawable size in points, which sizes the frame buffer.
    void setGetsize(QSizeF size) { _getsize = size; }
    QSizeF getsize() const { return _getsize; }
    // An off-screen frame buffer with a colour render buffer of the
    // drawable's size (false, with a log line, when it is incomplete), and
    // a 16-bit depth buffer of the same size; main thread.
    bool createFrameAndRenderBuffer();
    void createDepthBuffer();
    void destoryFrameAndRenderBuffer();
    QSize renderBufferSize() const { return QSize(_viewWidth, _viewHeight); }
    // Releases the textures, buffers and program; the view draws nothing
    // afterwards. The view's teardown runs it.
    void tearDownGL();

protected:
    void initializeGL() override;
    void paintGL() override;

private:
    void doRenderProc(WzThread &t);
    // Queues the main-thread check that logs when the view is in no window
    // (hidden, or gone); `thenDraw` also has a shown view redrawn.
    void checkWindow(bool thenDraw);
    void uploadPlanes();
    void render();
    // The mesh renderers of the fish-eye modes, for screen layout `screen`.
    void renderCircle(int screen);
    void renderCylinder(int screen);
    void renderWall(int screen);
    void renderBowlToCylinder(int screen);
    void renderNewWall(int screen);
    void drawMeshes(const std::vector<wz::fisheye::Draw> &draws);
    int pixelWidth() const { return int(width() * devicePixelRatioF()); }
    int pixelHeight() const { return int(height() * devicePixelRatioF()); }
    wz::fisheye::Lens lens() const { return wz::fisheye::lensFor(state_, _videoW, _videoH); }

    WzFishEyeState state_;
    wz::fisheye::Motion motion_;
    QElapsedTimer tick_;  // time between redraws, for the motion
    std::atomic<int> viewType_{0};  // the state's view type, for the render thread
    std::mutex frameLock_;           // _myRenderLock: the picture and its size
    std::vector<uint8_t> yuvBuff;
    int video_width = 0, video_height = 0;
    uint64_t serial_ = 0, uploaded_ = 0;
    std::atomic<bool> isRunningRenderThread{true};
    std::atomic<bool> drawQueued_{false};
    // Made with the widget, before the render thread, which copies it: Qt
    // makes a QPointer's shared count the first time one is taken, and its
    // window reads that count on the main thread without waiting for it.
    const QPointer<WzGLMonitord> self_{this};
    std::shared_ptr<WzThread> threadRender;
    std::optional<QColor> cleanColour_;

    GLuint _program = 0, vao_ = 0, vbo_ = 0;
    GLuint meshVao_ = 0, meshVbo_ = 0, meshIbo_ = 0;
    GLuint _framebuffer = 0, _renderBuffer = 0, _depthBuffer = 0;
    int _viewWidth = 0, _viewHeight = 0;
    QSizeF _getsize;
    std::array<GLuint, 3> _textureYUV{};
    int _videoW = 0, _videoH = 0;
    GLint _mvUniform = -1, _projectionUniform = -1, _showModeUniform = -1, _percentUniform = -1, _radiusUniform = -1;
    GLint modey = -1, CylinderTwo = -1, CircleFour = -1, BowlToCylinder = -1, BowlToCylinder_NO = -1;
    bool glReady_ = false;
    int drawn_ = 0;
};
