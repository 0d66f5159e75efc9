#pragma once
// The drawing surface inside WzMainMTKView and WzSubMTKView, standing in for
// MetalKit's MTKView. It is a light widget: its window's video compositor
// (WzVideoCompositor, one OpenGL 3.3 core widget under all the window's
// views) uploads the pixel buffers' planes into this view's textures and
// draws them into this view's rectangle; the view lets that picture through
// the widgets above the compositor. Widgets over the view (labels, icons,
// frames) stay on top of the picture. Main thread only.
#include <QOpenGLExtraFunctions>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>

#include "platform/corevideo/CVPixelBuffer.h"

class WzRenderShared;
#include "WzP2PSDK/metalview/WzVideoCompositor.h"

class WzMTKView : public QWidget, protected QOpenGLExtraFunctions {
    Q_OBJECT
public:
    explicit WzMTKView(QWidget *parent = nullptr);
    ~WzMTKView() override;

    // Whether this machine can give the views their OpenGL 3.3 core context
    // (a software renderer counts): what "IsSupportMetal" means here. Needs
    // the application object; main thread.
    static bool isSupported();
    // Whether the windowing platform can show OpenGL widgets at all: Qt's
    // offscreen and minimal platforms cannot, and a view made there brings
    // the program down at its first paint. Needs the application object.
    static bool platformShowsViews();

    // Viewport in points (truncated from the frame the page set) and the
    // Retina flag that scales it by the device pixel ratio when drawn.
    void setViewportSize(const QSize &size);
    QSize viewportSize() const { return viewportSize_; }
    void setRetina(bool retina);
    bool isRetina() const { return retina_; }

    // Takes the buffer for the next composition and schedules it (paced with
    // the other views' pictures: WzRedrawPacer). Two pictures that come
    // before one composition are both shown, one composition after the
    // other; of more, the two latest. Draws nothing (returns false) without
    // a buffer or render objects, or while the view or its viewport has no
    // size yet. A buffer is held only until its planes are uploaded: the
    // picture a composition shows next sits in the textures, so at most one
    // more buffer waits.
    bool draw(const CVPixelBufferRef &pixelBuffer, const std::shared_ptr<WzRenderShared> &shared);

    // Pictures drawn so far (repaints of the same picture do not count).
    quint64 drawnFrames() const { return drawnFrames_; }
    // Called in each composition that draws a new picture, with that
    // picture, for tools that follow pictures to the screen (frameSwapped
    // comes next).
    void setPictureObserver(std::function<void(const CVPixelBuffer &)> observer)
    {
        pictureObserver_ = std::move(observer);
    }

    // Composes the window's views now and returns this view's part of the
    // result, in device pixels (an empty image while the view is not shown).
    QImage grabFramebuffer();
    // The compositor drawing this view (null while it is not shown).
    WzVideoCompositor *compositor() const { return compositor_; }

signals:
    // Each composition of the view's window has reached the screen.
    void frameSwapped();

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    friend class WzVideoCompositor;

    // Joins the compositor of the window the view is in now (leaving
    // another one), or leaves while the view has no window.
    void attach();
    // Has the window the view is in now make its compositor.
    void prepareWindow();
    // The compositor's context is current for these.
    void initializeGL();
    void releaseGL();
    // Draws into `surface` (this view's rectangle in the compositor's
    // framebuffer, origin bottom-left, device pixels): the new picture, or
    // the one shown already when `redraw`. Returns whether a picture waits.
    bool paintGL(const QRect &surface, bool redraw, GLuint vertexArray, GLuint &boundVertexBuffer);
    // Uploads the buffer's planes into textureY / textureUV (/ textureV).
    // A buffer whose planes cannot be uploaded leaves the previous textures.
    bool setupTexture(const CVPixelBuffer &buffer);
    // Uploads `buffer` as the picture the next composition shows (its
    // textures replace an unshown one); the context is current. False leaves
    // the textures as they were.
    bool uploadForNextPaint(const CVPixelBufferRef &buffer);
    void geometryChanged();

    QPointer<WzVideoCompositor> compositor_;
    QSize viewportSize_;
    bool retina_ = false;
    bool glReady_ = false;
    bool unshown_ = false;     // the textures hold a picture no composition has shown yet
    CVPixelBufferRef pending_; // came while the textures held an unshown one (or before they existed)
    CVPixelBufferRef next_;    // came while pending_ waited for the first composition
    CVPixelBufferRef observed_; // the unshown picture, kept only for the picture observer
    std::shared_ptr<WzRenderShared> shared_;
    GLuint textureY_ = 0, textureUV_ = 0, textureV_ = 0;
    QSize lumaSize_;                // size the textures were made for
    OSType textureFormat_ = 0;      // 0 until the first picture
    quint64 drawnFrames_ = 0;
    std::function<void(const CVPixelBuffer &)> pictureObserver_;
};
