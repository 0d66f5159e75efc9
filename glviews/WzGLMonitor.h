#pragma once
// The OpenGL build's grid view: up to four decoded pictures side by side in
// a grid of equal cells, with margins around the grid and spacing between
// the cells. A producer hands each window's newest picture over from any
// thread; the window's render thread has it drawn on the main thread every
// 0.03 s and after each new picture. Nothing in the client creates one; a
// camera or player can hold one as its monitor.
#include <QOpenGLExtraFunctions>
#include <QOpenGLWidget>
#include <QPointer>
#include <QRect>

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/foundation/MainHandoff.h"

class WzThread;

class WzGLMonitor : public QOpenGLWidget, protected QOpenGLExtraFunctions {
public:
    static constexpr int kMaxWindows = 4;

    explicit WzGLMonitor(QWidget *parent = nullptr);
    ~WzGLMonitor() override;

    // Window count (1 to 4), rows (= columns), spacings and margins in points.
    void SetWindow(int count, int rows, int lInterval, int vInterval, int leftSide, int rightSide, int topSide,
                   int bottomSide);

    // Frame intake of window `widnum`, any thread: copies the YuvFrameBuffer
    // (Y, then V, then U) of `len` bytes. Refused (-1): a window outside the
    // four, a size outside 2..8192, or fewer bytes than the picture needs.
    int copyyuv(const uint8_t *data, size_t len, int width, int height, int widnum);
    // The single-picture path, main thread: shows the YuvFrameBuffer of
    // `len` bytes over the whole view, in place of the grid until a window's
    // next picture is drawn. Refused (-1) like the intake, and before the
    // view's GL set-up.
    int displayYUV420pData(const uint8_t *data, size_t len, int width, int height);
    bool showsSinglePicture() const { return single_; }
    // Kept for callers of the single-picture intake; they change nothing.
    void setYuvFrame(const uint8_t *, int, int) {}
    void setYuvFrame(const uint8_t *, int, int, int) {}

    // Viewport of cell `i` (bottom-left origin, pixels) in a view of w x h
    // with the given layout; empty for a cell outside the four.
    struct Layout {
        int count = 4, rows = 2;
        float lInterval = 10, vInterval = 10, left = 5, right = 5, top = 5, bottom = 5;
    };
    static QRect cellViewport(const Layout &layout, int i, int w, int h);

    // Whether window i has been drawn from a picture; main thread.
    bool isReady(int i) const { return i >= 0 && i < kMaxWindows && ready_[size_t(i)]; }
    // Window k's render thread, made with its first picture (null before).
    std::shared_ptr<WzThread> threadRender(int k);

    // Builds the shader program from two source files in place of the one
    // made at set-up, logging the compiler's, linker's and validator's
    // messages on standard error as they stand; false when it cannot be
    // used. Main thread, after the GL set-up.
    bool compileVertexSource(const QString &vertexPath, const QString &fragmentPath);

protected:
    void initializeGL() override;
    void paintGL() override;

private:
    struct Slot {
        std::mutex lock;  // the window's frame lock
        std::vector<uint8_t> picture;
        int width = 0, height = 0;
        uint64_t serial = 0;  // counts pictures taken, so a draw uploads only new ones
        std::shared_ptr<WzThread> thread;
        std::atomic<bool> drawQueued{false};
    };

    void doRenderProc(int k, WzThread &t);
    // Main thread: uploads window k's newest picture and redraws the grid.
    void drawWindow(int k);
    // The program from two sources, with the context current.
    bool buildProgram(const QByteArray &vsh, const QByteArray &fsh);
    // The single picture's own three plane textures, on units 0 to 2.
    void textureSetup();
    void bindPlanes(const GLuint *textures);

    Layout layout_;
    // Made with the widget, before any render thread: each thread copies it.
    // Qt makes a QPointer's shared count the first time one is taken and
    // publishes it with atomics of its own, which thread checkers cannot see.
    const QPointer<WzGLMonitor> self_{this};
    std::array<Slot, kMaxWindows> slots_;
    // Window 1's render thread waits here until the main thread has run its draw.
    wz::MainHandoff windowOneDraw_;
    std::array<bool, kMaxWindows> ready_{};
    std::array<uint64_t, kMaxWindows> uploaded_{};
    std::array<std::array<int, 2>, kMaxWindows> texSize_{};
    GLuint m_progrom = 0;
    std::array<GLuint, kMaxWindows> vao_{}, vbo_{};
    std::array<GLuint, 3 * kMaxWindows> _texture_YUV1{};
    std::array<GLuint, 3> _texture_YUV{};
    std::array<int, 2> singleSize_{};
    bool single_ = false;
    GLint showModeUniform_ = -1, showChanUniform_ = -1, vShowChanUniform_ = -1;
    bool glReady_ = false;
};
