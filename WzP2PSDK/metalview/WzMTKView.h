#pragma once
// The drawing surface inside WzMainMTKView and WzSubMTKView, standing in for
// MetalKit's MTKView: an OpenGL 3.3 core widget that uploads a pixel
// buffer's planes into its textures and draws them with the shared render
// objects. Main thread only.
#include <QOpenGLExtraFunctions>
#include <QOpenGLWidget>

#include <functional>
#include <memory>

#include "platform/corevideo/CVPixelBuffer.h"

class WzRenderShared;

class WzMTKView : public QOpenGLWidget, protected QOpenGLExtraFunctions {
    Q_OBJECT
public:
    explicit WzMTKView(QWidget *parent = nullptr);
    ~WzMTKView() override;

    // Whether this machine can give the views their OpenGL 3.3 core context
    // (a software renderer counts): what "IsSupportMetal" means here. Needs
    // the application object; main thread.
    static bool isSupported();

    // Viewport in points (truncated from the frame the page set) and the
    // Retina flag that scales it by the device pixel ratio when drawn.
    void setViewportSize(const QSize &size) { viewportSize_ = size; }
    QSize viewportSize() const { return viewportSize_; }
    void setRetina(bool retina) { retina_ = retina; }
    bool isRetina() const { return retina_; }

    // Takes the buffer for the next paint and schedules it (paced with the
    // other views' pictures: WzRedrawPacer). Two pictures that come before
    // one paint are both shown, one paint after the other; of more, the two
    // latest. Draws nothing (returns false) without a buffer or render
    // objects, or while the view or its viewport has no size yet. A buffer
    // is held only until its planes are uploaded: the picture a paint shows
    // next sits in the textures, so at most one more buffer waits.
    bool draw(const CVPixelBufferRef &pixelBuffer, const std::shared_ptr<WzRenderShared> &shared);

    // Pictures drawn so far (repaints of the same picture do not count).
    quint64 drawnFrames() const { return drawnFrames_; }
    // Called in each paint that draws a new picture, with that picture, for
    // tools that follow pictures to the screen (frameSwapped comes next).
    void setPictureObserver(std::function<void(const CVPixelBuffer &)> observer)
    {
        pictureObserver_ = std::move(observer);
    }

protected:
    void initializeGL() override;
    void paintGL() override;

private:
    // Uploads the buffer's planes into textureY / textureUV (/ textureV).
    // A buffer whose planes cannot be uploaded leaves the previous textures.
    bool setupTexture(const CVPixelBuffer &buffer);
    // Uploads `buffer` as the picture the next paint shows (its textures
    // replace an unshown one); the context is current. False leaves the
    // textures as they were.
    bool uploadForNextPaint(const CVPixelBufferRef &buffer);
    // Has the window compose this surface with nearest sampling.
    void composeSurfacePixelForPixel();
    void releaseGL();

    QSize viewportSize_;
    bool retina_ = false;
    bool glReady_ = false;
    QMetaObject::Connection contextGone_;
    bool unshown_ = false;     // the textures hold a picture no paint has shown yet
    CVPixelBufferRef pending_; // came while the textures held an unshown one (or before they existed)
    CVPixelBufferRef next_;    // came while pending_ waited for the first paint
    CVPixelBufferRef observed_; // the unshown picture, kept only for the picture observer
    std::shared_ptr<WzRenderShared> shared_;
    GLuint vertexArray_ = 0;
    GLuint boundVertexBuffer_ = 0;  // the shared buffer this view's vertex array points at
    GLuint textureY_ = 0, textureUV_ = 0, textureV_ = 0;
    QSize lumaSize_;                // size the textures were made for
    OSType textureFormat_ = 0;      // 0 until the first picture
    quint64 drawnFrames_ = 0;
    std::function<void(const CVPixelBuffer &)> pictureObserver_;
};
